// General helpers: text formatting, heap wrappers, text scanning, the text
// writers of the config file, whole-file reading and writing, and the period
// timer.
#ifndef M_UTIL_H
#define M_UTIL_H

#include "qx_exports.h"

#include <stdarg.h>
#include <stdio.h>

#include <string>

struct VirtualFile;

// The largest file read whole; a larger one cannot be read.
#define UTIL_MAX_FILE_SIZE (64 << 20)

// A period and the time accumulated towards it, in seconds.
typedef struct PeriodTimer {
    double period;
    double accumulated;
} PeriodTimer;

// The printf-style text of the format and its arguments, of any length.
std::string Util_FormatV(const char *format, va_list args);

// The system heap.
void *Util_Malloc(size_t bytes);
void *Util_Calloc(size_t bytes);  // zero-filled
void Util_Free(void *block);

// Exported, declared with their contracts in qx_util.h: Util_SkipSpace,
//   Util_FindWordEnd, Util_AppendQuoted, Util_ReadFileZone, Util_ReadFileHeap,
//   Util_WriteFile.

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
