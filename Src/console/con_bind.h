// Event bindings: input events bound to console commands in seven binding
// classes, the events' text forms with the key-name table, the dispatch of
// events no one else took, and the binding commands.
#ifndef CON_BIND_H
#define CON_BIND_H

#include "qx_exports.h"  // InputEvent, BindClass, the exported B_ functions

// One bound event and its command in each class (null: none). The commands
// are owned by the binding.
struct Binding {
    InputEvent event;
    char *commands[BDC_COUNT];
    int32_t origins[BDC_COUNT];  // CmdOrigin of the command that bound each: it runs so
};

// The bindings in creation order; the address changes when one is added
// or deleted.
int32_t B_BindingCount(void);
const Binding *B_BindingAt(int32_t index);

// "game", "biaseditor", ... ; null outside 0..BDC_COUNT-1.
const char *B_ClassName(int32_t bindClass);
int32_t B_ClassIsActive(int32_t bindClass);

// The input road's last step: runs the commands bound to the event. Never
// takes the event (always 0).
int32_t B_Responder(InputEvent *event);

// Same type and, for keys and hats, the same data word; for buttons the
// masks share a bit.
int32_t B_EventsMatch(const InputEvent *a, const InputEvent *b);

// The text form of an event into text (B_EVENT_TEXT_SIZE bytes). 0 and an
// empty text when the event has none; an event type that never has one is
// a fatal error.
int32_t B_EventToText(const InputEvent *event, char *text);
// The event of a text form. 0 (event untouched) when the text names no
// event: an empty text, a button, hat direction or key number out of range.
int32_t B_TextToEvent(const char *text, InputEvent *event);

// The first binding matching the event; with create set a new empty one
// is appended when there is none. Null otherwise.
Binding *B_GetBinding(const InputEvent *event, int32_t create);

// Sets the class's command of the event (a copy), or with a null command
// removes it; in the game class a null command removes the whole binding.
void B_Bind(const InputEvent *event, const char *command, int32_t bindClass);
void B_DeleteBinding(int32_t index);
// With class -1 every binding holding the command (case-insensitive) in any
// class goes whole; otherwise the command goes from that class.
void B_DeleteBindingsForCommand(const char *command, int32_t bindClass);
// Frees every binding.
void B_ClearBindings(void);

// Key code <-> the key's first name in the table; -1 / null when none.
int32_t B_KeyForShortName(const char *name);
const char *B_ShortNameForKey(int32_t key);

// The binding commands.
int32_t CCmdBind(int32_t argc, char **argv);  // bind, bindr, safebind, safebindr
int32_t CCmdDeleteBind(int32_t argc, char **argv);
int32_t CCmdClearBindings(int32_t argc, char **argv);
int32_t CCmdListBindClasses(int32_t argc, char **argv);
int32_t CCmdListBindings(int32_t argc, char **argv);
int32_t CCmdEnableBindClass(int32_t argc, char **argv);

// Exported, declared in qx_exports.h:
//   B_EventBuilder (text, event, toEvent): with toEvent set B_TextToEvent,
//     else B_EventToText; 1 on success.
//   B_EventsForCommand (command, buffer, size, class or -1): the text forms
//     of the events bound to the command (case-insensitive), separated by
//     spaces, as many as fit in size bytes; returns how many events hold it.
//   B_KeyForName (name): the key code of a key name, a "#n" key number, or
//     else the name's first character.

#endif
