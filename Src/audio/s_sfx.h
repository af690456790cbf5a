// The effects layer: a fixed array of channels, each with one buffer of the
// current sound driver; channel choice by format and priority, per-sound
// limits, 2D volume and pan or 3D placement, the listener, and the refresh
// thread that lets drivers stream and end sounds.
#ifndef S_SFX_H
#define S_SFX_H

#include "qx_map.h"
#include "qx_sound.h"

#define SFX_DEFAULT_CHANNELS 16
#define SFX_MAX_CHANNELS 64
#define SFX_2D_CHANNELS_IN_3D 4
#define SFX_MIN_DISTANCE 256
#define SFX_MAX_DISTANCE 2025

enum SoundChannelFlag {
    SFXCF_NO_ORIGIN = 0x1,       // full volume, centre pan, 2D
    SFXCF_NO_ATTENUATION = 0x2,  // no distance attenuation
    SFXCF_NO_UPDATE = 0x4        // parameters no longer updated
};

typedef struct SoundChannel {
    int32_t flags;  // SoundChannelFlag bits
    SoundBuffer *buffer;
    Mobj *emitter;
    float pos[3];
    float volume;
    float frequency;
    int32_t startTime;  // game tic
} SoundChannel;

extern int32_t sfxAvail;          // the layer is on
extern int32_t sfxBits, sfxRate;  // the output format
extern SoundDriver *sfxDriver;

int32_t Sfx_Init(void);
void Sfx_Shutdown(void);

// Plays the sample on a channel: 1 when started. flags: SF_NO_ATTENUATION,
// SF_REPEAT, SF_DONT_STOP.
int32_t Sfx_StartSound(SoundSample *sample, float volume, float pitch, Mobj *emitter,
                       const float *point, int32_t flags);

// Stops the playing channels of the sound (0 any) and emitter (null any);
// a SFXBF_DONT_STOP buffer is detached from its emitter instead. The count stopped.
int32_t Sfx_StopSound(int32_t id, Mobj *emitter);
void Sfx_StopSoundGroup(int32_t group, Mobj *emitter);
void Sfx_UnloadSoundID(int32_t id);
int32_t Sfx_CountPlaying(int32_t id);
void Sfx_StopAll(void);
int32_t Sfx_StopEmitterSounds(void);
void Sfx_Update(void);

// Denying waits for a refresh pass in progress to end.
void Sfx_AllowRefresh(int32_t allow);

// For the overlay.
int32_t Sfx_ChannelCount(void);
const SoundChannel *Sfx_Channel(int32_t i);
int32_t Sfx_RefreshMarker(void);

#endif
