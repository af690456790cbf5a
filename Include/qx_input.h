// Input records shared with the game and the plug-ins: the 32-byte input
// event, its types, the key codes and the mouse button bits.
#ifndef QX_INPUT_H
#define QX_INPUT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// InputEvent.type.
enum EventType {
    EV_KEY_DOWN = 0,
    EV_KEY_UP = 1,
    EV_KEY_REPEAT = 2,
    EV_MOUSE_AXIS = 3,         // data: dx, dy, wheel
    EV_MOUSE_BUTTON_DOWN = 4,  // data[0]: the buttons that changed
    EV_MOUSE_BUTTON_UP = 5,
    EV_JOY_AXIS = 6,           // data: X, Y, Z, RX, RY, RZ, each -100..100
    EV_JOY_SLIDER = 7,         // data: slider 1, slider 2
    EV_JOY_BUTTON_DOWN = 8,    // data[0]: the buttons that changed, bit i = button i
    EV_JOY_BUTTON_UP = 9,
    EV_POV_DOWN = 10,          // data[0]: hat direction 0-7, 45 degrees each
    EV_POV_UP = 11
};

#define EVENT_DATA_COUNT 6
#define EVENT_NO_CLASS (-1)  // bindClass of every device event

typedef struct InputEvent {
    int32_t type;                     // EventType
    int32_t data[EVENT_DATA_COUNT];   // key events: data[0] is the key code
    int32_t bindClass;                // binding class meant, or EVENT_NO_CLASS
} InputEvent;

// Mouse button bits of data[0]: bits 0-7 are the buttons (left, right,
// middle, then the extra ones), and the wheel counts as two more buttons.
#define MOUSE_BUTTON_COUNT 8
#define MOUSE_WHEEL_UP 0x1000
#define MOUSE_WHEEL_DOWN 0x2000

// Key codes: printable characters are their ASCII codes (letters lower case).
enum KeyCode {
    QK_TAB = 9,
    QK_ENTER = 13,
    QK_ESCAPE = 27,
    QK_BACKSPACE = 127,
    QK_RIGHT_ARROW = 128,
    QK_LEFT_ARROW = 129,
    QK_UP_ARROW = 130,
    QK_DOWN_ARROW = 131,
    QK_F1 = 132,   // to QK_F10 = 141
    QK_F10 = 141,
    QK_F11 = 142,
    QK_F12 = 143,
    QK_NUM_LOCK = 144,
    QK_SCROLL_LOCK = 145,
    QK_PAD_7 = 146,
    QK_PAD_8 = 147,
    QK_PAD_9 = 148,
    QK_PAD_4 = 149,
    QK_PAD_5 = 150,
    QK_PAD_6 = 151,
    QK_PAD_1 = 152,
    QK_PAD_2 = 153,
    QK_PAD_3 = 154,
    QK_PAD_0 = 155,
    QK_PAD_DOT = 156,
    QK_PAUSE = 157,
    QK_SHIFT = 158,
    QK_CTRL = 159,
    QK_ALT = 160,
    QK_INSERT = 161,
    QK_DELETE = 162,
    QK_PAGE_UP = 163,
    QK_PAGE_DOWN = 164,
    QK_HOME = 165,
    QK_END = 166
};

#define KEY_CODE_COUNT 256

#ifdef __cplusplus
}

static_assert(sizeof(InputEvent) == 32, "InputEvent is a 32-byte record");
#endif

#endif
