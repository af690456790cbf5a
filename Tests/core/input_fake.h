// A fake of the host's input devices for the input tests: scripted key
// changes, mouse and joystick states, set-up results and failing reads, and
// the engine's event queue taken out.
#ifndef INPUT_FAKE_H
#define INPUT_FAKE_H

#include "Platform/plat_input.h"
#include "console/con_print.h"
#include "console/con_var.h"
#include "core/i_input.h"
#include "core/m_args.h"
#include "core/qx_event.h"

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

// Stands in for the host's input devices: one global set of scripted states and results, which the
// fake calls read and change and the fakeInput table hands to the engine. A test fills a
// FakeDevices and passes it to StartFakeDevices, which installs the table before it runs I_Init.
// The test can then alter fakeDevices directly and collect what the engine queued with TakeEvents.
// StopFakeDevices undoes the start in reverse order. The input variables outlive that cycle, so
// ResetInputSettings puts them back separately.
struct FakeDevices {
    uint32_t openResult = PLAT_INPUT_OK;
    uint32_t mouseResult = PLAT_INPUT_OK;
    uint32_t captureResult = PLAT_INPUT_OK;
    uint32_t joystickResult = PLAT_INPUT_OK;
    std::vector<std::string> joysticks;  // attached, in the system's order
    std::deque<KeyEvent> keys;           // waiting key changes
    MouseState mouse = {};               // motion is used up by a read
    JoyState joy = {{}, {}, JOY_POV_CENTRED};
    // Counts, not flags: 2 makes the next two reads of that device fail and the third succeed.
    int failingReads[3] = {};            // per PlatInputDevice: reads that fail next
    int acquired[3] = {};
    int openedJoystick = -1;
    int mouseOpen = 0;
    int open = 0;
};

inline FakeDevices fakeDevices;

// Uses up one scripted failure of the device and reports it. At zero the count is left alone, so
// later reads succeed.
inline int FakeReadFails(PlatInputDevice device)
{
    if (!fakeDevices.failingReads[device])
        return 0;
    fakeDevices.failingReads[device]--;
    return 1;
}

inline uint32_t FakeOpen(void)
{
    fakeDevices.open = fakeDevices.openResult == PLAT_INPUT_OK;
    return fakeDevices.openResult;
}

inline void FakeClose(void)
{
    fakeDevices.open = 0;
    fakeDevices.mouseOpen = 0;
    fakeDevices.openedJoystick = -1;
}

inline uint32_t FakeOpenMouse(void)
{
    fakeDevices.mouseOpen = fakeDevices.mouseResult == PLAT_INPUT_OK;
    return fakeDevices.mouseResult;
}

inline uint32_t FakeCaptureMouse(void)
{
    return fakeDevices.captureResult;
}

inline void FakeCloseMouse(void)
{
    fakeDevices.mouseOpen = 0;
}

inline int32_t FakeJoystickCount(void)
{
    return (int32_t)fakeDevices.joysticks.size();
}

inline const char *FakeJoystickName(int32_t index)
{
    // at() throws on an index outside the list. The returned text belongs to the vector and is
    // lost when the list changes.
    return fakeDevices.joysticks.at((size_t)index).c_str();
}

inline uint32_t FakeOpenJoystick(int32_t index)
{
    // A refused open leaves openedJoystick at its former value.
    if (fakeDevices.joystickResult == PLAT_INPUT_OK)
        fakeDevices.openedJoystick = index;
    return fakeDevices.joystickResult;
}

inline uint32_t FakeAcquire(PlatInputDevice device)
{
    fakeDevices.acquired[device]++;
    return PLAT_INPUT_OK;
}

inline uint32_t FakeReadKeys(KeyEvent *buffer, int32_t max, int32_t *count)
{
    *count = 0;
    if (FakeReadFails(PLAT_KEYBOARD))
        return PLAT_INPUT_FAILED;
    // With three changes waiting and a max of 2, two are delivered in order and the third stays
    // for the next read.
    while (*count < max && !fakeDevices.keys.empty()) {
        buffer[(*count)++] = fakeDevices.keys.front();
        fakeDevices.keys.pop_front();
    }
    return PLAT_INPUT_OK;
}

inline uint32_t FakeReadMouse(MouseState *state)
{
    if (FakeReadFails(PLAT_MOUSE))
        return PLAT_INPUT_FAILED;
    *state = fakeDevices.mouse;
    fakeDevices.mouse.dx = fakeDevices.mouse.dy = fakeDevices.mouse.dz = 0;
    return PLAT_INPUT_OK;
}

inline uint32_t FakeReadJoystick(JoyState *state)
{
    if (FakeReadFails(PLAT_JOYSTICK))
        return PLAT_INPUT_FAILED;
    *state = fakeDevices.joy;
    return PLAT_INPUT_OK;
}

// The entries are matched by position, so their order must follow the members of PlatInput.
inline const PlatInput fakeInput = {
    FakeOpen,          FakeClose,        FakeOpenMouse,    FakeCaptureMouse, FakeCloseMouse,
    FakeJoystickCount, FakeJoystickName, FakeOpenJoystick, FakeAcquire,      FakeReadKeys,
    FakeReadMouse,     FakeReadJoystick,
};

// Fresh fake devices with the given command line, then I_Init over them.
inline int32_t StartFakeDevices(const FakeDevices &devices, std::vector<const char *> argv = {})
{
    // Argument 0 is the program, so callers pass the options alone.
    argv.insert(argv.begin(), "quellmar");
    Arg_Startup((int32_t)argv.size(), argv.data());
    fakeDevices = devices;
    Plat_SetInput(&fakeInput);
    return I_Init();
}

inline void StopFakeDevices(void)
{
    // Shutdown comes while the fake table is still installed, so that closing the devices reaches
    // the fakes.
    I_Shutdown();
    Plat_SetInput(nullptr);
    Arg_Startup(0, nullptr);
}

// The input variables registered once, all back at their defaults.
inline void ResetInputSettings(void)
{
    // The values found on the first call count as the defaults for the rest of the process, so
    // that call must come before a test changes an input variable.
    static std::vector<std::pair<std::string, int32_t>> defaults;
    if (defaults.empty()) {
        Con_SetInitialized();
        I_RegisterJoyVars();
        QX_RegisterInput();
        int32_t count;
        CVar *vars = Con_VariableTable(&count);
        for (int32_t i = 0; i < count; i++) {
            if (!std::strncmp(vars[i].name, "input-", 6))
                defaults.emplace_back(vars[i].name, Con_GetInteger(vars[i].name));
        }
    }
    for (const auto &[name, value] : defaults)
        Con_SetInteger(name.c_str(), value);
}

// Every event waiting in the engine's queue, taken out.
inline std::vector<InputEvent> TakeEvents(void)
{
    std::vector<InputEvent> events;
    while (InputEvent *event = QX_GetEvent())
        events.push_back(*event);
    return events;
}

#endif
