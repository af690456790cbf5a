// Console output: the 512-line text buffer, the print engine under every
// print call, the message output file and the fatal-error path.
#ifndef CON_PRINT_H
#define CON_PRINT_H

#include "qx_exports.h"  // Con_Printf, Con_FPrintf, Con_Message, Con_Error

#include <stdarg.h>

#define CON_MAX_LINES 512
#define CON_DEFAULT_LINE_LENGTH 70
#define CON_MAX_LINE_LENGTH 250
#define CON_DEFAULT_OUTPUT_FILE "Quellmar.out"

// One line of the text buffer; text is null while the line is empty.
struct ConsoleLine {
    int32_t len;
    char *text;
    uint32_t flags;  // ConLineFlag bits
};

// `con-dump`: 1 = every printed text also goes to the output file.
// Registered by the central variable table.
extern uint8_t conDump;

// Set by the executor while a silent command runs: nothing prints.
extern int32_t conSilent;

// Lines scrolled back from the newest (0 = newest at the bottom); every
// print returns it to 0.
extern int32_t conScrollPos;

// Printing starts once the console is initialised; the flag is never cleared.
void Con_SetInitialized(void);

// The message output file, unbuffered. Opening closes one already open and
// gives 0 when the file cannot be created.
int32_t Con_OpenOutputFile(const char *path);
void Con_CloseOutputFile(void);

// The print engine: formats once and copies the text to the output file and
// the text buffer. Prints even while silent (the print calls check that).
void Con_Write(uint32_t flags, const char *format, va_list args);

// Turns the current line into a ruler and starts the next one.
void Con_AddRuler(void);
void Con_ClearBuffer(void);

// Characters per line, 1 to CON_MAX_LINE_LENGTH (others are clamped).
void Con_SetLineLength(int32_t length);

// Null for a negative index; an index at or past the count extends the buffer
// with empty lines.
ConsoleLine *Con_GetBufferLine(int32_t index);
int32_t Con_BufferLineCount(void);
// The line that receives the next printed characters.
int32_t Con_CurrentBufferLine(void);

#endif
