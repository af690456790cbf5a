// The host's input devices: keyboard, mouse and one game controller, read as
// plain records. SDL2 stands behind it; tests put a fake in its place.
#ifndef PLAT_INPUT_H
#define PLAT_INPUT_H

#include <stdint.h>

enum KeyEventType { KE_PRESSED = 1, KE_RELEASED = 2 };

struct KeyEvent {
    uint8_t type;      // KeyEventType
    uint8_t scancode;  // set-1 scan code; extended keys from 0x80
};

// Motion since the last read; bit i of buttons while button i is held.
struct MouseState {
    int32_t dx, dy, dz;  // dz: the wheel, MOUSE_WHEEL_NOTCH per notch away from the user
    int32_t buttons;
};

#define MOUSE_WHEEL_NOTCH 120

enum JoyAxis {
    JOY_X, JOY_Y, JOY_Z, JOY_RX, JOY_RY, JOY_RZ, JOY_SLIDER1, JOY_SLIDER2,
    JOY_AXIS_COUNT
};

#define JOY_BUTTON_COUNT 32
#define JOY_AXIS_MAX 10000  // axes run -JOY_AXIS_MAX..JOY_AXIS_MAX
#define JOY_POV_CENTRED (-1.0f)

struct JoyState {
    int32_t axes[JOY_AXIS_COUNT];
    uint8_t buttons[JOY_BUTTON_COUNT];  // 1 while pressed
    float pov;  // the first hat in degrees clockwise from up, or JOY_POV_CENTRED
};

enum PlatInputDevice { PLAT_KEYBOARD, PLAT_MOUSE, PLAT_JOYSTICK };

// Result codes of the device calls; 0 is success.
#define PLAT_INPUT_OK 0u
#define PLAT_INPUT_UNSUPPORTED 0x80004001u
#define PLAT_INPUT_FAILED 0x80004005u
#define PLAT_INPUT_NOT_FOUND 0x80070002u

struct PlatInput {
    uint32_t (*open)(void);   // the input service; the keyboard comes with it
    void (*close)(void);      // releases every device too
    uint32_t (*openMouse)(void);
    uint32_t (*captureMouse)(void);  // relative motion, no pointer
    void (*closeMouse)(void);
    int32_t (*joystickCount)(void);
    const char *(*joystickName)(int32_t index);
    uint32_t (*openJoystick)(int32_t index);
    uint32_t (*acquire)(PlatInputDevice device);  // after a failed read
    // At most max key changes, oldest first, into buffer; *count is set.
    uint32_t (*readKeys)(KeyEvent *buffer, int32_t max, int32_t *count);
    uint32_t (*readMouse)(MouseState *state);
    uint32_t (*readJoystick)(JoyState *state);  // axes as the device gives them
};

// The devices in use: SDL's unless a replacement is set.
const PlatInput *Plat_Input(void);
// Null restores SDL's.
void Plat_SetInput(const PlatInput *input);

// Each pass of the main loop: takes every waiting window message; the key
// and mouse changes that an open SDL device reads stay for it.
void Plat_TakeWindowMessages(void);

// The set-1 scan code of an SDL scancode; 0 for keys the table lacks.
uint8_t Plat_ScancodeToSet1(int32_t sdlScancode);

#endif
