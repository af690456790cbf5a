// The music volume lines: CD audio and the synthesizer, each a volume on the
// 0..255 scale. On this host they are software gains of the CD track player
// and of the MIDI synthesizer, kept by one software mixer device.
#ifndef SYS_MIXER_H
#define SYS_MIXER_H

#include <stdint.h>

enum MixerLine { MIX_LINE_CD, MIX_LINE_SYNTH, NUM_MIXER_LINES };
enum MixerAction { MIX_GET, MIX_SET };
#define MIX_CONTROL_VOLUME 0

// Opens the mixer and sets up both lines; 1 (and nothing done) when already
// open, with -nomixer or -nomusic, or on a dedicated server.
int32_t Sys_InitMixer(void);
void Sys_ShutdownMixer(void);

// get: the line's volume 0..255; set: 0 on success (value clamped to
// 0..255). -1 when the mixer is not open, the line or control is unknown or
// the line is not available.
int32_t Sys_MixerControl(int32_t line, int32_t action, int32_t control, int32_t value);
int32_t Sys_MixerGet(int32_t line, int32_t action, int32_t control);

#endif
