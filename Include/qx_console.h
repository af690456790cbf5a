// Console records shared with the game and the plug-ins: variables, commands
// and the colour and layout bits of printed lines.
#ifndef QX_CONSOLE_H
#define QX_CONSOLE_H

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

#ifdef __cplusplus
}
#endif

#endif
