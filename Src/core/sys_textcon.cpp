// The dedicated text console: 80 columns of messages in colour scrolling
// above a command row, with typed keys posted as key events. Without a
// terminal it writes plain lines and reads nothing.
#include "core/sys_textcon.h"

#include "Platform/plat_terminal.h"
#include "core/qx_event.h"
#include "core/qx_game.h"
#include "core/qx_version.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#define TEXTCON_READ_MAX 128      // keys taken per call
#define TEXTCON_KEY_EVENTS_MAX 8  // a key with Shift, Ctrl and Alt, each down and up
#define TEXTCON_TITLE_SIZE 300

// Scan codes that the terminal's keys are typed with.
#define SCAN_CTRL 29
#define SCAN_SHIFT 42
#define SCAN_ALT 56
#define SCAN_UP_ARROW 200
#define SCAN_DOWN_ARROW 208

#define TEXTCON_COMMAND_COLOUR (TERM_RED | TERM_GREEN | TERM_INTENSITY)

struct ColourBit {
    uint32_t flag;
    uint8_t attribute;
};

// In this order: a later colour replaces an earlier one.
static const ColourBit textconColours[] = {
    {CLF_WHITE, TERM_RED | TERM_GREEN | TERM_BLUE},
    {CLF_BLUE, TERM_BLUE},
    {CLF_GREEN, TERM_GREEN},
    {CLF_CYAN, TERM_GREEN | TERM_BLUE},
    {CLF_RED, TERM_RED},
    {CLF_MAGENTA, TERM_RED | TERM_BLUE},
    {CLF_YELLOW, TERM_RED | TERM_GREEN},
};

struct ModifierKey {
    uint8_t modifier;  // PlatTermModifier
    uint8_t scancode;
};

static const ModifierKey textconModifiers[] = {
    {TERM_SHIFT, SCAN_SHIFT},
    {TERM_CTRL, SCAN_CTRL},
    {TERM_ALT, SCAN_ALT},
};

// The key that types a key code on the default keyboard, and whether
// Shift is needed for it; scancode 0 for codes no key types.
struct TypedKey {
    uint8_t scancode;
    uint8_t shift;
};

static TypedKey typedKeys[KEY_CODE_COUNT];
static int typedKeysBuilt;

static const PlatTerminal *textcon;  // the terminal in use while open
static int textconOpen;
static int textconPlain;  // no terminal: plain lines, no input
static int32_t textconRows;
static int32_t textconRow, textconColumn;
static int textconNewlinePending;

// Key codes back to the keys of the default key map, so that typed keys go
// through the key map like those of a keyboard. A key without Shift wins.
static void Sys_ConBuildTypedKeys(void)
{
    KeyMap defaults;
    QX_BuildDefaultKeyMap(&defaults);
    for (int shift = 0; shift <= 1; shift++) {
        for (int scancode = 1; scancode < KEY_CODE_COUNT; scancode++) {
            uint8_t key = defaults.keys[scancode];
            if (shift)
                key = defaults.shiftKeys[key];
            if (key && !typedKeys[key].scancode)
                typedKeys[key] = TypedKey{(uint8_t)scancode, (uint8_t)shift};
        }
    }
    typedKeysBuilt = 1;
}

void Sys_ConClose(void)
{
    if (textconOpen)
        textcon->close();
    textconOpen = 0;
}

// The version and the game's name; a game without the value gives none.
static void Sys_ConSetTitle(void)
{
    const char *game = nullptr;
    if (gameLinks.getGameValue)
        game = (const char *)gameLinks.getGameValue(GAME_VALUE_NAME);
    char title[TEXTCON_TITLE_SIZE];
    std::snprintf(title, sizeof(title), "%s (Dedicated) : %s", QX_VERSION_TEXT, game ? game : "");
    textcon->setTitle(title);
}

void Sys_ConOpen(void)
{
    Sys_ConClose();
    textcon = Plat_Terminal();
    int32_t columns = 0;
    textconRows = 0;
    textconPlain = !textcon->open(&columns, &textconRows);
    if (!textconPlain && textconRows < 2) {
        textcon->close();  // no room for a command row
        textconPlain = 1;
    }
    textconOpen = 1;
    if (textconPlain)
        return;
    Sys_ConSetTitle();
    textconColumn = 0;
    textconRow = textconRows - 2;
    textconNewlinePending = 0;
    Sys_ConDrawCmdLine("");
}

// The command row is never scrolled into: the rows above it move up.
static void Sys_ConNextRow(void)
{
    textconColumn = 0;
    if (textconRow + 1 < textconRows - 1)
        textconRow++;
    else
        textcon->scroll(textconRows - 2);
}

static uint8_t Sys_ConAttribute(uint32_t flags)
{
    uint8_t attribute = 0;
    for (const ColourBit &colour : textconColours) {
        if (flags & colour.flag)
            attribute = colour.attribute;
    }
    if ((flags & CLF_LIGHT) || !(flags & CLF_WHITE))
        attribute |= TERM_INTENSITY;
    return attribute;
}

void Sys_ConPrint(uint32_t flags, const char *text)
{
    if (!textconOpen || !text)
        return;
    if (textconPlain) {
        textcon->writePlain(text);
        return;
    }
    if (textconNewlinePending)
        Sys_ConNextRow();
    textconNewlinePending = 0;
    uint8_t attribute = Sys_ConAttribute(flags);
    char row[TEXTCON_WIDTH];
    int32_t collected = 0;
    for (const char *c = text; *c; c++) {
        if (*c != '\n')
            row[collected++] = *c;
        if (*c != '\n' && textconColumn + collected < TEXTCON_WIDTH)
            continue;
        textcon->put(textconRow, textconColumn, row, collected, attribute);
        collected = 0;
        if (c[1])
            Sys_ConNextRow();
        else
            textconNewlinePending = 1;
    }
    if (!collected)
        return;
    textcon->put(textconRow, textconColumn, row, collected, attribute);
    textconColumn += collected;
}

void Sys_ConDrawCmdLine(const char *text)
{
    if (!textconOpen || textconPlain)
        return;
    if (!text)
        text = "";
    char row[TEXTCON_WIDTH];
    size_t length = strnlen(text, TEXTCON_WIDTH - 1);
    row[0] = '>';
    std::memcpy(row + 1, text, length);
    std::memset(row + 1 + length, ' ', TEXTCON_WIDTH - 1 - length);
    textcon->put(textconRows - 1, 0, row, TEXTCON_WIDTH, TEXTCON_COMMAND_COLOUR);
    textcon->moveCursor(textconRows - 1, (int32_t)length + 1 < TEXTCON_WIDTH
                                              ? (int32_t)length + 1
                                              : TEXTCON_WIDTH - 1);
}

static void Sys_ConPostKeyEvent(int32_t type, uint8_t scancode)
{
    InputEvent event = {};
    event.type = type;
    if (scancode == SCAN_UP_ARROW)
        event.data[0] = QK_UP_ARROW;
    else if (scancode == SCAN_DOWN_ARROW)
        event.data[0] = QK_DOWN_ARROW;
    else
        event.data[0] = QX_ScanToKey(scancode);
    event.bindClass = EVENT_NO_CLASS;
    QX_PostEvent(&event);
}

static void Sys_ConPostModifiers(uint8_t modifiers, int32_t type)
{
    for (const ModifierKey &modifier : textconModifiers) {
        if (modifiers & modifier.modifier)
            Sys_ConPostKeyEvent(type, modifier.scancode);
    }
}

// A typed key is pressed and released at once, inside its modifiers.
static void Sys_ConPostKey(const PlatTermKey &key)
{
    TypedKey typed = {0, 0};
    if (key.key > 0 && key.key < KEY_CODE_COUNT)
        typed = typedKeys[key.key];
    if (!typed.scancode) {
        Con_Printf("Sys_ConPostEvents: unknown key input ignored.\n");
        return;
    }
    uint8_t modifiers = key.modifiers | (typed.shift ? TERM_SHIFT : 0);
    Sys_ConPostModifiers(modifiers, EV_KEY_DOWN);
    Sys_ConPostKeyEvent(EV_KEY_DOWN, typed.scancode);
    Sys_ConPostKeyEvent(EV_KEY_UP, typed.scancode);
    Sys_ConPostModifiers(modifiers, EV_KEY_UP);
}

void Sys_ConPostEvents(void)
{
    if (!textconOpen || textconPlain)
        return;
    if (!typedKeysBuilt)
        Sys_ConBuildTypedKeys();
    for (int i = 0; i < TEXTCON_READ_MAX && QX_EventRoom() >= TEXTCON_KEY_EVENTS_MAX; i++) {
        PlatTermKey key;
        if (textcon->readKeys(&key, 1) != 1)
            return;
        Sys_ConPostKey(key);
    }
}
