// The console prompt: editing keys, the history, the line's limit, both
// completion modes, secrets masked in the echo, and opening, moving and
// scrolling the console, all through the input road.
#include "console/con_line.h"

#include "con_session.h"
#include "console/con_print.h"
#include "core/qx_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Markers in a key sequence: the modifiers pressed and released.
enum { SHIFT = -1, UNSHIFT = -2, ALT = -3, UNALT = -4 };

// Only puts the event in the queue. The console sees it when Keys calls QX_ProcessEvents.
void PostKey(int32_t type, int32_t key)
{
    InputEvent event = {type, {key}, EVENT_NO_CLASS};
    QX_PostEvent(&event);
}

// Each key pressed and released, through the responders.
void Keys(const std::vector<int32_t> &keys)
{
    // The queue is emptied after each entry, so at most two events wait at once, even when a test
    // types 300 characters, and a modifier is in force before the next key arrives.
    for (int32_t key : keys) {
        switch (key) {
        case SHIFT: PostKey(EV_KEY_DOWN, QK_SHIFT); break;
        case UNSHIFT: PostKey(EV_KEY_UP, QK_SHIFT); break;
        case ALT: PostKey(EV_KEY_DOWN, QK_ALT); break;
        case UNALT: PostKey(EV_KEY_UP, QK_ALT); break;
        // The markers are negative, so no real key code used here can be taken for one.
        default:
            PostKey(EV_KEY_DOWN, key);
            PostKey(EV_KEY_UP, key);
        }
        QX_ProcessEvents();
    }
}

// Meant for text with codes up to 127. Where char is signed, 0xff would become -1, which Keys
// reads as SHIFT, so higher codes are passed as numbers, as in {169, 255}.
std::vector<int32_t> Typed(const std::string &text)
{
    return std::vector<int32_t>(text.begin(), text.end());
}

void Type(const std::string &text)
{
    Keys(Typed(text));
}

// Joins typed text and special keys into one sequence. The right side has to be written as
// std::vector<int32_t>{...}, because a bare braced list cannot be an operand.
std::vector<int32_t> operator+(std::vector<int32_t> a, const std::vector<int32_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each test starts with the console open, no modifier held, the completion words built and no
// printed text waiting. Tests that change a console variable put it back themselves.
class Prompt : public ConsoleSession {
protected:
    void SetUp() override
    {
        ConsoleSession::SetUp();
        QX_DefaultKeyMap();
        // Events left in the queue go first, so that the releases on the next line are the first
        // thing processed.
        QX_ClearEvents();
        Keys({UNSHIFT, UNALT});
        Con_Open(1);
        // Completion searches a prepared list of words, so it has to be built before a test
        // presses Tab.
        Con_UpdateKnownWords();
        // Drops what the set-up printed. The tests compare the console's text exactly.
        TakeConsoleText();
    }
    void TearDown() override
    {
        // A test may end with a modifier held: the Shift-Escape test presses SHIFT and leaves the
        // release to this line.
        Keys({UNSHIFT, UNALT});
        Con_Open(0);
        ConsoleSession::TearDown();
    }
    // Returns a copy, so comparisons go by content and not by the buffer's address.
    static std::string Line() { return conCommandLine; }
};

TEST_F(Prompt, EditingKeys)
{
    // The line and cursor are those expected after the whole key sequence. The cursor is the index
    // at which the next character goes in, from 0 to the line's length.
    struct Case {
        const char *name;
        std::vector<int32_t> keys;
        const char *line;
        int32_t cursor;
    };
    const int32_t L = QK_LEFT_ARROW, R = QK_RIGHT_ARROW, BS = QK_BACKSPACE;
    // For "insert in the middle", typing abc puts the cursor at 3, two lefts bring it to 1, and X
    // goes in there: "aXbc" with the cursor at 2. With Shift held, an arrow jumps to that end of
    // the line instead of moving by one.
    const Case cases[] = {
        {"typing", Typed("abc"), "abc", 3},
        {"insert in the middle", Typed("abc") + std::vector<int32_t>{L, L, 'X'}, "aXbc", 2},
        {"shift-left to the start", Typed("abc") + std::vector<int32_t>{SHIFT, L, UNSHIFT, 'X'},
         "Xabc", 1},
        {"shift-right to the end",
         Typed("abc") + std::vector<int32_t>{L, L, SHIFT, R, UNSHIFT, 'x'}, "abcx", 4},
        {"right at the end stays", Typed("ab") + std::vector<int32_t>{R, R}, "ab", 2},
        {"left at the start stays", Typed("a") + std::vector<int32_t>{L, L}, "a", 0},
        {"backspace", Typed("abc") + std::vector<int32_t>{BS}, "ab", 2},
        {"backspace inside", Typed("abc") + std::vector<int32_t>{L, BS}, "ac", 1},
        {"backspace at the start", Typed("a") + std::vector<int32_t>{L, BS}, "a", 0},
        {"shifted keys", std::vector<int32_t>{SHIFT, 'a', '1', UNSHIFT, 'a'}, "A!a", 3},
        {"alt-c clears", Typed("abc") + std::vector<int32_t>{ALT, 'c', UNALT}, "", 0},
        {"keypad digits", std::vector<int32_t>{QK_PAD_7, QK_PAD_0}, "70", 2},
        {"control codes and special keys are dropped",
         std::vector<int32_t>{1, 31, QK_NUM_LOCK, QK_PAUSE, 167, 168, 'z'}, "z", 1},
        {"codes from 169 are typed", std::vector<int32_t>{169, 255}, "\xa9\xff", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keys(c.keys);
        EXPECT_EQ(Line(), c.line);
        EXPECT_EQ(conCursor, c.cursor);
        Keys({QK_ESCAPE, '`'});  // closing empties the line
        // These two stop the test at once, since the next case is only meaningful from an empty
        // line in an open console.
        ASSERT_EQ(Line(), "");
        ASSERT_TRUE(conActive);
    }
}

TEST_F(Prompt, TheLineHoldsAtMost255Characters)
{
    // The last 45 of the 300 characters are dropped, and the cursor stays behind the 255th.
    Type(std::string(300, 'x'));
    EXPECT_EQ(Line(), std::string(255, 'x'));
    EXPECT_EQ(conCursor, 255);
    Keys({QK_LEFT_ARROW, QK_LEFT_ARROW, 'y'});  // full: nothing goes in anywhere
    EXPECT_EQ(Line(), std::string(255, 'x'));
    // The cursor stands at 253 after the two lefts. Backspace removes the character before it,
    // leaving 252 in front and two behind, so the y fits in between and the line is full again.
    Keys({QK_BACKSPACE, 'y'});
    EXPECT_EQ(Line(), std::string(252, 'x') + "y" + "xx");
}

TEST_F(Prompt, EnterRunsTheLineAndKeepsItInTheHistory)
{
    Keys({QK_UP_ARROW, QK_DOWN_ARROW});  // an empty history
    EXPECT_EQ(Line(), "");
    Type("mark one");
    Keys({QK_ENTER});
    EXPECT_EQ(TakeConsoleText(), ">mark one\n");
    EXPECT_EQ(marks, (std::vector<std::string>{"one"}));
    EXPECT_EQ(Line(), "");
    EXPECT_EQ(conCursor, 0);
    Type("mark two");
    // The first Enter runs "mark two" and the second meets an empty line. Had that been stored,
    // the first Up below would show "" instead of "mark two".
    Keys({QK_ENTER, QK_ENTER});  // an empty line joins no history
    Type("typed");
    // Up stops at the oldest entry and repeats it. Down past the newest gives an empty line, so
    // the unfinished "typed" is not brought back. Every step leaves the cursor at the end.
    const std::pair<int32_t, const char *> steps[] = {
        {QK_UP_ARROW, "mark two"},   {QK_UP_ARROW, "mark one"}, {QK_UP_ARROW, "mark one"},
        {QK_DOWN_ARROW, "mark two"}, {QK_DOWN_ARROW, ""},       {QK_DOWN_ARROW, ""},
    };
    for (const auto &[key, line] : steps) {
        Keys({key});
        EXPECT_EQ(Line(), line);
        EXPECT_EQ(conCursor, (int32_t)Line().size());
    }
}

TEST_F(Prompt, SecretsAreMaskedInTheEcho)
{
    // One mask stands for all the arguments, as in "force hunter2". A semicolon inside quotes does
    // not end the secret, but one outside does. Only the first word of a command counts, so "echo
    // login hunter2" is shown in full.
    const std::pair<const char *, const char *> cases[] = {
        {"login hunter2", ">login ****"},
        {"LOGIN \"a;b\"; echo x", ">LOGIN ****; echo x"},
        {"server-password force hunter2", ">server-password ****"},
        {"echo a; Server-Password x", ">echo a; Server-Password ****"},
        {"login", ">login"},
        {"echo login hunter2", ">echo login hunter2"},
    };
    for (const auto &[typed, shown] : cases) {
        Type(typed);
        Keys({QK_ENTER});
        std::string text = TakeConsoleText();
        // Only the first line is the echo; what follows is the output of the command.
        EXPECT_EQ(text.substr(0, text.find('\n')), shown) << typed;
        // Looks through the whole output, not just the echo: a reply that repeated the secret
        // would fail too. The secret may appear only where the expected echo shows it.
        EXPECT_EQ(text.find("hunter2") != std::string::npos,
                  std::string(shown).find("hunter2") != std::string::npos)
            << text;
    }
}

TEST_F(Prompt, ListCompletionTakesOneMatchOrTheCommonBeginning)
{
    Type("listv");
    Keys({QK_TAB});
    // A single match is completed with a space after it, so the cursor is at 8 + 1 = 9.
    EXPECT_EQ(Line(), "listvars ");
    EXPECT_EQ(conCursor, 9);
    Keys({QK_ESCAPE, '`'});

    Type("con-key");
    Keys({QK_TAB});
    // Two words match, so the line grows only to their common beginning and gets no space. The
    // matches are printed with their values; 96 is the code of the '`' key.
    EXPECT_EQ(Line(), "con-key-");
    EXPECT_EQ(TakeConsoleText(), "Completions:\n  con-key-activate = 96\n  con-key-show = 0\n");
    Keys({QK_ESCAPE, '`'});

    Type("echo a;LISTBINDC");  // after a semicolon, in any case
    Keys({QK_TAB});
    // The typed capitals are replaced by the word's own spelling, and the text before the
    // semicolon stays.
    EXPECT_EQ(Line(), "echo a;listbindclasses ");
    Keys({QK_ESCAPE, '`'});

    Type("zzz");
    Keys({QK_TAB});
    EXPECT_EQ(Line(), "zzz");
    EXPECT_EQ(TakeConsoleText(), "");
}

TEST_F(Prompt, CompletionKnowsAliasesAndBindingClasses)
{
    ASSERT_EQ(Con_Execute("alias myalias \"echo hi\"", 0), 1);  // rebuilds the words
    Type("myal");
    Keys({QK_TAB});
    EXPECT_EQ(Line(), "myalias ");
    Keys({QK_ESCAPE, '`'});
    // Completion also works on an argument, here the name of a binding class.
    Type("bind mapf");
    Keys({QK_TAB});
    EXPECT_EQ(Line(), "bind mapfollowoff ");
}

TEST_F(Prompt, CycleCompletionWalksTheMatchesAndWraps)
{
    Con_SetInteger("con-completion", 1);
    Type("con-key");
    // Each Tab replaces the word put in by the one before, together with its space. The third Tab
    // comes back to the first match.
    for (const char *expected : {"con-key-activate ", "con-key-show ", "con-key-activate "}) {
        Keys({QK_TAB});
        EXPECT_EQ(Line(), expected);
    }
    // The two keys remove the space and the final e. "con-key-activat" has one match, so Tab gives
    // it again; a cycle that had gone on would show "con-key-show ".
    Keys({QK_BACKSPACE, QK_BACKSPACE});  // editing restarts the cycle from what is typed now
    Keys({QK_TAB});
    EXPECT_EQ(Line(), "con-key-activate ");
    Keys({QK_ESCAPE, '`'});
    Type("listb   ");  // trailing spaces before the word's end are skipped
    Keys({QK_TAB});
    EXPECT_EQ(Line(), "listbindclasses ");
    Keys({QK_TAB});
    EXPECT_EQ(Line(), "listbindings ");
    // Unlike list mode, cycling prints no list of matches.
    EXPECT_EQ(TakeConsoleText(), "");
    // Back to list mode, which the other completion tests expect without setting it.
    Con_SetInteger("con-completion", 0);
}

TEST_F(Prompt, ClosedTheConsoleOnlyWatchesForItsKey)
{
    Con_Open(0);
    // These events go straight to Con_Responder to see its result: 1 when the console takes the
    // event, 0 when it is left for others.
    InputEvent a = {EV_KEY_DOWN, {'a'}, EVENT_NO_CLASS};
    EXPECT_EQ(Con_Responder(&a), 0);
    InputEvent activate = {EV_KEY_DOWN, {'`'}, EVENT_NO_CLASS};
    EXPECT_EQ(Con_Responder(&activate), 1);
    EXPECT_TRUE(conActive);
    EXPECT_EQ(conTargetHeight, conOpenHeight);
    InputEvent up = {EV_KEY_UP, {'a'}, EVENT_NO_CLASS};
    InputEvent mouse = {EV_MOUSE_BUTTON_DOWN, {1}, EVENT_NO_CLASS};
    EXPECT_EQ(Con_Responder(&up), 1);     // open: key releases are taken
    EXPECT_EQ(Con_Responder(&mouse), 0);  // and other events passed on
    // A repeated key types a character just as a first press does.
    InputEvent repeat = {EV_KEY_REPEAT, {'r'}, EVENT_NO_CLASS};
    EXPECT_EQ(Con_Responder(&repeat), 1);
    EXPECT_EQ(Line(), "r");
    Con_Open(0);
    EXPECT_FALSE(conActive);
    EXPECT_EQ(conTargetHeight, 0);
    EXPECT_EQ(Line(), "");

    Con_SetInteger("con-key-activate", QK_F1);
    // With the activation key changed, the old key is passed on like any other while the console
    // is closed.
    EXPECT_EQ(Con_Responder(&activate), 0);
    Keys({QK_F1});
    EXPECT_TRUE(conActive);
    Con_SetInteger("con-key-activate", '`');
}

TEST_F(Prompt, ShiftEscapeAsksForTheControlPanelEvenWhileClosed)
{
    Con_Open(0);
    // Shift goes through the queue so that it counts as held when Escape is handed over directly.
    Keys({SHIFT});
    InputEvent escape = {EV_KEY_DOWN, {QK_ESCAPE}, EVENT_NO_CLASS};
    EXPECT_EQ(Con_Responder(&escape), 1);
    EXPECT_FALSE(conActive);
    EXPECT_EQ(TakeConsoleText(), "");  // run silently; there is no panel yet
}

TEST_F(Prompt, ShiftActivateFlipsBetweenHalfAndFullHeight)
{
    EXPECT_EQ(conOpenHeight, CON_DEFAULT_OPEN_HEIGHT);
    // From the default height the first press goes to the full 200, and later ones switch between
    // 100 and 200. The console stays open throughout; without Shift the same key closes it.
    for (float height : {200.0f, 100.0f, 200.0f}) {
        Keys({SHIFT, '`', UNSHIFT});
        EXPECT_EQ(conOpenHeight, height);
        EXPECT_EQ(conTargetHeight, height);
        EXPECT_TRUE(conActive);
    }
    Keys({'`'});
    EXPECT_FALSE(conActive);
}

TEST_F(Prompt, InsAndDelMoveTheEdgeWithinOneStepAndTheScreen)
{
    // One press moves the edge up by 9, and by three times that with Shift: 81 - 27 = 54. Three
    // more such presses would lead to -27, so the height stops at one step, 9.
    Keys({QK_INSERT});
    EXPECT_EQ(conOpenHeight, 81);
    Keys({SHIFT, QK_INSERT, UNSHIFT});
    EXPECT_EQ(conOpenHeight, 54);
    Keys({SHIFT, QK_INSERT, QK_INSERT, QK_INSERT, UNSHIFT});
    EXPECT_EQ(conOpenHeight, CON_DEFAULT_MOVE_STEP);
    Keys({QK_DELETE});
    EXPECT_EQ(conOpenHeight, 18);
    EXPECT_EQ(conTargetHeight, 18);
    // Thirty steps of 9 from 18 would lead to 288, so the height stops at its maximum.
    for (int i = 0; i < 30; i++)
        Keys({QK_DELETE});
    EXPECT_EQ(conOpenHeight, CON_HEIGHT_MAX);
}

TEST_F(Prompt, PageKeysScrollTheBuffer)
{
    for (int i = 0; i < 10; i++)
        Con_Printf("line %d\n", i);
    // The position counts lines back from the newest, which is 0. A page key moves it by two, and
    // it stops at both ends: Page Up at 9 stays at 9.
    const std::pair<int32_t, int32_t> steps[] = {
        {QK_PAGE_UP, 2}, {QK_PAGE_UP, 4}, {QK_HOME, 9},     {QK_PAGE_UP, 9},
        {QK_PAGE_DOWN, 7}, {QK_END, 0},   {QK_PAGE_DOWN, 0},
    };
    for (const auto &[key, position] : steps) {
        Keys({key});
        EXPECT_EQ(conScrollPos, position) << key;
    }
    Keys({QK_F1 + 4});  // F5
    EXPECT_EQ(Con_BufferLineCount(), 0);
}

TEST_F(Prompt, ShownKeyCodes)
{
    Con_SetInteger("con-key-show", 1);
    // Both a press and a release are sent, but only the press is reported. The key is still typed
    // into the line.
    Keys({'a'});
    Con_SetInteger("con-key-show", 0);
    EXPECT_EQ(TakeConsoleText(), "Keydown: ASCII 97 (0x61)\n");
    EXPECT_EQ(Line(), "a");
}

}  // namespace
