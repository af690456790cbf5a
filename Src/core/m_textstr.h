// Text strings: growable NUL-terminated text in zone memory whose capacity
// doubles as needed; appends and prepends stop once the text is long.
#ifndef M_TEXTSTR_H
#define M_TEXTSTR_H

#include "qx_exports.h"

#define TXT_APPEND_LIMIT 16384  // appends and prepends are ignored above this length
#define TXT_FORMAT_MAX 1023     // characters of one formatted append; more are cut

struct TextString {
    char *text;        // zone block of capacity bytes; null until the first reservation
    int32_t length;    // characters, without the NUL
    int32_t capacity;  // 0 or a power of two
};

// A zero-filled record on the heap, and its end (text and record).
TextString *Txt_Create(void);
void Txt_Destroy(TextString *str);

// Frees the text; the string becomes empty with no capacity.
void Txt_Release(TextString *str);

// Makes room for length characters and the NUL, keeping the text if asked.
void Txt_Reserve(TextString *str, int32_t length, int32_t keep);

void Txt_Set(TextString *str, const char *text);
void Txt_Clear(TextString *str);
void Txt_Append(TextString *str, const char *text);
QX_PRINTF(2, 3) void Txt_AppendFormat(TextString *str, const char *format, ...);
// Appends count bytes from text + start, with no length limit.
void Txt_AppendPart(TextString *str, const char *text, int32_t start, int32_t count);
void Txt_Prepend(TextString *str, const char *text);

// The text, or "" when there is none.
const char *Txt_Text(const TextString *str);
// The stored length, or when that is 0 the length of the text counted anew.
int32_t Txt_Length(const TextString *str);

void Txt_TrimLeft(TextString *str);
void Txt_TrimRight(TextString *str);
void Txt_Trim(TextString *str);

// Reads the line at pos (up to '\n' or the end) into the string, trimmed;
// returns the position after the '\n', or of the terminating NUL.
const char *Txt_ReadLine(TextString *str, const char *pos);

#endif
