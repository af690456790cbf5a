// Virtual files: one way to open and read a real file, a package entry or a
// lump that a QX_DIREC redirection puts at a path. Real files stay C
// streams; the others are read whole into memory when opened.
#ifndef FS_VFILE_H
#define FS_VFILE_H

#include "qx_exports.h"  // F_Exists, F_ModTime

#include <stdio.h>
#include <time.h>

enum VirtualFileFlag {
    VF_OPEN = 0x1,
    VF_REAL = 0x2,  // a C stream
    VF_END = 0x4    // a read reached the end
};

typedef struct VirtualFile {
    int32_t flags;
    int32_t size;        // length of the in-memory contents
    FILE *stream;        // a real file
    uint8_t *data;       // in-memory contents; null when opened without them
    int64_t position;    // read position in the contents; may lie outside them
    time_t lastModified; // real file or package entry; a lump: the time of opening
} VirtualFile;

// F_Open's mode is a text of letters (null counts as empty):
//   t  a real file in text mode       b  a real file in binary mode
//   x  no contents of a package entry or lump: the handle and time only
//   f  only the real file at its own path: no package entry, no lump
//      redirection and no directory mapping. The user's own config file is
//      opened this way ("rtf"), so no data file can stand in for it.
//   w  never a real file: only package entries and lump redirections
// The order: a package entry of the full path, then a redirection of it, then
// the real file, then the real file under each directory mapping. A
// redirection whose lump is missing gives null. The path is translated
// (Util_TranslatePath) and made full; at most 255 characters.
VirtualFile *F_Open(const char *path, const char *mode);

// Closes the stream or frees the contents, then the handle. Null is ignored.
void F_Close(VirtualFile *file);

// Bytes read, at most count; in-memory reads stop at the end of the
// contents. Sets VF_END when the end was reached.
size_t F_Read(void *dest, size_t count, VirtualFile *file);

// The next byte; 0 when not open or nothing was left.
int32_t F_GetC(VirtualFile *file);

int64_t F_Tell(VirtualFile *file);

// whence 0 start, 1 current, 2 end; returns the position before the move and
// clears VF_END. In-memory positions are not clamped (reads are).
int64_t F_Seek(VirtualFile *file, int64_t offset, int32_t whence);

void F_Rewind(VirtualFile *file);

// The length, found by seeking to the end and back; 0 for a null file.
int64_t F_Size(VirtualFile *file);

// Exported, declared with their contracts in qx_util.h: F_Exists,
//   F_ModTime.

// Frees the mappings and redirections and closes every open file. Run after
// W_Shutdown, whose lumps read from these files.
void F_Shutdown(void);

#endif
