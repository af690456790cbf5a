// The host's file system as the engine needs it: what a path names, the
// current directory, folder listings and making folders.
#ifndef PLAT_FILES_H
#define PLAT_FILES_H

#include <stddef.h>
#include <stdint.h>

enum PlatPathKind {
    PLAT_PATH_NONE,    // nothing there, or it cannot be looked at
    PLAT_PATH_FILE,    // a regular file
    PLAT_PATH_FOLDER,
    PLAT_PATH_OTHER,   // a device, a pipe, a socket ...
};

struct PlatPathInfo {
    int32_t kind;                // PlatPathKind
    uint64_t device, node;       // together they name the file or folder itself
};

// What the path names (links followed); PLAT_PATH_NONE leaves the rest zero.
int32_t Plat_PathInfo(const char *path, PlatPathInfo *info);
int32_t Plat_PathKind(const char *path);

// The current directory into out (size bytes); 0 when it cannot be read or
// does not fit.
int32_t Plat_CurrentDirectory(char *out, size_t size);
int32_t Plat_ChangeDirectory(const char *path);  // 1 on success

// Makes one folder; 0 when it cannot be made (also when it exists).
int32_t Plat_MakeFolder(const char *path);

// Calls visit with the name of every entry of the folder, "." and ".."
// included, in the host's order. 0 when the folder cannot be listed.
typedef void (*PlatFolderVisit)(const char *name, void *data);
int32_t Plat_ListFolder(const char *path, PlatFolderVisit visit, void *data);

#endif
