// Directories and file identifiers: the Directory record, lexical full
// paths, case-blind lookup of real files, and the registry of loaded files
// that keeps any data file from being read twice.
#ifndef FS_DIR_H
#define FS_DIR_H

#include "core/m_path.h"

#define DIR_MAX_PATH UTIL_MAX_PATH  // 255 characters and the NUL
#define DIR_MAX_FILES 8192          // identifiers the registry holds

// The CRC-32 of a file's upper-cased full path.
typedef uint32_t FileId;

// A drive (always 0 here) and a full directory path ending in '/'.
typedef struct Directory {
    int32_t drive;
    char path[DIR_MAX_PATH];
} Directory;

// 1 when the path begins with '/' or '\'; 0 for a null path.
int32_t Dir_IsAbsolutePath(const char *path);

// Every '\' becomes '/', in place ('/' is the separator on this system).
void Dir_ToBackslashes(char *path);

// In place, in a buffer of DIR_MAX_PATH: an empty path stays empty;
// otherwise '\' becomes '/', trailing white space goes and a '/' is appended
// when missing. 0 (and no change) when the '/' does not fit.
int32_t Dir_CleanPath(char *path);

// In place, in a buffer of DIR_MAX_PATH: a relative path is put behind the
// current directory, '\' becomes '/', empty and "." components go and ".."
// removes the one before it (lexically; symbolic links are not followed).
// A trailing '/' stays. 0 (and no change) when the result does not fit.
int32_t Dir_ToFullPath(char *path);

// Util_TranslatePath and then Dir_ToFullPath, into out (DIR_MAX_PATH,
// may be the path itself). 0 with an empty out when it does not fit.
int32_t Dir_MakeFullPath(const char *path, char *out);

// The real file or directory a path names: the path itself when it exists,
// otherwise each missing component matched case-blind against its directory
// (the first match in byte order when several differ only in case).
// 1 with the found path in out (DIR_MAX_PATH, may be the path itself).
int32_t Dir_FindRealPath(const char *path, char *out);

// The file name with its extension, without directories, into out
// (DIR_MAX_PATH). 0 with an empty out when it does not fit.
int32_t Dir_FileNamePart(const char *path, char *out);

// The current directory, with a '/' at its end. 0 when it does not fit.
int32_t Dir_GetCurrent(Directory *dir);

// Changes the current directory; 1 on success.
int32_t Dir_ChDir(const Directory *dir);

// The directory part of a file's translated full path (the file name goes).
int32_t Dir_OfFile(const char *path, Directory *dir);

// A directory path, with or without its trailing separator, translated,
// made full and cleaned.
int32_t Dir_FromPath(const char *path, Directory *dir);

// The identifier of a file: the CRC-32 of its translated, upper-cased full
// path. 0 when the path cannot be made full.
FileId Dir_FileID(const char *path);

// Registers a data file: 1 when it exists and was not registered before;
// 0 for a missing file, a file already registered or a full registry.
// Identifiers are never removed.
int32_t CheckFile(const char *path);

#endif
