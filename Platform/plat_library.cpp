// Shared libraries through the dynamic loader: every library is bound at
// once and keeps its symbols to itself.
#include "Platform/plat_library.h"

#include <dlfcn.h>

static const char *platLibraryError;

// Keeps the loader's text of this call's failure, or none.
static void Plat_NoteLibraryResult(const void *result)
{
    const char *why = dlerror();
    platLibraryError = result ? nullptr : why;
}

void *Plat_OpenLibrary(const char *absolutePath)
{
    dlerror();
    void *library = dlopen(absolutePath, RTLD_NOW | RTLD_LOCAL);
    Plat_NoteLibraryResult(library);
    return library;
}

void *Plat_LibrarySymbol(void *library, const char *name)
{
    dlerror();
    void *address = library && name ? dlsym(library, name) : nullptr;
    Plat_NoteLibraryResult(address);
    return address;
}

void Plat_CloseLibrary(void *library)
{
    if (library)
        dlclose(library);
}

const char *Plat_LibraryError(void)
{
    return platLibraryError;
}
