// The input event queue over fake devices and a fake clock: the ring, key
// repeat, Shift and Alt, the mouse filter and wheel, joystick scaling, the
// key maps and their .qkm files.
#include "core/qx_event.h"

#include "Platform/plat_clock.h"
#include "console/con_exec.h"
#include "core/m_path.h"
#include "core/qx_game.h"
#include "core/qx_loop.h"
#include "core/sys_timer.h"
#include "fixtures/console_capture.h"
#include "input_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

uint32_t fakeNow;  // the system clock of the mouse polling
// Sleeping moves the fake time forward instead of waiting, so no test depends on real time.
const PlatClock fakeClock = {[] { return fakeNow; }, [](uint32_t ms) { fakeNow += ms; }};

// An expected event in short form. Words left out count as 0, so an empty list stands for an event
// whose data is all zero.
struct Ev {
    int32_t type;
    std::vector<int32_t> data;  // the first words; the rest are 0
};

// The events waiting, compared with the expected ones word by word.
void ExpectEvents(const std::vector<Ev> &expected)
{
    // Taking the events empties the queue, so a call checks just what was posted since the last
    // one.
    std::vector<InputEvent> events = TakeEvents();
    // This leaves only the helper, not the calling test, but it keeps the loop from indexing past
    // the expected list.
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); i++) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        EXPECT_EQ(events[i].type, expected[i].type);
        for (size_t d = 0; d < EVENT_DATA_COUNT; d++) {
            int32_t want = d < expected[i].data.size() ? expected[i].data[d] : 0;
            EXPECT_EQ(events[i].data[d], want) << "word " << d;
        }
        EXPECT_EQ(events[i].bindClass, EVENT_NO_CLASS);
    }
}

std::string TempPath(const char *name)
{
    return testing::TempDir() + "ev_" + name;
}

void WriteText(const std::string &path, const std::string &text)
{
    // Binary mode keeps "\r\n" as written, which the line-ending case needs. The temporary stream
    // closes at the end of the statement, so the file is complete before a command opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// Calls the command's function directly, without the console's parsing or its checks on who gave
// the command. The list must hold at least the name. An unknown command gives -1, which no test
// mistakes for the 0 or 1 of a real result.
int32_t RunCommand(std::vector<const char *> argv)
{
    CCmd *command = Con_GetCommand(argv[0]);
    if (!command)
        return -1;
    return command->func((int32_t)argv.size(), const_cast<char **>(argv.data()));
}

// The queue, settings, key map, clocks and fake devices are global, so each test starts from a
// reset state and puts the real clock back afterwards.
class Events : public testing::Test {
protected:
    void SetUp() override
    {
        ResetInputSettings();
        fakeNow = 5000;
        // The fake clock must be in place before the clocks are reset and first read, so that 5000
        // becomes the zero point. At() adds the same 5000.
        Plat_SetClock(&fakeClock);
        Sys_ResetClocks();
        Sys_RealMilliseconds();  // the clock starts at 0 here
        consoleTime = 0;
        FakeDevices devices;
        devices.joysticks = {"Pad"};
        ASSERT_EQ(StartFakeDevices(devices), 1);
        Con_SetInteger("input-joy", 1);
        QX_DefaultKeyMap();
        Settle();
    }
    void TearDown() override
    {
        // Settle polls the devices, so it has to run before they are stopped and while the fake
        // clock is still set.
        Settle();
        StopFakeDevices();
        Plat_SetClock(nullptr);
        Sys_ResetClocks();
        Con_ClearBuffer();
    }
    // Idle devices read once, Shift and Alt released, nothing waiting.
    static void Settle()
    {
        QX_ClearKeyRepeat();
        fakeDevices.keys.clear();
        fakeDevices.mouse = MouseState{};
        // The hat needs its centred value here: a plain 0 is a direction and would be read as
        // held.
        fakeDevices.joy = JoyState{{}, {}, JOY_POV_CENTRED};
        QX_ClearEvents();
        // Emptying the fake keyboard does not release Shift or Alt, since their state follows the
        // key events as these are processed. Hence the explicit key-up events, sent through
        // QX_ProcessEvents.
        for (int32_t key : {QK_SHIFT, QK_ALT}) {
            InputEvent up = {EV_KEY_UP, {key}, EVENT_NO_CLASS};
            QX_PostEvent(&up);
        }
        QX_ProcessEvents();
        // The processing above also polls the idle devices, which lets go of buttons a test left
        // held. Whatever still waits after that is dropped.
        QX_ClearEvents();
        Con_ClearBuffer();
    }
    // Only places the change in the fake keyboard; no event exists until the next poll reads it.
    static void Press(uint8_t scancode) { fakeDevices.keys.push_back({KE_PRESSED, scancode}); }
    static void Release(uint8_t scancode) { fakeDevices.keys.push_back({KE_RELEASED, scancode}); }
    // Both clocks: the console clock of the key repeat, the system clock of
    // the mouse polling.
    static void At(uint32_t milliseconds)
    {
        // The console clock counts in seconds, the system clock in milliseconds.
        consoleTime = milliseconds / 1000.0;
        fakeNow = 5000 + milliseconds;
    }
};

TEST_F(Events, SixtyFourthPostLeavesTheWaitingEventsIntact)
{
    // Posts more events than the ring can hold. One slot stays free, so EVENT_QUEUE_SIZE - 1 is
    // the most that can wait.
    for (int32_t i = 0; i < EVENT_QUEUE_SIZE + 6; i++) {
        InputEvent event = {EV_KEY_DOWN, {i}, EVENT_NO_CLASS};
        QX_PostEvent(&event);
        // The first post leaves room for EVENT_QUEUE_SIZE - 2 more. The room reaches 0 at i =
        // EVENT_QUEUE_SIZE - 2 and stays there for the posts that are refused.
        EXPECT_EQ(QX_EventRoom(), std::max(0, EVENT_QUEUE_SIZE - 2 - i));
    }
    std::vector<InputEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), (size_t)EVENT_QUEUE_SIZE - 1);
    // The numbers run from 0 without a gap: when the ring is full the new event is lost, never one
    // already waiting.
    for (int32_t i = 0; i < EVENT_QUEUE_SIZE - 1; i++)
        EXPECT_EQ(events[i].data[0], i);
    EXPECT_EQ(QX_GetEvent(), nullptr);
    EXPECT_EQ(QX_EventRoom(), EVENT_QUEUE_SIZE - 1);
}

TEST_F(Events, ClearDropsWhatIsWaiting)
{
    InputEvent event = {EV_KEY_DOWN, {'a'}, EVENT_NO_CLASS};
    QX_PostEvent(&event);
    QX_ClearEvents();
    EXPECT_EQ(QX_GetEvent(), nullptr);
}

// --- The responders ---

std::vector<std::string> offers;  // responder and key code of key presses, as offered
int32_t takenBy;                  // 1, 2 or 3: the responder that takes key 't'

// The shared body of the three responders. It records the offer and returns nonzero only when this
// responder is the one chosen to take 't', which stops the event from going further.
int32_t Offered(int32_t responder, InputEvent *event)
{
    if (event->type != EV_KEY_DOWN)
        return 0;  // the joystick's axes pass on every step
    offers.push_back(std::to_string(responder) + ":" + std::to_string(event->data[0]));
    if (responder == 1 && event->data[0] == 'p') {
        // A responder that clears the queue and posts: the ring reuses every slot.
        QX_ClearEvents();
        // One post more than fits, so the last is refused and EVENT_QUEUE_SIZE - 1 events remain.
        // If the event being handled still lived in the ring, its 'p' would now be overwritten
        // with 'f'.
        for (int i = 0; i < EVENT_QUEUE_SIZE; i++) {
            InputEvent flood = {EV_KEY_DOWN, {'f'}, EVENT_NO_CLASS};
            QX_PostEvent(&flood);
        }
    }
    return event->data[0] == 't' && takenBy == responder;
}

int32_t FirstResponder(InputEvent *event) { return Offered(1, event); }
int32_t MainResponder(InputEvent *event) { return Offered(2, event); }
int32_t LateResponder(InputEvent *event) { return Offered(3, event); }

TEST_F(Events, EventsPassTheGamesRespondersUntilOneTakesThem)
{
    // The links are global and replaced twice below, so they are kept here and restored at the
    // end.
    GameLinks saved = gameLinks;
    gameLinks.privilegedResponder = FirstResponder;
    gameLinks.responder = MainResponder;
    gameLinks.lateResponder = LateResponder;
    // Who takes the key, and the offers expected, where 116 is 't'. With 0 nobody takes it, which
    // gives the same three offers as when the last responder does.
    const std::vector<std::pair<int32_t, std::vector<std::string>>> cases = {
        {0, {"1:116", "2:116", "3:116"}},
        {1, {"1:116"}},
        {2, {"1:116", "2:116"}},
        {3, {"1:116", "2:116", "3:116"}},
    };
    for (const auto &[taker, expected] : cases) {
        SCOPED_TRACE(taker);
        takenBy = taker;
        offers.clear();
        InputEvent event = {EV_KEY_DOWN, {'t'}, EVENT_NO_CLASS};
        QX_PostEvent(&event);
        QX_ProcessEvents();
        EXPECT_EQ(offers, expected);
    }

    offers.clear();
    InputEvent posting = {EV_KEY_DOWN, {'p'}, EVENT_NO_CLASS};
    QX_PostEvent(&posting);
    QX_ProcessEvents();  // the later responders still get 'p', then the posts
    // Three offers for 'p', then three for each 'f' that fitted in the ring. Events posted by a
    // responder are therefore handled within the same QX_ProcessEvents call.
    ASSERT_EQ(offers.size(), 3u + 3 * (EVENT_QUEUE_SIZE - 1));
    EXPECT_EQ(std::vector<std::string>(offers.begin(), offers.begin() + 4),
              (std::vector<std::string>{"1:112", "2:112", "3:112", "1:102"}));

    // Null responders must be skipped, and the event is still used up.
    gameLinks = GameLinks{};  // a game whose record left the slots out
    InputEvent event = {EV_KEY_DOWN, {'t'}, EVENT_NO_CLASS};
    QX_PostEvent(&event);
    QX_ProcessEvents();
    EXPECT_EQ(QX_GetEvent(), nullptr);
    gameLinks = saved;
}

TEST_F(Events, KeysGoThroughTheKeyMapAndKeepTheirState)
{
    Press(30);
    Press(200);
    Release(30);
    QX_PostKeyboardEvents();
    // Events keep the order of the key changes, with scancodes 30 and 200 already turned into key
    // codes.
    ExpectEvents({{EV_KEY_DOWN, {'a'}}, {EV_KEY_DOWN, {QK_UP_ARROW}}, {EV_KEY_UP, {'a'}}});
    EXPECT_FALSE(QX_KeyIsDown('a'));
    EXPECT_TRUE(QX_KeyIsDown(QK_UP_ARROW));
    // Codes just outside the table on either side count as not held instead of being looked up.
    EXPECT_FALSE(QX_KeyIsDown(-1));
    EXPECT_FALSE(QX_KeyIsDown(KEY_CODE_COUNT));
    // Let the arrow go, so that no key stays held after the test.
    Release(200);
    QX_PostKeyboardEvents();
    TakeEvents();
}

TEST_F(Events, AKeyReadIsCappedAtThirtyTwoChanges)
{
    for (int i = 0; i < KEY_READ_MAX + 5; i++)
        Press(30);
    QX_PostKeyboardEvents();
    EXPECT_EQ(TakeEvents().size(), (size_t)KEY_READ_MAX);
    // The changes beyond the cap are not lost: they stay with the device for the next poll.
    EXPECT_EQ(fakeDevices.keys.size(), 5u);
}

TEST_F(Events, ShownScancodesArePrintedForPresses)
{
    Con_SetInteger("input-key-show-scancodes", 1);
    Press(205);
    // The release adds no second line to the text expected below.
    Release(205);
    QX_PostKeyboardEvents();
    EXPECT_EQ(TakeConsoleText(), "Scancode: 205 (0xcd)\n");
}

struct RepeatCase {
    uint32_t pollAt;  // ms after the press
    int repeats;      // repeat events posted by that poll
};

// Each poll in turn after one press at 0 ms, with the default delays of 430
// and 85 ms.
const RepeatCase repeatCases[] = {
    {100, 0}, {429, 0}, {430, 1}, {514, 0}, {515, 1}, {600, 1}, {1000, 4},
};

TEST_F(Events, KeyRepeatsAfterTheFirstDelayThenAtTheSecond)
{
    Press(30);
    QX_PostKeyboardEvents();
    ExpectEvents({{EV_KEY_DOWN, {'a'}}});
    // The repeats fall due at 430, 515, 600, 685, 770, 855 and 940 ms. The poll at 1000 finds four
    // of them overdue and posts all four, so a slow frame loses no repeats.
    for (const RepeatCase &c : repeatCases) {
        SCOPED_TRACE(testing::Message() << "poll at " << c.pollAt << " ms");
        At(c.pollAt);
        QX_PostKeyboardEvents();
        ExpectEvents(std::vector<Ev>((size_t)c.repeats, Ev{EV_KEY_REPEAT, {'a'}}));
    }
    Release(30);
    QX_PostKeyboardEvents();
    ExpectEvents({{EV_KEY_UP, {'a'}}});
    // The next repeat would have been due at 1025 ms; the release has cancelled it.
    At(5000);
    QX_PostKeyboardEvents();
    ExpectEvents({});
}

TEST_F(Events, SeventeenthHeldKeyGetsNoRepeat)
{
    // Presses one key more than there are repeat slots, all before the first delay ends.
    for (uint8_t scancode = 16; scancode < 16 + KEY_REPEAT_SLOTS + 1; scancode++)
        Press(scancode);  // q w e r t y u i o p [ ] Enter Ctrl a s d
    QX_PostKeyboardEvents();
    TakeEvents();
    At(430);
    QX_PostKeyboardEvents();
    std::vector<InputEvent> repeats = TakeEvents();
    ASSERT_EQ(repeats.size(), (size_t)KEY_REPEAT_SLOTS);
    // Slots go out in the order of the presses, so the last key, 'd', is the one left without.
    for (const InputEvent &event : repeats)
        EXPECT_NE(event.data[0], 'd');
}

TEST_F(Events, ClearedRepeatsStopAndForcedDelaysStayFinite)
{
    Press(30);
    QX_PostKeyboardEvents();
    TakeEvents();
    // The key is never released here, so only this call can be what stops its repeats.
    QX_ClearKeyRepeat();
    At(1000);
    QX_PostKeyboardEvents();
    ExpectEvents({});

    Con_SetInteger("input-key-delay2", 0);  // as "force" can set it
    Press(31);
    QX_PostKeyboardEvents();
    TakeEvents();
    // The key went down at 1000, so its first repeat is due at 1430. Exactly two more within the
    // next 40 ms means that a delay of 0 is raised to something above 13 and at most 20 ms.
    // Unraised, catching up would never end.
    At(1000 + 430 + 40);
    QX_PostKeyboardEvents();
    EXPECT_EQ(TakeEvents().size(), 3u);  // 430, then two at the smallest delay
}

TEST_F(Events, ShiftAndAltChangeTheTypedKey)
{
    Press(42);
    Press(30);
    QX_ProcessEvents();  // the Shift event passes the responders' road
    // The scancode lookup ignores Shift; only QX_ModifyKey applies it, which is why both are
    // checked while Shift is held.
    EXPECT_EQ(QX_ScanToKey(30), 'a');
    EXPECT_EQ(QX_ModifyKey('a'), 'A');
    EXPECT_EQ(QX_ModifyKey('1'), '!');
    EXPECT_EQ(QX_ModifyKey('\''), '"');
    Release(42);
    QX_ProcessEvents();
    EXPECT_EQ(QX_ModifyKey('a'), 'a');

    std::string path = TempPath("alt.qkm");
    // By default Alt changes no key, so the test has to load a map that gives it something to do.
    WriteText(path, "+Alt\nq *\n");
    ASSERT_EQ(RunCommand({"keymap", path.c_str()}), 1);
    Press(56);
    QX_ProcessEvents();
    EXPECT_EQ(QX_ModifyKey('q'), '*');
    // A key the file does not mention keeps its default under Alt, which is itself.
    EXPECT_EQ(QX_ModifyKey('w'), 'w');
    Release(56);
    QX_ProcessEvents();
    EXPECT_EQ(QX_ModifyKey('q'), 'q');
}

TEST_F(Events, ModifyKeyTypesKeypadDigitsAndPassesOtherCodes)
{
    // The digits in the order of the keypad's codes, row by row from the top. The ten codes must
    // stay consecutive for the index below to hold.
    const char digits[] = "7894561230";
    for (int32_t key = QK_PAD_7; key <= QK_PAD_0; key++)
        EXPECT_EQ(QX_ModifyKey(key), digits[key - QK_PAD_7]) << key;
    // Codes below 0 or above 255 come back unchanged and must not be used as a table index.
    for (int32_t key : {(int32_t)QK_PAD_DOT, (int32_t)QK_F1, -1, 256, 100000})
        EXPECT_EQ(QX_ModifyKey(key), key);
}

struct ScanCase {
    int32_t scancode, key;
};

// Scancodes and their default keys, where 0 means no key. Different scancodes may share one: 28
// and 156 both give Enter, 53 and 181 both give '/'. The last row, 286, has the low byte 30 and so
// gives 'a'.
const ScanCase defaultScanCases[] = {
    {0, 0},     {1, QK_ESCAPE}, {2, '1'},           {11, '0'},          {14, QK_BACKSPACE},
    {28, QK_ENTER}, {29, QK_CTRL}, {41, '`'},       {43, '\\'},         {53, '/'},
    {54, QK_SHIFT}, {57, ' '},  {58, 0},            {68, QK_F10},       {78, '+'},
    {83, QK_PAD_DOT}, {87, QK_F11}, {156, QK_ENTER}, {181, '/'},        {197, QK_PAUSE},
    {200, QK_UP_ARROW}, {205, QK_RIGHT_ARROW}, {211, QK_DELETE}, {212, 0}, {255, 0},
    {256 + 30, 'a'},  // only the low byte counts
};

TEST_F(Events, DefaultKeyMap)
{
    for (const ScanCase &c : defaultScanCases)
        EXPECT_EQ(QX_ScanToKey(c.scancode), c.key) << c.scancode;
    // Shift swaps the case in both directions, so a capital turns into a small letter.
    for (int c = 'a'; c <= 'z'; c++) {
        EXPECT_EQ(qxKeyMap.shiftKeys[c], c - 'a' + 'A');
        EXPECT_EQ(qxKeyMap.shiftKeys[c - 'a' + 'A'], c);
    }
    EXPECT_EQ(qxKeyMap.shiftKeys[(uint8_t)'\\'], '|');
    EXPECT_EQ(qxKeyMap.shiftKeys[QK_SHIFT], QK_SHIFT);
    // The default Alt table maps each code to itself.
    for (int i = 0; i < KEY_CODE_COUNT; i++)
        EXPECT_EQ(qxKeyMap.altKeys[i], i);
}

// --- Mouse ---

struct MotionCase {
    const char *name;
    const char *variable;  // set to 1, or null
    int32_t dx, dy;
    int32_t sentX, sentY;
};

// The device's dy is negative for forward motion and the event's is positive, so -4 is sent as 4.
// The inverse setting passes the device's sign through.
const MotionCase motionCases[] = {
    {"forward is positive dy", nullptr, 3, -4, 3, 4},
    {"inverse y", "input-mouse-y-inverse", 3, -4, 3, -4},
    {"x disabled", "input-mouse-x-disable", 3, -4, 0, 4},
    {"y disabled", "input-mouse-y-disable", 3, -4, 3, 0},
};

TEST_F(Events, MouseMotionAxes)
{
    for (const MotionCase &c : motionCases) {
        SCOPED_TRACE(c.name);
        // Each case sets at most one variable; without the reset, the one from the case before
        // would still apply.
        ResetInputSettings();
        if (c.variable)
            Con_SetInteger(c.variable, 1);
        fakeDevices.mouse.dx = c.dx;
        fakeDevices.mouse.dy = c.dy;
        QX_PostMouseEvents();
        ExpectEvents({{EV_MOUSE_AXIS, {c.sentX, c.sentY, 0}}});
    }
    // Reading the mouse uses up its motion, so a second poll has nothing to send.
    QX_PostMouseEvents();  // no motion: no event
    ExpectEvents({});
}

TEST_F(Events, MouseFilterPassesTheMotionInShares)
{
    Con_SetInteger("input-mouse-filter", 2);
    fakeDevices.mouse.dx = 9;
    // With a filter of 2, each poll sends a third of what is left, rounded up: 9 gives 3, 6 gives
    // 2, 4 gives 2, 2 gives 1 and 1 gives 1. The shares add up to 9, so no motion is lost.
    for (int32_t sent : {3, 2, 2, 1, 1}) {
        QX_PostMouseEvents();
        ExpectEvents({{EV_MOUSE_AXIS, {sent, 0, 0}}});
    }
    QX_PostMouseEvents();
    ExpectEvents({});

    fakeDevices.mouse.dx = -9;
    QX_PostMouseEvents();
    // Negative motion is shared out the same way, leaving -6 waiting when the filter is switched
    // off.
    ExpectEvents({{EV_MOUSE_AXIS, {-3, 0, 0}}});
    Con_SetInteger("input-mouse-filter", 0);  // the rest is dropped
    QX_PostMouseEvents();
    ExpectEvents({});
    Con_SetInteger("input-mouse-filter", -1);  // forced out of range: no filter
    fakeDevices.mouse.dx = 5;
    QX_PostMouseEvents();
    ExpectEvents({{EV_MOUSE_AXIS, {5, 0, 0}}});
}

TEST_F(Events, MouseButtonsAndTheWheel)
{
    fakeDevices.mouse.buttons = 0x1 | 0x4;
    QX_PostMouseEvents();
    // Buttons that go down in the same poll share one event, as a mask.
    ExpectEvents({{EV_MOUSE_BUTTON_DOWN, {0x5}}});
    EXPECT_TRUE(QX_MouseButtonIsDown(0x5));
    // Every button in the mask must be held: 0x3 fails because 0x2 is up.
    EXPECT_FALSE(QX_MouseButtonIsDown(0x3));

    // The mask goes from 0x5 to 0x6, so 0x2 is new, 0x1 is gone and 0x4, held throughout, is not
    // reported again.
    fakeDevices.mouse.buttons = 0x2 | 0x4;
    fakeDevices.mouse.dz = 20;
    QX_PostMouseEvents();
    // The wheel appears twice: as raw motion in the third word, and as a button joined to the real
    // ones in the same mask.
    ExpectEvents({{EV_MOUSE_AXIS, {0, 0, 20}},
                  {EV_MOUSE_BUTTON_DOWN, {0x2 | MOUSE_WHEEL_UP}},
                  {EV_MOUSE_BUTTON_UP, {0x1}}});
    EXPECT_TRUE(QX_MouseButtonIsDown(MOUSE_WHEEL_UP));

    // No new wheel motion was set, so the wheel's button is released along with the real ones.
    fakeDevices.mouse.buttons = 0;
    QX_PostMouseEvents();
    ExpectEvents({{EV_MOUSE_BUTTON_UP, {0x6 | MOUSE_WHEEL_UP}}});

    fakeDevices.mouse.dz = -9;  // below the sensitivity
    QX_PostMouseEvents();
    ExpectEvents({{EV_MOUSE_AXIS, {0, 0, -9}}});
    // Exactly the sensitivity is enough for a press; one less gave only the raw motion.
    fakeDevices.mouse.dz = -10;
    QX_PostMouseEvents();
    ExpectEvents({{EV_MOUSE_AXIS, {0, 0, -10}}, {EV_MOUSE_BUTTON_DOWN, {MOUSE_WHEEL_DOWN}}});
    QX_PostMouseEvents();
    ExpectEvents({{EV_MOUSE_BUTTON_UP, {MOUSE_WHEEL_DOWN}}});
}

TEST_F(Events, StillWheelNeverCountsAsTurned)
{
    // With a sensitivity of 0 even a wheel at rest reaches the threshold, so zero motion has to be
    // ruled out separately.
    Con_SetInteger("input-mouse-wheel-sensi", 0);
    QX_PostMouseEvents();
    QX_PostMouseEvents();
    ExpectEvents({});
    EXPECT_FALSE(QX_MouseButtonIsDown(MOUSE_WHEEL_DOWN));
}

TEST_F(Events, MouseFrequencyReadsAtMostThatOftenAndKeepsButtonsBetween)
{
    Con_SetInteger("input-mouse-frequency", 10);  // every 100 ms
    At(1000);
    fakeDevices.mouse.buttons = 0x1;
    fakeDevices.mouse.dx = 1;
    QX_PostMouseEvents();
    ExpectEvents({{EV_MOUSE_AXIS, {1, 0, 0}}, {EV_MOUSE_BUTTON_DOWN, {0x1}}});
    // Set before a poll that comes 99 ms after the last read. The motion stays with the device and
    // is delivered by the poll at 1100.
    fakeDevices.mouse.dx = 2;
    At(1099);
    QX_PostMouseEvents();  // skipped: nothing, and the button stays held
    ExpectEvents({});
    // A skipped read must not look like a mouse with no buttons held, or a release would be posted
    // here.
    EXPECT_TRUE(QX_MouseButtonIsDown(0x1));
    At(1100);
    QX_PostMouseEvents();
    ExpectEvents({{EV_MOUSE_AXIS, {2, 0, 0}}});
    fakeDevices.mouse.buttons = 0;
}

// --- Joystick ---

struct AxisCase {
    int32_t value, sensitivity, deadZone;
    int32_t sent;
};

// The value is divided by 100 less ten times the sensitivity, so 0 divides by 100, 5 by 50 and 9
// by 10. The dead zone is then taken off and the rest stretched back to 100. For 3000 with 5 and
// 10: 60, then 50, then 55.5, cut to 55. Negative values mirror this and are cut toward zero.
const AxisCase axisCases[] = {
    {10000, 5, 10, 100},   // 200 - 10 = 190, x 100/90, kept at 100
    {-10000, 5, 10, -100},
    {0, 5, 10, 0},
    {499, 5, 10, 0},       // 9, inside the dead zone
    {500, 5, 10, 0},       // 10: at the edge, stretched from 0
    {3000, 5, 10, 55},     // 60 - 10 = 50, x 100/90
    {-3000, 5, 10, -55},
    {7500, 0, 50, 50},     // divisor 100: 75 - 50 = 25, x 100/50
    {10000, 9, 0, 100},    // divisor 10
    {2500, 9, 0, 100},
    {120, 9, 0, 12},
    {5000, -3, 0, 50},     // forced sensitivities keep the divisor within 10..100
    {5000, 12, 0, 100},
    {9000, 0, 100, 0},     // a forced dead zone of 100 works as 90
};

TEST_F(Events, JoystickAxesScaleThroughSensitivityAndDeadZone)
{
    for (const AxisCase &c : axisCases) {
        SCOPED_TRACE(testing::Message() << c.value << " sensitivity " << c.sensitivity
                                        << " dead zone " << c.deadZone);
        Con_SetInteger("input-joy-sensi", c.sensitivity);
        Con_SetInteger("input-joy-deadzone", c.deadZone);
        // One axis and one slider get the same value, to show that both go through the same
        // scaling. Both sit in the second word of their events.
        fakeDevices.joy.axes[JOY_Y] = c.value;
        fakeDevices.joy.axes[JOY_SLIDER2] = c.value;
        QX_PostJoystickEvents();
        ExpectEvents({{EV_JOY_AXIS, {0, c.sent, 0, 0, 0, 0}}, {EV_JOY_SLIDER, {0, c.sent}}});
    }
}

TEST_F(Events, JoystickButtonsAndHat)
{
    // Button n becomes bit n of one mask. The first and last together give 0x80000001, which uses
    // the sign bit and so needs the casts below.
    fakeDevices.joy.buttons[0] = 1;
    fakeDevices.joy.buttons[31] = 1;
    fakeDevices.joy.pov = 90;
    QX_PostJoystickEvents();
    // The hat's angle is sent as a count of 45 degree steps, so 90 is 2. Buttons come first, then
    // the hat, and the axis and slider events follow on each poll even when all their words are
    // zero.
    ExpectEvents({{EV_JOY_BUTTON_DOWN, {(int32_t)0x80000001u}},
                  {EV_POV_DOWN, {2}},
                  {EV_JOY_AXIS, {}},
                  {EV_JOY_SLIDER, {}}});
    EXPECT_TRUE(QX_JoyButtonIsDown((int32_t)0x80000001u));
    EXPECT_FALSE(QX_JoyButtonIsDown(0x2));

    fakeDevices.joy.buttons[0] = 0;
    fakeDevices.joy.pov = 135;
    QX_PostJoystickEvents();
    // Turning the hat from one direction to another releases the old one before pressing the new
    // one.
    ExpectEvents({{EV_JOY_BUTTON_UP, {0x1}},
                  {EV_POV_UP, {2}},
                  {EV_POV_DOWN, {3}},
                  {EV_JOY_AXIS, {}},
                  {EV_JOY_SLIDER, {}}});

    fakeDevices.joy.buttons[31] = 0;
    // 350 / 45 is 7.8, which rounds to 8 and has to wrap to 0.
    fakeDevices.joy.pov = 350;  // rounds to a full turn: up again
    QX_PostJoystickEvents();
    ExpectEvents({{EV_JOY_BUTTON_UP, {(int32_t)0x80000000u}},
                  {EV_POV_UP, {3}},
                  {EV_POV_DOWN, {0}},
                  {EV_JOY_AXIS, {}},
                  {EV_JOY_SLIDER, {}}});

    fakeDevices.joy.pov = JOY_POV_CENTRED;
    QX_PostJoystickEvents();
    // Centring the hat releases the last direction and presses nothing.
    ExpectEvents({{EV_POV_UP, {0}}, {EV_JOY_AXIS, {}}, {EV_JOY_SLIDER, {}}});
}

TEST_F(Events, DisabledJoystickPostsIdleAxesAndNoHat)
{
    Con_SetInteger("input-joy", 0);
    fakeDevices.joy.axes[JOY_X] = 10000;
    fakeDevices.joy.buttons[3] = 1;
    fakeDevices.joy.pov = 180;
    QX_PostJoystickEvents();
    // The button is ignored too. The zero axes are still posted, so a stick held over when the
    // joystick was disabled does not stay in effect.
    ExpectEvents({{EV_JOY_AXIS, {}}, {EV_JOY_SLIDER, {}}});
}

// --- .qkm files ---

struct KeyMapLineCase {
    const char *text;     // the file
    const char *printed;  // after the file's name and before "Keymap ... loaded."
    // Picks the table to look in; index and value then give the one entry that is compared.
    int table;            // 0 keys, 1 altKeys, 2 shiftKeys; -1: nothing checked
    int index, value;
};

// A field is a number or a single character that stands for its code, so after "-shift" the line
// "a b" sets entry 97 of the plain table. A bad line prints its message and is skipped while the
// file still counts as loaded. Line numbers include blank lines, and a number too big for an int
// is reported as 2147483647.
const KeyMapLineCase keyMapLineCases[] = {
    {"030 z\n", "", 0, 30, 'z'},
    {"010 x\n", "", 0, 10, 'x'},        // decimal, never octal
    {"0x1F 0x7a\n", "", 0, 31, 'z'},
    {"0X1f 0X41\n", "", 0, 31, 'A'},
    {"   \t 44 \t 0x31  trailing words\n", "", 0, 44, '1'},
    {"+shift\na b\n", "", 2, 'a', 'b'},
    {"+SHIFT\na b\n", "", 0, 'a', 0},     // keys untouched by the Shift section
    {"+shift\n-shift\na b\n", "", 0, 'a', 'b'},
    {"+shift\nxshift\na b\n", "", 0, 'a', 'b'},  // any other first character ends it
    {"  +Alt\nq *\n", "", 1, 'q', '*'},
    {"+alt\n+shift\nq w\n", "", 2, 'q', 'w'},  // Shift wins over Alt
    {"# 30 z\n\n\n", "", 0, 30, 'a'},
    {"30 z\r\n31 y\r\n", "", 0, 31, 'y'},
    {"300 a\n", "(1): Invalid key 300.\n", 0, 30, 'a'},
    {"\n-1 a\n", "(2): Invalid key -1.\n", -1, 0, 0},
    {"30 256\n", "(1): Invalid mapping 256.\n", 0, 30, 'a'},
    {"30 99999999999999\n", "(1): Invalid mapping 2147483647.\n", 0, 30, 'a'},
    {"30\n", "(1): Missing mapping.\n", 0, 30, 'a'},
    {"abc d\n", "(1): Invalid key abc.\n", -1, 0, 0},
    {"30 0x\n", "(1): Invalid mapping 0x.\n", 0, 30, 'a'},
    {"30 12z\n", "(1): Invalid mapping 12z.\n", 0, 30, 'a'},
};

TEST_F(Events, KeyMapFileLines)
{
    std::string path = TempPath("lines.qkm");
    for (const KeyMapLineCase &c : keyMapLineCases) {
        SCOPED_TRACE(c.text);
        // A wrong value on purpose: the rows that expect 'a' pass only if loading has put the
        // default back.
        qxKeyMap.keys[30] = 0;  // loading starts from the defaults
        WriteText(path, c.text);
        EXPECT_EQ(RunCommand({"keymap", path.c_str()}), 1);
        // Messages join the path directly to the line number in brackets, as in "lines.qkm(1):
        // ...".
        std::string printed = c.printed[0] ? path + c.printed : "";
        EXPECT_EQ(TakeConsoleText(), printed + "Keymap " + path + " loaded.\n");
        // The order must match the numbers used in the table field of the cases.
        const uint8_t *tables[] = {qxKeyMap.keys, qxKeyMap.altKeys, qxKeyMap.shiftKeys};
        if (c.table >= 0) {
            EXPECT_EQ(tables[c.table][c.index], c.value);
        }
    }
}

TEST_F(Events, KeyMapCommandArgumentsAndMissingFiles)
{
    // Wrong arguments print the usage and count as handled, giving 1; a file that can't be read or
    // written gives 0.
    EXPECT_EQ(RunCommand({"keymap"}), 1);
    EXPECT_EQ(RunCommand({"dumpkeymap", "a", "b"}), 1);
    EXPECT_EQ(TakeConsoleText(), "Usage: keymap (qkm-file)\nUsage: dumpkeymap (file)\n");
    // A mark that differs from the default, so that a failed load which had already reset the map
    // would be noticed.
    qxKeyMap.keys[30] = 'z';
    EXPECT_EQ(RunCommand({"keymap", "no-such-keymap"}), 0);
    EXPECT_EQ(TakeConsoleText(), "no-such-keymap: file not found.\n");
    EXPECT_EQ(qxKeyMap.keys[30], 'z');  // a missing file changes nothing
    std::string huge = TempPath("huge.qkm");
    WriteText(huge, "");
    // Extends the empty file to 2 MiB without writing its contents, which is enough to go over the
    // size limit.
    ASSERT_EQ(truncate(huge.c_str(), 2 << 20), 0);
    EXPECT_EQ(RunCommand({"keymap", huge.c_str()}), 0);
    EXPECT_EQ(TakeConsoleText(), huge + ": the file is too large for a keymap.\n");
    EXPECT_EQ(qxKeyMap.keys[30], 'z');
    std::remove(huge.c_str());
    // The folder does not exist, so the file can't be created.
    std::string folder = TempPath("missing-folder/x.qkm");
    EXPECT_EQ(RunCommand({"dumpkeymap", folder.c_str()}), 0);
    EXPECT_EQ(TakeConsoleText(), folder + ": can't write the keymap.\n");
}

// A key map named by data (a package's command file) may not be read from
// or written to any path: the same checks as every other file command.
TEST_F(Events, KeyMapPathsFromDataAreChecked)
{
    std::string map = TempPath("data.qkm"), dump = TempPath("dumped.qkm");
    WriteText(map, "key 30 q\n");
    // A dump left by an earlier run would spoil the check that none was written.
    std::remove(dump.c_str());
    qxKeyMap.keys[30] = 'a';
    EXPECT_EQ(Con_ExecuteFrom(CMDO_DATA, ("keymap " + map).c_str(), 0), 0);
    EXPECT_EQ(Con_ExecuteFrom(CMDO_DATA, ("dumpkeymap " + dump).c_str(), 0), 0);
    // A relative path that climbs out of its folder is refused just like the full paths above.
    EXPECT_EQ(Con_ExecuteFrom(CMDO_DATA, "dumpkeymap ../up.qkm", 0), 0);
    std::string text = TakeConsoleText();
    EXPECT_NE(text.find("Refused \"" + map + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("Refused \"" + dump + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("Refused \"../up.qkm\""), std::string::npos) << text;
    // The refused map was not loaded either.
    EXPECT_EQ(qxKeyMap.keys[30], 'a');
    EXPECT_FALSE(std::filesystem::exists(dump));
    EXPECT_EQ(Con_ExecuteFrom(CMDO_USER, ("dumpkeymap " + dump).c_str(), 0), 1);  // the user may
    EXPECT_TRUE(std::filesystem::exists(dump));
    std::remove(dump.c_str());
    std::remove(map.c_str());
}

TEST_F(Events, KeyMapIsFoundInTheKeyMapFolderWithOrWithoutItsExtension)
{
    std::string base = TempPath("base/");
    std::string folder = base + "Data/KeyMaps/";
    // With -p the command also succeeds when the folder remains from an earlier run.
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    // Both "plain" and "plain.qkm" exist and hold different keys, so the key that is loaded tells
    // which was chosen.
    WriteText(folder + "plain", "30 p\n");
    WriteText(folder + "plain.qkm", "30 q\n");
    WriteText(folder + "dotted.qkm", "30 d\n");
    // A copy is needed because setting the base folder changes qxBaseDir itself.
    char savedBase[UTIL_MAX_PATH];
    std::strcpy(savedBase, qxBaseDir);
    ASSERT_EQ(Util_SetBaseDir(base.c_str()), 1);
    EXPECT_EQ(RunCommand({"keymap", "plain"}), 1);
    EXPECT_EQ(qxKeyMap.keys[30], 'p');  // the folder before the extension
    // Only "dotted.qkm" exists, so the name as given fails and the extension has to be added.
    EXPECT_EQ(RunCommand({"keymap", "dotted"}), 1);
    EXPECT_EQ(qxKeyMap.keys[30], 'd');
    // The message shows the name as typed, not the path where the file was found.
    EXPECT_EQ(TakeConsoleText(), "Keymap plain loaded.\nKeymap dotted loaded.\n");
    Util_SetBaseDir(savedBase);
}

TEST_F(Events, DumpedKeyMapLoadsBackToTheSameTables)
{
    // A map that strays from the defaults everywhere a line can.
    qxKeyMap.keys[30] = 'q';
    // A key with no mapping must be written as 000; left out, it would load back as the default.
    qxKeyMap.keys[31] = 0;
    qxKeyMap.keys[100] = 200;
    // As a target '#' can be written as it is. As the source below it must become 035, or the line
    // would be skipped as a comment on loading.
    qxKeyMap.keys[101] = '#';
    qxKeyMap.shiftKeys[(uint8_t)'#'] = '~';  // a source that looks like a comment
    // This entry must be written although it maps to itself, because a missing line would bring
    // back the default 'A'.
    qxKeyMap.shiftKeys[(uint8_t)'a'] = 'a';  // back to itself, unlike the default
    qxKeyMap.shiftKeys[QK_F1] = QK_F12;
    qxKeyMap.altKeys[(uint8_t)'q'] = '*';
    // A space separates the fields, so as a source it is written as the number 032.
    qxKeyMap.altKeys[(uint8_t)' '] = '_';
    KeyMap dumped = qxKeyMap;

    std::string path = TempPath("dumped.qkm");
    EXPECT_EQ(RunCommand({"dumpkeymap", path.c_str()}), 1);
    // Back to the defaults between dump and load, so that a match below can only come from the
    // file.
    QX_DefaultKeyMap();
    EXPECT_EQ(RunCommand({"keymap", path.c_str()}), 1);
    EXPECT_EQ(TakeConsoleText(), "The current keymap was dumped to " + path + ".\nKeymap " + path +
                                     " loaded.\n");
    EXPECT_EQ(std::memcmp(qxKeyMap.keys, dumped.keys, sizeof(dumped.keys)), 0);
    EXPECT_EQ(std::memcmp(qxKeyMap.shiftKeys, dumped.shiftKeys, sizeof(dumped.shiftKeys)), 0);
    EXPECT_EQ(std::memcmp(qxKeyMap.altKeys, dumped.altKeys, sizeof(dumped.altKeys)), 0);

    std::string text = ReadWholeFile(path);
    // Plain characters appear as themselves and other codes as three digits. The leading newlines
    // tie the text to the start of a line, so that "a" is not found in the middle of another one.
    for (const char *line : {"000\t000\n", "030\tq\n", "031\t000\n", "057\t032\n", "100\t200\n",
                             "101\t#\n", "\n+Shift\n", "\n035\t~\n", "\na\ta\n", "\nb\tB\n",
                             "\n132\t143\n", "-Shift\n\n+Alt\n", "\nq\t*\n", "\n032\t_\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(Events, DefaultKeyMapDumpHasTheDefaultLinesOnly)
{
    std::string path = TempPath("default.qkm");
    ASSERT_EQ(QX_WriteKeyMap(path.c_str()), 1);
    std::string text = ReadWholeFile(path);
    size_t shift = text.find("\n+Shift\n");
    size_t alt = text.find("-Shift\n\n+Alt\n");
    ASSERT_NE(shift, std::string::npos);
    ASSERT_NE(alt, std::string::npos);
    // Scancodes without a key are listed too, so the first section has 256 lines.
    EXPECT_EQ(std::count(text.begin(), text.begin() + (long)shift, '\n'), 256);
    // 52 letters and 20 other characters change with Shift; Alt changes none.
    EXPECT_EQ(std::count(text.begin() + (long)shift + 8, text.begin() + (long)alt, '\n'), 72);
    // Nothing follows the Alt heading, because entries equal to the defaults are not written
    // there.
    EXPECT_EQ(text.substr(alt), "-Shift\n\n+Alt\n");
}

}  // namespace
