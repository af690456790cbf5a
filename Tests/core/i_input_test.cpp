// The input devices: set-up, choice of joystick and the read-and-retry rule
// over fake devices; then SDL's keyboard, mouse and a virtual joystick with
// pushed events, headless.
#include "core/i_input.h"

#include "core/qx_main.h"
#include "fixtures/console_capture.h"
#include "input_fake.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Settings and console text are global, so this fixture puts both back around every test. A test
// that starts the fake devices several times calls StopFakeDevices between the starts.
class Devices : public testing::Test {
protected:
    void SetUp() override
    {
        ResetInputSettings();
        Con_ClearBuffer();
    }
    // Runs even when an ASSERT has ended the test early, so started devices do not carry over into
    // the next test.
    void TearDown() override
    {
        StopFakeDevices();
        Con_ClearBuffer();
    }
    // The order of names is the system order, so a name's place in the vector is the number that
    // input-joy-device selects.
    static FakeDevices WithJoysticks(std::vector<std::string> names)
    {
        FakeDevices devices;
        devices.joysticks = std::move(names);
        return devices;
    }
};

TEST_F(Devices, FailedServiceFailsAndASecondInitAfterSuccessReturnsAtOnce)
{
    FakeDevices broken;
    broken.openResult = PLAT_INPUT_FAILED;
    EXPECT_EQ(StartFakeDevices(broken), 0);
    EXPECT_EQ(TakeConsoleText(), "I_Init: DirectInput init failed.\n");
    KeyEvent keys[4];
    // The key is queued after the failed start, so the 0 below comes from input not being started
    // and not from an empty buffer.
    fakeDevices.keys.push_back({KE_PRESSED, 30});
    EXPECT_EQ(I_ReadKeyEvents(keys, 4), 0);  // nothing before a successful I_Init

    EXPECT_EQ(StartFakeDevices(FakeDevices{}), 1);
    // Opening the service would fail from here on, so the 1 from I_Init shows that it returned
    // without opening it again.
    fakeDevices.openResult = PLAT_INPUT_FAILED;
    EXPECT_EQ(I_Init(), 1);
    EXPECT_TRUE(fakeDevices.open);
    I_Shutdown();
    EXPECT_FALSE(fakeDevices.open);
    EXPECT_FALSE(I_MousePresent());
}

TEST_F(Devices, MouseOptionsAndFailures)
{
    EXPECT_EQ(StartFakeDevices(FakeDevices{}, {"-nomouse"}), 1);
    EXPECT_FALSE(I_MousePresent());
    EXPECT_FALSE(fakeDevices.mouseOpen);
    // There is movement and a button to report, yet no event may be posted while the mouse is
    // absent.
    fakeDevices.mouse = MouseState{5, 5, 0, 1};
    QX_PostMouseEvents();
    EXPECT_EQ(QX_GetEvent(), nullptr);
    // I_Init returns at once after a success, so the devices are stopped before the next case sets
    // up the mouse under other conditions.
    StopFakeDevices();

    // noVideo is a global that counts while the devices start. It is cleared right after, so the
    // later starts see video again.
    noVideo = 1;
    EXPECT_EQ(StartFakeDevices(FakeDevices{}), 1);
    noVideo = 0;
    EXPECT_FALSE(I_MousePresent());
    EXPECT_FALSE(fakeDevices.mouseOpen);
    StopFakeDevices();

    FakeDevices noCapture;
    // Here the device is created and only the step after it fails. Start-up still returns 1,
    // because the mouse is optional.
    noCapture.captureResult = PLAT_INPUT_UNSUPPORTED;
    EXPECT_EQ(StartFakeDevices(noCapture), 1);
    EXPECT_FALSE(I_MousePresent());
    EXPECT_FALSE(fakeDevices.mouseOpen);  // the made device is released
    StopFakeDevices();

    FakeDevices noMouse;
    noMouse.mouseResult = PLAT_INPUT_NOT_FOUND;
    EXPECT_EQ(StartFakeDevices(noMouse), 1);
    EXPECT_FALSE(I_MousePresent());
    // The text is taken once for all four starts. Two lines in this order show that -nomouse and
    // noVideo skip the mouse silently, while the two device failures are each reported.
    EXPECT_EQ(TakeConsoleText(),
              "I_InitMouse: failed to set co-op level (0x80004001).\n"
              "I_InitMouse: failed to create device (0x80070002).\n");
}

struct JoystickChoiceCase {
    int32_t device;
    int attached;
    // Index of the joystick that ends up open, or -1 when none does.
    int opened;
    const char *printed;
};

// With two pads the valid numbers are 0 and 1, so 2 is the first one past the end: it is reported
// and joystick 0 is opened instead. A negative number goes the same way. With nothing attached,
// device 0 prints no message at all.
const JoystickChoiceCase joystickChoiceCases[] = {
    {0, 2, 0, "I_InitJoystick: Pad A\n"},
    {1, 2, 1, "I_InitJoystick: Pad B\n"},
    {2, 2, 0, "I_InitJoystick: joydevice = 2, out of range.\nI_InitJoystick: Pad A\n"},
    {-1, 1, 0, "I_InitJoystick: joydevice = -1, out of range.\nI_InitJoystick: Pad A\n"},
    {0, 0, -1, ""},
};

TEST_F(Devices, JoystickIsChosenByItsPlaceInTheSystemOrder)
{
    const std::vector<std::string> pads = {"Pad A", "Pad B"};
    for (const JoystickChoiceCase &c : joystickChoiceCases) {
        SCOPED_TRACE(testing::Message() << "device " << c.device << " of " << c.attached);
        Con_SetInteger("input-joy-device", c.device);
        // Attaches the first c.attached names of pads, so a row may not ask for more than two.
        EXPECT_EQ(StartFakeDevices(WithJoysticks({pads.begin(), pads.begin() + c.attached})), 1);
        EXPECT_EQ(fakeDevices.openedJoystick, c.opened);
        EXPECT_EQ(I_JoystickPresent(), c.opened >= 0);
        EXPECT_EQ(TakeConsoleText(), c.printed);
        StopFakeDevices();
    }
}

TEST_F(Devices, JoystickOptionsAndFailures)
{
    // The empty console text shows that -nojoy stops the set-up before the joystick's name is
    // printed.
    EXPECT_EQ(StartFakeDevices(WithJoysticks({"Pad"}), {"-nojoy"}), 1);
    EXPECT_FALSE(I_JoystickPresent());
    EXPECT_EQ(TakeConsoleText(), "");
    StopFakeDevices();

    FakeDevices failing = WithJoysticks({"Pad"});
    // The name is printed before the device is created, so a failure leaves both lines. Start-up
    // as a whole still succeeds.
    failing.joystickResult = PLAT_INPUT_FAILED;
    EXPECT_EQ(StartFakeDevices(failing), 1);
    EXPECT_FALSE(I_JoystickPresent());
    EXPECT_EQ(TakeConsoleText(),
              "I_InitJoystick: Pad\nI_InitJoystick: failed to create device (0x80004005).\n");
}

TEST_F(Devices, DisabledJoystickExistsButReadsIdle)
{
    EXPECT_EQ(StartFakeDevices(WithJoysticks({"Pad"})), 1);
    fakeDevices.joy.axes[JOY_X] = 10000;
    fakeDevices.joy.buttons[0] = 1;
    fakeDevices.joy.pov = 90;
    // Left uninitialised, so the idle values checked below must have been written by
    // I_ReadJoystick.
    JoyState state;
    I_ReadJoystick(&state);  // input-joy is 0 by default
    EXPECT_TRUE(I_JoystickPresent());
    EXPECT_EQ(state.axes[JOY_X], 0);
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.pov, JOY_POV_CENTRED);

    // The variable is looked at on each read, so switching it on needs no new I_Init.
    Con_SetInteger("input-joy", 1);
    I_ReadJoystick(&state);
    EXPECT_EQ(state.axes[JOY_X], 10000);
    EXPECT_EQ(state.pov, 90);
}

TEST_F(Devices, InverseVariablesNegateTheirAxes)
{
    // Indexed by axis number, so the order here must follow the JOY_ axis constants.
    const char *inverses[JOY_AXIS_COUNT] = {
        "input-joy-x-inverse",  "input-joy-y-inverse",  "input-joy-z-inverse",
        "input-joy-rx-inverse", "input-joy-ry-inverse", "input-joy-rz-inverse",
        "input-joy-slider1-inverse", "input-joy-slider2-inverse",
    };
    EXPECT_EQ(StartFakeDevices(WithJoysticks({"Pad"})), 1);
    Con_SetInteger("input-joy", 1);
    // Every axis gets its own value, axis 0 1000 and axis 2 3000, so a mixed-up pair would show as
    // well as a wrong sign.
    for (int axis = 0; axis < JOY_AXIS_COUNT; axis++)
        fakeDevices.joy.axes[axis] = 1000 * (axis + 1);
    for (int axis = 0; axis < JOY_AXIS_COUNT; axis++) {
        SCOPED_TRACE(inverses[axis]);
        // Clears the inverse set in the previous round, so one axis at a time is negated. The
        // reset covers input-joy too, which is why it is set again.
        ResetInputSettings();
        Con_SetInteger("input-joy", 1);
        Con_SetInteger(inverses[axis], 1);
        JoyState state;
        I_ReadJoystick(&state);
        // With axis 2 inverted, axes 0 to 3 must read 1000, 2000, -3000 and 4000.
        for (int other = 0; other < JOY_AXIS_COUNT; other++)
            EXPECT_EQ(state.axes[other], (other == axis ? -1000 : 1000) * (other + 1));
    }
}

TEST_F(Devices, AFailedReadIsTriedOnceMoreAfterAcquiring)
{
    EXPECT_EQ(StartFakeDevices(WithJoysticks({"Pad"})), 1);
    Con_SetInteger("input-joy", 1);
    fakeDevices.keys = {{KE_PRESSED, 30}, {KE_RELEASED, 30}};
    fakeDevices.mouse = MouseState{3, 4, 120, 2};
    fakeDevices.joy.axes[JOY_Z] = 77;
    // Each entry is the number of coming reads that fail for one device. With 1, the first read
    // fails, the device is acquired and the second read delivers the data.
    for (int &failing : fakeDevices.failingReads)
        failing = 1;

    KeyEvent keys[KEY_READ_MAX];
    ASSERT_EQ(I_ReadKeyEvents(keys, KEY_READ_MAX), 2);
    EXPECT_EQ(keys[0].type, KE_PRESSED);
    EXPECT_EQ(keys[0].scancode, 30);
    EXPECT_EQ(keys[1].type, KE_RELEASED);
    MouseState mouse;
    I_ReadMouse(&mouse);
    EXPECT_EQ(mouse.dx, 3);
    EXPECT_EQ(mouse.buttons, 2);
    JoyState joy;
    I_ReadJoystick(&joy);
    EXPECT_EQ(joy.axes[JOY_Z], 77);
    // Exactly one acquire per device: the retry needs one, and a read that succeeds adds none.
    for (int device : {PLAT_KEYBOARD, PLAT_MOUSE, PLAT_JOYSTICK})
        EXPECT_EQ(fakeDevices.acquired[device], 1) << device;

    fakeDevices.keys = {{KE_PRESSED, 31}};
    fakeDevices.mouse = MouseState{3, 4, 120, 2};
    // With 2, the retry fails as well. There is no third try: the caller gets no keys, a still
    // mouse and a centred joystick instead of old values.
    for (int &failing : fakeDevices.failingReads)
        failing = 2;
    EXPECT_EQ(I_ReadKeyEvents(keys, KEY_READ_MAX), 0);
    I_ReadMouse(&mouse);
    EXPECT_EQ(mouse.dx, 0);
    EXPECT_EQ(mouse.buttons, 0);
    I_ReadJoystick(&joy);
    EXPECT_EQ(joy.axes[JOY_Z], 0);
    EXPECT_EQ(joy.pov, JOY_POV_CENTRED);
    EXPECT_EQ(fakeDevices.keys.size(), 1u);  // still buffered for the next read
}

TEST(InputErrorText, KnownCodesAndTheRest)
{
    EXPECT_STREQ(I_ErrorText(0), "OK");
    EXPECT_STREQ(I_ErrorText(1), "Property has no effect");
    EXPECT_STREQ(I_ErrorText(0x80004001u), "Unsupported");
    EXPECT_STREQ(I_ErrorText(0x80004005u), "Generic error");
    EXPECT_STREQ(I_ErrorText(0x80070002u), "Not found");
    EXPECT_STREQ(I_ErrorText(0x80070015u), "Not initialized");
    EXPECT_STREQ(I_ErrorText(0x80070057u), "Invalid parameter");
    // An unknown code gives a printable string, so callers can put the result straight into a
    // message.
    EXPECT_STREQ(I_ErrorText(2), "?");
}

// --- SDL, headless ---

class SdlDevices : public testing::Test {
protected:
    // Sets up the SDL tests: default settings, the dummy video driver, an empty command line and
    // SDL's own devices in place of the fakes.
    void SetUp() override
    {
        ResetInputSettings();
        const char *driver = std::getenv("SDL_VIDEODRIVER");
        // Copied at once, because the setenv below may invalidate the pointer from getenv. An
        // unset variable is kept as an empty string, which TearDown turns back into unset.
        savedDriver = driver ? driver : "";
        // SDL picks its video driver when the video subsystem starts, so this has to come before
        // any SDL_InitSubSystem call in a test.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Drops options left by an earlier test, such as -nomouse.
        Arg_Startup(0, nullptr);
        Plat_SetInput(nullptr);
    }
    void TearDown() override
    {
        // The devices are released while SDL's video is still running. Only some tests start
        // video, hence the check before it is stopped.
        I_Shutdown();
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (savedDriver.empty())
            unsetenv("SDL_VIDEODRIVER");
        else
            setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
        Con_ClearBuffer();
    }
    // SDL_PushEvent returns 1 when the event was queued, 0 when it was filtered out and a negative
    // value on error. The ASSERT leaves only this helper, so the calling test runs on after a
    // failure.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static void PushKey(Uint32 type, SDL_Scancode scancode, Uint8 repeat = 0)
    {
        SDL_Event event = {};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = scancode;
        Push(event);
    }
    // The event's state field stays zero even for a press, so the reader has to tell press from
    // release by the event type.
    static void PushButton(Uint32 type, Uint8 button)
    {
        SDL_Event event = {};
        event.type = type;
        event.button.button = button;
        Push(event);
    }
    std::string savedDriver;
};

struct SdlKeyCase {
    SDL_Scancode sdl;
    // The expected code, or 0 for a key that has none in the table.
    uint8_t set1;
};

// Keys that share a base code differ by 128: keypad 7 is 71 and Home is 71 + 128 = 199, keypad
// period is 83 and Delete is 83 + 128 = 211.
const SdlKeyCase sdlKeyCases[] = {
    {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_1, 2},        {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_Q, 16},          {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_SPACE, 57},      {SDL_SCANCODE_LSHIFT, 42},  {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_F10, 68},        {SDL_SCANCODE_F12, 88},     {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_PERIOD, 83},  {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_RALT, 184},   {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199},      {SDL_SCANCODE_UP, 200},     {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},     {SDL_SCANCODE_DOWN, 208},   {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_F13, 0},
};

TEST(ScancodeTable, SdlKeysGiveTheirSetOneCodes)
{
    for (const SdlKeyCase &c : sdlKeyCases)
        EXPECT_EQ(Plat_ScancodeToSet1(c.sdl), c.set1) << SDL_GetScancodeName(c.sdl);
}

TEST_F(SdlDevices, KeysArriveAsSetOneCodesWithoutSdlRepeats)
{
    // Starting video also starts SDL's event queue, which the pushed events need.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(I_Init(), 1);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, 1);  // SDL's own repeat
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F13);   // not in the table
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHT);
    PushKey(SDL_KEYUP, SDL_SCANCODE_A);
    KeyEvent keys[KEY_READ_MAX];
    // Five events go in and three come out, in the order pushed: A down as 30, Right down as 205,
    // A up as 30.
    ASSERT_EQ(I_ReadKeyEvents(keys, KEY_READ_MAX), 3);
    EXPECT_EQ(keys[0].type, KE_PRESSED);
    EXPECT_EQ(keys[0].scancode, 30);
    EXPECT_EQ(keys[1].type, KE_PRESSED);
    EXPECT_EQ(keys[1].scancode, 205);
    EXPECT_EQ(keys[2].type, KE_RELEASED);
    EXPECT_EQ(keys[2].scancode, 30);
    EXPECT_EQ(I_ReadKeyEvents(keys, KEY_READ_MAX), 0);
}

TEST_F(SdlDevices, MouseMotionButtonsAndWheel)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(I_Init(), 1);
    ASSERT_TRUE(I_MousePresent()) << TakeConsoleText();
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 5;
    motion.motion.yrel = -3;
    Push(motion);
    // The same motion twice: one read adds up all the waiting movement, so 5 + 5 gives 10 and -3 -
    // 3 gives -6.
    Push(motion);
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    Push(wheel);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2);
    // Left goes down and up before the read, so its bit is clear again in the result, which holds
    // the buttons as they stand after the last event.
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    MouseState state;
    I_ReadMouse(&state);
    EXPECT_EQ(state.dx, 10);
    EXPECT_EQ(state.dy, -6);
    EXPECT_EQ(state.dz, MOUSE_WHEEL_NOTCH);
    EXPECT_EQ(state.buttons, 0x2 | 0x10);  // right, then the fifth button

    wheel.wheel.y = 2;
    // A flipped wheel reports the opposite sign, so y = 2 has to arrive as minus two notches.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Push(wheel);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    I_ReadMouse(&state);
    // Movement starts from zero on each read, while the button mask carries on from the read
    // before.
    EXPECT_EQ(state.dx, 0);
    EXPECT_EQ(state.dz, -2 * MOUSE_WHEEL_NOTCH);
    EXPECT_EQ(state.buttons, 0x2 | 0x4 | 0x10);  // held buttons stay held
}

// With -nomouse nobody reads mouse motion: each pass takes it with the other
// window messages, and SDL's queue (65535 events) never fills up.
TEST_F(SdlDevices, EachPassTakesTheMessagesNoDeviceReads)
{
    const char *argv[] = {"quellmar", "-nomouse"};
    // Replaces the empty command line from SetUp, and must come before I_Init, which decides about
    // the mouse.
    Arg_Startup(2, (char **)argv);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(I_Init(), 1);
    ASSERT_FALSE(I_MousePresent());
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    SDL_Event user = {};
    user.type = SDL_USEREVENT;
    // 100 passes push 100 * 1001 = 100100 events, more than the queue holds, so a push would fail
    // during the 66th pass if nothing were taken out. Motion or user events alone, 50000 of each,
    // would still fit.
    for (int pass = 0; pass < 100; pass++) {
        for (int i = 0; i < 500; i++) {
            Push(motion);
            Push(user);
        }
        PushKey(pass % 2 ? SDL_KEYUP : SDL_KEYDOWN, SDL_SCANCODE_A);
        // Called before the keys are read, so it must leave the key event in the queue: the read
        // below expects exactly one.
        Plat_TakeWindowMessages();
        KeyEvent keys[KEY_READ_MAX];
        ASSERT_EQ(I_ReadKeyEvents(keys, KEY_READ_MAX), 1) << "pass " << pass;
        EXPECT_EQ(keys[0].scancode, 30);
    }
    // With a null buffer SDL counts the waiting events without removing them, so 0 means that the
    // queue is empty.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

// No video subsystem is started here, and I_Init still succeeds without the mouse.
TEST_F(SdlDevices, NoMouseWithoutVideo)
{
    ASSERT_EQ(I_Init(), 1);
    EXPECT_FALSE(I_MousePresent());
}

TEST_F(SdlDevices, VirtualJoystickAxesButtonsAndHat)
{
    // The virtual joystick has to exist before I_Init looks for devices, so the test starts the
    // subsystem itself.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, JOY_AXIS_COUNT, 4, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The test's own handle, needed because SDL's calls for setting virtual axes, buttons and hats
    // take an open joystick.
    SDL_Joystick *pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);
    // The index need not be 0, as the machine may have real joysticks attached.
    Con_SetInteger("input-joy-device", index);
    Con_SetInteger("input-joy", 1);
    Con_SetInteger("input-joy-y-inverse", 1);
    ASSERT_EQ(I_Init(), 1);
    ASSERT_TRUE(I_JoystickPresent());

    const Sint16 raw[JOY_AXIS_COUNT] = {32767, 16384, -32768, 0, -16384, 3277, 100, -100};
    // The values follow raw * 10000 / 32767, cut toward zero: 100 gives 30.5 and so 30, and -32768
    // gives -10000. The second axis is Y, where 16384 gives 5000 and the inverse setting makes it
    // -5000.
    const int32_t scaled[JOY_AXIS_COUNT] = {10000, -5000, -10000, 0, -5000, 1000, 30, -30};
    for (int axis = 0; axis < JOY_AXIS_COUNT; axis++)
        SDL_JoystickSetVirtualAxis(pad, axis, raw[axis]);
    SDL_JoystickSetVirtualButton(pad, 2, SDL_PRESSED);
    // Angles run clockwise from up in degrees, so left and down together lie between 180 and 270,
    // at 225.
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_LEFTDOWN);
    JoyState state;
    I_ReadJoystick(&state);
    for (int axis = 0; axis < JOY_AXIS_COUNT; axis++)
        EXPECT_EQ(state.axes[axis], scaled[axis]) << axis;  // Y inverted
    EXPECT_EQ(state.buttons[2], 1);
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.pov, 225);

    // Paired by index with degrees below. Left-down is missing because it was checked above.
    const Uint8 hats[] = {SDL_HAT_CENTERED, SDL_HAT_UP, SDL_HAT_RIGHTUP, SDL_HAT_RIGHT,
                          SDL_HAT_RIGHTDOWN, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_LEFTUP};
    const float degrees[] = {JOY_POV_CENTRED, 0, 45, 90, 135, 180, 270, 315};
    // sizeof gives the number of entries only because Uint8 is one byte wide.
    for (size_t i = 0; i < sizeof(hats); i++) {
        SDL_JoystickSetVirtualHat(pad, 0, hats[i]);
        I_ReadJoystick(&state);
        EXPECT_EQ(state.pov, degrees[i]) << (int)hats[i];
    }
    // I_Shutdown lets go of the joystick before the test closes its own handle and detaches the
    // device. The subsystem goes last, since the calls before it still need it.
    I_Shutdown();
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
