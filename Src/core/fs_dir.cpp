// Directories and file identifiers: lexical full paths, case-blind lookup of
// real files, the Directory record and the registry of loaded data files.
#include "core/fs_dir.h"

#include "Platform/plat_files.h"
#include "core/fs_vfile.h"
#include "core/m_crc32.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>


// Turns path text into full paths in two stages and keeps the set of files already loaded.
// Dir_MakeFullPath translates a path and removes its "." and ".." parts as text, without checking
// that anything exists. Dir_FindRealPath then asks the disk which real entry such a path means
// when the case differs. The Directory functions and Dir_FileID build on the first stage, and
// Dir_ChDir uses the second. CheckFile compares identifiers, so two spellings of one full path
// that differ only in case count as the same file.
static FileId registeredFiles[DIR_MAX_FILES];
static int32_t numRegisteredFiles;

// Copies a result into a DIR_MAX_PATH buffer; 0 when it does not fit.
static int32_t Dir_Store(const std::string &result, char *out)
{
    // The size leaves out the NUL, so a result of exactly DIR_MAX_PATH characters is refused too.
    // Nothing is written on failure, which lets the in-place callers leave their buffer unchanged.
    if (result.size() >= DIR_MAX_PATH)
        return 0;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}

int32_t Dir_IsAbsolutePath(const char *path)
{
    return path && (path[0] == '/' || path[0] == '\\');
}

void Dir_ToBackslashes(char *path)
{
    for (; *path; path++) {
        if (*path == '\\')
            *path = '/';
    }
}

int32_t Dir_CleanPath(char *path)
{
    if (!path[0])
        return 1;
    std::string clean(path);
    // The white space goes before the '/' is appended, so "maps " becomes "maps/" and not "maps
    // /".
    while (!clean.empty() && std::isspace((unsigned char)clean.back()))
        clean.pop_back();
    Dir_ToBackslashes(clean.data());
    if (clean.empty() || clean.back() != '/')
        clean += '/';
    return Dir_Store(clean, path);
}

// The components of a path with "." and ".." applied.
static std::vector<std::string> Dir_Components(const std::string &path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound is inclusive, so a path ending in '/' gives one last empty part, which is dropped
    // like the one before a leading '/'.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            // With nothing left to remove, ".." is ignored: "/../a" gives just "a", so a path
            // cannot climb above the root.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

int32_t Dir_ToFullPath(char *path)
{
    std::string full;
    if (!Dir_IsAbsolutePath(path)) {
        char current[DIR_MAX_PATH];
        if (!Plat_CurrentDirectory(current, sizeof(current)))
            return 0;
        // When the current directory is "/" this makes "//", whose empty component Dir_Components
        // drops.
        full = std::string(current) + "/";
    }
    full += path;
    Dir_ToBackslashes(full.data());
    std::string result;
    for (const std::string &part : Dir_Components(full))
        result += "/" + part;
    // The component list does not record a trailing '/', so it is read from the joined text. With
    // "/home/u" as current directory, "maps/../sfx/" becomes "/home/u/sfx/". An empty result means
    // the root itself.
    if (result.empty() || full.back() == '/')
        result += "/";
    return Dir_Store(result, path);
}

int32_t Dir_MakeFullPath(const char *path, char *out)
{
    if (Util_TranslatePath(path, out) && Dir_ToFullPath(out))
        return 1;
    out[0] = 0;
    return 0;
}

struct EntryMatch {
    const std::string &wanted;
    std::string &found;  // the first in name order of the matching entries
};

static void Dir_NoteMatch(const char *name, void *data)
{
    EntryMatch &match = *(EntryMatch *)data;
    // The folder listing may come in any order, so the smallest matching name is kept and the
    // answer does not depend on that order.
    if (!strcasecmp(name, match.wanted.c_str()) && (match.found.empty() || match.found > name))
        match.found = name;
}

// The entry of a directory whose name equals the wanted one case-blind.
static int Dir_MatchEntry(const std::string &dir, const std::string &wanted, std::string &found)
{
    found.clear();
    EntryMatch match = {wanted, found};
    if (!Plat_ListFolder(dir.empty() ? "." : dir.c_str(), Dir_NoteMatch, &match))
        return 0;
    return !found.empty();
}

int32_t Dir_FindRealPath(const char *path, char *out)
{
    std::string wanted(path);
    if (wanted.empty() || wanted.size() >= DIR_MAX_PATH)
        return 0;
    // A path that exists as written is returned unchanged, so the component walk runs only for
    // paths that would otherwise miss.
    if (Plat_PathKind(path) != PLAT_PATH_NONE)
        return Dir_Store(wanted, out);
    // Holds the part resolved so far, with its '/', and stays empty at the start of a relative
    // path, where Dir_MatchEntry lists "." instead. With "maps/E1.WAD" on disk, "Maps/e1.wad"
    // grows as "maps/" and then "maps/E1.WAD".
    std::string found = wanted[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start < wanted.size()) {
        size_t end = wanted.find('/', start);
        if (end == std::string::npos)
            end = wanted.size();
        std::string part = wanted.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        std::string exact = found + part;
        std::string matched;
        // An exact name wins over a case-blind one, and the folder is listed only when the exact
        // name is missing. In the exact case matched stays empty and the part is used as it was
        // given.
        if (Plat_PathKind(exact.c_str()) == PLAT_PATH_NONE && !Dir_MatchEntry(found, part, matched))
            return 0;
        found += matched.empty() ? part : matched;
        if (end < wanted.size())
            found += '/';
    }
    return Dir_Store(found, out);
}

int32_t Dir_FileNamePart(const char *path, char *out)
{
    const char *name = path;
    for (const char *c = path; *c; c++) {
        // Both separators count, since this path has not been through Dir_ToBackslashes. A path
        // ending in a separator gives an empty name and still returns 1.
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    if (Dir_Store(name, out))
        return 1;
    out[0] = 0;
    return 0;
}

int32_t Dir_GetCurrent(Directory *dir)
{
    char current[DIR_MAX_PATH];
    dir->drive = 0;
    dir->path[0] = 0;
    if (!Plat_CurrentDirectory(current, sizeof(current)))
        return 0;
    std::string path(current);
    if (path.back() != '/')
        path += '/';
    return Dir_Store(path, dir->path);
}

int32_t Dir_ChDir(const Directory *dir)
{
    char real[DIR_MAX_PATH];
    // The lookup comes first, so a directory given in the wrong case can still be entered.
    int32_t ok = Dir_FindRealPath(dir->path, real) && Plat_ChangeDirectory(real);
    if (verbose > 1)
        Con_Message("Dir_ChDir: %s: %s\n", Util_DisplayPath(dir->path), ok ? "Succeeded" : "Failed");
    return ok;
}

int32_t Dir_OfFile(const char *path, Directory *dir)
{
    dir->drive = 0;
    if (!Dir_MakeFullPath(path, dir->path))
        return 0;
    // A full path begins with '/', so strrchr finds one. Cutting after it keeps the separator:
    // "/data/a.wad" leaves "/data/".
    std::strrchr(dir->path, '/')[1] = 0;
    return 1;
}

int32_t Dir_FromPath(const char *path, Directory *dir)
{
    dir->drive = 0;
    // "/data" and "/data/" both end as "/data/". The added '/' may not fit even when the full path
    // did, and then the path is emptied.
    if (Dir_MakeFullPath(path, dir->path) && Dir_CleanPath(dir->path))
        return 1;
    dir->path[0] = 0;
    return 0;
}

FileId Dir_FileID(const char *path)
{
    char full[DIR_MAX_PATH];
    if (!Dir_MakeFullPath(path, full))
        return 0;
    // Upper-casing before the CRC gives "a.wad" and "A.WAD" in one folder the same identifier.
    for (char *c = full; *c; c++)
        *c = (char)std::toupper((unsigned char)*c);
    FileId id = Util_CRC32(full, std::strlen(full));
    if (verbose > 1)
        Con_Message("Dir_FileID: %s = 0x%08x\n", full, id);
    return id;
}

static int Dir_IsRegistered(FileId id)
{
    for (int32_t i = 0; i < numRegisteredFiles; i++) {
        if (registeredFiles[i] == id)
            return 1;
    }
    return 0;
}

int32_t CheckFile(const char *path)
{
    FileId id = Dir_FileID(path);
    // Tested before the lookup, so a full registry answers 0 even for a file it already holds.
    if (numRegisteredFiles == DIR_MAX_FILES) {
        Con_Message("CheckFile: Too many files.\n");
        return 0;
    }
    // A path that cannot be made full has identifier 0, but F_Exists fails on it too, so that 0 is
    // not registered.
    if (!F_Exists(path)) {
        if (verbose >= 1)
            Con_Message("CheckFile: %s not found.\n", path);
        return 0;
    }
    if (Dir_IsRegistered(id))
        return 0;
    registeredFiles[numRegisteredFiles++] = id;
    return 1;
}
