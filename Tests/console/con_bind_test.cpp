// Event bindings: the text forms of events both ways, dispatch by binding
// class, the binding commands, game actions on press and release, and held
// inputs released when a class is switched.
#include "console/con_bind.h"

#include "con_session.h"
#include "console/con_action.h"
#include "core/input_fake.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Adds nothing to ConsoleSession but a suite name of its own. The tests set bindings up with
// Con_Execute, feed events in through Offer, and read the outcome from marks, the action table or
// the console text. HeldInputs below builds on it with fake devices.
class Bindings : public ConsoleSession {};

// The event starts zeroed and data[0] alone carries the key, button bits or direction. With the
// default class the event goes by the active binding classes; a real class number aims it at that
// class.
InputEvent Event(int32_t type, int32_t data, int32_t bindClass = EVENT_NO_CLASS)
{
    InputEvent event = {};
    event.type = type;
    event.data[0] = data;
    event.bindClass = bindClass;
    return event;
}

// B_EventBuilder works both ways on the same two arguments, with 0 for event to text, hence the
// const_cast. The buffer starts with a word no event has, so a call that wrote nothing would show
// up as a wrong text.
std::string TextOf(const InputEvent &event)
{
    char text[B_EVENT_TEXT_SIZE] = "unchanged";
    B_EventBuilder(text, const_cast<InputEvent *>(&event), 0);
    return text;
}

// The command bound to the event text in the class; "(none)" without one.
std::string BoundCommand(const char *eventText, int32_t bindClass = BDC_GAME)
{
    InputEvent event;
    if (!B_TextToEvent(eventText, &event))
        return "(bad event)";
    // Looking up with 0 adds no binding for an event that has none: BindrAlsoBindsTheKeysRepeat
    // still counts four bindings after asking for the unbound *j.
    const Binding *bind = B_GetBinding(&event, 0);
    if (!bind || !bind->commands[bindClass])
        return "(none)";
    return bind->commands[bindClass];
}

// The responder returns 0 whether or not a command ran, so a test has to look at marks or at the
// action states to learn what the event did.
void Offer(int32_t type, int32_t data, int32_t bindClass = EVENT_NO_CLASS)
{
    InputEvent event = Event(type, data, bindClass);
    EXPECT_EQ(B_Responder(&event), 0);
}

// Each text is read into an event, compared field by field, then written back. Several texts may
// name one event, so the written form is a column of its own: "*pgdn" comes back as "*pgdown", "a"
// as "+a".
TEST_F(Bindings, EventTextsReadAsEventsAndWriteBackInTheirFirstForm)
{
    struct Case {
        const char *text;
        int32_t type;
        // Unsigned, because button 32 is the top bit, 0x80000000, which a signed constant cannot
        // hold.
        uint32_t data;
        const char *written;
    };
    // Mouse and joystick buttons are bits, button n being 1 << (n - 1), so MB8 is 0x80. POV
    // directions count clockwise in eighths of a turn from F = 0, which makes BR 3 and FL 7.
    // Buttons have no repeat form, so "*mb2" reads as a release.
    const Case cases[] = {
        {"a", EV_KEY_DOWN, 'a', "+a"},
        {"+f1", EV_KEY_DOWN, QK_F1, "+f1"},  // f10 to f12 stand before f1
        {"+f10", EV_KEY_DOWN, QK_F10, "+f10"},
        {"-F12", EV_KEY_UP, QK_F12, "-f12"},
        {"*pgdn", EV_KEY_REPEAT, QK_PAGE_DOWN, "*pgdown"},
        {"+pgdown", EV_KEY_DOWN, QK_PAGE_DOWN, "+pgdown"},
        {"+esc", EV_KEY_DOWN, QK_ESCAPE, "+escape"},
        {"+uparrow", EV_KEY_DOWN, QK_UP_ARROW, "+up"},  // a name matches as a prefix
        {"+space", EV_KEY_DOWN, ' ', "+space"},
        {"-smcln", EV_KEY_UP, ';', "-smcln"},
        {"+quote", EV_KEY_DOWN, '"', "+quote"},
        {"+tilde", EV_KEY_DOWN, '`', "+tilde"},
        {"+pad,", EV_KEY_DOWN, QK_PAD_DOT, "+pad,"},
        {"+pad+", EV_KEY_DOWN, 168, "+pad+"},
        {"+", EV_KEY_DOWN, '+', "++"},  // one character is that key pressed
        {"--", EV_KEY_UP, '-', "--"},
        {"x5", EV_KEY_DOWN, '5', "+5"},  // any other prefix counts as a press
        {"+#", EV_KEY_DOWN, '#', "+#"},
        {"+#200", EV_KEY_DOWN, 200, "+#200"},  // no name, not printable
        {"-#7", EV_KEY_UP, 7, "-#7"},
        {"+mb1", EV_MOUSE_BUTTON_DOWN, 1, "+MB1"},
        {"-MB8", EV_MOUSE_BUTTON_UP, 0x80, "-MB8"},
        {"*mb2", EV_MOUSE_BUTTON_UP, 2, "-MB2"},
        {"+mwup", EV_MOUSE_BUTTON_DOWN, MOUSE_WHEEL_UP, "+MWup"},
        {"-MWDOWN", EV_MOUSE_BUTTON_UP, MOUSE_WHEEL_DOWN, "-MWdown"},
        {"+jb1", EV_JOY_BUTTON_DOWN, 1, "+JB1"},
        {"-jb32", EV_JOY_BUTTON_UP, 0x80000000u, "-JB32"},
        {"+povF", EV_POV_DOWN, 0, "+POVF"},
        {"+povbr", EV_POV_DOWN, 3, "+POVBR"},
        {"-POVFL", EV_POV_UP, 7, "-POVFL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        InputEvent event = {};
        char text[B_EVENT_TEXT_SIZE];
        // The builder takes a writable text even when it reads, so the literal is copied into a
        // buffer first.
        std::strcpy(text, c.text);
        ASSERT_EQ(B_EventBuilder(text, &event, 1), 1);
        EXPECT_EQ(event.type, c.type);
        // The event field is signed and holds button 32 as a negative number; the cast compares
        // the bare bits.
        EXPECT_EQ((uint32_t)event.data[0], c.data);
        EXPECT_EQ(event.bindClass, EVENT_NO_CLASS);
        EXPECT_EQ(TextOf(event), c.written);
    }
}

// Covers numbers just outside each range (mb0 and mb9, jb0 and jb33, #256), missing parts and
// trailing characters. The same texts must fail both in the parser and in the bind command built
// on it.
TEST_F(Bindings, TextsThatNameNoEventAreRefused)
{
    const char *texts[] = {"",      "+mb0",  "+mb9",   "+mb",   "+mb1x",  "+mw",
                           "+mwleft", "+jb0", "+jb33", "-jb-1", "+pov",   "+povX",
                           "+povFF", "+#256", "+#1234", "+#2x"};
    for (const char *text : texts) {
        // The odd value 12345 is a marker: if a refused text still wrote to the event, the check
        // two lines down would see it change.
        InputEvent event = Event(EV_KEY_DOWN, 12345);
        EXPECT_EQ(B_TextToEvent(text, &event), 0) << text;
        EXPECT_EQ(event.data[0], 12345) << text;  // untouched
        // The empty text has to be passed as a quoted empty argument. Left bare, it would vanish
        // from the line and "mark" would be taken for the event.
        EXPECT_EQ(Con_Executef(0, "bind %s mark", text[0] ? text : "\"\""), 0) << text;
    }
    EXPECT_EQ(B_BindingCount(), 0);
    EXPECT_NE(TakeConsoleText().find("bind: +mb9 is not an event.\n"), std::string::npos);
}

// Walks the whole range of each event kind instead of picked examples, so a key name that hides
// another, or a prefix matched too early, shows up as a different event on the way back.
TEST_F(Bindings, EveryBindableEventHasATextThatReadsBack)
{
    std::vector<InputEvent> events;
    for (int32_t key = 0; key < KEY_CODE_COUNT; key++) {
        for (int32_t type : {EV_KEY_DOWN, EV_KEY_UP, EV_KEY_REPEAT})
            events.push_back(Event(type, key));
    }
    for (int32_t type : {EV_MOUSE_BUTTON_DOWN, EV_MOUSE_BUTTON_UP}) {
        for (int32_t bit = 0; bit < MOUSE_BUTTON_COUNT; bit++)
            events.push_back(Event(type, 1 << bit));
        // The wheel directions have values of their own beside the button bits, so the loop above
        // does not reach them.
        events.push_back(Event(type, MOUSE_WHEEL_UP));
        events.push_back(Event(type, MOUSE_WHEEL_DOWN));
    }
    for (int32_t type : {EV_JOY_BUTTON_DOWN, EV_JOY_BUTTON_UP}) {
        // The shift is done unsigned because bit 31 would not fit a signed 1.
        for (int32_t bit = 0; bit < 32; bit++)
            events.push_back(Event(type, (int32_t)(1u << bit)));
    }
    for (int32_t type : {EV_POV_DOWN, EV_POV_UP}) {
        for (int32_t direction = 0; direction < 8; direction++)
            events.push_back(Event(type, direction));
    }
    for (const InputEvent &event : events) {
        std::string text = TextOf(event);
        SCOPED_TRACE(testing::Message() << event.type << ":" << event.data[0] << " " << text);
        ASSERT_FALSE(text.empty());
        // Strictly less, since the terminating NUL needs a place in a buffer of that size too.
        ASSERT_LT(text.size(), (size_t)B_EVENT_TEXT_SIZE);
        InputEvent back;
        // Asserted, not just expected: back is not initialised, so comparing it after a failed
        // read would mean nothing.
        ASSERT_EQ(B_TextToEvent(text.c_str(), &back), 1);
        EXPECT_EQ(back.type, event.type);
        EXPECT_EQ(back.data[0], event.data[0]);
    }
}

TEST_F(Bindings, EventsOutsideTheTextFormsHaveNoTextAndOtherTypesAreFatal)
{
    // Each value lies just past a range: key 256 and -1, no button bit at all, a ninth mouse
    // button bit (0x100), directions 8 and -1. These yield 0 and an emptied buffer, not a fatal
    // error.
    for (InputEvent event : {Event(EV_KEY_DOWN, 256), Event(EV_KEY_UP, -1),
                             Event(EV_MOUSE_BUTTON_DOWN, 0), Event(EV_MOUSE_BUTTON_DOWN, 0x100),
                             Event(EV_JOY_BUTTON_UP, 0), Event(EV_POV_DOWN, 8),
                             Event(EV_POV_UP, -1)}) {
        char text[B_EVENT_TEXT_SIZE] = "x";
        EXPECT_EQ(B_EventBuilder(text, &event, 0), 0) << event.type << ":" << event.data[0];
        EXPECT_STREQ(text, "");
    }
    InputEvent axes = Event(EV_MOUSE_AXIS, 0);
    char text[B_EVENT_TEXT_SIZE];
    // The fatal path ends the process, so EXPECT_EXIT runs it in a child and matches the message
    // there. The parentheses are escaped because the pattern is a regular expression.
    EXPECT_EXIT(B_EventBuilder(text, &axes, 0), testing::ExitedWithCode(1),
                "B_EventBuilder \\(->text\\): bad event type \\(3\\)");
}

TEST_F(Bindings, KeyNamesAndNumbers)
{
    // The names here carry no event prefix. An out-of-range number is treated differently from the
    // event form: "#300" gives the key '#', while "+#256" is refused as an event.
    const std::pair<const char *, int32_t> cases[] = {
        {"f1", QK_F1},  {"f10", QK_F10}, {"F11", QK_F11},     {"pgdn", QK_PAGE_DOWN},
        {"x", 'x'},     {"#200", 200},   {"#", '#'},          {"#300", '#'},
        {"del", QK_DELETE}, {"pad-", 167}, {"", 0},
    };
    for (const auto &[name, key] : cases)
        EXPECT_EQ(B_KeyForName(name), key) << name;
    EXPECT_EQ(B_KeyForName(nullptr), 0);
    EXPECT_STREQ(B_ShortNameForKey(QK_ESCAPE), "escape");
    EXPECT_EQ(B_ShortNameForKey('a'), nullptr);
    // The lookups differ in how they report no match: -1 here, a null pointer from
    // B_ShortNameForKey, and 0 from B_KeyForName for an empty or null name.
    EXPECT_EQ(B_KeyForShortName("nothing"), -1);
}

TEST_F(Bindings, TheActiveClassesFromTheHighestDown)
{
    // Two classes on one event share a single binding with a command slot per class, so the count
    // is 1.
    ASSERT_EQ(Con_Execute("bind k \"mark game\"; bind map k \"mark map\"", 0), 1);
    ASSERT_EQ(B_BindingCount(), 1);
    Offer(EV_KEY_DOWN, 'k');
    EXPECT_EQ(marks, (std::vector<std::string>{"game"}));

    // With map active as well, its command runs instead of the game's, not in addition to it: the
    // highest active class that has a command wins.
    ASSERT_EQ(Con_Execute("enablebindclass map 1", 0), 1);
    marks.clear();
    Offer(EV_KEY_DOWN, 'k');
    Offer(EV_KEY_UP, 'k');    // nothing bound to the release
    Offer(EV_KEY_DOWN, 'j');  // nothing bound at all
    EXPECT_EQ(marks, (std::vector<std::string>{"map"}));

    // An event meant for a class runs that class's command, active or not.
    ASSERT_EQ(Con_Execute("bind class3 k \"mark three\"", 0), 1);
    marks.clear();
    Offer(EV_KEY_DOWN, 'k', BDC_CLASS3);
    Offer(EV_KEY_DOWN, 'k', BDC_GAME);
    // An event aimed at a class does not fall back to another one: k has game, map and class3
    // commands, yet nothing runs here.
    Offer(EV_KEY_DOWN, 'k', BDC_CLASS1);  // no command there
    EXPECT_EQ(marks, (std::vector<std::string>{"three", "game"}));
}

TEST_F(Bindings, ButtonsMatchByAnySharedBitAndMotionIsIgnored)
{
    ASSERT_EQ(Con_Execute("bind mb2 \"mark right\"; bind +jb3 \"mark three\"", 0), 1);
    // mb2 is bit 0x2. 0x3 & 0x2 is nonzero, so the double press matches; 0x1 & 0x2 is zero, so the
    // next one does not. jb3 is 0x4, and the axis events carry the same numbers to show that the
    // type counts too.
    Offer(EV_MOUSE_BUTTON_DOWN, 0x3);  // left and right at once
    Offer(EV_MOUSE_BUTTON_DOWN, 0x1);
    Offer(EV_JOY_BUTTON_DOWN, 0x4);
    Offer(EV_MOUSE_AXIS, 0x2);
    Offer(EV_JOY_AXIS, 0x4);
    EXPECT_EQ(marks, (std::vector<std::string>{"right", "three"}));
}

TEST_F(Bindings, ACommandNamingAGameActionBindsThePressAndTheRelease)
{
    // The empty name ends the table. The array is local to the test, so it is uninstalled again
    // before the function returns.
    ActionCommand actions[] = {{"attack", 0, 0}, {"", 0, 0}};
    Con_SetActionTable(actions);
    ASSERT_EQ(Con_Execute("bind x attack; bind y +attack; bind -z attack; bind w mark", 0), 1);
    EXPECT_EQ(BoundCommand("+x"), "+attack");
    EXPECT_EQ(BoundCommand("-x"), "-attack");
    EXPECT_EQ(BoundCommand("+y"), "+attack");  // a command with its own sign
    EXPECT_EQ(BoundCommand("-y"), "(none)");
    EXPECT_EQ(BoundCommand("-z"), "attack");   // an event with its own prefix
    EXPECT_EQ(BoundCommand("+z"), "(none)");
    EXPECT_EQ(BoundCommand("+w"), "mark");     // no action of that name
    EXPECT_EQ(BoundCommand("-w"), "(none)");

    Offer(EV_KEY_DOWN, 'x');
    EXPECT_EQ(actions[0].on, 1);
    Offer(EV_KEY_UP, 'x');
    EXPECT_EQ(actions[0].on, 0);
    Con_SetActionTable(nullptr);
}

TEST_F(Bindings, BindrAlsoBindsTheKeysRepeat)
{
    ASSERT_EQ(Con_Execute("bindr k \"mark r\"; bind j \"mark j\"; bindr mb1 \"mark m\"", 0), 1);
    EXPECT_EQ(BoundCommand("*k"), "mark r");
    EXPECT_EQ(BoundCommand("*j"), "(none)");
    EXPECT_EQ(BoundCommand("+mb1"), "mark m");  // no repeat form for buttons
    // The four are +k, *k, +j and +mb1.
    EXPECT_EQ(B_BindingCount(), 4);
    ASSERT_EQ(Con_Execute("bindr +k", 0), 1);  // an explicit prefix: that form alone
    EXPECT_EQ(BoundCommand("+k"), "(none)");
    // bindr without a command takes the repeat along with the press it names, so *k is gone too.
    EXPECT_EQ(BoundCommand("*k"), "(none)");
}

TEST_F(Bindings, SafebindLeavesABoundEventAlone)
{
    ASSERT_EQ(Con_Execute("bind k \"mark old\"", 0), 1);
    EXPECT_EQ(Con_Execute("safebind k \"mark new\"", 0), 0);
    EXPECT_EQ(BoundCommand("+k"), "mark old");
    EXPECT_NE(TakeConsoleText().find("Error: 'safebind' failed.\n"), std::string::npos);
    // An event counts as taken per class: the game command on k does not block one for the map
    // class.
    EXPECT_EQ(Con_Execute("safebind map k \"mark map\"", 0), 1);  // another class
    EXPECT_EQ(BoundCommand("+k", BDC_MAP), "mark map");
    EXPECT_EQ(Con_Execute("safebindr j \"mark j\"", 0), 1);
    EXPECT_EQ(BoundCommand("*j"), "mark j");

    ActionCommand actions[] = {{"use", 0, 0}, {"", 0, 0}};
    Con_SetActionTable(actions);
    ASSERT_EQ(Con_Execute("bind -u mark", 0), 1);
    // Binding an action needs both the press and the release. With -u taken the whole command
    // fails and +u stays free, so no press is left that switches the action on with nothing to
    // switch it off.
    EXPECT_EQ(Con_Execute("safebind u use", 0), 0);  // the release is taken
    EXPECT_EQ(BoundCommand("+u"), "(none)");
    Con_SetActionTable(nullptr);
}

TEST_F(Bindings, UnbindingInTheGameClassTakesEveryClass)
{
    // This makes three bindings, +k, -k and *k, the first with a command in two classes.
    ASSERT_EQ(Con_Execute("bind k g; bind map k m; bind -k up; bind *k rep", 0), 1);
    ASSERT_EQ(Con_Execute("bind map k", 0), 1);  // the map command alone goes
    EXPECT_EQ(BoundCommand("+k"), "g");
    EXPECT_EQ(BoundCommand("+k", BDC_MAP), "(none)");
    ASSERT_EQ(Con_Execute("bind map k m; bind k", 0), 1);  // all three forms, all classes
    EXPECT_EQ(B_BindingCount(), 0);

    ASSERT_EQ(Con_Execute("bind map j m", 0), 1);
    ASSERT_EQ(Con_Execute("bind map +j", 0), 1);  // the last command went: so does the binding
    EXPECT_EQ(B_BindingCount(), 0);
    // A class can also be written as bdc and its number; 2 is the map class.
    ASSERT_EQ(Con_Execute("bind bdc2 +j m", 0), 1);
    EXPECT_EQ(BoundCommand("+j", BDC_MAP), "m");
}

TEST_F(Bindings, DelbindWithAndWithoutAClass)
{
    ASSERT_EQ(Con_Execute("bind a x; bind map a y; bind map b x; bind c y; bind d z", 0), 1);
    // Without a class, one match removes the whole binding: +a goes with its unrelated map command
    // y, and +b goes for its map command. +c and +d remain.
    ASSERT_EQ(Con_Execute("delbind x", 0), 1);  // every binding holding it, whole
    EXPECT_EQ(BoundCommand("+a", BDC_MAP), "(none)");
    EXPECT_EQ(BoundCommand("+b", BDC_MAP), "(none)");
    EXPECT_EQ(B_BindingCount(), 2);

    ASSERT_EQ(Con_Execute("bind map c y; bind map d z; bind map e q", 0), 1);
    ASSERT_EQ(Con_Execute("delbind map y z", 0), 1);  // from the map class only
    EXPECT_EQ(BoundCommand("+c"), "y");
    EXPECT_EQ(BoundCommand("+d"), "z");
    EXPECT_EQ(BoundCommand("+c", BDC_MAP), "(none)");
    EXPECT_EQ(BoundCommand("+d", BDC_MAP), "(none)");
    EXPECT_EQ(BoundCommand("+e", BDC_MAP), "q");
    // q was the last command of +e, so that binding disappears and +c and +d are left.
    ASSERT_EQ(Con_Execute("delbind 2 q", 0), 1);  // the class by its id
    EXPECT_EQ(B_BindingCount(), 2);
}

// The command destroys the very binding it was started from, so the responder must not depend on
// that binding or its text once the command runs. That "mark after" still runs shows the rest of
// the line survived.
TEST_F(Bindings, ABoundCommandMayClearAndRebindTheBindings)
{
    // The quotes of the inner bind are escaped for the console as well as for C++, so that its
    // semicolon-separated neighbours stay part of the text bound to k.
    ASSERT_EQ(Con_Execute("bind k \"clearbinds; bind x \\\"mark x\\\"; mark after\"", 0), 1);
    ASSERT_EQ(Con_Execute("bind map k \"mark map\"; bind l \"mark l\"", 0), 1);
    Offer(EV_KEY_DOWN, 'k');
    EXPECT_EQ(marks, (std::vector<std::string>{"after"}));
    EXPECT_EQ(B_BindingCount(), 1);
    EXPECT_EQ(BoundCommand("+x"), "mark x");
}

// A binding or an alias that data made runs with the trust of data, also
// when the user presses the key or types the alias; made again by the user,
// it runs as the user's.
TEST_F(Bindings, BindingsAndAliasesMadeByDataRunAsData)
{
    TempDir dir;
    std::string target = dir.File("evil.cfg");
    std::string write = "write " + target;
    // Making the binding and the alias succeeds; the origin is kept with them and counts only when
    // they run.
    ASSERT_EQ(Con_ExecuteFrom(CMDO_DATA, ("bind k \"" + write + "\"").c_str(), 0), 1);
    ASSERT_EQ(Con_ExecuteFrom(CMDO_DATA, ("alias evil \"" + write + "\"").c_str(), 0), 1);
    Offer(EV_KEY_DOWN, 'k');
    EXPECT_EQ(Con_Execute("evil", 0), 0);
    EXPECT_EQ(Con_Execute("mark first; evil", 0), 0);  // nor inside a line of the user
    // Checked on disk as well, since a return value alone would not show whether the file had been
    // written.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_NE(TakeConsoleText().find("Refused \"" + target + "\""), std::string::npos);

    ASSERT_EQ(Con_Execute(("bind k \"" + write + "\"").c_str(), 0), 1);
    Offer(EV_KEY_DOWN, 'k');
    EXPECT_TRUE(std::filesystem::exists(target));
    // Removed so that the last check can be satisfied by the alias alone, not by the file the key
    // press has just written.
    std::filesystem::remove(target);
    ASSERT_EQ(Con_Execute(("alias evil \"" + write + "\"").c_str(), 0), 1);
    EXPECT_EQ(Con_Execute("evil", 0), 1);
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(Bindings, EventsForACommandAsManyAsFit)
{
    ASSERT_EQ(Con_Execute("bind a fire; bind map b FIRE; bind mb1 fire; bind c other", 0), 1);
    char buffer[64];
    // -1 asks for all classes. The command is compared without regard to case, so the map class's
    // FIRE counts as the second of three.
    EXPECT_EQ(B_EventsForCommand("fire", buffer, sizeof(buffer), -1), 3);
    EXPECT_STREQ(buffer, "+a +b +MB1");
    EXPECT_EQ(B_EventsForCommand("fire", buffer, sizeof(buffer), BDC_MAP), 1);
    EXPECT_STREQ(buffer, "+b");
    EXPECT_EQ(B_EventsForCommand("fire", buffer, 6, -1), 3);  // "+a +b" and its end
    EXPECT_STREQ(buffer, "+a +b");
    // An event is written whole or left out: "+a +b" needs 6 bytes with its NUL, so 5 leave room
    // for "+a". The result still counts every match, so a caller can tell that the list was cut
    // short.
    EXPECT_EQ(B_EventsForCommand("fire", buffer, 5, -1), 3);
    EXPECT_STREQ(buffer, "+a");
    EXPECT_EQ(B_EventsForCommand("none", buffer, sizeof(buffer), -1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(B_EventsForCommand("fire", nullptr, 0, -1), 3);
}

TEST_F(Bindings, ListingsAndUsage)
{
    // bind takes "ab" as the key a, as the listing below shows, so both commands sit in one
    // binding and three commands come from two bindings.
    ASSERT_EQ(Con_Execute("bind a \"mark a\"; bind map ab \"mark b\"; bind mb1 fire", 0), 1);
    TakeConsoleText();
    Con_Execute("listbindings", 0);
    EXPECT_EQ(TakeConsoleText(), "+a       : game : mark a\n"
                                 "+a       : map : mark b\n"
                                 "+MB1     : game : fire\n"
                                 "Showing 3 commands from 2 bindings.\n");
    // A filter without a prefix is compared with the event text after its sign. The summary counts
    // the commands shown, but the bindings in total.
    Con_Execute("listbindings map a", 0);  // the event after its prefix
    EXPECT_EQ(TakeConsoleText(), "+a       : mark b\n"
                                 "Showing 1 (map class) commands from 2 bindings.\n");
    Con_Execute("listbindings +m", 0);
    EXPECT_EQ(TakeConsoleText(), "+MB1     : game : fire\n"
                                 "Showing 1 commands from 2 bindings.\n");
    Con_Execute("listbindings +m more", 0);
    EXPECT_EQ(TakeConsoleText(), "Showing 0 commands from 2 bindings.\n");
    Con_Execute("bind", 0);
    EXPECT_EQ(TakeConsoleText(), "Usage: bind (class) (event) (cmd)\nBinding Classes:\n"
                                 "  game\n  biaseditor\n  map\n  mapfollowoff\n"
                                 "  class1\n  class2\n  class3\n");
    Con_Execute("clearbinds", 0);
    EXPECT_EQ(TakeConsoleText(), "All bindings cleared.\n");
    EXPECT_EQ(B_BindingCount(), 0);
}

TEST_F(Bindings, EnableBindClassReportsAndToggles)
{
    Con_Execute("enablebindclass", 0);
    std::string text = TakeConsoleText();
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // the three lines.
    EXPECT_EQ(text.rfind("0: game is On\n1: biaseditor is Off\n2: map is Off\n", 0), 0u) << text;
    EXPECT_NE(text.find("Usage: enablebindclass (binding class)"), std::string::npos);
    EXPECT_EQ(Con_Execute("enablebindclass nothing", 0), 0);
    EXPECT_NE(TakeConsoleText().find("Not a valid binding class. Enter listbindclasses.\n"),
              std::string::npos);
    ASSERT_EQ(Con_Execute("enablebindclass MAP", 0), 1);
    EXPECT_EQ(TakeConsoleText(), "Class is 2 map\n");
    EXPECT_TRUE(B_ClassIsActive(BDC_MAP));
    // Without a number the command toggles, so the same line that switched map on now switches it
    // off; a trailing 0 or 1 sets the state outright.
    ASSERT_EQ(Con_Execute("enablebindclass map", 0), 1);
    EXPECT_FALSE(B_ClassIsActive(BDC_MAP));
    ASSERT_EQ(Con_Execute("enablebindclass game 0", 0), 1);
    EXPECT_FALSE(B_ClassIsActive(BDC_GAME));
}

// Over fake devices: a key held while its class is switched off gets its
// release in that class, so the action it holds ends.
class HeldInputs : public Bindings {
protected:
    void SetUp() override
    {
        Bindings::SetUp();
        ASSERT_EQ(StartFakeDevices(FakeDevices{}), 1);
        // Gives the fake scancode its meaning: 37 becomes the key 'k' that the tests bind.
        QX_DefaultKeyMap();
        Con_SetActionTable(actions);
    }
    void TearDown() override
    {
        // Lets the key go while the fake devices and the action table are still in place, so no
        // key stays down into the next test. The table is a member of the fixture and must be
        // uninstalled before the fixture is gone.
        fakeDevices.keys.push_back({KE_RELEASED, kScancode});
        QX_ProcessEvents();
        Con_SetActionTable(nullptr);
        StopFakeDevices();
        Bindings::TearDown();
    }
    static constexpr uint8_t kScancode = 37;  // 'k'
    ActionCommand actions[3] = {{"zoom", 0, 0}, {"walk", 0, 0}, {"", 0, 0}};
};

TEST_F(HeldInputs, SwitchingOffTheClassReleasesTheKeyThere)
{
    ASSERT_EQ(Con_Execute("bind map k zoom; enablebindclass map 1", 0), 1);
    fakeDevices.keys.push_back({KE_PRESSED, kScancode});
    QX_ProcessEvents();
    ASSERT_TRUE(QX_KeyIsDown('k'));
    EXPECT_EQ(actions[0].on, 1);
    ASSERT_EQ(Con_Execute("enablebindclass map 0", 0), 1);
    // The key is physically still down. Were the release not aimed at the map class, it would go
    // to the game class, which has no command for k, and zoom would stay on.
    QX_ProcessEvents();  // the posted release, meant for the map class
    EXPECT_EQ(actions[0].on, 0);
}

// Once map is active, the real release of k would run the map's "-zoom" and never reach the game's
// "-walk". The game class therefore gets its release at the switch.
TEST_F(HeldInputs, SwitchingOnAHigherClassReleasesTheKeyBelow)
{
    ASSERT_EQ(Con_Execute("bind k walk; bind map k zoom", 0), 1);
    fakeDevices.keys.push_back({KE_PRESSED, kScancode});
    QX_ProcessEvents();
    EXPECT_EQ(actions[1].on, 1);
    ASSERT_EQ(Con_Execute("enablebindclass map 1", 0), 1);
    QX_ProcessEvents();
    EXPECT_EQ(actions[1].on, 0);  // the game class got its release
    EXPECT_EQ(actions[0].on, 0);  // and the map's press never came
}

// Switching a class off looks at the inputs that are down, not at the bindings: k is bound in the
// map class but not pressed, so the event queue stays empty.
TEST_F(HeldInputs, AKeyThatIsNotHeldPostsNothing)
{
    ASSERT_EQ(Con_Execute("bind map k zoom; enablebindclass map 1; enablebindclass map 0", 0), 1);
    EXPECT_EQ(QX_GetEvent(), nullptr);
}

}  // namespace
