// The file search: package entries, lump redirections and real files that
// match a wildcard path, real folders walked recursively in sorted order.
#ifndef FS_FIND_H
#define FS_FIND_H

#include "qx_exports.h"

#define FIND_MAX_ENTRIES (1 << 16)

// What a found path names; the search reports files only.
enum FindKind {
    FIND_FILE = 0,
    FIND_FOLDER = 1,
};

// Called with a found path, its kind (a FindKind) and the caller's
// parameter; returns nonzero to go on.
typedef int32_t (*FindFileFunc)(const char *path, int32_t kind, void *parameter);

// Reports every package entry and redirection whose full path matches the
// translated, full wildcard path, then every real file under its folder
// (and under the mapped folders, reported by the virtual path) whose path
// matches, subfolders included, sorted case-blind by name at each level.
// Each real folder is walked once per search, however many links reach it;
// a search that lists more than FIND_MAX_ENTRIES entries stops there with
// a message. 0 when a callback stopped the search, else 1.
int32_t F_FindFiles(const char *wildcard, void *parameter, FindFileFunc callback);

// Case-blind; '*' matches any run of characters, '/' included, and '?' any
// one character.
int32_t F_MatchWildcard(const char *name, const char *pattern);

#endif
