// Console records shared with the game and the plug-ins: variables, commands
// and the colour and layout bits of printed lines.
#ifndef QX_CONSOLE_H
#define QX_CONSOLE_H

#include "qx_action.h"
#include "qx_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The value type of a variable (CVar.type).
enum CVarType {
    CVT_NULL = 0,     // no value, the name only
    CVT_BYTE = 1,     // uint8_t
    CVT_INT = 2,      // int32_t
    CVT_FLOAT = 3,    // float
    CVT_CHARPTR = 4   // char *, NUL-terminated text
};

// Bits of CVar.flags.
enum CVarFlag {
    CVF_NO_WRITE = 0x1,    // not written to the config file
    CVF_PROTECTED = 0x2,   // the console needs "force" to change it
    CVF_NO_MIN = 0x4,      // the minimum is not enforced
    CVF_NO_MAX = 0x8,      // the maximum is not enforced
    CVF_CAN_FREE = 0x10,   // the text was allocated by the console
    CVF_HIDDEN = 0x20,     // not listed, not completed
    CVF_READ_ONLY = 0x40   // no setter changes it
};

typedef struct CVar {
    const char *name;  // not copied: must outlive the registry
    int32_t flags;     // CVarFlag bits
    int32_t type;      // CVarType
    void *variable;    // the value, owned by the registering module
    float min;
    float max;
    const char *help;  // never null once registered; may hold several lines
} CVar;

// Returns nonzero on success; argv[0] is the command's name.
typedef int32_t (*CCmdFunc)(int32_t argc, char **argv);

typedef struct CCmd {
    const char *name;  // not copied
    CCmdFunc func;
    const char *help;  // not copied
} CCmd;

// Bits of a console line and of a print call.
enum ConLineFlag {
    CLF_BLACK = 0x1,
    CLF_BLUE = 0x2,
    CLF_GREEN = 0x4,
    CLF_CYAN = 0x8,
    CLF_RED = 0x10,
    CLF_MAGENTA = 0x20,
    CLF_YELLOW = 0x40,
    CLF_WHITE = 0x80,
    CLF_LIGHT = 0x100,        // each colour component halfway to 1
    CLF_RULER = 0x200,        // drawn as a horizontal ruler
    CLF_CENTER = 0x400,       // drawn centred
    CLF_TRANSMIT = 0x80000000u  // on a server also sent to every client
};

// Bits of ConsoleFont.flags.
enum ConsoleFontFlag {
    CFF_COLORED = 0x1  // lines take their colours; the command line is yellow
};

// How the console draws its text; Con_SetFont copies the game's record.
// Coordinates and widths are in font units (pixels / size factors).
typedef struct ConsoleFont {
    int32_t flags;  // ConsoleFontFlag bits
    float sizeX;    // horizontal scale of the text
    float sizeY;    // vertical scale of the text
    int32_t height; // line height in font units
    int32_t (*drawText)(const char *text, int32_t x, int32_t y);
    int32_t (*getWidth)(const char *text);
    void (*filterText)(char *text);  // edits a text in place before drawing; may be null
} ConsoleFont;
QX_OFFSET(ConsoleFont, height, 12);
QX_OFFSET(ConsoleFont, drawText, 16);
QX_OFFSET(ConsoleFont, filterText, 32);
QX_SIZE(ConsoleFont, 40);

#ifdef __cplusplus
}
#endif

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each export, X when built. Still to come: the P
// rows. qx_exports.h gathers every family's list into the ordinal table.
#define QX_CONSOLE_EXPORTS(X, P) \
    X(29, Con_Open) \
    X(30, Con_SetFont) \
    X(31, Con_AddCommand) \
    X(32, Con_AddVariable) \
    X(33, Con_AddCommandList) \
    X(34, Con_AddVariableList) \
    X(35, Con_GetVariable) \
    X(36, Con_SetString) \
    X(37, Con_Printf) \
    X(38, Con_FPrintf) \
    X(39, Con_Execute) \
    X(40, Con_Executef) \
    X(41, Con_Message) \
    X(42, Con_Error) \
    X(43, Con_SetActionTable) \
    X(226, Con_GetInteger) \
    X(227, Con_GetFloat) \
    X(228, Con_GetByte) \
    X(229, Con_GetString) \
    X(230, Con_SetInteger) \
    X(231, Con_SetFloat) \
    /* end of list */

// Opens (always when dedicated) or closes the console; the game actions are switched off.
QX_API void Con_Open(int32_t open);
// Copies the record; the console draws its text through it from now on.
QX_API void Con_SetFont(const ConsoleFont *font);
// Registers a command; the record must live as long as the console.
QX_API void Con_AddCommand(const CCmd *command);
// Registers a variable; the record must live as long as the console.
QX_API void Con_AddVariable(const CVar *variable);
// Registers each command of a list that ends with a null name.
QX_API void Con_AddCommandList(const CCmd *list);
// Registers each variable of a list that ends with a null name.
QX_API void Con_AddVariableList(const CVar *list);
// The variable of the name (case-insensitive); null when there is none.
QX_API CVar *Con_GetVariable(const char *name);
// Sets a text variable; unknown names are ignored, another kind is a fatal error.
QX_API void Con_SetString(const char *name, const char *text);
// Prints to the console (and the output file) unless a silent command runs.
QX_API QX_PRINTF(1, 2) void Con_Printf(const char *format, ...);
// Con_Printf with CBLF_ flags for the lines printed.
QX_API QX_PRINTF(2, 3) void Con_FPrintf(uint32_t flags, const char *format, ...);
// Runs a command line now; silent prints nothing. 1 when every command succeeded.
QX_API int32_t Con_Execute(const char *command, int32_t silent);
// Con_Execute of a formatted line; a line too long is refused.
QX_API QX_PRINTF(2, 3) int32_t Con_Executef(int32_t silent, const char *format, ...);
// Prints a message: to the console, and to stdout before it is up.
QX_API QX_PRINTF(1, 2) void Con_Message(const char *format, ...);
// The fatal error: shuts the engine down, shows the message and ends the program.
QX_API QX_NORETURN QX_PRINTF(1, 2) void Con_Error(const char *format, ...);
// Takes the game's action table (ending with an empty name); returns the previous one.
QX_API ActionCommand *Con_SetActionTable(ActionCommand *table);
// A variable's value as an integer; 0 for an unknown name.
QX_API int32_t Con_GetInteger(const char *name);
// A variable's value as a float; 0 for an unknown name.
QX_API float Con_GetFloat(const char *name);
// A variable's value as a byte; 0 for an unknown name.
QX_API uint8_t Con_GetByte(const char *name);
// A text variable's text; "" for an unknown name or another kind.
QX_API const char *Con_GetString(const char *name);
// Sets a number variable from an integer; unknown names are ignored.
QX_API void Con_SetInteger(const char *name, int32_t value);
// Sets a number variable from a float; unknown names are ignored.
QX_API void Con_SetFloat(const char *name, float value);

#endif
