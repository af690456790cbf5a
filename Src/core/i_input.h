// The input devices: the keyboard, the mouse and one joystick, set up at
// start, read on request (a failed read is retried once after the device is
// acquired again) and released at shutdown.
#ifndef I_INPUT_H
#define I_INPUT_H

#include "Platform/plat_input.h"  // KeyEvent, MouseState, JoyState

// The devices of Plat_Input. Only a failure of the input service itself
// fails; a missing mouse or joystick leaves the engine without it. A second
// call after success returns 1 at once.
int32_t I_Init(void);
void I_Shutdown(void);

int32_t I_MousePresent(void);
int32_t I_JoystickPresent(void);

// At most max buffered key changes, oldest first; 0 before I_Init.
int32_t I_ReadKeyEvents(KeyEvent *buffer, int32_t max);
// All zero without a mouse or when the read fails twice.
void I_ReadMouse(MouseState *state);
// All zero and the hat centred without a joystick, with `input-joy` 0 or
// when the read fails twice; each axis negated when its inverse is set.
void I_ReadJoystick(JoyState *state);

// The text of a device result code.
const char *I_ErrorText(uint32_t result);

// `input-joy-device`, `input-joy` and the eight axis inverses.
void I_RegisterJoyVars(void);

#endif
