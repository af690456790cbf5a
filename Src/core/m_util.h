// General helpers: heap wrappers, text scanning, the text writers of the
// config file, whole-file reading and writing, and the period timer.
#ifndef M_UTIL_H
#define M_UTIL_H

#include "qx_exports.h"

#include <stdio.h>

struct VirtualFile;

// The largest file read whole; a larger one cannot be read.
#define UTIL_MAX_FILE_SIZE (64 << 20)

// A period and the time accumulated towards it, in seconds.
typedef struct PeriodTimer {
    double period;
    double accumulated;
} PeriodTimer;

// The system heap.
void *Util_Malloc(size_t bytes);
void *Util_Calloc(size_t bytes);  // zero-filled
void Util_Free(void *block);

// Exported, declared in qx_exports.h:
//   Util_SkipSpace (text): the first character that is not a space, tab,
//     CR or LF.
//   Util_FindWordEnd (text): the first space, tab, CR, LF or the NUL.
//   Util_AppendQuoted (dest, destSize, text): appends the text in double
//     quotes, '"' and '\' escaped with '\'; 0 and no change when the result
//     does not fit in destSize.
//   Util_ReadFileZone / Util_ReadFileHeap (path, buffer): the whole file
//     (a packed stream unpacked) in a TAG_STATIC zone block or on the system
//     heap; returns its size. A file that cannot be read, or is (or unpacks
//     to) more than UTIL_MAX_FILE_SIZE bytes, is a fatal error.
//   Util_WriteFile (path, data, length): 1 when the file now holds exactly
//     the data; on failure 0 and an existing file is left as it was.

// The position after the next '\n', or the terminating NUL.
const char *Util_NextLine(const char *text);

// 1 when the first character that is not white space is '#'.
int32_t Util_IsCommentLine(const char *line);

// Reads one line of a virtual file (a real file, package entry or lump)
// into a zero-filled buffer: CRs are skipped; stops at LF, the end of the
// file (or a zero byte) or size - 1 characters.
void Util_ReadFileLine(char *buffer, size_t size, VirtualFile *file);

// Appends the separator (when not 0 and the destination is not empty) and
// the word cut at maximum characters; nothing when they do not all fit.
void Util_AppendWord(const char *word, size_t maximum, char separator, char *dest,
                     size_t destSize);

// Writes every non-empty line of the text as "# line".
void Util_WriteCommentLines(FILE *file, const char *text);

// Writes the text with '\' before every '"' and '\'.
void Util_WriteEscaped(FILE *file, const char *text);

// Adds the elapsed seconds; 1 when a full period has passed, which is then
// taken off (one period at most per call).
int32_t Util_CheckPeriod(PeriodTimer *timer, double elapsed);

#endif
