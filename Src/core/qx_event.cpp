// The input event queue: device changes become events, key repeat, the
// responders' road, the key maps with their .qkm files, and the input
// settings (mouse filter, joystick sensitivity and dead zone).
#include "core/qx_event.h"

#include "console/con_bind.h"
#include "console/con_exec.h"
#include "console/con_line.h"
#include "console/con_print.h"
#include "core/fs_vfile.h"
#include "core/i_input.h"
#include "core/m_path.h"
#include "core/qx_game.h"
#include "core/qx_loop.h"
#include "core/qx_main.h"
#include "core/sys_textcon.h"
#include "core/sys_timer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>

// Ranges of the settings that divide or loop; forced values are held to them.
#define KEY_DELAY2_MIN 20
#define JOY_DEADZONE_MAX 90
#define MOUSE_FILTER_MAX 10

// Sums of binary fractions of a second fall a hair short of whole
// milliseconds; a microsecond of slack keeps 430 + 85 ms at 515 ms.
#define KEY_REPEAT_SLACK_MS 0.001

struct KeyRepeater {
    int32_t key;      // 0: a free slot
    double lastTime;  // seconds of the last down or repeat event
    int32_t count;    // repeats sent
};

struct KeyRun {
    uint8_t scancode;  // of the first key
    uint8_t count;
    uint8_t keys[15];  // for consecutive scan codes
};

// The default keys table; scan codes not listed map to 0.
static const KeyRun defaultKeyRuns[] = {
    {1, 1, {QK_ESCAPE}},
    {2, 12, {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '='}},
    {14, 2, {QK_BACKSPACE, QK_TAB}},
    {16, 12, {'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']'}},
    {28, 2, {QK_ENTER, QK_CTRL}},
    {30, 12, {'a', 's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`'}},
    {42, 2, {QK_SHIFT, '\\'}},
    {44, 10, {'z', 'x', 'c', 'v', 'b', 'n', 'm', ',', '.', '/'}},
    {54, 4, {QK_SHIFT, '*', QK_ALT, ' '}},
    {59, 10, {132, 133, 134, 135, 136, 137, 138, 139, 140, 141}},  // F1-F10
    {69, 15, {QK_NUM_LOCK, QK_SCROLL_LOCK, QK_PAD_7, QK_PAD_8, QK_PAD_9, '-', QK_PAD_4,
              QK_PAD_5, QK_PAD_6, '+', QK_PAD_1, QK_PAD_2, QK_PAD_3, QK_PAD_0, QK_PAD_DOT}},
    {87, 2, {QK_F11, QK_F12}},
    {92, 1, {'\\'}},
    {156, 2, {QK_ENTER, QK_CTRL}},
    {181, 1, {'/'}},
    {184, 1, {QK_ALT}},
    {197, 1, {QK_PAUSE}},
    {199, 3, {QK_HOME, QK_UP_ARROW, QK_PAGE_UP}},
    {203, 1, {QK_LEFT_ARROW}},
    {205, 1, {QK_RIGHT_ARROW}},
    {207, 5, {QK_END, QK_DOWN_ARROW, QK_PAGE_DOWN, QK_INSERT, QK_DELETE}},
};

// Default Shift pairs besides the letters, which swap case both ways.
static const char defaultShiftFrom[] = "1234567890',-./;=[\\]";
static const char defaultShiftTo[] = "!@#$%^&*()\"<_>?:+{|}";

// What the keypad keys QK_PAD_7 to QK_PAD_0 type.
static const char keypadDigits[] = "7894561230";

KeyMap qxKeyMap;

static InputEvent eventQueue[EVENT_QUEUE_SIZE];
static int32_t eventHead;  // next to write
static int32_t eventTail;  // next to read

static KeyRepeater keyRepeaters[KEY_REPEAT_SLOTS];
static int32_t shiftDown, altDown;
static uint8_t keyDown[KEY_CODE_COUNT];
static int32_t mouseButtonsDown;  // mouse button bits, the wheel's included
static uint32_t joyButtonsDown;
static int32_t oldMouseButtons;
static uint32_t oldJoyButtons;
static float oldPov = JOY_POV_CENTRED;
static int32_t mouseRemainder[2];
static uint32_t lastMouseRead;

static int32_t keyRepeatDelay1 = 430;
static int32_t keyRepeatDelay2 = 85;
static uint8_t showScancodes;
static int32_t joySensitivity = 5;
static int32_t joyDeadZone = 10;
static int32_t mouseWheelSensitivity = 10;
static int32_t mouseDisableX, mouseDisableY, mouseInverseY;
static int32_t mouseFilter;
static int32_t mouseFrequency;

static int32_t CCmdKeyMap(int32_t argc, char **argv);
static int32_t CCmdDumpKeyMap(int32_t argc, char **argv);

static const CVar inputVars[] = {
    {"input-key-delay1", CVF_NO_MAX, CVT_INT, &keyRepeatDelay1, 50, 0,
     "The number of milliseconds to wait before first key repeat."},
    {"input-key-delay2", CVF_NO_MAX, CVT_INT, &keyRepeatDelay2, KEY_DELAY2_MIN, 0,
     "The number of milliseconds to wait between key repeats."},
    {"input-key-show-scancodes", 0, CVT_BYTE, &showScancodes, 0, 1,
     "1=Show scancodes of all pressed keys in the console."},
    {"input-joy-sensi", 0, CVT_INT, &joySensitivity, 0, 9, "Joystick sensitivity."},
    {"input-joy-deadzone", 0, CVT_INT, &joyDeadZone, 0, JOY_DEADZONE_MAX,
     "Joystick dead zone, in percents."},
    {"input-mouse-wheel-sensi", CVF_NO_MAX, CVT_INT, &mouseWheelSensitivity, 0, 0,
     "Mouse wheel sensitivity."},
    {"input-mouse-x-disable", 0, CVT_INT, &mouseDisableX, 0, 1, "1=Disable mouse X axis."},
    {"input-mouse-y-disable", 0, CVT_INT, &mouseDisableY, 0, 1, "1=Disable mouse Y axis."},
    {"input-mouse-y-inverse", 0, CVT_INT, &mouseInverseY, 0, 1, "1=Inversed mouse Y axis."},
    {"input-mouse-filter", 0, CVT_INT, &mouseFilter, 0, MOUSE_FILTER_MAX,
     "Filter strength for mouse movement."},
    {"input-mouse-frequency", CVF_NO_MAX, CVT_INT, &mouseFrequency, 0, 0,
     "Mouse input polling frequency (events per second). 0=unlimited."},
    {nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

static const CCmd inputCommands[] = {
    {"dumpkeymap", CCmdDumpKeyMap, "Write the current keymap to a file."},
    {"keymap", CCmdKeyMap, "Load a QKM keymap file."},
    {nullptr, nullptr, nullptr},
};

void QX_RegisterInput(void)
{
    Con_AddVariableList(inputVars);
    Con_AddCommandList(inputCommands);
}

// --- The queue --------------------------------------------------------------

void QX_PostEvent(const InputEvent *event)
{
    int32_t next = (eventHead + 1) & (EVENT_QUEUE_SIZE - 1);
    if (next == eventTail)
        return;  // full: the waiting events stay as they are
    eventQueue[eventHead] = *event;
    eventHead = next;
}

InputEvent *QX_GetEvent(void)
{
    if (eventTail == eventHead)
        return nullptr;
    InputEvent *event = &eventQueue[eventTail];
    eventTail = (eventTail + 1) & (EVENT_QUEUE_SIZE - 1);
    return event;
}

void QX_ClearEvents(void)
{
    eventTail = eventHead;
}

int32_t QX_EventRoom(void)
{
    return EVENT_QUEUE_SIZE - 1 - ((eventHead - eventTail) & (EVENT_QUEUE_SIZE - 1));
}

static void QX_Post(int32_t type, int32_t first, int32_t second = 0)
{
    InputEvent event = {};
    event.type = type;
    event.data[0] = first;
    event.data[1] = second;
    event.bindClass = EVENT_NO_CLASS;
    QX_PostEvent(&event);
}

// --- Keyboard ---------------------------------------------------------------

void QX_ClearKeyRepeat(void)
{
    std::fill(std::begin(keyRepeaters), std::end(keyRepeaters), KeyRepeater{});
}

static int QX_RepeatDue(const KeyRepeater &repeater, double now, int32_t delay)
{
    return (now - repeater.lastTime) * 1000 + KEY_REPEAT_SLACK_MS >= delay;
}

static void QX_PostKeyRepeats(double now)
{
    int32_t delay2 = std::max(keyRepeatDelay2, KEY_DELAY2_MIN);
    for (KeyRepeater &repeater : keyRepeaters) {
        if (!repeater.key)
            continue;
        if (repeater.count == 0 && QX_RepeatDue(repeater, now, keyRepeatDelay1)) {
            repeater.count = 1;
            repeater.lastTime += keyRepeatDelay1 / 1000.0;
            QX_Post(EV_KEY_REPEAT, repeater.key);
        }
        while (repeater.count > 0 && QX_RepeatDue(repeater, now, delay2)) {
            repeater.count++;
            repeater.lastTime += delay2 / 1000.0;
            QX_Post(EV_KEY_REPEAT, repeater.key);
        }
    }
}

// The first free slot; nothing when all are taken.
static void QX_StartRepeat(int32_t key, double now)
{
    for (KeyRepeater &repeater : keyRepeaters) {
        if (repeater.key)
            continue;
        repeater = KeyRepeater{key, now, 0};
        return;
    }
}

static void QX_StopRepeat(int32_t key)
{
    for (KeyRepeater &repeater : keyRepeaters) {
        if (repeater.key == key)
            repeater = KeyRepeater{};
    }
}

static void QX_PostKeyChange(const KeyEvent &change, double now)
{
    int32_t key = QX_ScanToKey(change.scancode);
    if (change.type != KE_PRESSED) {
        keyDown[key] = 0;
        QX_StopRepeat(key);
        QX_Post(EV_KEY_UP, key);
        return;
    }
    keyDown[key] = 1;
    if (showScancodes)
        Con_Printf("Scancode: %i (0x%x)\n", change.scancode, change.scancode);
    QX_StartRepeat(key, now);
    QX_Post(EV_KEY_DOWN, key);
}

void QX_PostKeyboardEvents(void)
{
    if (isDedicated) {
        Sys_ConPostEvents();
        return;
    }
    QX_PostKeyRepeats(consoleTime);
    KeyEvent changes[KEY_READ_MAX];
    int32_t count = I_ReadKeyEvents(changes, KEY_READ_MAX);
    for (int32_t i = 0; i < count; i++)
        QX_PostKeyChange(changes[i], consoleTime);
}

// --- Mouse ------------------------------------------------------------------

// The filter passes a share of the motion collected so far and keeps the rest.
static int32_t QX_FilterAxis(int32_t *remainder, int32_t delta, int32_t strength)
{
    if (strength <= 0) {
        *remainder = 0;
        return delta;
    }
    *remainder += delta;
    int32_t sent = (std::abs(*remainder) + strength) / (strength + 1);
    if (*remainder < 0)
        sent = -sent;
    *remainder -= sent;
    return sent;
}

// Motion as the game wants it: forward is positive dy.
static void QX_PostMouseMotion(const MouseState &state)
{
    // While the UI has the mouse the motion is scaled to the screen instead;
    // that waits for the UI.
    int32_t dx = mouseDisableX ? 0 : state.dx;
    int32_t dy = mouseDisableY ? 0 : state.dy;
    if (!mouseInverseY)
        dy = -dy;
    int32_t strength = std::clamp(mouseFilter, 0, MOUSE_FILTER_MAX);
    dx = QX_FilterAxis(&mouseRemainder[0], dx, strength);
    dy = QX_FilterAxis(&mouseRemainder[1], dy, strength);
    if (!dx && !dy && !state.dz)
        return;
    InputEvent event = {};
    event.type = EV_MOUSE_AXIS;
    event.data[0] = dx;
    event.data[1] = dy;
    event.data[2] = state.dz;
    event.bindClass = EVENT_NO_CLASS;
    QX_PostEvent(&event);
}

static void QX_PostMouseButtons(const MouseState &state)
{
    int32_t mask = state.buttons & ((1 << MOUSE_BUTTON_COUNT) - 1);
    if (state.dz && std::abs(state.dz) >= mouseWheelSensitivity)
        mask |= state.dz > 0 ? MOUSE_WHEEL_UP : MOUSE_WHEEL_DOWN;
    int32_t pressed = mask & ~oldMouseButtons;
    int32_t released = oldMouseButtons & ~mask;
    if (pressed)
        QX_Post(EV_MOUSE_BUTTON_DOWN, pressed);
    if (released)
        QX_Post(EV_MOUSE_BUTTON_UP, released);
    mouseButtonsDown = mask;
    oldMouseButtons = mask;
}

// With a polling frequency the mouse is read at most that often; a pass
// between reads leaves motion and buttons alone.
static int QX_MouseReadDue(void)
{
    if (mouseFrequency <= 0)
        return 1;
    uint32_t now = Sys_RealMilliseconds();
    if (now - lastMouseRead < (uint32_t)(1000 / mouseFrequency))
        return 0;
    lastMouseRead = now;
    return 1;
}

void QX_PostMouseEvents(void)
{
    if (!I_MousePresent() || !QX_MouseReadDue())
        return;
    MouseState state;
    I_ReadMouse(&state);
    QX_PostMouseMotion(state);
    QX_PostMouseButtons(state);
}

// --- Joystick ---------------------------------------------------------------

// Sensitivity, then the dead zone stretched back to the full range.
static int32_t QX_JoyAxis(int32_t value, int32_t divisor, int32_t deadZone)
{
    value /= divisor;
    if (std::abs(value) < deadZone)
        return 0;
    value += value > 0 ? -deadZone : deadZone;
    return std::clamp(value * 100 / (100 - deadZone), -100, 100);
}

static void QX_PostJoyButtons(const JoyState &state)
{
    uint32_t mask = 0;
    for (int i = 0; i < JOY_BUTTON_COUNT; i++) {
        if (state.buttons[i])
            mask |= 1u << i;
    }
    uint32_t pressed = mask & ~oldJoyButtons;
    uint32_t released = oldJoyButtons & ~mask;
    if (pressed)
        QX_Post(EV_JOY_BUTTON_DOWN, (int32_t)pressed);
    if (released)
        QX_Post(EV_JOY_BUTTON_UP, (int32_t)released);
    joyButtonsDown = mask;
    oldJoyButtons = mask;
}

// Eight directions; an angle that rounds to a full turn is up again.
static int32_t QX_HatDirection(float degrees)
{
    return (int32_t)(degrees / 45 + 0.5f) % 8;
}

static void QX_PostHat(float pov)
{
    if (pov == oldPov)
        return;
    if (oldPov != JOY_POV_CENTRED)
        QX_Post(EV_POV_UP, QX_HatDirection(oldPov));
    if (pov != JOY_POV_CENTRED)
        QX_Post(EV_POV_DOWN, QX_HatDirection(pov));
    oldPov = pov;
}

static void QX_PostJoyAxes(const JoyState &state)
{
    int32_t divisor = std::clamp(100 - 10 * joySensitivity, 10, 100);
    int32_t deadZone = std::clamp(joyDeadZone, 0, JOY_DEADZONE_MAX);
    InputEvent axes = {};
    axes.type = EV_JOY_AXIS;
    axes.bindClass = EVENT_NO_CLASS;
    for (int i = JOY_X; i <= JOY_RZ; i++)
        axes.data[i] = QX_JoyAxis(state.axes[i], divisor, deadZone);
    QX_PostEvent(&axes);
    QX_Post(EV_JOY_SLIDER, QX_JoyAxis(state.axes[JOY_SLIDER1], divisor, deadZone),
           QX_JoyAxis(state.axes[JOY_SLIDER2], divisor, deadZone));
}

void QX_PostJoystickEvents(void)
{
    if (!I_JoystickPresent())
        return;
    JoyState state;
    I_ReadJoystick(&state);
    QX_PostJoyButtons(state);
    QX_PostHat(state.pov);
    QX_PostJoyAxes(state);
}

// --- The responders ---------------------------------------------------------

static void QX_TrackModifiers(const InputEvent &event)
{
    if (event.type != EV_KEY_DOWN && event.type != EV_KEY_UP)
        return;
    int32_t down = event.type == EV_KEY_DOWN;
    if (event.data[0] == QK_SHIFT)
        shiftDown = down;
    else if (event.data[0] == QK_ALT)
        altDown = down;
}

typedef int32_t (*Responder)(InputEvent *event);

// 1 when the responder is there and takes the event. The game's slots are
// all tested: a short GameLinks record leaves the later ones null.
static int QX_Offer(Responder responder, InputEvent *event)
{
    return responder && responder(event);
}

// The first responder that returns nonzero takes the event.
static void QX_OfferEvent(InputEvent *event)
{
    if (QX_Offer(gameLinks.privilegedResponder, event))
        return;
    // Still to come: UI_Responder is offered the event, with the UI.
    if (Con_Responder(event))
        return;
    if (QX_Offer(gameLinks.responder, event) || QX_Offer(gameLinks.lateResponder, event))
        return;
    B_Responder(event);
}

void QX_ProcessEvents(void)
{
    QX_PostMouseEvents();
    QX_PostJoystickEvents();
    QX_PostKeyboardEvents();
    InputEvent *waiting;
    while ((waiting = QX_GetEvent()) != nullptr) {
        InputEvent event = *waiting;  // a responder may post into the freed slot
        QX_TrackModifiers(event);
        QX_OfferEvent(&event);
    }
}

int32_t QX_ShiftDown(void)
{
    return shiftDown;
}

int32_t QX_AltDown(void)
{
    return altDown;
}

int32_t QX_KeyIsDown(int32_t key)
{
    return key >= 0 && key < KEY_CODE_COUNT && keyDown[key];
}

int32_t QX_MouseButtonIsDown(int32_t mask)
{
    return (mouseButtonsDown & mask) == mask;
}

int32_t QX_JoyButtonIsDown(int32_t mask)
{
    return (joyButtonsDown & (uint32_t)mask) == (uint32_t)mask;
}

// --- Key maps ---------------------------------------------------------------

int32_t QX_ScanToKey(int32_t scancode)
{
    return qxKeyMap.keys[scancode & 0xFF];
}

int32_t QX_ModifyKey(int32_t key)
{
    if (key < 0 || key >= KEY_CODE_COUNT)
        return key;
    if (shiftDown)
        key = qxKeyMap.shiftKeys[key];
    if (altDown)
        key = qxKeyMap.altKeys[key];
    if (key >= QK_PAD_7 && key <= QK_PAD_0)
        key = keypadDigits[key - QK_PAD_7];
    return key;
}

void QX_BuildDefaultKeyMap(KeyMap *map)
{
    std::memset(map->keys, 0, sizeof(map->keys));
    for (const KeyRun &run : defaultKeyRuns)
        std::memcpy(&map->keys[run.scancode], run.keys, run.count);
    for (int i = 0; i < KEY_CODE_COUNT; i++) {
        map->altKeys[i] = (uint8_t)i;
        map->shiftKeys[i] = (uint8_t)i;
    }
    for (int c = 'a'; c <= 'z'; c++) {
        map->shiftKeys[c] = (uint8_t)std::toupper(c);
        map->shiftKeys[std::toupper(c)] = (uint8_t)c;
    }
    for (size_t i = 0; defaultShiftFrom[i]; i++)
        map->shiftKeys[(uint8_t)defaultShiftFrom[i]] = (uint8_t)defaultShiftTo[i];
}

void QX_DefaultKeyMap(void)
{
    QX_BuildDefaultKeyMap(&qxKeyMap);
}

// --- .qkm files ---------------------------------------------------------------

#define KEYMAP_LINE_MAX 511  // characters of a line
#define KEYMAP_MAX_FILE (1 << 20)  // bytes of a key map file
#define KEYMAP_FOLDER "}Data/KeyMaps/"
#define KEYMAP_EXTENSION ".qkm"

struct KeyMapReader {
    const char *name;  // as the command was given it
    int32_t line;      // counted from 1
    int32_t shiftSection, altSection;
};

// A key as a character when it is printable and not white space, else as
// three digits. A source '#' would start a comment, so it goes as digits.
static void QX_WriteKeyCode(FILE *file, int32_t code, int32_t isSource)
{
    if (code > ' ' && code < 127 && !(isSource && code == '#'))
        std::fprintf(file, "%c", code);
    else
        std::fprintf(file, "%03i", code);
}

// Every entry that differs from the code or from the default, so that
// loading the file, which starts from the defaults, gives the same table.
static void QX_WriteSection(FILE *file, const uint8_t *table, const uint8_t *defaults)
{
    for (int32_t i = 0; i < KEY_CODE_COUNT; i++) {
        if (table[i] == i && table[i] == defaults[i])
            continue;
        QX_WriteKeyCode(file, i, 1);
        std::fputc('\t', file);
        QX_WriteKeyCode(file, table[i], 0);
        std::fputc('\n', file);
    }
}

int32_t QX_WriteKeyMap(const char *path)
{
    FILE *file = path ? std::fopen(path, "w") : nullptr;
    if (!file)
        return 0;
    KeyMap defaults;
    QX_BuildDefaultKeyMap(&defaults);
    for (int32_t i = 0; i < KEY_CODE_COUNT; i++) {
        std::fprintf(file, "%03i\t", i);
        QX_WriteKeyCode(file, qxKeyMap.keys[i], 0);
        std::fputc('\n', file);
    }
    std::fputs("\n+Shift\n", file);
    QX_WriteSection(file, qxKeyMap.shiftKeys, defaults.shiftKeys);
    std::fputs("-Shift\n\n+Alt\n", file);
    QX_WriteSection(file, qxKeyMap.altKeys, defaults.altKeys);
    int failed = std::ferror(file);
    return std::fclose(file) == 0 && !failed;
}

enum KeyValueKind { KV_MISSING, KV_NUMBER, KV_NOT_A_NUMBER };

// A word shorter than 2 characters is the character itself; a longer one
// is a number, hexadecimal after "0x", else decimal, held to 32 bits.
static KeyValueKind QX_KeyValue(const char *word, size_t length, int32_t *value)
{
    if (length == 0)
        return KV_MISSING;
    if (length == 1) {
        *value = (uint8_t)word[0];
        return KV_NUMBER;
    }
    int hex = word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    char *end;
    long long number = std::strtoll(hex ? word + 2 : word, &end, hex ? 16 : 10);
    if (end != word + length || end == word + (hex ? 2 : 0))
        return KV_NOT_A_NUMBER;
    *value = (int32_t)std::clamp<long long>(number, INT32_MIN, INT32_MAX);
    return KV_NUMBER;
}

// 1 when the word gives a key code; otherwise the error is printed.
static int QX_ReadKeyWord(const KeyMapReader &reader, const char *word, const char *what,
                         int32_t *value)
{
    size_t length = (size_t)(Util_FindWordEnd(word) - word);
    switch (QX_KeyValue(word, length, value)) {
    case KV_MISSING:
        Con_Printf("%s(%i): Missing %s.\n", reader.name, reader.line, what);
        return 0;
    case KV_NOT_A_NUMBER:
        Con_Printf("%s(%i): Invalid %s %.*s.\n", reader.name, reader.line, what, (int)length,
                   word);
        return 0;
    default:
        break;
    }
    if (*value >= 0 && *value < KEY_CODE_COUNT)
        return 1;
    Con_Printf("%s(%i): Invalid %s %i.\n", reader.name, reader.line, what, *value);
    return 0;
}

// A "+shift" or "-shift" line (any case; any first character other than
// '+' ends the section), likewise "alt"; 0 for any other line.
static int QX_ReadSectionLine(KeyMapReader &reader, const char *line)
{
    int32_t on = line[0] == '+';
    if (!strncasecmp(line + 1, "shift", 5)) {
        reader.shiftSection = on;
        return 1;
    }
    if (!strncasecmp(line + 1, "alt", 3)) {
        reader.altSection = on;
        return 1;
    }
    return 0;
}

static void QX_ReadKeyMapLine(KeyMapReader &reader, const char *text)
{
    const char *line = Util_SkipSpace(text);
    if (!line[0] || line[0] == '#' || QX_ReadSectionLine(reader, line))
        return;
    int32_t source, target;
    if (!QX_ReadKeyWord(reader, line, "key", &source))
        return;
    if (!QX_ReadKeyWord(reader, Util_SkipSpace(Util_FindWordEnd(line)), "mapping", &target))
        return;
    uint8_t *table = reader.shiftSection ? qxKeyMap.shiftKeys
                     : reader.altSection ? qxKeyMap.altKeys
                                         : qxKeyMap.keys;
    table[source] = (uint8_t)target;
}

// As given, in the key map folder, with the extension, then the extension in
// the key map folder (taken without a test).
static void QX_FindKeyMap(const char *name, char *path, size_t size)
{
    const char *forms[] = {"%s", KEYMAP_FOLDER "%s", "%s" KEYMAP_EXTENSION};
    for (const char *form : forms) {
        std::snprintf(path, size, form, name);
        if (F_Exists(path))
            return;
    }
    std::snprintf(path, size, KEYMAP_FOLDER "%s" KEYMAP_EXTENSION, name);
}

// The whole file; false when it is too large to be a key map.
static bool QX_ReadAll(VirtualFile *file, std::string &text)
{
    int64_t size = std::max<int64_t>(0, F_Size(file));
    if (size > KEYMAP_MAX_FILE)
        return false;
    text.assign((size_t)size, '\0');
    text.resize(F_Read(text.data(), text.size(), file));
    return true;
}

// One line of the text: CRs dropped, at most the line limit.
static std::string QX_LineText(const std::string &text, size_t start, size_t end)
{
    std::string line;
    for (size_t i = start; i < end && line.size() < KEYMAP_LINE_MAX; i++) {
        if (text[i] != '\r')
            line += text[i];
    }
    return line;
}

static int32_t CCmdKeyMap(int32_t argc, char **argv)
{
    if (argc != 2) {
        Con_Printf("Usage: %s (qkm-file)\n", argv[0]);
        return 1;
    }
    if (!Con_CheckPathForOrigin(argv[1], 0))
        return 0;
    char path[UTIL_MAX_PATH + sizeof(KEYMAP_FOLDER KEYMAP_EXTENSION)];
    QX_FindKeyMap(argv[1], path, sizeof(path));
    VirtualFile *file = F_Open(path, "rt");
    if (!file) {
        Con_Printf("%s: file not found.\n", argv[1]);
        return 0;
    }
    std::string text;
    bool whole = QX_ReadAll(file, text);
    F_Close(file);
    if (!whole) {
        Con_Printf("%s: the file is too large for a keymap.\n", argv[1]);
        return 0;
    }
    QX_DefaultKeyMap();
    KeyMapReader reader = {argv[1], 0, 0, 0};
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        reader.line++;
        QX_ReadKeyMapLine(reader, QX_LineText(text, start, end).c_str());
        start = end + 1;
    }
    Con_Printf("Keymap %s loaded.\n", argv[1]);
    return 1;
}

static int32_t CCmdDumpKeyMap(int32_t argc, char **argv)
{
    if (argc != 2) {
        Con_Printf("Usage: %s (file)\n", argv[0]);
        return 1;
    }
    if (!Con_CheckPathForOrigin(argv[1], 1))
        return 0;
    if (!QX_WriteKeyMap(argv[1])) {
        Con_Printf("%s: can't write the keymap.\n", argv[1]);
        return 0;
    }
    Con_Printf("The current keymap was dumped to %s.\n", argv[1]);
    return 1;
}
