// Loading of the shared libraries: their full paths and the loader.
#include "core/sys_library.h"

#include "Platform/plat_library.h"
#include "core/fs_dir.h"

#include <cstdio>
#include <cstring>
#include <string>

// Resolves library names to full paths and opens, queries and closes libraries through the
// platform layer. Loading goes through Sys_LibraryPath first; a failed load or lookup returns null
// and leaves a reason in the caller's buffer, which must hold SYS_LIBRARY_ERROR_SIZE bytes.
int32_t Sys_LibraryPath(const char *directory, const char *name, char *out)
{
    std::string path(name);
    for (char &c : path) {
        if (c == '\\')
            c = '/';
    }
    // Only a bare name is placed in the directory: "qpa.so" with "/opt/q" gives "/opt/q/qpa.so",
    // while "sub/qpa.so" is left to Dir_ToFullPath.
    if (!Dir_IsAbsolutePath(path.c_str()) && path.find('/') == std::string::npos) {
        std::string folder(directory);
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        path = folder + path;
    }
    // Equality fails too, since the terminator needs a byte.
    if (path.size() >= DIR_MAX_PATH) {
        out[0] = 0;
        return 0;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return Dir_IsAbsolutePath(out) || Dir_ToFullPath(out);
}

// The loader's text, or the fallback when it gave none.
static void Sys_NoteError(char *error, const char *fallback)
{
    const char *why = Plat_LibraryError();
    std::snprintf(error, SYS_LIBRARY_ERROR_SIZE, "%s", why ? why : fallback);
}

void *Sys_LoadLibrary(const char *directory, const char *name, char *error)
{
    char path[DIR_MAX_PATH];
    if (!Sys_LibraryPath(directory, name, path)) {
        std::snprintf(error, SYS_LIBRARY_ERROR_SIZE, "the path is too long");
        return nullptr;
    }
    void *library = Plat_OpenLibrary(path);
    if (!library)
        Sys_NoteError(error, "it cannot be loaded");
    return library;
}

void *Sys_LibrarySymbol(void *library, const char *name, char *error)
{
    void *address = Plat_LibrarySymbol(library, name);
    if (!address)
        Sys_NoteError(error, "null");
    return address;
}

// Pointers into the library die here, so QX_FreeLibraries clears gameLinks and the hooks first.
void Sys_FreeLibrary(void *library)
{
    Plat_CloseLibrary(library);
}
