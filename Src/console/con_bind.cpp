// Event bindings: input events bound to console commands in seven binding
// classes, the events' text forms with the key-name table, the dispatch of
// events no one else took, and the binding commands.
#include "console/con_bind.h"

#include "console/con_action.h"
#include "console/con_exec.h"
#include "console/con_print.h"
#include "core/qx_event.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

// Text such as "+mb1" becomes an InputEvent, which keys a list of bindings that hold one command
// per binding class. The bind commands edit that list, and B_Responder looks up incoming events in
// it and runs the command of the class that applies. Events are compared by type and data, not by
// class, so one binding serves its event in all classes. Switching a class on or off posts
// releases for inputs still held, aimed at a class by the event's bindClass field. Command strings
// are owned by the list and freed by hand.
#define BIND_JOY_BUTTONS 32
#define BIND_HAT_DIRECTIONS 8

struct BindClassInfo {
    const char *name;
    int32_t active;
};

// The index is the class id and also its rank: among active classes, the later one wins in
// B_ClassFor.
static BindClassInfo bindClasses[BDC_COUNT] = {
    {"game", 1},    {"biaseditor", 0}, {"map", 0},    {"mapfollowoff", 0},
    {"class1", 0},  {"class2", 0},     {"class3", 0},
};

struct KeyName {
    int32_t key;
    const char *name;
};

// Searched in this order, a name matching as a prefix of the text: "f10"
// to "f12" stand before "f1".
static const KeyName keyNames[] = {
    {QK_PAUSE, "pause"},     {QK_ESCAPE, "escape"},    {QK_ESCAPE, "esc"},
    {QK_RIGHT_ARROW, "right"}, {QK_LEFT_ARROW, "left"}, {QK_UP_ARROW, "up"},
    {QK_DOWN_ARROW, "down"}, {QK_ENTER, "enter"},      {QK_TAB, "tab"},
    {QK_SHIFT, "shift"},     {QK_CTRL, "ctrl"},        {QK_ALT, "alt"},
    {QK_INSERT, "ins"},      {QK_DELETE, "del"},       {QK_PAGE_UP, "pgup"},
    {QK_PAGE_DOWN, "pgdown"}, {QK_PAGE_DOWN, "pgdn"},  {QK_HOME, "home"},
    {QK_END, "end"},         {QK_BACKSPACE, "bkspc"},  {' ', "space"},
    {';', "smcln"},          {'"', "quote"},           {QK_F10, "f10"},
    {QK_F11, "f11"},         {QK_F12, "f12"},          {QK_F1, "f1"},
    {QK_F1 + 1, "f2"},       {QK_F1 + 2, "f3"},        {QK_F1 + 3, "f4"},
    {QK_F1 + 4, "f5"},       {QK_F1 + 5, "f6"},        {QK_F1 + 6, "f7"},
    {QK_F1 + 7, "f8"},       {QK_F1 + 8, "f9"},        {'`', "tilde"},
    {QK_NUM_LOCK, "numlock"}, {QK_SCROLL_LOCK, "scrlock"}, {QK_PAD_0, "pad0"},
    {QK_PAD_1, "pad1"},      {QK_PAD_2, "pad2"},       {QK_PAD_3, "pad3"},
    {QK_PAD_4, "pad4"},      {QK_PAD_5, "pad5"},       {QK_PAD_6, "pad6"},
    {QK_PAD_7, "pad7"},      {QK_PAD_8, "pad8"},       {QK_PAD_9, "pad9"},
    {QK_PAD_DOT, "pad,"},    {167, "pad-"},            {168, "pad+"},
};

static const char *const hatNames[BIND_HAT_DIRECTIONS] = {"F", "FR", "R", "BR",
                                                           "B", "BL", "L", "FL"};

// Holds bindings by value, so pointers from B_GetBinding and B_BindingAt are good until a binding
// is added or deleted.
static std::vector<Binding> bindings;

int32_t B_BindingCount(void)
{
    return (int32_t)bindings.size();
}

const Binding *B_BindingAt(int32_t index)
{
    return index >= 0 && index < B_BindingCount() ? &bindings[index] : nullptr;
}

const char *B_ClassName(int32_t bindClass)
{
    return bindClass >= 0 && bindClass < BDC_COUNT ? bindClasses[bindClass].name : nullptr;
}

int32_t B_ClassIsActive(int32_t bindClass)
{
    return bindClass >= 0 && bindClass < BDC_COUNT && bindClasses[bindClass].active;
}

// The class of a name, case-insensitively; -1 when none.
static int32_t B_ClassForName(const char *name)
{
    for (int32_t i = 0; i < BDC_COUNT; i++) {
        if (!strcasecmp(name, bindClasses[i].name))
            return i;
    }
    return -1;
}

// A whole decimal number from minimum to maximum; 0 for anything else.
static int B_ParseNumber(const char *text, int32_t minimum, int32_t maximum, int32_t *value)
{
    // Three digits at most keep atoi far from overflow, and the digit test rules out signs and
    // blanks; "007" passes as 7.
    if (!text[0] || std::strlen(text) > 3 || std::strspn(text, "0123456789") != std::strlen(text))
        return 0;
    *value = std::atoi(text);
    // The value is written even when it is out of range, so callers must go by the result.
    return *value >= minimum && *value <= maximum;
}

// A class's name, or its id after "bdc" (bind) or alone (delbind); -1 when none.
static int32_t B_ClassForText(const char *text, const char *idPrefix)
{
    int32_t bindClass = B_ClassForName(text);
    size_t prefix = std::strlen(idPrefix);
    // With "bdc", the text "bdc2" gives class 2, "map". A bare "2" is refused for bind, where it
    // is the key 2, but accepted for delbind, whose empty prefix matches all texts. A failed parse
    // may have left a number behind, hence the reset to -1.
    if (bindClass < 0 && !strncasecmp(text, idPrefix, prefix) &&
        !B_ParseNumber(text + prefix, 0, BDC_COUNT - 1, &bindClass))
        bindClass = -1;
    return bindClass;
}

static void B_PrintClassNames(void)
{
    Con_Printf("Binding Classes:\n");
    for (const BindClassInfo &info : bindClasses)
        Con_Printf("  %s\n", info.name);
}

// --- Key names --------------------------------------------------------------

int32_t B_KeyForShortName(const char *name)
{
    for (const KeyName &row : keyNames) {
        // The comparison stops at the end of the table name, so longer texts match as well:
        // "delete" finds "del" and "insert" finds "ins".
        if (!strncasecmp(name, row.name, std::strlen(row.name)))
            return row.key;
    }
    return -1;
}

const char *B_ShortNameForKey(int32_t key)
{
    // Where a key has two names the earlier row wins, so escape is written "escape" and not "esc".
    for (const KeyName &row : keyNames) {
        if (row.key == key)
            return row.name;
    }
    return nullptr;
}

// The key of a key's text: a table name, "#" and the key number (keys that
// have neither a name nor a printable character), or the first character.
// -1 for an empty text or a number out of range.
static int32_t B_KeyForText(const char *text)
{
    if (!text[0])
        return -1;
    int32_t key = B_KeyForShortName(text);
    if (key >= 0)
        return key;
    // A lone "#" is the key of that character, while "#200" is key 200 and "#abc" is refused.
    if (text[0] == '#' && text[1])
        return B_ParseNumber(text + 1, 0, KEY_CODE_COUNT - 1, &key) ? key : -1;
    // Further characters are ignored: "hello" gives the key h.
    return (unsigned char)text[0];
}

int32_t B_KeyForName(const char *name)
{
    if (!name)
        return 0;
    int32_t key = B_KeyForText(name);
    // Falls back to the first character where B_KeyForText refuses: "#abc" gives "#", and an empty
    // name gives 0.
    return key >= 0 ? key : (unsigned char)name[0];
}

// --- Text forms -------------------------------------------------------------

static int B_HatForName(const char *name)
{
    for (int i = 0; i < BIND_HAT_DIRECTIONS; i++) {
        if (!strcasecmp(name, hatNames[i]))
            return i;
    }
    return -1;
}

// The bit of a button number counted from 1; 0 when out of range.
static int32_t B_ButtonBit(const char *number, int32_t count)
{
    int32_t button;
    // Button 1 gives bit 0 and button 3 gives the mask 4. The shift is unsigned because joystick
    // button 32 needs the top bit.
    return B_ParseNumber(number, 1, count, &button) ? (int32_t)(1u << (button - 1)) : 0;
}

static int32_t B_WheelBit(const char *direction)
{
    if (!strcasecmp(direction, "up"))
        return MOUSE_WHEEL_UP;
    return !strcasecmp(direction, "down") ? MOUSE_WHEEL_DOWN : 0;
}

// A button event; 0 when no button was named.
static int B_ButtonEvent(InputEvent *event, int32_t type, int32_t mask)
{
    event->type = type;
    event->data[0] = mask;
    return mask != 0;
}

// The event of the text after its prefix; 0 when it names none.
static int B_BuildEvent(char prefix, const char *rest, InputEvent *event)
{
    // Of the prefixes just "+" counts as a press here, so "*mb1" gives the release of the button.
    // Repeats exist for keys alone.
    int press = prefix == '+';
    int32_t mouse = press ? EV_MOUSE_BUTTON_DOWN : EV_MOUSE_BUTTON_UP;
    // Device prefixes are tried before key names, and a text that starts with one is not tried as
    // a key afterwards: "mbx" fails instead of giving the key m.
    if (!strncasecmp(rest, "mb", 2))
        return B_ButtonEvent(event, mouse, B_ButtonBit(rest + 2, MOUSE_BUTTON_COUNT));
    if (!strncasecmp(rest, "mw", 2))
        return B_ButtonEvent(event, mouse, B_WheelBit(rest + 2));
    if (!strncasecmp(rest, "jb", 2)) {
        return B_ButtonEvent(event, press ? EV_JOY_BUTTON_DOWN : EV_JOY_BUTTON_UP,
                            B_ButtonBit(rest + 2, BIND_JOY_BUTTONS));
    }
    if (!strncasecmp(rest, "pov", 3)) {
        event->type = press ? EV_POV_DOWN : EV_POV_UP;
        event->data[0] = B_HatForName(rest + 3);
        // B_HatForName gives -1 for an unknown direction, which makes the whole text fail.
        return event->data[0] >= 0;
    }
    event->type = press ? EV_KEY_DOWN : prefix == '*' ? EV_KEY_REPEAT : EV_KEY_UP;
    event->data[0] = B_KeyForText(rest);
    return event->data[0] >= 0;
}

int32_t B_TextToEvent(const char *text, InputEvent *event)
{
    if (!text || !text[0])
        return 0;
    // One character is that key pressed; a longer text begins with its prefix.
    char prefix = text[1] ? text[0] : '+';
    const char *rest = text[1] ? text + 1 : text;
    // The first character of a longer text is dropped even when it is no prefix: "f1" becomes a
    // press of the key 1. Callers that have a bare event name therefore put "+" in front.
    if (prefix != '-' && prefix != '*')
        prefix = '+';
    // Built aside so that a text that fails leaves the caller's event untouched.
    InputEvent built = {};
    built.bindClass = EVENT_NO_CLASS;
    if (!B_BuildEvent(prefix, rest, &built))
        return 0;
    *event = built;
    return 1;
}

static int B_LowestBit(uint32_t mask)
{
    // With several buttons in a mask the lowest one gives the name: 6 gives bit 1, which is button
    // 2.
    for (int bit = 0; bit < 32; bit++) {
        if (mask & (1u << bit))
            return bit;
    }
    return -1;
}

static int B_KeyText(char prefix, int32_t key, char *text)
{
    // The forms are tried so that B_KeyForText can read them back: a table name, then the
    // character itself, then the number, as in "+#200". Names come first because ";" and the quote
    // have words of their own.
    if (const char *name = B_ShortNameForKey(key))
        return std::snprintf(text, B_EVENT_TEXT_SIZE, "%c%s", prefix, name);
    if (key >= 33 && key <= 127)
        return std::snprintf(text, B_EVENT_TEXT_SIZE, "%c%c", prefix, key);
    if (key >= 0 && key < KEY_CODE_COUNT)
        return std::snprintf(text, B_EVENT_TEXT_SIZE, "%c#%d", prefix, key);
    return 0;
}

static int B_MouseText(char prefix, uint32_t mask, char *text)
{
    int bit = B_LowestBit(mask);
    if (bit < 0)
        return 0;
    // Bits below MOUSE_BUTTON_COUNT are buttons counted from 1, so mask 4 gives "MB3". Higher bits
    // have a text just when they are one of the two wheel masks.
    if (bit < MOUSE_BUTTON_COUNT)
        return std::snprintf(text, B_EVENT_TEXT_SIZE, "%cMB%d", prefix, bit + 1);
    uint32_t wheel = 1u << bit;
    if (wheel != MOUSE_WHEEL_UP && wheel != MOUSE_WHEEL_DOWN)
        return 0;
    return std::snprintf(text, B_EVENT_TEXT_SIZE, "%cMW%s", prefix,
                         wheel == MOUSE_WHEEL_UP ? "up" : "down");
}

static int B_JoyText(char prefix, uint32_t mask, char *text)
{
    int bit = B_LowestBit(mask);
    return bit >= 0 ? std::snprintf(text, B_EVENT_TEXT_SIZE, "%cJB%d", prefix, bit + 1) : 0;
}

static int B_HatText(char prefix, int32_t direction, char *text)
{
    if (direction < 0 || direction >= BIND_HAT_DIRECTIONS)
        return 0;
    return std::snprintf(text, B_EVENT_TEXT_SIZE, "%cPOV%s", prefix, hatNames[direction]);
}

int32_t B_EventToText(const InputEvent *event, char *text)
{
    // The buffer must hold B_EVENT_TEXT_SIZE characters. It is left empty whenever 0 is returned.
    text[0] = 0;
    uint32_t mask = (uint32_t)event->data[0];
    int written;
    switch (event->type) {
    case EV_KEY_DOWN: written = B_KeyText('+', event->data[0], text); break;
    case EV_KEY_UP: written = B_KeyText('-', event->data[0], text); break;
    case EV_KEY_REPEAT: written = B_KeyText('*', event->data[0], text); break;
    case EV_MOUSE_BUTTON_DOWN: written = B_MouseText('+', mask, text); break;
    case EV_MOUSE_BUTTON_UP: written = B_MouseText('-', mask, text); break;
    case EV_JOY_BUTTON_DOWN: written = B_JoyText('+', mask, text); break;
    case EV_JOY_BUTTON_UP: written = B_JoyText('-', mask, text); break;
    case EV_POV_DOWN: written = B_HatText('+', event->data[0], text); break;
    case EV_POV_UP: written = B_HatText('-', event->data[0], text); break;
    // Axis events and other types have no text form and end here, so callers must pass button, key
    // or hat events.
    default: Con_Error("B_EventBuilder (->text): bad event type (%d).\n", event->type);
    }
    if (written <= 0)
        text[0] = 0;
    return written > 0;
}

int32_t B_EventBuilder(char *text, InputEvent *event, int32_t toEvent)
{
    if (!text || !event)
        return 0;
    return toEvent ? B_TextToEvent(text, event) : B_EventToText(event, text);
}

// --- The bindings -----------------------------------------------------------

int32_t B_EventsMatch(const InputEvent *a, const InputEvent *b)
{
    if (a->type != b->type)
        return 0;
    switch (a->type) {
    case EV_KEY_DOWN:
    case EV_KEY_UP:
    case EV_KEY_REPEAT:
    case EV_POV_DOWN:
    case EV_POV_UP: return a->data[0] == b->data[0];
    case EV_MOUSE_BUTTON_DOWN:
    case EV_MOUSE_BUTTON_UP:
    case EV_JOY_BUTTON_DOWN:
    // Button data are masks, and one common bit is enough: an event with mask 3 matches the
    // bindings of both button 1 and button 2. Keys and hats must be equal.
    case EV_JOY_BUTTON_UP: return (a->data[0] & b->data[0]) != 0;
    default: return 0;
    }
}

static int32_t B_FindBinding(const InputEvent *event)
{
    // The first match is returned, though a mask of several buttons can match more than one
    // binding; B_Responder walks the list itself for that reason.
    for (int32_t i = 0; i < B_BindingCount(); i++) {
        if (B_EventsMatch(&bindings[i].event, event))
            return i;
    }
    return -1;
}

Binding *B_GetBinding(const InputEvent *event, int32_t create)
{
    int32_t index = B_FindBinding(event);
    if (index >= 0)
        return &bindings[index];
    if (!create)
        return nullptr;
    // Adding may move the whole list, so pointers obtained earlier must not be used after this.
    Binding &added = bindings.emplace_back();
    added.event = *event;
    return &added;
}

static void B_SetCommand(Binding *bind, int32_t bindClass, const char *command)
{
    // Copied before the old string is freed, so the new command may be the very string held here.
    char *copy = command ? strdup(command) : nullptr;
    std::free(bind->commands[bindClass]);
    bind->commands[bindClass] = copy;
    // The origin of the command now running is kept, and B_Responder later runs the bound command
    // under it.
    bind->origins[bindClass] = Con_CommandOrigin();
}

static int B_HasCommands(const Binding &bind)
{
    for (const char *command : bind.commands) {
        if (command)
            return 1;
    }
    return 0;
}

void B_DeleteBinding(int32_t index)
{
    if (index < 0 || index >= B_BindingCount())
        return;
    // Erasing the entry does not free its strings, so they go first. The bindings behind it move
    // down by one index.
    for (char *command : bindings[index].commands)
        std::free(command);
    bindings.erase(bindings.begin() + index);
}

void B_Bind(const InputEvent *event, const char *command, int32_t bindClass)
{
    if (bindClass < 0 || bindClass >= BDC_COUNT)
        return;
    if (command) {
        // A null command means unbind, handled below; it does not create a binding that was not
        // there.
        B_SetCommand(B_GetBinding(event, 1), bindClass, command);
        return;
    }
    int32_t index = B_FindBinding(event);
    if (index < 0)
        return;
    B_SetCommand(&bindings[index], bindClass, nullptr);
    // Unbinding in the game class deletes the binding with the commands of its other classes. In
    // another class the binding stays as long as some class still has a command.
    if (bindClass == BDC_GAME || !B_HasCommands(bindings[index]))
        B_DeleteBinding(index);
}

static int B_CommandIs(const char *held, const char *command)
{
    return held && !strcasecmp(held, command);
}

// 1 when the binding holds the command in the class, or in any with -1.
static int B_HoldsCommand(const Binding &bind, const char *command, int32_t bindClass)
{
    if (bindClass >= 0)
        return B_CommandIs(bind.commands[bindClass], command);
    for (const char *held : bind.commands) {
        if (B_CommandIs(held, command))
            return 1;
    }
    return 0;
}

void B_DeleteBindingsForCommand(const char *command, int32_t bindClass)
{
    if (!command || bindClass >= BDC_COUNT)
        return;
    // The index advances just when the binding stays, since a deletion brings the next one to the
    // same place. Without a class, a match in one class deletes the binding with all its commands.
    for (int32_t i = 0; i < B_BindingCount();) {
        if (!B_HoldsCommand(bindings[i], command, bindClass)) {
            i++;
        } else if (bindClass >= 0) {
            B_SetCommand(&bindings[i], bindClass, nullptr);
            if (B_HasCommands(bindings[i]))
                i++;
            else
                B_DeleteBinding(i);  // the next one takes its place
        } else {
            B_DeleteBinding(i);
        }
    }
}

void B_ClearBindings(void)
{
    // Deleting from the end moves no other entries, and the swap with an empty list then gives its
    // memory back.
    while (!bindings.empty())
        B_DeleteBinding(B_BindingCount() - 1);
    std::vector<Binding>().swap(bindings);
}

// Appends the word, after a space unless first, when it fits in size bytes.
static void B_AppendWord(char *buffer, size_t size, const char *word)
{
    size_t length = strnlen(buffer, size);
    size_t space = length > 0;
    // A word that does not fit is left out whole, not cut. With size 8, "+a" and "+MB1" need 2 + 1
    // + 4 = 7 characters, which leaves room for the terminating zero.
    if (length + space + std::strlen(word) >= size)
        return;
    if (space)
        buffer[length++] = ' ';
    std::strcpy(buffer + length, word);
}

int32_t B_EventsForCommand(const char *command, char *buffer, size_t size, int32_t bindClass)
{
    if (buffer && size)
        buffer[0] = 0;
    if (!command)
        return 0;
    int32_t found = 0;
    for (const Binding &bind : bindings) {
        for (int32_t cls = 0; cls < BDC_COUNT; cls++) {
            if ((bindClass >= 0 && cls != bindClass) || !B_CommandIs(bind.commands[cls], command))
                continue;
            // Counted before the text is made, so the result includes events that did not fit or
            // have no buffer to go to. An event that holds the command in two classes counts
            // twice.
            found++;
            char text[B_EVENT_TEXT_SIZE];
            if (buffer && size && B_EventToText(&bind.event, text))
                B_AppendWord(buffer, size, text);
        }
    }
    return found;
}

// --- Dispatch ---------------------------------------------------------------

// The class whose command an event runs in a binding: the class the event
// names, or the highest active class that has one; -1 when none.
static int32_t B_ClassFor(const Binding &bind, int32_t eventClass)
{
    // A class named by the event is used even when it is inactive. B_PostRelease needs this to
    // reach a class that has just been switched off.
    if (eventClass >= 0)
        return eventClass < BDC_COUNT && bind.commands[eventClass] ? eventClass : -1;
    for (int32_t cls = BDC_COUNT - 1; cls >= 0; cls--) {
        if (bindClasses[cls].active && bind.commands[cls])
            return cls;
    }
    return -1;
}

int32_t B_Responder(InputEvent *event)
{
    // Axis events match no binding, so they skip the walk through the list.
    if (event->type == EV_MOUSE_AXIS || event->type == EV_JOY_AXIS)
        return 0;
    // Copied first: a command may change or clear the bindings.
    std::vector<std::pair<std::string, CmdOrigin>> commands;
    for (const Binding &bind : bindings) {
        // Each matching binding adds one command, from the class chosen for this event.
        int32_t cls = B_EventsMatch(&bind.event, event) ? B_ClassFor(bind, event->bindClass) : -1;
        if (cls >= 0)
            commands.emplace_back(bind.commands[cls], (CmdOrigin)bind.origins[cls]);
    }
    for (const auto &[command, origin] : commands)
        Con_ExecuteFrom(origin, command.c_str(), 1);
    // The event is reported as not taken even when commands ran.
    return 0;
}

// --- The binding commands ---------------------------------------------------

struct BindRequest {
    const char *name;     // of the command, for messages
    int32_t bindClass;
    int safe;             // refuse an event already bound in the class
    int withRepeat;       // a key press also binds the key's repeat
};

// 1 with the event of the text; 0 after a message.
static int B_EventOf(const BindRequest &request, const std::string &text, InputEvent *event)
{
    if (B_TextToEvent(text.c_str(), event))
        return 1;
    Con_Printf("%s: %s is not an event.\n", request.name, text.c_str());
    return 0;
}

static int B_IsBound(const InputEvent &event, int32_t bindClass)
{
    // Looks up without creating, so a refused safe bind leaves no empty binding behind.
    const Binding *bind = B_GetBinding(&event, 0);
    return bind && bind->commands[bindClass];
}

// Without a command or an explicit prefix: press, release and repeat go.
static int32_t B_UnbindAllForms(const BindRequest &request, const char *event)
{
    InputEvent forms[3];
    const char prefixes[] = "+-*";
    // All three forms are parsed before the first is unbound, so a bad text changes nothing.
    for (int i = 0; i < 3; i++) {
        if (!B_EventOf(request, std::string(1, prefixes[i]) + event, &forms[i]))
            return 0;
    }
    for (const InputEvent &form : forms)
        B_Bind(&form, nullptr, request.bindClass);
    return 1;
}

// A game action bound to a key without prefix: "+name" on the press and
// "-name" on the release.
static int32_t B_BindAction(const BindRequest &request, const char *event, const char *action)
{
    InputEvent press, release;
    // Both forms must parse before either is bound, so a key never gets its press without its
    // release.
    if (!B_EventOf(request, std::string("+") + event, &press) ||
        !B_EventOf(request, std::string("-") + event, &release))
        return 0;
    if (request.safe && B_IsBound(release, request.bindClass))
        return 0;
    B_Bind(&release, (std::string("-") + action).c_str(), request.bindClass);
    B_Bind(&press, (std::string("+") + action).c_str(), request.bindClass);
    return 1;
}

static int32_t B_BindEvent(const BindRequest &request, const std::string &text,
                          const char *command)
{
    InputEvent event;
    if (!B_EventOf(request, text, &event))
        return 0;
    if (request.safe && B_IsBound(event, request.bindClass))
        return 0;
    B_Bind(&event, command, request.bindClass);
    // A repeat is an event of its own and would otherwise run nothing while the key is held.
    // Mouse, joystick and hat events have none.
    if (request.withRepeat && event.type == EV_KEY_DOWN) {
        event.type = EV_KEY_REPEAT;
        B_Bind(&event, command, request.bindClass);
    }
    return 1;
}

// True when "-" and the command name a game action (which switches it off).
static int B_IsActionName(const char *command)
{
    // A command that carries its own sign is bound as it stands, to the one event given.
    if (command[0] == '+' || command[0] == '-')
        return 0;
    return Con_ActionCommand((std::string("-") + command).c_str(), 1);
}

int32_t CCmdBind(int32_t argc, char **argv)
{
    // A class is recognised first, so a class name in this place is not read as an event: "bind
    // map" alone shows the usage.
    int32_t bindClass = argc > 1 ? B_ClassForText(argv[1], "bdc") : -1;
    int32_t first = bindClass >= 0 ? 2 : 1;
    if (argc < 2 || argc > 4 || first >= argc) {
        Con_Printf("Usage: %s (class) (event) (cmd)\n", argv[0]);
        B_PrintClassNames();
        return 1;
    }
    size_t nameLength = std::strlen(argv[0]);
    // The command's own name selects the variant: a name starting with "safe" refuses events
    // already bound, and one ending in "r" binds the repeat too, so "safebindr" does both.
    BindRequest request = {argv[0], bindClass >= 0 ? bindClass : BDC_GAME,
                           !strncasecmp(argv[0], "safe", 4),
                           std::tolower((unsigned char)argv[0][nameLength - 1]) == 'r'};
    const char *event = argv[first];
    const char *command = first + 1 < argc ? argv[first + 1] : nullptr;
    if (!event[0]) {
        Con_Printf("%s: An event is needed.\n", argv[0]);
        return 0;
    }
    // A single "-" is the minus key and not a prefix; it becomes "+-" below, a press of that key.
    int explicitPrefix = std::strlen(event) >= 2 && std::strchr("+-*", event[0]);
    // Without a command, "w" unbinds press, release and repeat, while "-w" goes on to B_BindEvent
    // and unbinds the release alone.
    if (!command && !explicitPrefix)
        return B_UnbindAllForms(request, event);
    // If the game has an action "forward", binding w to forward puts "+forward" on the press and
    // "-forward" on the release.
    if (command && !explicitPrefix && B_IsActionName(command))
        return B_BindAction(request, event, command);
    return B_BindEvent(request, explicitPrefix ? event : std::string("+") + event, command);
}

int32_t CCmdDeleteBind(int32_t argc, char **argv)
{
    if (argc == 1) {
        Con_Printf("Usage: %s (binding class) (cmd) ...\n", argv[0]);
        Con_Printf(": Omit Binding class to clear cmds in all binding classes\n");
        return 1;
    }
    // A class is looked for just when something follows it, so a single argument is taken as a
    // command even if it is also a class name.
    int32_t bindClass = argc >= 3 ? B_ClassForText(argv[1], "") : -1;
    // Each remaining argument is a separate command to remove.
    for (int32_t i = bindClass >= 0 ? 2 : 1; i < argc; i++)
        B_DeleteBindingsForCommand(argv[i], bindClass);
    return 1;
}

int32_t CCmdClearBindings(int32_t argc, char **argv)
{
    B_ClearBindings();
    Con_Printf("All bindings cleared.\n");
    return 1;
}

int32_t CCmdListBindClasses(int32_t argc, char **argv)
{
    B_PrintClassNames();
    return 1;
}

// What listbindings shows: one class or all, and the beginning of the event
// texts, compared after their prefix when a class is given.
struct BindListing {
    int32_t bindClass;
    const char *eventPrefix;  // null: every event
    int nothing;              // an argument after one that is no class
};

static int B_Listed(const BindListing &listing, const char *text)
{
    if (listing.nothing)
        return 0;
    if (!listing.eventPrefix)
        return 1;
    // Skipping the prefix character lets "w" with a class find both "+w" and "-w"; without a class
    // the sign has to be typed as well.
    const char *compared = listing.bindClass >= 0 ? text + 1 : text;
    return !strncasecmp(compared, listing.eventPrefix, std::strlen(listing.eventPrefix));
}

int32_t CCmdListBindings(int32_t argc, char **argv)
{
    BindListing listing = {argc > 1 ? B_ClassForName(argv[1]) : -1, nullptr, 0};
    // An argument that names no class is taken as the beginning of an event text in all classes. A
    // further argument then makes the listing empty.
    if (listing.bindClass >= 0)
        listing.eventPrefix = argc > 2 ? argv[2] : nullptr;
    else if (argc > 1)
        listing = {-1, argv[1], argc > 2};
    int32_t shown = 0;
    for (const Binding &bind : bindings) {
        char text[B_EVENT_TEXT_SIZE];
        if (!B_EventToText(&bind.event, text) || !B_Listed(listing, text))
            continue;
        for (int32_t cls = 0; cls < BDC_COUNT; cls++) {
            if (!bind.commands[cls] || (listing.bindClass >= 0 && cls != listing.bindClass))
                continue;
            if (listing.bindClass >= 0)
                Con_Printf("%-8s : %s\n", text, bind.commands[cls]);
            else
                Con_Printf("%-8s : %s : %s\n", text, bindClasses[cls].name, bind.commands[cls]);
            shown++;
        }
    }
    if (listing.bindClass >= 0) {
        Con_Printf("Showing %d (%s class) commands from %d bindings.\n", shown,
                   bindClasses[listing.bindClass].name, B_BindingCount());
    } else {
        Con_Printf("Showing %d commands from %d bindings.\n", shown, B_BindingCount());
    }
    return 1;
}

// --- Switching classes ------------------------------------------------------

// The release form of a press of a key or button that is held now; 0 for
// any other event.
static int B_HeldRelease(const InputEvent &press, InputEvent *release)
{
    *release = press;
    // The data are copied and just the type changes, so the result matches the binding of the
    // release. Hats fall to the default and get no release.
    switch (press.type) {
    case EV_KEY_DOWN: release->type = EV_KEY_UP; return QX_KeyIsDown(press.data[0]);
    case EV_MOUSE_BUTTON_DOWN:
        release->type = EV_MOUSE_BUTTON_UP;
        return QX_MouseButtonIsDown(press.data[0]);
    case EV_JOY_BUTTON_DOWN:
        release->type = EV_JOY_BUTTON_UP;
        return QX_JoyButtonIsDown(press.data[0]);
    default: return 0;
    }
}

static void B_PostRelease(InputEvent release, int32_t bindClass)
{
    // The parameter is a copy, so the caller can send the same release to several classes. Naming
    // the class makes B_ClassFor run that class's command, whatever the ranks.
    release.bindClass = bindClass;
    QX_PostEvent(&release);
}

static int B_ActiveWithCommand(const Binding &bind, int32_t bindClass)
{
    return bindClasses[bindClass].active && bind.commands[bindClass];
}

// A held input whose press ran a command of another class than the one
// that now takes it gets its release there, so no "+" command stays on.
static void B_ReleaseHeld(const Binding &bind, int32_t bindClass)
{
    InputEvent release;
    if (!bind.commands[bindClass] || !B_HeldRelease(bind.event, &release))
        return;
    int higherActive = 0;
    // An active higher class with a command took the press and will take the release, so the lower
    // classes are then left alone.
    for (int32_t cls = bindClass + 1; cls < BDC_COUNT; cls++)
        higherActive |= B_ActiveWithCommand(bind, cls);
    // Expects the class to be switched already. Take a held key with commands in "game" and "map",
    // and no higher class in play: switching "map" on posts the release to "game", which had the
    // press.
    for (int32_t cls = 0; cls < bindClass && !higherActive; cls++) {
        if (B_ActiveWithCommand(bind, cls))
            B_PostRelease(release, cls);
    }
    // Going down from the top, inactive classes with a command get the release until an active one
    // above this class is met. When "map" has just been switched off, this sends its release; the
    // loop above has sent one to "game" too.
    for (int32_t cls = BDC_COUNT - 1; cls >= bindClass && cls > BDC_GAME; cls--) {
        if (cls > bindClass && B_ActiveWithCommand(bind, cls))
            break;
        if (!bindClasses[cls].active && bind.commands[cls])
            B_PostRelease(release, cls);
    }
}

int32_t CCmdEnableBindClass(int32_t argc, char **argv)
{
    if (argc == 1 || argc > 3) {
        for (int32_t i = 0; i < BDC_COUNT; i++) {
            Con_Printf("%d: %s is %s\n", i, bindClasses[i].name,
                       bindClasses[i].active ? "On" : "Off");
        }
        Con_Printf("Usage: %s (binding class) (1= On 0= Off (leave blank to toggle))\n", argv[0]);
        return 1;
    }
    // Names alone are accepted here, not the numbers printed in the list above.
    int32_t bindClass = B_ClassForName(argv[1]);
    if (bindClass < 0) {
        Con_Printf("Not a valid binding class. Enter listbindclasses.\n");
        return 0;
    }
    Con_Printf("Class is %d %s\n", bindClass, bindClasses[bindClass].name);
    int32_t &active = bindClasses[bindClass].active;
    // A nonzero number switches on; 0 or text that is no number switches off. The new state must
    // be in place before the loop, because B_ReleaseHeld judges by it.
    active = argc == 3 ? std::strtol(argv[2], nullptr, 10) != 0 : !active;
    for (const Binding &bind : bindings)
        B_ReleaseHeld(bind, bindClass);
    return 1;
}
