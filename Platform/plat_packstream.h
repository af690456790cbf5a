// Packed streams: compressed files read and written front to back, by blocks
// and by single bytes (demo files; whole-file reads try them first).
//
// File format: the four bytes "QXPK", a version byte (1), then one zlib
// stream (deflate data with its header and Adler-32 check) up to the end of
// the file. A file without that header is not a packed stream. A stream that
// ends early, fails its check or has bytes after its end is corrupt.
#ifndef PLAT_PACKSTREAM_H
#define PLAT_PACKSTREAM_H

#include <stddef.h>
#include <stdint.h>

struct PackFile;

// Deflate data unpacks to at most this many bytes per packed byte.
#define PACK_MAX_RATIO 1032

// mode "rp": packed reading, "wp": packed writing (the file is created or
// truncated). Null when the file cannot be opened, when "rp" finds no packed
// header, or for any other mode.
PackFile *Pack_Open(const char *path, const char *mode);

// Ends the stream and closes the file; 1 when the stream had no error and,
// for writing, every byte reached the file. Null gives 0.
int32_t Pack_Close(PackFile *file);

// Reads up to count bytes; fewer means the stream ended or failed.
size_t Pack_Read(void *buffer, size_t count, PackFile *file);

// The next byte (0..255), or -1 at the end of the stream or on failure.
int32_t Pack_GetC(PackFile *file);

// Writes count bytes; returns count, or 0 once the stream has failed.
size_t Pack_Write(const void *buffer, size_t count, PackFile *file);

// Writes one byte (the low 8 bits); 1 on success, else 0.
int32_t Pack_PutC(int32_t byte, PackFile *file);

// 1 once a read came back short: the stream ended or failed.
int32_t Pack_Eof(PackFile *file);

// 1 once the stream failed: corrupt or truncated data, or a file error.
int32_t Pack_Error(PackFile *file);

#endif
