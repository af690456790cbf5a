// Shared utilities: whole-file reads and writes, paths and file names, text
// scanning, pseudo-random numbers, fixed-point boxes and angles.
#ifndef QX_UTIL_H
#define QX_UTIL_H

#include "qx_types.h"

#include <time.h>  // F_ModTime

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each export, X when built. Still to come: the P
// rows. qx_exports.h gathers every family's list into the ordinal table.
#define QX_UTIL_EXPORTS(X, P) \
    X(133, Util_ReadFileZone) \
    X(134, Util_ReadFileHeap) \
    X(135, Util_WriteFile) \
    X(136, Util_FileStem) \
    X(137, Util_FileExtension) \
    X(138, Util_MakePath) \
    X(139, Util_FileReadable) \
    X(140, Util_TranslatePath) \
    X(141, Util_SkipSpace) \
    X(142, Util_FindWordEnd) \
    X(143, Util_RandomByte) \
    X(144, Util_RandomFloat) \
    X(145, Util_Atan2Angle) \
    X(208, Util_ResetFixedBox) \
    X(209, Util_ExtendFixedBox) \
    X(210, Util_SaveScreenTGA) \
    X(245, F_Exists) \
    X(246, F_ModTime) \
    X(248, Util_AppendQuoted) \
    /* end of list */

// The whole file (a packed stream unpacked) in a TAG_STATIC zone block; its size. Unreadable,
// or more than 64 MiB (packed or unpacked), is fatal.
QX_API int32_t Util_ReadFileZone(const char *path, uint8_t **buffer);
// Util_ReadFileZone into a block of the system heap (free it with free).
QX_API int32_t Util_ReadFileHeap(const char *path, uint8_t **buffer);
// 1 when the file now holds exactly the data; on failure 0 and the old file stays as it was.
QX_API int32_t Util_WriteFile(const char *path, const void *data, size_t length);
// The file name's stem, upper case, into out (UTIL_MAX_PATH).
QX_API void Util_FileStem(const char *path, char *out);
// The extension, lower case, at most 10 characters, into out; out, or null when there is none.
QX_API char *Util_FileExtension(const char *path, char *out);
// 1 when the path existed; else every missing directory along it is made and 0.
QX_API int32_t Util_MakePath(const char *path);
// 1 when the translated path opens as a file.
QX_API int32_t Util_FileReadable(const char *path);
// Drops a '}' or '>' prefix and puts a relative rest behind the base directory; '\' becomes '/'.
// out (UTIL_MAX_PATH) may be the path itself; 0 when too long.
QX_API int32_t Util_TranslatePath(const char *path, char *out);
// The first character that is not a space, tab, CR or LF.
QX_API const char *Util_SkipSpace(const char *text);
// The first space, tab, CR, LF or NUL.
QX_API const char *Util_FindWordEnd(const char *text);
// The next pseudo-random number, 0..255.
QX_API uint8_t Util_RandomByte(void);
// The next pseudo-random number, 0..1.
QX_API float Util_RandomFloat(void);
// The BinAngle16 of atan2(dy, dx), through the arctangent table.
QX_API BinAngle16 Util_Atan2Angle(int32_t dy, int32_t dx);
// An empty box: every point extends it.
QX_API void Util_ResetFixedBox(FixedBox *box);
// Grows the box to hold the point.
QX_API void Util_ExtendFixedBox(FixedBox *box, FixedPoint x, FixedPoint y);
// Saves the current frame as a 16- or 24-bit TGA (bits); 1 when the whole file was written.
QX_API int32_t Util_SaveScreenTGA(const char *path, int32_t bits);
// 1 when the file can be found (a real file, a package entry or a redirected lump).
QX_API int32_t F_Exists(const char *path);
// The file's time of last change; 0 when it cannot be found.
QX_API time_t F_ModTime(const char *path);
// Appends the text in double quotes, '"' and '\' escaped; 0 and no change when it does not fit.
QX_API int32_t Util_AppendQuoted(char *dest, size_t destSize, const char *text);

#endif
