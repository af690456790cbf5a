// The file hash: every file under a set of search roots indexed once by
// name, so that a relative name (a model file named in a definition) is found
// among thousands without touching the disk again. Main thread only.
#ifndef FS_HASH_H
#define FS_HASH_H

#include <stdint.h>

#define FH_NUM_BUCKETS 512

// One directory of the tree, relative to the base directory. A directory
// outside the base directory hangs below a top node named "/".
typedef struct FileHashDir {
    struct FileHashDir *next;    // every directory, in creation order
    struct FileHashDir *parent;  // null at the top
    char *name;                  // one path component
    int32_t fileCount;           // files added in this directory
    int32_t scanned;             // 1 once a root scan has covered it
    int32_t isRoot;              // 1 for a search root
} FileHashDir;

typedef struct FileHashEntry {
    struct FileHashEntry *next;  // the bucket's chain
    FileHashDir *dir;
    char *name;                  // the file name with its extension
} FileHashEntry;

typedef struct FileHashBucket {
    FileHashEntry *first;
    FileHashEntry *last;  // entries are appended
} FileHashBucket;

// 0..511, from the lower-cased characters before the first '.'.
uint32_t FH_Hash(const char *name);

// Empties the hash, then adds each root of a ';'-separated list.
void FH_Init(const char *list);

// Indexes the files under a directory (unless a scan already covered it)
// and makes it a search root.
void FH_AddRoot(const char *path);

// An absolute path: 1 (and the path in out) when it exists. A relative one:
// the first indexed file of that name whose directories end with the path's
// directories, directly under a root; its full path in out (256 bytes).
// 0 when nothing matches.
int32_t FH_Find(const char *path, char *out);

// Frees every directory and entry and empties the buckets; also at engine
// shutdown.
void FH_Reset(void);

// The node of a path's last directory component, made when missing. The
// base directory is taken off the front first.
FileHashDir *FH_DirForPath(const char *path);

// For tests: the bucket of a hash value, and the number of directories.
const FileHashBucket *FH_Bucket(uint32_t hash);
int32_t FH_DirCount(void);

#endif
