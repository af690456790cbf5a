// The QEF lexer: a stack of reader records over texts held in memory,
// characters with line counting, comments, tokens, strings, numbers, flag
// expressions and labels, conditions, includes and the reader's error text.
#ifndef DEF_LEX_H
#define DEF_LEX_H

#include "defs/def_data.h"  // Def_EvalFlags; heap texts are QEF_DupText's

#define QEF_MAX_READERS 30   // nested texts
#define QEF_TOKEN_SIZE 128   // a token or a label: 127 characters and the NUL
#define QEF_ERROR_SIZE 512
#define QEF_FLAG_WORD_SIZE 68     // a flag name in Def_EvalFlags: 67 characters
#define QEF_FLAG_TEXT_SIZE 1024   // a quoted flag expression
#define QEF_ALLOC_TEXT_SIZE 131072  // a string read into a heap text

// One text being read. The text ends at its first NUL.
typedef struct QEFReader {
    const char *start;
    const char *position;   // the next character
    int32_t atEnd;          // 1 once the NUL has been read
    int32_t line;           // 1 at the start
    char *sourceName;       // owned copy, for messages and relative includes
    int32_t version;        // syntax version: 6, or a Header's Version
    int32_t restricted;     // from a lump or a package: relative includes only
    char pushBack[QEF_TOKEN_SIZE];  // the token the next read returns; empty: none
} QEFReader;

// The current token, shared by every reader: after a value or a label it
// holds the last token read.
extern char qefToken[QEF_TOKEN_SIZE];

// The last reader error, "Error in <source>:\n  Line <n>: <message>".
extern char qefError[QEF_ERROR_SIZE];

// The database whose Flag definitions name the flags of every text: the
// engine's own, set by the definitions module. Null: no flag is defined.
extern DefinitionDatabase *qefFlagDatabase;

// The stack. A push with all 30 records in use is a fatal error; the name is
// copied. A pop clears the record and makes the one below current.
void QEF_InitReader(const char *text, const char *sourceName, int32_t restricted = 0);
void QEF_DoneReader(void);
QEFReader *QEF_CurrentReader(void);  // null when nothing is read

// Characters: 0 at the end; carriage returns are skipped. Unreading steps
// back one character (nothing once at the end) and returns it.
int32_t QEF_NextChar(void);
int32_t QEF_UnreadChar(int32_t ch);

// Skips the comment whose '#' has just been read: "#>" to "<#", or the line.
void QEF_SkipComment(void);

// 1 with the next token in qefToken; 0 at the end (qefToken unchanged).
// The special characters " * ; = { | } are tokens of their own; a longer
// word is cut to 127 characters. UnreadToken keeps one token (in the
// current reader), a second replaces the first.
int32_t QEF_ReadToken(void);
void QEF_UnreadToken(const char *token);
int32_t QEF_IsToken(const char *text);  // 1 when qefToken is the text

// Skips tokens up to and including the given one; 0 when the text ends first.
int32_t QEF_SkipPast(const char *token);

// A quoted string into a buffer of capacity bytes, cut and always
// terminated. \" stores a quote and \\ a backslash, other backslashes stay;
// a line end is dropped with the white space after it. With doubleQuotes
// each stored quote is stored twice. 0 when the next token is not '"' or the
// text ends inside the string.
int32_t QEF_ReadStringEx(char *buffer, size_t capacity, int32_t alreadyOpened,
                         int32_t doubleQuotes);
int32_t QEF_ReadString(char *buffer, size_t capacity);

// A quoted string (at most 131071 characters) into a new heap text; the old
// one is freed. On failure the old text stays.
int32_t QEF_ReadStringAlloc(char **text);

// Up to count byte values in braces. Always 1.
int32_t QEF_ReadSelskins(uint8_t *bytes, int32_t count);

// One token as a number: 0x hexadecimal, 0 octal, else decimal; conversion
// stops at the first other character (so a word gives 0). Integers saturate
// at 32 bits; unsigned ones take a '-' as strtoul does. Bytes keep the low 8
// bits of the unsigned value. A ';' or the end of the text is the error
// "Missing integer value." or "Missing float value.".
int32_t QEF_ReadByte(uint8_t *value);
int32_t QEF_ReadInt(int32_t *value, int32_t isUnsigned);
int32_t QEF_ReadFloat(float *value);

// A flag expression: a quoted text of flag names (no prefix), or names
// joined by '|', each looked up with the prefix in front. 0 when the quoted
// form fails (no message: the caller reports it); the end of the text ends
// the expression.
int32_t QEF_ReadFlags(uint32_t *value, const char *prefix);

// The words before '=' or '{' joined by single spaces (cut to 127
// characters) into label (QEF_TOKEN_SIZE). A '}' gives the label "}".
// After '=' or '{' qefToken still holds it.
int32_t QEF_ReadLabel(char *label);

// 1 when the condition's truth equals expected: "-name" is true when the
// option is on the command line, a word when it is the game's mode.
int32_t QEF_CheckCondition(const char *condition, int32_t expected);

// Reads the named file or files; a relative name is taken from directory.
// A text from a lump or a package may name only relative paths without "..";
// others are refused with a message. Empties qefToken afterwards.
void QEF_Include(DefinitionDatabase *db, const char *fileName, const char *directory);

// The error text with the current source name and line ("?" and 0 when
// nothing is read).
void QEF_SetError(const char *message);
void QEF_SetErrorArg(const char *message, const char *argument);

// The value of the newest Flag definition of the name (exact case); 0 with a
// console message when there is none.
uint32_t Def_GetFlagValue(const char *name);

// Exported, declared with their contracts in qx_defs.h: Def_EvalFlags.

#endif
