// The file hash: a tree of directory nodes relative to the base directory
// and 512 buckets of files by name, filled by walking each search root once.
#include "core/fs_hash.h"

#include "console/con_print.h"
#include "core/fs_dir.h"
#include "core/fs_find.h"
#include "core/m_path.h"
#include "core/qx_state.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Indexes files by name so that later lookups need no folder search. FH_Init clears the index and
// passes each root to FH_AddRoot, which lets F_FindFiles report the files below it to
// FH_ProcessFile. Each file becomes an entry in the bucket of its hashed name and points to its
// directory node, whose parent links spell out the path. FH_Find picks a bucket by name, checks
// the wanted directories upwards through those links and rebuilds the full path. All of it shares
// the static directory list and bucket array, which FH_Reset frees.
static FileHashDir *firstDir, *lastDir;
static FileHashBucket buckets[FH_NUM_BUCKETS];
static int32_t dirCount;

static char *FH_CopyText(const char *text, size_t length)
{
    char *copy = (char *)std::malloc(length + 1);
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

uint32_t FH_Hash(const char *name)
{
    // The 16-bit value wraps freely, and the three steps make the order of the characters matter.
    // For "ab.md2", 'a' gives 97, 'b' gives 97 * 98 = 9506, and the low nine bits are 290. The
    // text after the '.' has no effect, so "ab.dmd" shares that bucket and the full name must be
    // compared.
    uint16_t h = 0;
    for (int step = 0; *name && *name != '.'; name++, step = (step + 1) % 3) {
        uint16_t c = (uint16_t)std::tolower((unsigned char)*name);
        if (step == 0)
            h ^= c;
        else if (step == 1)
            h = (uint16_t)(h * c);
        else
            h = (uint16_t)(h - c);
    }
    return h & (FH_NUM_BUCKETS - 1);
}

void FH_Reset(void)
{
    for (FileHashBucket &bucket : buckets) {
        for (FileHashEntry *entry = bucket.first, *next; entry; entry = next) {
            // The link is read before the entry that holds it is freed.
            next = entry->next;
            std::free(entry->name);
            std::free(entry);
        }
        bucket.first = bucket.last = nullptr;
    }
    for (FileHashDir *dir = firstDir, *next; dir; dir = next) {
        next = dir->next;
        std::free(dir->name);
        std::free(dir);
    }
    // The pointers are cleared as well as freed, because FH_Init fills the same lists again after
    // this call.
    firstDir = lastDir = nullptr;
    dirCount = 0;
}

// The child of parent with the name (case-blind), made when missing.
static FileHashDir *FH_FindDir(const char *name, size_t length, FileHashDir *parent)
{
    for (FileHashDir *dir = firstDir; dir; dir = dir->next) {
        // The prefix test alone would let "models" match a node named "models2". The NUL test on
        // the next line rules that out, and it is reached only when the node's name has at least
        // length characters.
        if (dir->parent == parent && !strncasecmp(dir->name, name, length) &&
            !dir->name[length])
            return dir;
    }
    FileHashDir *dir = (FileHashDir *)std::calloc(1, sizeof(FileHashDir));
    dir->parent = parent;
    dir->name = FH_CopyText(name, length);
    (lastDir ? lastDir->next : firstDir) = dir;
    // New nodes go to the end, which keeps the list in creation order.
    lastDir = dir;
    dirCount++;
    return dir;
}

FileHashDir *FH_DirForPath(const char *path)
{
    char relative[DIR_MAX_PATH];
    // Paths inside the base directory lose that prefix, so the tree starts at the first component
    // below it. When nothing remains of the path, no node is made and the result is null.
    if (!Util_RemoveBasePath(path, relative))
        return nullptr;
    const char *at = relative;
    FileHashDir *dir = nullptr;
    if (*at == '/') {  // outside the base directory
        // The top node "/" keeps outside directories apart from those of the same name in the base
        // directory: "/opt/x" becomes "/", "opt", "x".
        dir = FH_FindDir("/", 1, nullptr);
        at++;
    }
    while (*at && *at != '/') {
        size_t length = std::strcspn(at, "/");
        dir = FH_FindDir(at, length, dir);
        at += length;
        if (*at == '/')
            at++;
    }
    return dir;
}

static void FH_AddFile(const char *path, FileHashDir *dir)
{
    const char *name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    FileHashEntry *entry = (FileHashEntry *)std::calloc(1, sizeof(FileHashEntry));
    entry->dir = dir;
    entry->name = FH_CopyText(name, std::strlen(name));
    FileHashBucket &bucket = buckets[FH_Hash(name)];
    (bucket.last ? bucket.last->next : bucket.first) = entry;
    // Appending keeps each chain in the order the files were found, so FH_Find prefers files from
    // earlier roots in the list.
    bucket.last = entry;
    if (dir)
        dir->fileCount++;
}

static int32_t FH_ProcessFile(const char *path, int32_t kind, void *parameter)
{
    if (kind != FIND_FILE)
        return 1;
    const char *slash = std::strrchr(path, '/');
    // The directory part is cut before its last '/', and a path without one gives an empty part.
    std::string dirPart(path, slash ? (size_t)(slash - path) : 0);
    if (verbose > 1)
        Con_Message("FH_ProcessFile: %s\n", dirPart.c_str());
    FH_AddFile(path, FH_DirForPath(dirPart.c_str()));
    return 1;
}

void FH_AddRoot(const char *path)
{
    char full[DIR_MAX_PATH];
    if (!Util_TranslatePath(path, full) || !Util_PrependBasePath(full, full))
        return;
    FileHashDir *root = FH_DirForPath(full);
    if (!root)
        return;
    // Set before the scanned test, so a directory that an earlier scan has marked still becomes a
    // root without its files being entered twice.
    root->isRoot = 1;
    if (root->scanned)
        return;
    std::string wildcard = full;
    if (wildcard.back() != '/')
        wildcard += '/';
    // The '*' also matches '/', so this one pattern takes in the files of all subfolders.
    wildcard += '*';
    F_FindFiles(wildcard.c_str(), nullptr, FH_ProcessFile);
    for (FileHashDir *dir = firstDir; dir; dir = dir->next)
        dir->scanned = 1;
}

void FH_Init(const char *list)
{
    FH_Reset();
    std::string text = list ? list : "";
    size_t start = 0;
    // Empty pieces are skipped, so "a;;b;" adds just "a" and "b", and a null or empty list leaves
    // the hash empty.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string root = text.substr(start, end - start);
        start = end + 1;
        if (root.empty())
            continue;
        if (verbose > 1)
            Con_Message("FH_Init: %s\n", root.c_str());
        Dir_ToBackslashes(root.data());  // '\' becomes '/'
        FH_AddRoot(root.c_str());
    }
}

// The path's directory components, last to first, name the entry's
// directories upwards, and the directory reached is a root.
static int FH_PathMatches(const FileHashEntry *entry, const char *path)
{
    std::vector<std::string> parts;
    for (const char *at = path, *slash; (slash = std::strchr(at, '/')); at = slash + 1)
        parts.emplace_back(at, slash);
    const FileHashDir *dir = entry->dir;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        // A null dir means the path names more directories than the entry has above it.
        if (!dir || strcasecmp(dir->name, part->c_str()))
            return 0;
        dir = dir->parent;
    }
    // With "data/models" as a root, "imp/a.md2" matches "data/models/imp/a.md2": "imp" agrees and
    // its parent is the root. Plain "a.md2" does not match that file, since "imp" itself is no
    // root.
    return dir && dir->isRoot;
}

// The entry's full path; 0 when it does not fit.
static int FH_BuildPath(const FileHashEntry *entry, char *out)
{
    std::string path = entry->name;
    for (const FileHashDir *dir = entry->dir; dir; dir = dir->parent) {
        // The node "/" adds just its slash. Joined like the others it would turn "opt/a.md2" into
        // "//opt/a.md2".
        if (!dir->parent && !std::strcmp(dir->name, "/"))
            path = "/" + path;
        else
            path = std::string(dir->name) + "/" + path;
    }
    return Util_PrependBasePath(path.c_str(), out);
}

int32_t FH_Find(const char *path, char *out)
{
    // Cleared before path is read, so out must not be the same buffer as path.
    out[0] = 0;
    if (Dir_IsAbsolutePath(path)) {
        if (!F_Exists(path) || std::strlen(path) >= DIR_MAX_PATH)
            return 0;
        std::strcpy(out, path);
        return 1;
    }
    char relative[DIR_MAX_PATH];
    if (std::strlen(path) >= sizeof(relative))
        return 0;
    std::strcpy(relative, path);
    Dir_ToBackslashes(relative);
    const char *name = std::strrchr(relative, '/');
    name = name ? name + 1 : relative;
    for (const FileHashEntry *entry = buckets[FH_Hash(name)].first; entry;
         entry = entry->next) {
        // A match whose full path does not fit is passed over and the search goes on along the
        // chain.
        if (!strcasecmp(entry->name, name) && FH_PathMatches(entry, relative) &&
            FH_BuildPath(entry, out))
            return 1;
    }
    out[0] = 0;
    return 0;
}

const FileHashBucket *FH_Bucket(uint32_t hash)
{
    // The mask keeps the index in range for any value passed in.
    return &buckets[hash & (FH_NUM_BUCKETS - 1)];
}

int32_t FH_DirCount(void)
{
    return dirCount;
}
