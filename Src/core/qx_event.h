// The input event queue: device changes become events, key repeat, the
// responders' road, the key maps with their .qkm files, and the input
// settings (mouse filter, joystick sensitivity and dead zone).
#ifndef QX_EVENT_H
#define QX_EVENT_H

#include "qx_exports.h"  // InputEvent, QX_ClearKeyRepeat

#define EVENT_QUEUE_SIZE 64  // a ring: at most EVENT_QUEUE_SIZE - 1 events wait
#define KEY_REPEAT_SLOTS 16
#define KEY_READ_MAX 32      // key changes taken from the keyboard per step

// scancode -> key code, key -> key while Alt is held, key -> key while
// Shift is held.
struct KeyMap {
    uint8_t keys[KEY_CODE_COUNT];
    uint8_t altKeys[KEY_CODE_COUNT];
    uint8_t shiftKeys[KEY_CODE_COUNT];
};

extern KeyMap qxKeyMap;

// Copies the event in; a full queue drops the new one and keeps the others.
void QX_PostEvent(const InputEvent *event);
// The oldest waiting event, or null; valid until the next post.
InputEvent *QX_GetEvent(void);
void QX_ClearEvents(void);
// How many more events the queue takes now.
int32_t QX_EventRoom(void);

// Once per time step: posts the device changes (mouse, joystick, keyboard)
// and offers every waiting event to the responders.
void QX_ProcessEvents(void);
void QX_PostMouseEvents(void);
void QX_PostJoystickEvents(void);
// In dedicated mode the text console's keys instead of the devices.
void QX_PostKeyboardEvents(void);

// keys[scancode & 0xFF].
int32_t QX_ScanToKey(int32_t scancode);
// The key as typed with the Shift and Alt held now; keypad digits become
// digits. A code outside 0..255 comes back unchanged.
int32_t QX_ModifyKey(int32_t key);

// Whether the key, or every button of the mask, is held; 0 out of range.
int32_t QX_KeyIsDown(int32_t key);
int32_t QX_MouseButtonIsDown(int32_t mask);
int32_t QX_JoyButtonIsDown(int32_t mask);

// The three default tables into map.
void QX_BuildDefaultKeyMap(KeyMap *map);
void QX_DefaultKeyMap(void);
// The key map as .qkm text; 0 when the file cannot be written.
int32_t QX_WriteKeyMap(const char *path);

// The input variables and the `keymap` and `dumpkeymap` commands.
void QX_RegisterInput(void);

#endif
