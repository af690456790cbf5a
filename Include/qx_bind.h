// Binding records shared with the game and the plug-ins: the ids of the
// seven binding classes and the size of an event's text form.
#ifndef QX_BIND_H
#define QX_BIND_H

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

#endif
