// The dedicated text console against a fake terminal: the command row, the
// rows of output above it, colours, typed keys as events, plain lines; the
// terminal bytes decoder; and the process's own terminal, with none and on
// a pseudo-terminal.
#include "core/sys_textcon.h"

#include "Platform/plat_terminal.h"
#include "core/qx_event.h"
#include "core/qx_game.h"
#include "core/qx_main.h"
#include "core/sys_system.h"
#include "fixtures/console_capture.h"
#include "fixtures/test_files.h"
#include "input_fake.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// All three colour bits without the intensity bit; adding that bit gives bright white.
const uint8_t lightGrey = TERM_RED | TERM_GREEN | TERM_BLUE;
const uint8_t brightYellow = TERM_RED | TERM_GREEN | TERM_INTENSITY;

// The terminal as the tests see it: the first fields are set before opening, the others record
// what the console did. 100 columns are more than the 80 the console uses, so a write past them
// shows, and six rows leave rows 0 to 4 for output and row 5 for the command.
struct FakeScreen {
    int32_t hasTerminal = 1;
    int32_t columns = 100, rows = 6;
    std::vector<std::string> text;              // '\1' where nothing was written
    std::vector<std::vector<uint8_t>> colours;  // 0xFF where nothing was written
    std::string title, plain;
    // -1 means that the cursor was never moved.
    int32_t cursorRow = -1, cursorColumn = -1;
    // Counts of calls, including an open that was refused.
    int opened = 0, closed = 0, reads = 0;
    // Typed keys not yet read; whatever the console leaves unread stays here for a test to count.
    std::deque<PlatTermKey> keys;
};

// Global because the functions of PlatTerminal take no context argument through which they could
// find it.
FakeScreen screen;

// Counts the attempt first and then returns 0 if there is no terminal, leaving the sizes unset.
// Otherwise every cell gets a marker that differs from a blank, so the tests can tell a written
// space from an untouched column.
int32_t FakeOpen(int32_t *columns, int32_t *rows)
{
    screen.opened++;
    if (!screen.hasTerminal)
        return 0;
    *columns = screen.columns;
    *rows = screen.rows;
    screen.text.assign((size_t)screen.rows, std::string((size_t)screen.columns, '\1'));
    screen.colours.assign((size_t)screen.rows, std::vector<uint8_t>((size_t)screen.columns, 0xFF));
    return 1;
}

void FakeClose(void)
{
    screen.closed++;
}

void FakeSetTitle(const char *title)
{
    screen.title = title;
}

// A row off the screen fails the test and writes nothing, because the assertion returns. Text past
// the right edge is cut.
void FakePut(int32_t row, int32_t column, const char *text, int32_t length, uint8_t attribute)
{
    ASSERT_GE(row, 0);
    ASSERT_LT(row, screen.rows);
    for (int32_t i = 0; i < length && column + i < screen.columns; i++) {
        screen.text[row][column + i] = text[i];
        screen.colours[row][column + i] = attribute;
    }
}

// Moves rows 1 to lastRow up by one, drops the top row and blanks lastRow. Rows below it stay:
// with lastRow 4 the command row 5 is not touched.
void FakeScroll(int32_t lastRow)
{
    for (int32_t row = 0; row < lastRow; row++) {
        screen.text[row] = screen.text[row + 1];
        screen.colours[row] = screen.colours[row + 1];
    }
    screen.text[lastRow].assign((size_t)screen.columns, ' ');
    screen.colours[lastRow].assign((size_t)screen.columns, lightGrey);
}

void FakeMoveCursor(int32_t row, int32_t column)
{
    screen.cursorRow = row;
    screen.cursorColumn = column;
}

// Hands over at most max keys, oldest first, and leaves the others queued. The call is counted
// even when there is nothing to read.
int32_t FakeReadKeys(PlatTermKey *keys, int32_t max)
{
    screen.reads++;
    int32_t count = 0;
    while (count < max && !screen.keys.empty()) {
        keys[count++] = screen.keys.front();
        screen.keys.pop_front();
    }
    return count;
}

// Appends, so a test sees all plain output in its order.
void FakeWritePlain(const char *text)
{
    screen.plain += text;
}

// Filled by position, so the order here must follow the members of PlatTerminal.
const PlatTerminal fakeTerminal = {FakeOpen,   FakeClose,      FakeSetTitle, FakePut,
                                   FakeScroll, FakeMoveCursor, FakeReadKeys, FakeWritePlain};

// A row without its blank or untouched columns at the end.
std::string Row(int32_t row)
{
    std::string text = screen.text[row];
    // On an empty row nothing is found, and npos + 1 wraps to 0, which gives an empty string.
    return text.substr(0, text.find_last_not_of("\1 ") + 1);
}

// The command row's 80 columns and the first one past them.
std::string CommandRow(void)
{
    return screen.text[screen.rows - 1].substr(0, 81);
}

class TextConsole : public testing::Test {
protected:
    void SetUp() override { Start(FakeScreen{}); }
    // The console closes while the fake terminal is still installed, so that the close reaches the
    // fake. Events, key map and buffer are reset because they are global and would leak into other
    // tests.
    void TearDown() override
    {
        Sys_ConClose();
        isDedicated = 0;
        Plat_SetTerminal(nullptr);
        QX_ClearEvents();
        QX_DefaultKeyMap();
        Con_ClearBuffer();
    }
    // Also called by tests that need another screen. The old console closes before the screen is
    // replaced, so its close is not counted on the fresh one, and the dedicated flag and terminal
    // are set before opening, which depends on them.
    static void Start(const FakeScreen &fresh)
    {
        Sys_ConClose();
        screen = fresh;
        Con_SetInitialized();
        QX_DefaultKeyMap();
        QX_ClearEvents();
        isDedicated = 1;
        Plat_SetTerminal(&fakeTerminal);
        Sys_ConOpen();
    }
};

TEST_F(TextConsole, OpensWithTitleAndAnEmptyCommandRow)
{
    EXPECT_EQ(screen.title, "Quellmar 1.9.0-beta3 (Dedicated) : ");
    // The prompt and 79 blanks make 80 columns; the marker after them proves that column 80 was
    // never written.
    EXPECT_EQ(CommandRow(), ">" + std::string(79, ' ') + "\1");
    EXPECT_EQ(screen.colours[5][0], brightYellow);
    EXPECT_EQ(screen.colours[5][79], brightYellow);
    EXPECT_EQ(screen.colours[5][80], 0xFF);  // 80 columns, whatever the terminal has
    EXPECT_EQ(screen.cursorRow, 5);
    EXPECT_EQ(screen.cursorColumn, 1);
    for (int32_t row = 0; row < 5; row++)
        EXPECT_EQ(Row(row), "") << row;
}

intptr_t NamedGameValue(int32_t id)
{
    // The value travels as an integer wide enough for a pointer; every other id gets 0.
    return id == GAME_VALUE_NAME ? (intptr_t) "Test Game" : 0;
}

TEST_F(TextConsole, TitleNamesTheGame)
{
    // The links are put back right after the start, and the title still has the name, because it
    // is made while the console opens.
    GameLinks saved = gameLinks;
    gameLinks.getGameValue = NamedGameValue;
    Start(FakeScreen{});
    gameLinks = saved;
    EXPECT_EQ(screen.title, "Quellmar 1.9.0-beta3 (Dedicated) : Test Game");
}

TEST_F(TextConsole, OutputScrollsAboveTheCommandRow)
{
    // The command line is drawn first, to show that scrolling output leaves it and its cursor
    // alone.
    Sys_ConDrawCmdLine("typed");
    Sys_ConPrint(CLF_WHITE, "one\n");
    EXPECT_EQ(Row(4), "one");
    // The newline held back from "one" scrolls first and the one after "two" scrolls again, so
    // "one" goes from row 4 to row 2.
    Sys_ConPrint(CLF_WHITE, "two\nthree");
    EXPECT_EQ(Row(2), "one");
    EXPECT_EQ(Row(3), "two");
    EXPECT_EQ(Row(4), "three");
    EXPECT_EQ(CommandRow(), ">typed" + std::string(74, ' ') + "\1");
    EXPECT_EQ(screen.cursorColumn, 6);  // after the typed text
    // Ten prints scroll ten times, twice the five output rows, so nothing of the earlier text may
    // remain.
    for (int i = 0; i < 10; i++)
        Sys_ConPrint(CLF_WHITE, "\nline");
    EXPECT_EQ(Row(0), "line");
    EXPECT_EQ(Row(4), "line");
    EXPECT_EQ(CommandRow(), ">typed" + std::string(74, ' ') + "\1");
}

// The prints are made one after the other on a fresh screen, and the three lowest output rows are
// compared.
struct WrapCase {
    const char *name;
    std::vector<std::string> prints;
    std::vector<std::string> rows;  // rows 2 to 4 afterwards
};

const std::string text100 = std::string(80, 'a') + std::string(20, 'b');

// A row that reaches 80 characters ends with a pending newline. 70 of 'x' and 20 of 'y' therefore
// split after the tenth 'y', and 80 of 'e' followed by a newline scroll twice, once for the full
// row and once for the text, which leaves the empty row between.
const std::vector<WrapCase> wrapCases = {
    {"100 characters fill a row and go on", {text100}, {"", std::string(80, 'a'), std::string(20, 'b')}},
    {"prints continue the row", {"abc", "def"}, {"", "", "abcdef"}},
    {"a row fills from where it was", {std::string(70, 'x'), std::string(20, 'y')},
     {"", std::string(70, 'x') + std::string(10, 'y'), std::string(10, 'y')}},
    {"exactly 80 leaves a newline pending", {std::string(80, 'c')}, {"", "", std::string(80, 'c')}},
    {"the pending newline comes with the next print", {std::string(80, 'c'), "d"},
     {"", std::string(80, 'c'), "d"}},
    {"a full row before a newline leaves an empty row", {std::string(80, 'e') + "\nf"},
     {std::string(80, 'e'), "", "f"}},
};

TEST_F(TextConsole, RowsHoldEightyCharacters)
{
    for (const WrapCase &c : wrapCases) {
        SCOPED_TRACE(c.name);
        // Starts over for each case, since both the rows and a pending newline would carry over.
        Start(FakeScreen{});
        for (const std::string &text : c.prints)
            Sys_ConPrint(CLF_WHITE, text.c_str());
        for (int32_t row = 2; row <= 4; row++)
            EXPECT_EQ(Row(row), c.rows[row - 2]) << "row " << row;
    }
}

TEST_F(TextConsole, TrailingNewlineWaitsForTheNextPrint)
{
    // The text stays on row 4, the lowest output row, instead of giving that row up to a blank
    // line. The next print scrolls it to row 3.
    Sys_ConPrint(CLF_WHITE, "abc\n");
    EXPECT_EQ(Row(3), "");
    EXPECT_EQ(Row(4), "abc");
    Sys_ConPrint(CLF_WHITE, "d");
    EXPECT_EQ(Row(3), "abc");
    EXPECT_EQ(Row(4), "d");
}

struct ColourCase {
    uint32_t flags;
    uint8_t attribute;
};

// The attribute is intense when CLF_LIGHT is set or CLF_WHITE is missing, so red alone is bright,
// while white with blue gives plain blue. A colour flag beside CLF_WHITE replaces the grey.
const ColourCase colourCases[] = {
    {CLF_WHITE, lightGrey},
    {CLF_WHITE | CLF_LIGHT, lightGrey | TERM_INTENSITY},
    {CLF_YELLOW | CLF_RED, brightYellow},  // the later check wins; no white: intense
    {CLF_RED, TERM_RED | TERM_INTENSITY},
    {CLF_WHITE | CLF_BLUE, TERM_BLUE},
    {CLF_WHITE | CLF_CYAN | CLF_GREEN, TERM_GREEN | TERM_BLUE},
    {CLF_MAGENTA | CLF_LIGHT, TERM_RED | TERM_BLUE | TERM_INTENSITY},
    {0, TERM_INTENSITY},
    {CLF_BLACK, TERM_INTENSITY},
};

TEST_F(TextConsole, ColoursFollowTheLineFlags)
{
    for (const ColourCase &c : colourCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        // The newline in front puts the 'x' in column 0 of row 4 for every case.
        Sys_ConPrint(c.flags, "\nx");
        EXPECT_EQ(screen.colours[4][0], c.attribute);
    }
}

TEST_F(TextConsole, LongCommandLinesShowTheirFirst79Characters)
{
    std::string typed(100, 'k');
    Sys_ConDrawCmdLine(typed.c_str());
    EXPECT_EQ(Row(5), ">" + std::string(79, 'k'));
    // The cursor stays on column 79, the last of the 80, although 1 + 100 would lie far beyond it.
    EXPECT_EQ(screen.cursorColumn, 79);
    // Null draws like an empty line and must blank all that the long one left.
    Sys_ConDrawCmdLine(nullptr);
    EXPECT_EQ(CommandRow(), ">" + std::string(79, ' ') + "\1");
}

TEST_F(TextConsole, PrintsGoToTheScreenInsteadOfTheBuffer)
{
    // The ruler starts and ends its own row: "hello" and the ruler each leave a newline pending,
    // and the next print carries it out.
    Con_Printf("hello\n");
    Con_AddRuler();
    Con_FPrintf(CLF_GREEN, "green");
    EXPECT_EQ(Row(2), "hello");
    EXPECT_EQ(Row(3), std::string(70, '-'));
    EXPECT_EQ(Row(4), "green");
    EXPECT_EQ(screen.colours[4][0], TERM_GREEN | TERM_INTENSITY);
    EXPECT_EQ(TakeConsoleText(), "\n");  // only the ruler's line, no text
}

// One typed key and the full list of events it must turn into, in order.
struct TypedCase {
    const char *name;
    PlatTermKey key;
    std::vector<std::pair<int32_t, int32_t>> events;  // type, key code
};

// A terminal reports characters, not keys, so each one is turned into a press and release of its
// key, with the modifiers around it. '?' becomes Shift and '/'. With Shift and Alt together the
// releases come in the same order as the presses, not reversed.
const std::vector<TypedCase> typedCases = {
    {"a letter", {'a', 0}, {{EV_KEY_DOWN, 'a'}, {EV_KEY_UP, 'a'}}},
    {"a capital needs Shift", {'A', 0},
     {{EV_KEY_DOWN, QK_SHIFT}, {EV_KEY_DOWN, 'a'}, {EV_KEY_UP, 'a'}, {EV_KEY_UP, QK_SHIFT}}},
    {"a shifted sign", {'?', 0},
     {{EV_KEY_DOWN, QK_SHIFT}, {EV_KEY_DOWN, '/'}, {EV_KEY_UP, '/'}, {EV_KEY_UP, QK_SHIFT}}},
    {"up arrow", {QK_UP_ARROW, 0}, {{EV_KEY_DOWN, QK_UP_ARROW}, {EV_KEY_UP, QK_UP_ARROW}}},
    {"down arrow", {QK_DOWN_ARROW, 0}, {{EV_KEY_DOWN, QK_DOWN_ARROW}, {EV_KEY_UP, QK_DOWN_ARROW}}},
    {"Enter", {QK_ENTER, 0}, {{EV_KEY_DOWN, QK_ENTER}, {EV_KEY_UP, QK_ENTER}}},
    {"Ctrl and a letter", {'c', TERM_CTRL},
     {{EV_KEY_DOWN, QK_CTRL}, {EV_KEY_DOWN, 'c'}, {EV_KEY_UP, 'c'}, {EV_KEY_UP, QK_CTRL}}},
    {"Alt and a capital", {'C', TERM_ALT},
     {{EV_KEY_DOWN, QK_SHIFT}, {EV_KEY_DOWN, QK_ALT}, {EV_KEY_DOWN, 'c'}, {EV_KEY_UP, 'c'},
      {EV_KEY_UP, QK_SHIFT}, {EV_KEY_UP, QK_ALT}}},
};

TEST_F(TextConsole, TypedKeysBecomeKeyEvents)
{
    for (const TypedCase &c : typedCases) {
        SCOPED_TRACE(c.name);
        screen.keys.push_back(c.key);
        Sys_ConPostEvents();
        std::vector<InputEvent> events = TakeEvents();
        // Must stop here on a mismatch, since the loop indexes the expected list by the number of
        // events received.
        ASSERT_EQ(events.size(), c.events.size());
        for (size_t i = 0; i < events.size(); i++) {
            EXPECT_EQ(events[i].type, c.events[i].first) << i;
            EXPECT_EQ(events[i].data[0], c.events[i].second) << i;
            EXPECT_EQ(events[i].bindClass, EVENT_NO_CLASS);
        }
    }
}

TEST_F(TextConsole, TypedKeysGoThroughTheKeyMapAndModifyKey)
{
    // Only the unshifted table changes, yet a typed 'A' must follow: it is Shift plus the key of
    // 'a', and that key now gives 'z'.
    qxKeyMap.keys[30] = 'z';  // the key of 'a' now types 'z'
    screen.keys.push_back({'A', 0});
    Sys_ConPostEvents();
    std::vector<InputEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].data[0], 'z');
    // The events are posted again in two parts, so that QX_ModifyKey can be asked once with Shift
    // held and once after its release.
    QX_PostEvent(&events[0]);  // Shift down, 'z' down
    QX_PostEvent(&events[1]);
    QX_ProcessEvents();
    EXPECT_EQ(QX_ModifyKey('z'), 'Z');
    QX_PostEvent(&events[3]);  // Shift up
    QX_ProcessEvents();
    EXPECT_EQ(QX_ModifyKey('z'), 'z');
}

TEST_F(TextConsole, UnknownInputIsReportedAndPostsNothing)
{
    // Key 0 and a code beyond the function keys are both refused, each with its own line and
    // without stopping at the first.
    screen.keys.push_back({0, 0});
    screen.keys.push_back({QK_F12 + 30, 0});
    Sys_ConPostEvents();
    EXPECT_EQ(TakeEvents().size(), 0u);
    EXPECT_EQ(Row(3), "Sys_ConPostEvents: unknown key input ignored.");
    EXPECT_EQ(Row(4), "Sys_ConPostEvents: unknown key input ignored.");
}

TEST_F(TextConsole, KeysWaitInTheTerminalWhileTheQueueIsFull)
{
    // An ordinary key event, used only to take up room in the queue.
    InputEvent filler = {EV_KEY_DOWN, {'q'}, EVENT_NO_CLASS};
    // Leaves room for 7 events. The 'A' needs just four, yet it is not read at that level, so a
    // key is never taken from the terminal with its events half posted.
    while (QX_EventRoom() > 7)
        QX_PostEvent(&filler);
    screen.keys.push_back({'A', 0});
    Sys_ConPostEvents();
    EXPECT_EQ(screen.keys.size(), 1u);
    // With the queue empty the same key is read on the next call, so waiting lost nothing.
    QX_ClearEvents();
    Sys_ConPostEvents();
    EXPECT_EQ(screen.keys.size(), 0u);
    EXPECT_EQ(TakeEvents().size(), 4u);
}

TEST_F(TextConsole, WithoutATerminalLinesArePlainAndNothingIsRead)
{
    FakeScreen none;
    none.hasTerminal = 0;
    // The fake refuses to open, and the console goes over to plain lines.
    Start(none);
    Sys_ConPrint(CLF_RED, "first\n");
    Sys_ConDrawCmdLine("typed");
    Con_Printf("second\n");
    // Pushed after the start, which replaces the whole screen and its keys. No read may be
    // attempted, so the key is never seen.
    screen.keys.push_back({'a', 0});
    Sys_ConPostEvents();
    // The drawn command line is missing from the output, and colours leave no trace in it.
    EXPECT_EQ(screen.plain, "first\nsecond\n");
    EXPECT_EQ(screen.reads, 0);
    EXPECT_EQ(screen.cursorRow, -1);
    EXPECT_EQ(QX_GetEvent(), nullptr);
}

TEST_F(TextConsole, ATerminalWithoutRoomForACommandRowIsGivenBack)
{
    FakeScreen flat;
    // One row cannot hold both a command row and output, so the console opens the terminal, sees
    // its size and closes it at once.
    flat.rows = 1;
    Start(flat);
    EXPECT_EQ(screen.closed, 1);
    Sys_ConPrint(CLF_WHITE, "text\n");
    EXPECT_EQ(screen.plain, "text\n");
    Sys_ConClose();
    // Closing the console calls the terminal's close again after it was given back, so that
    // function has to bear a second call.
    EXPECT_EQ(screen.closed, 2);
    // After the close a print goes nowhere, not even to plain output.
    Sys_ConPrint(CLF_WHITE, "closed\n");
    EXPECT_EQ(screen.plain, "text\n");
}

// --- Decoding typed bytes ---

struct DecodeCase {
    // Shown by SCOPED_TRACE when a case fails.
    const char *name;
    std::string bytes;
    std::vector<std::pair<int32_t, uint8_t>> keys;  // key code, modifiers
    int32_t left;                                   // bytes still waiting
};

// Key 0 marks input that is no known key: one for a whole unknown sequence, but one for each stray
// byte. Bytes 1, 3 and 26 are Ctrl with 'a', 'c' and 'z', except where a byte has a key of its
// own, such as Tab. A lone escape is a key at once, while an unfinished sequence stays in the
// buffer. The literal of Alt is split so that 'c' is not read as a hexadecimal digit.
const std::vector<DecodeCase> decodeCases = {
    {"characters", "aZ ~", {{'a', 0}, {'Z', 0}, {' ', 0}, {'~', 0}}, 0},
    {"line ends and deletes", "\r\n\x7f\b\t", {{QK_ENTER, 0}, {QK_ENTER, 0}, {QK_BACKSPACE, 0},
                                              {QK_BACKSPACE, 0}, {QK_TAB, 0}}, 0},
    {"Ctrl", "\x01\x03\x1a", {{'a', TERM_CTRL}, {'c', TERM_CTRL}, {'z', TERM_CTRL}}, 0},
    {"arrows", "\x1b[A\x1b[B\x1bOC\x1b[D", {{QK_UP_ARROW, 0}, {QK_DOWN_ARROW, 0},
                                          {QK_RIGHT_ARROW, 0}, {QK_LEFT_ARROW, 0}}, 0},
    {"editing keys", "\x1b[H\x1b[4~\x1b[3~\x1b[5~", {{QK_HOME, 0}, {QK_END, 0}, {QK_DELETE, 0},
                                                  {QK_PAGE_UP, 0}}, 0},
    {"function keys", "\x1bOP\x1b[15~\x1b[24~", {{QK_F1, 0}, {QK_F1 + 4, 0}, {QK_F12, 0}}, 0},
    {"a lone escape", "\x1b", {{QK_ESCAPE, 0}}, 0},
    {"escape twice", "\x1b\x1b", {{QK_ESCAPE, 0}, {QK_ESCAPE, 0}}, 0},
    {"Alt", "\x1b" "c\x1bQ", {{'c', TERM_ALT}, {'Q', TERM_ALT}}, 0},
    {"an unknown sequence", "\x1b[1;5Cx", {{0, 0}, {'x', 0}}, 0},
    {"bytes that are no key", "\xc3\xa9\x1c", {{0, 0}, {0, 0}, {0, 0}}, 0},
    {"a cut sequence waits", "q\x1b[2", {{'q', 0}}, 3},
    {"a cut SS3 waits", "\x1bO", {}, 2},
    {"a broken sequence", "\x1b[1\x01", {{0, 0}, {'a', TERM_CTRL}}, 0},
};

TEST(TerminalInput, BytesDecodeIntoKeys)
{
    for (const DecodeCase &c : decodeCases) {
        SCOPED_TRACE(c.name);
        PlatTermInput input = {};
        // Copied without a bound, so the bytes of a case must fit the input buffer.
        std::memcpy(input.bytes, c.bytes.data(), c.bytes.size());
        input.count = (int32_t)c.bytes.size();
        PlatTermKey keys[64];
        int32_t count = Plat_TermDecode(&input, keys, 64);
        ASSERT_EQ(count, (int32_t)c.keys.size());
        for (int32_t i = 0; i < count; i++) {
            EXPECT_EQ(keys[i].key, c.keys[i].first) << i;
            EXPECT_EQ(keys[i].modifiers, c.keys[i].second) << i;
        }
        // A cut sequence keeps all its bytes: after "q", the escape, '[' and '2' make 3.
        EXPECT_EQ(input.count, c.left);
    }
}

TEST(TerminalInput, OverlongSequenceIsDroppedAtSixteenBytes)
{
    // 33 bytes: the escape, '[', 30 digits and '~'. The first 16 are dropped as one unknown key,
    // which takes 14 digits with them; the other 16 digits and the '~' come out as plain
    // characters.
    std::string bytes = "\x1b[" + std::string(30, '1') + "~";
    PlatTermInput input = {};
    std::memcpy(input.bytes, bytes.data(), bytes.size());
    input.count = (int32_t)bytes.size();
    PlatTermKey keys[64];
    ASSERT_EQ(Plat_TermDecode(&input, keys, 64), 1 + 16 + 1);
    EXPECT_EQ(keys[0].key, 0);
    for (int i = 1; i <= 16; i++)
        EXPECT_EQ(keys[i].key, '1');
    EXPECT_EQ(keys[17].key, '~');
}

TEST(TerminalInput, CutSequenceCompletesWithTheNextBytesAndMaxIsKept)
{
    PlatTermInput input = {};
    // Nothing is decoded yet and both bytes stay, so the next ones are added behind them.
    std::memcpy(input.bytes, "\x1b[", 2);
    input.count = 2;
    PlatTermKey keys[4];
    EXPECT_EQ(Plat_TermDecode(&input, keys, 4), 0);
    std::memcpy(input.bytes + 2, "6~ab", 4);
    input.count = 6;
    // The limit of 2 stops the decoder after Page Down and 'a'. The unread 'b' moves to the front
    // of the buffer, ready for the next call.
    EXPECT_EQ(Plat_TermDecode(&input, keys, 2), 2);
    EXPECT_EQ(keys[0].key, QK_PAGE_DOWN);
    EXPECT_EQ(keys[1].key, 'a');
    EXPECT_EQ(input.count, 1);
    EXPECT_EQ(input.bytes[0], 'b');
}

// --- The process's own terminal ---

TEST(ProcessTerminal, WithoutATerminalItWritesPlainLinesAndReadsNothing)
{
    // The child writes the file and the parent reads it afterwards. The child leaves with 2 if it
    // cannot redirect its output and with 3 if an event was queued without a terminal.
    std::string out = testing::TempDir() + "qx_textcon_plain.txt";
    EXPECT_EXIT(
        {
            close(STDIN_FILENO);  // a closed standard input is no error
            if (!std::freopen(out.c_str(), "w", stdout))
                std::_Exit(2);
            Plat_SetTerminal(nullptr);
            Con_SetInitialized();
            isDedicated = 1;
            Sys_ConOpen();
            Sys_ConDrawCmdLine("typed");
            Con_FPrintf(CLF_RED, "plain line\n");
            Sys_ConPostEvents();
            std::exit(QX_GetEvent() ? 3 : 0);
        },
        testing::ExitedWithCode(0), "");
    // The typed command line and any colour codes must be missing: a file gets the text alone.
    EXPECT_EQ(ReadWholeFile(out), "plain line\n");
}

// What the pseudo-terminal shows, read until the text has come or nothing
// more comes within a second.
std::string ReadUntil(int master, const char *text)
{
    std::string shown;
    struct pollfd ready = {master, POLLIN, 0};
    // The text may arrive in pieces, so everything read so far is searched each time.
    while (shown.find(text) == std::string::npos && poll(&ready, 1, 1000) > 0) {
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof(buffer));
        // The end of the input or an error gives back what has come, and the caller finds the text
        // missing.
        if (n <= 0)
            break;
        shown.append(buffer, (size_t)n);
    }
    return shown;
}

// Runs after the terminal's own exit handler, which was set after it.
void ExitIfStillRaw(void)
{
    struct termios mode;
    // A mode that cannot be read counts as a failure too. _exit is used because exit must not be
    // called again from an exit handler.
    if (tcgetattr(STDIN_FILENO, &mode) != 0 || !(mode.c_lflag & ICANON))
        _exit(5);
}

// In a death test's child: the pseudo-terminal's slave side becomes the
// standard input and output, the dedicated console opens on it, and the
// terminal's mode as it left it.
tcflag_t OpenDedicatedConsoleOn(int slave)
{
    // Done before the console opens, which looks at the standard descriptors to find its terminal.
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    // Null selects the process's own terminal instead of a fake.
    Plat_SetTerminal(nullptr);
    Con_SetInitialized();
    isDedicated = 1;
    Sys_ConOpen();
    struct termios raw;
    tcgetattr(STDIN_FILENO, &raw);
    // The local flags tell raw mode: without ICANON, keys arrive unbuffered by line.
    return raw.c_lflag;
}

TEST(ProcessTerminal, RawModeIsGivenBackAtExit)
{
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    // This pair only tests whether the machine has pseudo-terminals. The child opens its own.
    close(master);
    close(slave);
    // The child's exit code names the step that failed: 2 no terminal, 3 wrong mode, 4 no title, 5
    // still raw at exit. ISIG must stay on, so that Ctrl+C still raises its signal. The check is
    // registered before the console opens, since exit handlers run in reverse order.
    EXPECT_EXIT(
        {
            if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
                std::_Exit(2);
            std::atexit(ExitIfStillRaw);
            tcflag_t flags = OpenDedicatedConsoleOn(slave);
            if ((flags & (ICANON | ECHO)) || !(flags & ISIG))
                std::_Exit(3);
            Con_Printf("on the screen\n");
            std::string shown = ReadUntil(master, "on the screen");
            if (shown.find("\x1b]0;Quellmar 1.9.0-beta3 (Dedicated) : ") == std::string::npos)
                std::_Exit(4);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// A crash dies by its signal, but gives the terminal its mode back first.
TEST(ProcessTerminal, RawModeIsGivenBackWhenTheEngineCrashes)
{
    // Unlike the test above, the parent keeps this pair open, because it looks at the mode after
    // the child has died.
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    // The other style would run the test again in a new process with a second pair, and the parent
    // would then examine a terminal that nobody had changed.
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this terminal
    EXPECT_EXIT(
        {
            if (OpenDedicatedConsoleOn(slave) & ICANON)
                std::_Exit(3);
            Sys_Init();
            std::raise(SIGSEGV);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGSEGV), "Segmentation Violation");
    // The mode belongs to the terminal and not to the process, so what the child set or restored
    // is still visible here.
    struct termios mode;
    ASSERT_EQ(tcgetattr(slave, &mode), 0);
    EXPECT_TRUE(mode.c_lflag & ICANON);
    EXPECT_TRUE(mode.c_lflag & ECHO);
    close(master);
    close(slave);
}

}  // namespace
