// Choosing the sound driver: the built-in driver, the silent dummy driver
// or a sound-driver plug-in "qs%s.so" beside the executable.
#ifndef S_DRIVER_H
#define S_DRIVER_H

#include "qx_sound.h"

extern SoundDriver sfxdDummy;
extern SoundDriver sfxdBuiltin;  // on OpenAL

// What both built-in drivers share: the play time of the loaded sample at
// the buffer's frequency, whether a real-time clock value has come, and the
// frequency in Hz for a factor of the buffer's rate.
uint32_t Sfx_PlayMilliseconds(const SoundBuffer *buffer);
int32_t Sfx_TimeHasCome(uint32_t time);
int32_t Sfx_FrequencyFor(const SoundBuffer *buffer, float factor);

// Makes the driver of the type current and returns its QS_Init; 0 when a
// plug-in cannot be loaded. An unknown type is a fatal error.
int32_t Sfx_Driver(int32_t type);

// Loads "qs<name>.so" from the program's directory into the one plug-in
// table; null with a message when it cannot be loaded or lacks a function.
SoundDriver *QS_LoadDriver(const char *name);

#endif
