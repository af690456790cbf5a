// Binding records shared with the game and the plug-ins: the ids of the
// seven binding classes and the size of an event's text form.
#ifndef QX_BIND_H
#define QX_BIND_H

#include "qx_input.h"
#include "qx_types.h"

// Binding classes; the game switches them with "enablebindclass".
enum BindClass {
    BDC_GAME = 0,
    BDC_BIASEDITOR = 1,
    BDC_MAP = 2,
    BDC_MAPFOLLOWOFF = 3,
    BDC_CLASS1 = 4,
    BDC_CLASS2 = 5,
    BDC_CLASS3 = 6,
    BDC_COUNT = 7
};

// Bytes of the buffer that B_EventBuilder writes an event's text into
// ("+numlock", "-MWdown", "*#200"), the terminator included.
#define B_EVENT_TEXT_SIZE 16

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each export, X when built. Still to come: the P
// rows. qx_exports.h gathers every family's list into the ordinal table.
#define QX_BIND_EXPORTS(X, P) \
    X(44, B_EventBuilder) \
    X(45, B_EventsForCommand) \
    X(236, B_KeyForName) \
    /* end of list */

// With toEvent the event from its text form, else the text (B_EVENT_TEXT_SIZE) of the event; 1 on
// success.
QX_API int32_t B_EventBuilder(char *text, InputEvent *event, int32_t toEvent);
// The text forms of the events bound to the command, space-separated, as fit in size; their count.
QX_API int32_t B_EventsForCommand(const char *command, char *buffer, size_t size,
                                  int32_t bindClass);
// The key code of a key name or "#n" key number; else the name's first character.
QX_API int32_t B_KeyForName(const char *name);

#endif
