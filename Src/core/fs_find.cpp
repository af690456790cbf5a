// The file search over redirections and real folders, with their mappings,
// and the wildcard match it uses.
#include "core/fs_find.h"

#include "Platform/plat_files.h"
#include "core/fs_dir.h"
#include "core/fs_vmap.h"
#include "core/fs_zip.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct FoundEntry {
    std::string name;
    bool isDir;
};

typedef std::pair<uint64_t, uint64_t> FolderId;  // device and node

struct FindState {
    FindFileFunc callback;
    void *parameter;
    std::string pattern;             // the file-name part of the wildcard
    std::set<FolderId> visited;      // real folders listed by this search
    size_t listedEntries;
    bool tooMany;                    // the search stopped at FIND_MAX_ENTRIES
};

static int F_SameChar(char a, char b)
{
    return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
}

int32_t F_MatchWildcard(const char *name, const char *pattern)
{
    const char *p = name, *q = pattern;
    const char *afterStar = nullptr, *starName = nullptr;
    while (*p) {
        if (*q == '*') {
            afterStar = ++q;
            starName = p;
        } else if (*q && (*q == '?' || F_SameChar(*q, *p))) {
            p++;
            q++;
        } else if (afterStar) {
            // The last '*' takes one more character; match again after it.
            q = afterStar;
            p = ++starName;
        } else {
            return 0;
        }
    }
    while (*q == '*')
        q++;
    return *q == 0;
}

static void F_NoteName(const char *name, void *data)
{
    ((std::vector<std::string> *)data)->push_back(name);
}

// A search that has listed too many entries stops: a folder tree reached
// through links can be endless in effect.
static bool F_CountEntry(FindState &state, const char *folder)
{
    if (++state.listedEntries <= FIND_MAX_ENTRIES)
        return true;
    Con_Message("F_FindFiles: More than %d entries under \"%s\"; the search stops.\n",
                FIND_MAX_ENTRIES, folder);
    state.tooMany = true;
    return false;
}

// Appends the entries of one real folder, unless this search has listed it
// already (under another name, through a link or a mapping).
static void F_ListFolder(const char *folder, std::vector<FoundEntry> &entries, FindState &state)
{
    char real[DIR_MAX_PATH];
    PlatPathInfo info;
    if (!Dir_FindRealPath(folder, real) || Plat_PathInfo(real, &info) != PLAT_PATH_FOLDER)
        return;
    if (!state.visited.insert(FolderId(info.device, info.node)).second)
        return;
    std::vector<std::string> names;
    if (!Plat_ListFolder(real, F_NoteName, &names))
        return;
    for (const std::string &name : names) {
        if (name == "." || name == ".." || name.size() >= DIR_MAX_PATH)
            continue;
        if (!F_CountEntry(state, folder))
            break;
        std::string path = std::string(real) + name;
        entries.push_back({name, Plat_PathKind(path.c_str()) == PLAT_PATH_FOLDER});
    }
}

static int32_t F_FindInDir(const std::string &folder, FindState &state)
{
    std::vector<FoundEntry> entries;
    F_ListFolder(folder.c_str(), entries, state);
    char mapped[DIR_MAX_PATH];
    for (int32_t i = 0; i < F_NumMappings(); i++) {
        if (F_MapPath(i, folder.c_str(), mapped))
            F_ListFolder(mapped, entries, state);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const FoundEntry &a, const FoundEntry &b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });

    std::string pattern = folder + state.pattern;
    int32_t result = 1;
    for (const FoundEntry &entry : entries) {
        if (state.tooMany)
            break;
        std::string path = folder + entry.name;
        if (path.size() + 1 >= DIR_MAX_PATH)
            continue;
        if (entry.isDir)
            result = F_FindInDir(path + "/", state);
        else if (F_MatchWildcard(path.c_str(), pattern.c_str()))
            result = state.callback(path.c_str(), FIND_FILE, state.parameter) != 0;
        if (!result)
            break;
    }
    return result;
}

struct PackageSearch {
    const char *wildcard;  // full
    FindFileFunc callback;
    void *parameter;
};

// Zip_Iterate's function: reports a matching entry; nonzero stops the walk.
static int32_t F_StopAtPackageEntry(const char *name, void *parameter)
{
    const PackageSearch &search = *(const PackageSearch *)parameter;
    return F_MatchWildcard(name, search.wildcard) && !search.callback(name, FIND_FILE, search.parameter);
}

int32_t F_FindFiles(const char *wildcard, void *parameter, FindFileFunc callback)
{
    char full[DIR_MAX_PATH];
    if (!Dir_MakeFullPath(wildcard, full))
        return 1;
    PackageSearch packages{full, callback, parameter};
    if (Zip_Iterate(F_StopAtPackageEntry, &packages))
        return 0;
    for (int32_t i = 0; i < F_NumDirecs(); i++) {
        if (F_MatchWildcard(F_DirecPath(i), full) && !callback(F_DirecPath(i), FIND_FILE, parameter))
            return 0;
    }
    const char *name = std::strrchr(full, '/') + 1;
    FindState state{callback, parameter, name, {}, 0, false};
    return F_FindInDir(std::string(full, (size_t)(name - full)), state);
}
