// The process's text terminal for the dedicated console: a screen of rows
// written at positions in colour, and typed keys read without blocking.
// Without a terminal on standard input and output, plain lines only.
#ifndef PLAT_TERMINAL_H
#define PLAT_TERMINAL_H

#include <stdint.h>

// Colour attributes of written text.
enum PlatTermAttribute {
    TERM_BLUE = 0x1,
    TERM_GREEN = 0x2,
    TERM_RED = 0x4,
    TERM_INTENSITY = 0x8
};

#define TERM_LIGHT_GREY (TERM_RED | TERM_GREEN | TERM_BLUE)

// Modifiers of a typed key.
enum PlatTermModifier { TERM_SHIFT = 0x1, TERM_CTRL = 0x2, TERM_ALT = 0x4 };

struct PlatTermKey {
    int32_t key;        // an engine key code; 0 for bytes that are no key
    uint8_t modifiers;  // PlatTermModifier bits
};

struct PlatTerminal {
    // 1 and the screen size for a terminal now in raw mode; 0 for plain lines.
    int32_t (*open)(int32_t *columns, int32_t *rows);
    void (*close)(void);  // back to the mode it had; also at every exit
    void (*setTitle)(const char *title);
    // Text at a place; what passes the right edge is cut.
    void (*put)(int32_t row, int32_t column, const char *text, int32_t length,
                uint8_t attribute);
    // Rows 1 to lastRow move up one (row 0 is overwritten); lastRow becomes
    // spaces in light grey. The rows below are not touched.
    void (*scroll)(int32_t lastRow);
    void (*moveCursor)(int32_t row, int32_t column);
    // At most max typed keys, never waiting; 0 when none are waiting.
    int32_t (*readKeys)(PlatTermKey *keys, int32_t max);
    void (*writePlain)(const char *text);  // plain-line mode
};

// The terminal in use: the process's own unless a replacement is set.
const PlatTerminal *Plat_Terminal(void);
// Null restores the process's own.
void Plat_SetTerminal(const PlatTerminal *terminal);

// The crash path: gives the terminal its mode back, with async-signal-safe
// calls only.
void Plat_TermRestoreOnCrash(void);

// Bytes typed on a terminal, kept until they form whole keys.
#define TERM_INPUT_SIZE 256
struct PlatTermInput {
    uint8_t bytes[TERM_INPUT_SIZE];
    int32_t count;
};

// Takes whole keys from the front of the input, at most max; an escape
// sequence cut off at the end waits there for the rest.
int32_t Plat_TermDecode(PlatTermInput *input, PlatTermKey *keys, int32_t max);

#endif
