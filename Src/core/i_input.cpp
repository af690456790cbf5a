// The input devices: the keyboard, the mouse and one joystick, set up at
// start, read on request (a failed read is retried once after the device is
// acquired again) and released at shutdown.
#include "core/i_input.h"

#include "console/con_print.h"
#include "core/qx_state.h"

#include <cstring>

// Keeps one set of platform devices behind a pointer and flags that the read functions test before
// they touch a device. I_Init opens the service, then tries the mouse and the joystick, whose
// failures are only printed; I_Shutdown clears the flags again. Reads go through I_ReadTwice, and
// one that fails both times gives an empty result, not a stale one. The console variables are
// bound straight to statics here, so `input-joy` and the inverses act on the next joystick read,
// while the device number counts only when I_Init opens the joystick.
struct ErrorTextRow {
    uint32_t result;
    const char *text;
};

static const ErrorTextRow inputErrorTexts[] = {
    {0, "OK"},
    {1, "Property has no effect"},
    {0x80004001u, "Unsupported"},
    {0x80004005u, "Generic error"},
    {0x80070002u, "Not found"},
    {0x80070015u, "Not initialized"},
    {0x80070057u, "Invalid parameter"},
};

static int32_t joyDevice;
static uint8_t joyEnabled;
static int32_t joyInverse[JOY_AXIS_COUNT];

// The list is handed over without a count, so the row with the null name has to stay last.
static const CVar joyVars[] = {
    {"input-joy-device", CVF_PROTECTED | CVF_NO_MAX, CVT_INT, &joyDevice, 0, 0,
     "ID of joystick to use (if more than one)."},
    {"input-joy", 0, CVT_BYTE, &joyEnabled, 0, 1, "1=Enable joystick input."},
    {"input-joy-x-inverse", 0, CVT_INT, &joyInverse[JOY_X], 0, 1, "1=Inverse joystick X axis."},
    {"input-joy-y-inverse", 0, CVT_INT, &joyInverse[JOY_Y], 0, 1, "1=Inverse joystick Y axis."},
    {"input-joy-z-inverse", 0, CVT_INT, &joyInverse[JOY_Z], 0, 1, "1=Inverse joystick Z axis."},
    {"input-joy-rx-inverse", 0, CVT_INT, &joyInverse[JOY_RX], 0, 1,
     "1=Inverse joystick RX axis."},
    {"input-joy-ry-inverse", 0, CVT_INT, &joyInverse[JOY_RY], 0, 1,
     "1=Inverse joystick RY axis."},
    {"input-joy-rz-inverse", 0, CVT_INT, &joyInverse[JOY_RZ], 0, 1,
     "1=Inverse joystick RZ axis."},
    {"input-joy-slider1-inverse", 0, CVT_INT, &joyInverse[JOY_SLIDER1], 0, 1,
     "1=Inverse joystick slider 1."},
    {"input-joy-slider2-inverse", 0, CVT_INT, &joyInverse[JOY_SLIDER2], 0, 1,
     "1=Inverse joystick slider 2."},
    {nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

static const PlatInput *input;  // the devices in use since I_Init
static int32_t inputInitialized;
static int32_t mousePresent;
static int32_t joystickPresent;

const char *I_ErrorText(uint32_t result)
{
    for (const ErrorTextRow &row : inputErrorTexts) {
        if (row.result == result)
            return row.text;
    }
    return "?";
}

void I_RegisterJoyVars(void)
{
    Con_AddVariableList(joyVars);
}

static void I_InitMouse(void)
{
    if (Arg_Present("-nomouse") || noVideo)
        return;
    uint32_t result = input->openMouse();
    if (result) {
        Con_Printf("I_InitMouse: failed to create device (0x%x).\n", result);
        return;
    }
    result = input->captureMouse();
    if (result) {
        Con_Printf("I_InitMouse: failed to set co-op level (0x%x).\n", result);
        // The device is already open here, so it is closed again; mousePresent stays 0 and
        // I_ReadMouse does not ask it.
        input->closeMouse();
        return;
    }
    mousePresent = 1;
}

// The device whose place in the system's order is `input-joy-device`, or
// the first one when there is no such place.
static int32_t I_ChooseJoystick(int32_t count)
{
    // The value is a zero-based place: with 2 joysticks, 1 is kept, while 2 or -1 prints the
    // message and gives 0.
    if (joyDevice >= 0 && joyDevice < count)
        return joyDevice;
    Con_Printf("I_InitJoystick: joydevice = %i, out of range.\n", joyDevice);
    return 0;
}

static void I_InitJoystick(void)
{
    if (Arg_Present("-nojoy"))
        return;
    int32_t count = input->joystickCount();
    if (count <= 0)
        return;
    int32_t index = I_ChooseJoystick(count);
    Con_Printf("I_InitJoystick: %s\n", input->joystickName(index));
    uint32_t result = input->openJoystick(index);
    if (result) {
        Con_Printf("I_InitJoystick: failed to create device (0x%x).\n", result);
        return;
    }
    joystickPresent = 1;
}

int32_t I_Init(void)
{
    if (inputInitialized)
        return 1;
    input = Plat_Input();
    // A nonzero result is a failure; inputInitialized then stays 0, so a later call tries the
    // whole start again.
    if (input->open()) {
        Con_Printf("I_Init: DirectInput init failed.\n");
        return 0;
    }
    I_InitMouse();
    I_InitJoystick();
    inputInitialized = 1;
    return 1;
}

void I_Shutdown(void)
{
    if (!inputInitialized)
        return;
    input->close();
    // With the flags down, reads after shutdown give empty results without reaching the closed
    // devices, and I_Init may run again.
    mousePresent = 0;
    joystickPresent = 0;
    inputInitialized = 0;
}

int32_t I_MousePresent(void)
{
    return mousePresent;
}

int32_t I_JoystickPresent(void)
{
    return joystickPresent;
}

// The common rule: a failed read acquires the device again and tries once more.
template <typename Read>
static int I_ReadTwice(PlatInputDevice device, Read read)
{
    if (read() == PLAT_INPUT_OK)
        return 1;
    // The outcome of acquire is not looked at, since the second read decides; read may thus fill
    // the same buffer twice.
    input->acquire(device);
    return read() == PLAT_INPUT_OK;
}

int32_t I_ReadKeyEvents(KeyEvent *buffer, int32_t max)
{
    if (!inputInitialized || max <= 0)
        return 0;
    int32_t count = 0;
    auto read = [&] { return input->readKeys(buffer, max, &count); };
    if (!I_ReadTwice(PLAT_KEYBOARD, read))
        return 0;
    // The result must not exceed the entries in buffer, so count is cut: 40 with max 32 gives 32.
    return count > max ? max : count;
}

void I_ReadMouse(MouseState *state)
{
    *state = MouseState{};
    auto read = [&] { return input->readMouse(state); };
    // Cleared a second time because a failed read may have left part of its data in state.
    if (!mousePresent || !I_ReadTwice(PLAT_MOUSE, read))
        *state = MouseState{};
}

static void I_EmptyJoyState(JoyState *state)
{
    *state = JoyState{};
    state->pov = JOY_POV_CENTRED;
}

void I_ReadJoystick(JoyState *state)
{
    I_EmptyJoyState(state);
    auto read = [&] { return input->readJoystick(state); };
    // The joystick is opened whatever `input-joy` says; the variable is tested at each read, so it
    // can be switched while the engine runs.
    if (!joystickPresent || !joyEnabled || !I_ReadTwice(PLAT_JOYSTICK, read)) {
        I_EmptyJoyState(state);
        return;
    }
    for (int i = 0; i < JOY_AXIS_COUNT; i++) {
        if (joyInverse[i])
            state->axes[i] = -state->axes[i];
    }
}
