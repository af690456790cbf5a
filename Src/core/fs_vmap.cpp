// Lump redirections read from QX_DIREC lumps and directory mappings from
// -vdmap and the engine, consulted by F_Open and the file search.
#include "core/fs_vmap.h"

#include "core/fs_dir.h"
#include "core/m_args.h"
#include "core/m_path.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

// Holds two tables: redirections, which place a lump at a full file path, and directory mappings,
// which swap the directory at the front of a path for another. Lump text is split into lines, each
// line into a lump name and a path, and the path must pass a scope check before it is made full
// and stored. Lookups compare whole stored paths without regard to case, so callers must pass
// paths made full in the same way. The pointers handed out point into the tables and last only
// until the table changes.
#define DIREC_NAME_LENGTH 8

struct LumpDirec {
    // Twelve bytes leave room for the 8 characters and the closing null.
    char lumpName[12];  // up to 8 characters, upper case
    std::string path;   // full path
};

// Matching is a plain prefix test, so the ending '/' keeps "C:/Data/" from matching
// "C:/Database/x".
struct DirMapping {
    std::string source;       // full directory paths ending in '/'
    std::string destination;
};

static std::vector<LumpDirec> lumpDirecs;
// Set once the lumps have been read; it makes the next F_ReadDirecLumps empty the table first.
static bool direcsBuilt;
static std::vector<DirMapping> dirMappings;

void F_ClearMappings(void)
{
    dirMappings.clear();
}

void F_ClearDirecs(void)
{
    lumpDirecs.clear();
    direcsBuilt = false;
}

// Translated, cleaned and full, into out (DIR_MAX_PATH).
static int F_MappingDir(const char *path, char *out)
{
    return Util_TranslatePath(path, out) && Dir_CleanPath(out) && Dir_ToFullPath(out);
}

void F_AddMapping(const char *source, const char *destination)
{
    char from[DIR_MAX_PATH], to[DIR_MAX_PATH];
    if (!F_MappingDir(source, from) || !F_MappingDir(destination, to)) {
        Con_Message("F_AddMapping: %s or %s is too long.\n", source, destination);
        return;
    }
    dirMappings.push_back({from, to});
    if (fsLogLevel >= 1)
        Con_Message("F_AddMapping: %s mapped to %s.\n", from, to);
}

// Starts from an empty table, so mappings added before this call are lost.
void F_InitMappings(void)
{
    F_ClearMappings();
    for (int32_t i = 1; i < Arg_Count(); i++) {
        // The count is tested before the two following arguments are looked at. With 4 arguments,
        // a -vdmap at index 1 is taken (3 < 4), but one at index 2 is passed over.
        if (strcasecmp(Argv(i), "-vdmap") || i + 2 >= Arg_Count() || Arg_IsOption(i + 1) ||
            Arg_IsOption(i + 2))
            continue;
        F_AddMapping(Argv(i + 1), Argv(i + 2));
        i += 2;
    }
}

int32_t F_NumMappings(void)
{
    return (int32_t)dirMappings.size();
}

// The index is not checked and must be below F_NumMappings. When 0 is returned, out is left
// untouched.
int32_t F_MapPath(int32_t index, const char *path, char *out)
{
    const DirMapping &mapping = dirMappings[index];
    size_t length = mapping.source.size();
    if (strncasecmp(path, mapping.source.c_str(), length))
        return 0;
    // With source "C:/Game/Data/" and destination "D:/Mod/", "C:/Game/Data/Maps/a.txt" becomes
    // "D:/Mod/Maps/a.txt".
    std::string mapped = mapping.destination + (path + length);
    if (mapped.size() >= DIR_MAX_PATH)
        return 0;
    std::memcpy(out, mapped.c_str(), mapped.size() + 1);
    return 1;
}

// A redirection target from data stays under the base or the user directory;
// its leading '/' names the base directory.
static int F_DirecPathIsSafe(const char *path)
{
    // "/Defs/a" is checked as "}Defs/a", since here a leading '/' means the base directory and not
    // the root of a drive.
    std::string scoped = Dir_IsAbsolutePath(path) ? std::string("}") + (path + 1) : path;
    return !Util_PathLeavesScope(scoped.c_str(), PATH_SCOPE_USER_OR_BASE);
}

// '/' at the start means the base directory, else the user directory (the
// current one, which a relative path is made full against).
static int F_DirecFullPath(const char *path, char *out)
{
    // No separator is put between the base directory and the rest, so qxBaseDir has to end with
    // one.
    std::string joined = Dir_IsAbsolutePath(path) ? std::string(qxBaseDir) + (path + 1) : path;
    if (joined.size() >= DIR_MAX_PATH)
        return 0;
    std::memcpy(out, joined.c_str(), joined.size() + 1);
    return Dir_ToFullPath(out);
}

static LumpDirec *F_FindDirec(const char *fullPath)
{
    for (LumpDirec &direc : lumpDirecs) {
        if (!strcasecmp(direc.path.c_str(), fullPath))
            return &direc;
    }
    return nullptr;
}

void F_AddDirec(const char *lumpName, const char *path)
{
    if (!lumpName[0] || !path[0])
        return;
    if (lumpDirecs.size() >= F_MAX_DIRECS)
        Con_Error("F_AddDirec: Not enough direcs (%s).\n", path);
    std::string target(path);
    Dir_ToBackslashes(target.data());
    char full[DIR_MAX_PATH];
    // The check needs the path as the data wrote it; once F_DirecFullPath has run, it is absolute.
    if (!F_DirecPathIsSafe(target.c_str())) {
        Con_Message("F_AddDirec: %s refused: it leaves the base and user directories.\n", path);
        return;
    }
    if (!F_DirecFullPath(target.c_str(), full)) {
        Con_Message("F_AddDirec: %s refused: the path is too long.\n", path);
        return;
    }
    // The lookup uses the full path, so a repeated target keeps its one record and only its lump
    // name changes.
    LumpDirec *direc = F_FindDirec(full);
    if (!direc) {
        lumpDirecs.push_back({});
        direc = &lumpDirecs.back();
        direc->path = full;
    }
    size_t i = 0;
    for (; lumpName[i] && i < DIREC_NAME_LENGTH; i++)
        direc->lumpName[i] = (char)std::toupper((unsigned char)lumpName[i]);
    // Ends the name right after the copied characters, which also cuts off the rest of a longer
    // earlier name.
    direc->lumpName[i] = 0;
    if (fsLogLevel >= 1)
        Con_Message("F_AddDirec: %s -> %s\n", direc->lumpName, full);
}

static int F_IsLineSpace(char c)
{
    // '\r' counts as space so that lines ending in CR LF give a path without it.
    return c == ' ' || c == '\t' || c == '\r';
}

// One line: a lump name, white space, and a path to the end of the line
// without its trailing white space.
static void F_ParseDirecLine(const std::string &line)
{
    // For "  LUMP1", a tab and "/Defs/My file.qef ", start is 2, wordEnd 7 and pathStart 8. Spaces
    // inside the path are kept; the trailing one is dropped.
    size_t start = 0;
    while (start < line.size() && F_IsLineSpace(line[start]))
        start++;
    size_t wordEnd = start;
    while (wordEnd < line.size() && !F_IsLineSpace(line[wordEnd]))
        wordEnd++;
    size_t pathStart = wordEnd;
    while (pathStart < line.size() && F_IsLineSpace(line[pathStart]))
        pathStart++;
    size_t pathEnd = line.size();
    while (pathEnd > pathStart && F_IsLineSpace(line[pathEnd - 1]))
        pathEnd--;
    if (wordEnd == start || pathEnd == pathStart)
        return;
    std::string name = line.substr(start, wordEnd - start);
    std::string path = line.substr(pathStart, pathEnd - pathStart);
    F_AddDirec(name.c_str(), path.c_str());
}

static void F_ParseDirecText(const char *text)
{
    while (*text) {
        size_t length = std::strcspn(text, "\n");
        F_ParseDirecLine(std::string(text, length));
        text += length;
        // The last line may lack a newline; stepping on then would pass the closing null.
        if (*text)
            text++;
    }
}

void F_ReadDirecLumps(void)
{
    if (direcsBuilt)
        F_ClearDirecs();
    // Lumps are read in ascending order, so for the same path a line in a later lump wins.
    for (int32_t i = 0; i < W_NumLumps(); i++) {
        const LumpInfo *info = W_GetLumpInfo(i);
        if (strncasecmp(info->name, F_DIREC_LUMP_PREFIX, DIREC_NAME_LENGTH))
            continue;
        // One byte more than the lump, for the null that F_ParseDirecText stops at.
        char *text = (char *)Z_Malloc((size_t)info->size + 1, TAG_STATIC, nullptr);
        W_ReadLump(i, text);
        text[info->size] = 0;
        F_ParseDirecText(text);
        Z_Free(text);
    }
    direcsBuilt = true;
}

const char *F_DirecLumpName(const char *fullPath)
{
    const LumpDirec *direc = F_FindDirec(fullPath);
    return direc ? direc->lumpName : nullptr;
}

int32_t F_NumDirecs(void)
{
    return (int32_t)lumpDirecs.size();
}

const char *F_DirecPath(int32_t index)
{
    return lumpDirecs[index].path.c_str();
}
