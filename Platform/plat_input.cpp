// The input devices over SDL2: key changes mapped to set-1 scan codes (SDL's
// own repeats dropped), relative mouse motion and buttons, one joystick.
#include "Platform/plat_input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

// Serves the engine from SDL's event queue and from a polled joystick, through a record of
// functions that Plat_SetInput can exchange. The key and mouse readers each pump SDL and take just
// their own event types, so neither loses the other's changes. Plat_TakeWindowMessages empties the
// rest of the queue and uses the open flags to decide whether key and mouse events stay. Motion is
// summed afresh for each read, while held buttons live in file-level state between reads.
struct ScancodePair {
    SDL_Scancode sdl;
    uint8_t set1;
};

// Positions, not characters: a key map stays tied to the key's place.
static const ScancodePair platScancodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    // Extended keys: 0x80 and the second byte of their two-byte code.
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
};

// SDL buttons 1-8 (left, middle, right, X1, X2, ...) as bits in the
// engine's order: left, right, middle, then the others.
static const int32_t platMouseButtonBits[] = {0, 0x01, 0x04, 0x02, 0x08, 0x10, 0x20, 0x40, 0x80};

// The hat's direction bits (up 1, right 2, down 4, left 8) in degrees.
static const float platHatDegrees[16] = {
    JOY_POV_CENTRED, 0, 90, 45, 180, JOY_POV_CENTRED, 135, JOY_POV_CENTRED,
    270, 315, JOY_POV_CENTRED, JOY_POV_CENTRED, 225, JOY_POV_CENTRED, JOY_POV_CENTRED,
    JOY_POV_CENTRED,
};

// The size of the event arrays on the stack, and so also the most key events one Plat_ReadKeys
// call takes from the queue.
#define PLAT_PEEK_BATCH 64

// Set between Plat_Open and Plat_Close; tells Plat_TakeWindowMessages to leave key events queued.
static int platKeyboardOpen;
// Plat_ReadMouse refuses to read while this is 0, and Plat_TakeWindowMessages then discards mouse
// events.
static int platMouseOpen;
static int32_t platMouseHeld;   // button bits, kept from the button events
// Remembers that the joystick subsystem was started here, so that Plat_Close stops it only in that
// case.
static int platJoystickService;
// Null while no joystick is open.
static SDL_Joystick *platJoystick;
// The index of the last successful open, kept so that Plat_Acquire can open it again.
static int32_t platJoystickIndex;

uint8_t Plat_ScancodeToSet1(int32_t sdlScancode)
{
    // Two SDL keys may share one code, as BACKSLASH and NONUSHASH do with 0x2B. No row uses 0,
    // which leaves it free to mean an unknown key.
    for (const ScancodePair &pair : platScancodes) {
        if (pair.sdl == sdlScancode)
            return pair.set1;
    }
    return 0;
}

// Typed text comes from the key map, so SDL's text events are never queued.
static uint32_t Plat_Open(void)
{
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return PLAT_INPUT_FAILED;
    SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
    SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
    platKeyboardOpen = 1;
    return PLAT_INPUT_OK;
}

static void Plat_CloseJoystick(void)
{
    // Clearing the pointer afterwards makes a second call harmless and keeps the readers off a
    // closed handle.
    if (platJoystick)
        SDL_JoystickClose(platJoystick);
    platJoystick = nullptr;
}

// The joystick service starts with the first question about joysticks. The
// joystick is polled, so SDL queues no events for it.
static int Plat_JoystickService(void)
{
    if (platJoystickService)
        return 1;
    // A failed start leaves the flag at 0, so the next question tries again.
    platJoystickService = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    if (platJoystickService)
        SDL_JoystickEventState(SDL_IGNORE);
    return platJoystickService;
}

static void Plat_CloseMouse(void)
{
    // Relative mode belongs to the video subsystem, which may have been shut down before the mouse
    // is closed.
    if (platMouseOpen && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(SDL_FALSE);
    platMouseOpen = 0;
    platMouseHeld = 0;
}

static void Plat_Close(void)
{
    // The devices go before the subsystems they rest on: the joystick handle must be closed while
    // its subsystem still runs.
    Plat_CloseMouse();
    Plat_CloseJoystick();
    if (platJoystickService)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    platJoystickService = 0;
    platKeyboardOpen = 0;
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// The mouse comes with the video: without it no motion is ever reported.
static uint32_t Plat_OpenMouse(void)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return PLAT_INPUT_NOT_FOUND;
    // Drops what was queued before opening; otherwise old movement would show up as a jump in the
    // first read.
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    platMouseOpen = 1;
    // A button already down at this point is not known until it is pressed again.
    platMouseHeld = 0;
    return PLAT_INPUT_OK;
}

static uint32_t Plat_CaptureMouse(void)
{
    return SDL_SetRelativeMouseMode(SDL_TRUE) == 0 ? PLAT_INPUT_OK : PLAT_INPUT_UNSUPPORTED;
}

static int32_t Plat_JoystickCount(void)
{
    // SDL reports an error as a negative number, which is raised to 0 here.
    return Plat_JoystickService() ? std::max(0, SDL_NumJoysticks()) : 0;
}

static const char *Plat_JoystickName(int32_t index)
{
    const char *name = Plat_JoystickService() ? SDL_JoystickNameForIndex(index) : nullptr;
    // Callers get an empty string, not null, for a bad index or a joystick without a name.
    return name ? name : "";
}

static uint32_t Plat_OpenJoystick(int32_t index)
{
    // Only one joystick is held at a time, so the old one is released even when the new one then
    // fails to open.
    Plat_CloseJoystick();
    if (!Plat_JoystickService())
        return PLAT_INPUT_FAILED;
    platJoystick = SDL_JoystickOpen(index);
    if (!platJoystick)
        return PLAT_INPUT_NOT_FOUND;
    platJoystickIndex = index;
    return PLAT_INPUT_OK;
}

// A joystick unplugged and plugged in again is opened anew.
static uint32_t Plat_Acquire(PlatInputDevice device)
{
    // The keyboard and mouse need no acquiring, and neither does a joystick that is still
    // attached.
    if (device != PLAT_JOYSTICK || !platJoystick || SDL_JoystickGetAttached(platJoystick))
        return PLAT_INPUT_OK;
    return Plat_OpenJoystick(platJoystickIndex);
}

static uint32_t Plat_ReadKeys(KeyEvent *buffer, int32_t max, int32_t *count)
{
    *count = 0;
    // Moves waiting input from the system into SDL's queue; SDL_PeepEvents does not do that
    // itself.
    SDL_PumpEvents();
    SDL_Event events[PLAT_PEEK_BATCH];
    // Never asks for more than max, so buffer cannot overflow below. With a max of 200 at most 64
    // events are taken, and the rest wait for the next call.
    int got = SDL_PeepEvents(events, std::clamp(max, 0, PLAT_PEEK_BATCH), SDL_GETEVENT,
                             SDL_KEYDOWN, SDL_KEYUP);
    if (got < 0)
        return PLAT_INPUT_FAILED;
    for (int i = 0; i < got; i++) {
        const SDL_KeyboardEvent &key = events[i].key;
        uint8_t scancode = Plat_ScancodeToSet1(key.keysym.scancode);
        if (key.repeat || !scancode)
            continue;  // the engine makes its own repeats
        // Written at *count and not at i, so skipped events leave no gaps: of three events with a
        // repeat in the middle, entries 0 and 1 are filled and *count ends at 2.
        buffer[*count].type = key.type == SDL_KEYDOWN ? KE_PRESSED : KE_RELEASED;
        buffer[*count].scancode = scancode;
        ++*count;
    }
    return PLAT_INPUT_OK;
}

static int32_t Plat_MouseButtonBit(uint8_t button)
{
    // Button 3, SDL's right, gives 0x02. Numbers past the table give 0, which changes nothing when
    // set or cleared in platMouseHeld.
    return button < SDL_arraysize(platMouseButtonBits) ? platMouseButtonBits[button] : 0;
}

static void Plat_AddMouseEvent(const SDL_Event &event, MouseState *state)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
        // Added up, because one read may cover many small movements.
        state->dx += event.motion.xrel;
        state->dy += event.motion.yrel;
        break;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports its direction reversed; negating it keeps positive values for
        // turning away from the user. One notch then adds 120 to dz.
        int32_t notches = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        state->dz += notches * MOUSE_WHEEL_NOTCH;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        platMouseHeld |= Plat_MouseButtonBit(event.button.button);
        break;
    case SDL_MOUSEBUTTONUP:
        platMouseHeld &= ~Plat_MouseButtonBit(event.button.button);
        break;
    }
}

static uint32_t Plat_ReadMouse(MouseState *state)
{
    *state = MouseState{};
    if (!platMouseOpen)
        return PLAT_INPUT_NOT_FOUND;
    SDL_PumpEvents();
    SDL_Event events[PLAT_PEEK_BATCH];
    int got;
    // Repeats until the queue holds no more mouse events: 150 of them come as 64, 64 and 22, and
    // the next call returns 0 and ends the loop.
    while ((got = SDL_PeepEvents(events, PLAT_PEEK_BATCH, SDL_GETEVENT, SDL_MOUSEMOTION,
                                 SDL_MOUSEWHEEL)) > 0) {
        for (int i = 0; i < got; i++)
            Plat_AddMouseEvent(events[i], state);
    }
    // Taken after the loop, so it shows the buttons as the last event left them, including those
    // held since earlier reads.
    state->buttons = platMouseHeld;
    return got < 0 ? PLAT_INPUT_FAILED : PLAT_INPUT_OK;
}

// -32768..32767 to -JOY_AXIS_MAX..JOY_AXIS_MAX.
static int32_t Plat_ScaleAxis(Sint16 value)
{
    // Dividing by 32767 lets the positive end reach exactly 10000; 16384 gives 5000. The value
    // -32768 gives -10000, as the division drops the fraction.
    int32_t scaled = (int32_t)((int64_t)value * JOY_AXIS_MAX / SDL_JOYSTICK_AXIS_MAX);
    return std::clamp(scaled, -JOY_AXIS_MAX, JOY_AXIS_MAX);
}

static uint32_t Plat_ReadJoystick(JoyState *state)
{
    *state = JoyState{};
    // A zeroed pov would mean straight up, so centred is set before any early return.
    state->pov = JOY_POV_CENTRED;
    if (!platJoystick)
        return PLAT_INPUT_NOT_FOUND;
    // With joystick events ignored, SDL refreshes the state only when asked.
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(platJoystick))
        return PLAT_INPUT_FAILED;
    // Extra axes are left out and absent ones stay 0; the buttons below follow the same rule.
    int axes = std::min(SDL_JoystickNumAxes(platJoystick), (int)JOY_AXIS_COUNT);
    for (int i = 0; i < axes; i++)
        state->axes[i] = Plat_ScaleAxis(SDL_JoystickGetAxis(platJoystick, i));
    int buttons = std::min(SDL_JoystickNumButtons(platJoystick), JOY_BUTTON_COUNT);
    for (int i = 0; i < buttons; i++)
        state->buttons[i] = SDL_JoystickGetButton(platJoystick, i) ? 1 : 0;
    // The mask keeps the index within the table's 16 entries. Up and right together are 1 + 2 = 3,
    // which gives 45 degrees; opposite directions together count as centred.
    if (SDL_JoystickNumHats(platJoystick) > 0)
        state->pov = platHatDegrees[SDL_JoystickGetHat(platJoystick, 0) & 15];
    return PLAT_INPUT_OK;
}

// Filled by position, so the order must follow the members of PlatInput. Several share a
// signature, and swapping those would still compile.
static const PlatInput platSdlInput = {
    Plat_Open,          Plat_Close,        Plat_OpenMouse,     Plat_CaptureMouse, Plat_CloseMouse,
    Plat_JoystickCount, Plat_JoystickName, Plat_OpenJoystick,  Plat_Acquire,      Plat_ReadKeys,
    Plat_ReadMouse,     Plat_ReadJoystick,
};

// Never null, since Plat_SetInput puts SDL's record back when given null.
static const PlatInput *platInput = &platSdlInput;

const PlatInput *Plat_Input(void)
{
    return platInput;
}

void Plat_SetInput(const PlatInput *input)
{
    // Only the pointer is kept, so a replacement must stay alive while it is in use.
    platInput = input ? input : &platSdlInput;
}

// Takes every waiting window message. Nothing acts on window messages, so
// all of them go, except the key and mouse changes that an open device
// will read; a queue left to fill would stop the keyboard.
void Plat_TakeWindowMessages(void)
{
    SDL_PumpEvents();
    // With a replacement set, nobody reads SDL's queue, so its key and mouse events are flushed
    // even if SDL's devices were left open.
    int readers = platInput == &platSdlInput;
    int keepKeys = readers && platKeyboardOpen;
    int keepMouse = readers && platMouseOpen;
    // The flushes go through the event numbers in ascending ranges, stepping around the key and
    // mouse blocks so that each can be spared on its own.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_KEYDOWN - 1);
    if (!keepKeys)
        SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
    SDL_FlushEvents(SDL_KEYUP + 1, SDL_MOUSEMOTION - 1);
    if (!keepMouse)
        SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    SDL_FlushEvents(SDL_MOUSEWHEEL + 1, SDL_LASTEVENT);
}
