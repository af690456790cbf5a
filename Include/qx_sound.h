// The sound-driver interface shared with sound-driver plug-ins: the table of
// fifteen functions, the sample and buffer records, and their flags and
// property numbers. Field order and widths are an interface. Also the sound
// and music functions the executable exports to the game.
#ifndef QX_SOUND_H
#define QX_SOUND_H

#include "qx_types.h"

// High bits of a sound id passed to the sound functions.
#define SFXID_NUMBER_MASK 0xFFFFFF
#define SFXID_REPEAT 0x40000000u       // loops; its logical sound never ends
#define SFXID_NO_DISTANCE 0x80000000u  // no distance test, no attenuation

// Flags of a sound definition.
enum SoundInfoFlag {
    SF_RANDOM_SHIFT = 0x1,     // pitch shifted up to 7/255 either way
    SF_RANDOM_SHIFT2 = 0x2,    // pitch shifted up to 15/255 either way
    SF_GLOBAL_EXCLUDE = 0x4,   // the exclusion group acts on every emitter
    SF_NO_ATTENUATION = 0x8,   // no distance test, no attenuation
    SF_REPEAT = 0x10,          // always repeats
    SF_DONT_STOP = 0x20        // a stop for the emitter detaches the sound
};

// A decoded mono sample as the sample cache hands it to a driver.
typedef struct SoundSample {
    int32_t id;          // sound number it was cached for
    void *data;          // 8-bit unsigned or 16-bit signed little-endian
    int32_t size;        // bytes of data
    int32_t numSamples;  // frames
    int32_t bytes;       // bytes per frame, 1 or 2
    int32_t rate;        // frames per second
    int32_t group;       // exclusion group
} SoundSample;
QX_OFFSET(SoundSample, data, 8);
QX_OFFSET(SoundSample, size, 16);
QX_OFFSET(SoundSample, group, 32);
QX_SIZE(SoundSample, 40);

enum SoundBufferFlag {
    SFXBF_PLAYING = 0x1,
    SFXBF_3D = 0x2,
    SFXBF_REPEAT = 0x4,      // set by the engine before QS_Play
    SFXBF_DONT_STOP = 0x8,   // set by the engine
    SFXBF_RELOAD = 0x10000   // the device data must be written again before playing
};

// One device buffer, allocated zero-filled by the driver.
typedef struct SoundBuffer {
    void *device;         // the driver's, opaque to the engine
    void *device3D;       // the driver's 3D control; null for a 2D buffer
    SoundSample *sample;  // loaded sample, null when none
    int32_t bytes;        // bytes per sample: bits / 8
    int32_t rate;         // Hz the buffer was created for
    int32_t flags;        // SoundBufferFlag bits
    int32_t length;       // device buffer bytes
    uint32_t cursor;      // next write position in the device buffer
    uint32_t written;     // bytes of the sample copied to the device so far
    uint32_t endTime;     // real-time ms at which a non-repeating sound has played out
    int32_t freq;         // playback frequency in Hz
} SoundBuffer;
QX_OFFSET(SoundBuffer, sample, 16);
QX_OFFSET(SoundBuffer, bytes, 24);
QX_OFFSET(SoundBuffer, length, 36);
QX_OFFSET(SoundBuffer, endTime, 48);
QX_OFFSET(SoundBuffer, freq, 52);
QX_SIZE(SoundBuffer, 56);

enum SoundBufferProperty {
    SFXBP_VOLUME,         // linear 0..1
    SFXBP_FREQUENCY,      // factor of the buffer's rate
    SFXBP_PAN,            // -1 left .. 1 right (2D buffers)
    SFXBP_MIN_DISTANCE,   // map units
    SFXBP_MAX_DISTANCE,   // map units
    SFXBP_POSITION,       // 3 floats, map x, y, z
    SFXBP_VELOCITY,       // 3 floats, map units per second
    SFXBP_RELATIVE_MODE   // nonzero: relative to the listener
};

enum SoundListenerProperty {
    SFXLP_UPDATE,           // commit deferred changes
    SFXLP_PRIMARY_FORMAT,   // 2 floats: bits, rate
    SFXLP_UNITS_PER_METER,
    SFXLP_DOPPLER,
    SFXLP_POSITION,         // 3 floats
    SFXLP_VELOCITY,         // 3 floats
    SFXLP_ORIENTATION,      // 2 floats: yaw, pitch in degrees
    SFXLP_REVERB            // 4 floats: volume, space, decay, damping
};

enum SoundEvent { SFXEV_BEGIN, SFXEV_END };

enum SoundDriverType {
    SFXD_INTERNAL,
    SFXD_A3D,
    SFXD_OPENAL,
    SFXD_COMPAT,
    SFXD_SDLMIXER,
    SFXD_DUMMY
};

// The fifteen functions of a sound driver, in interface order. A plug-in
// exports each under its slot name.
typedef struct SoundDriver {
    int32_t (*QS_Init)(void);
    void (*QS_Shutdown)(void);
    SoundBuffer *(*QS_CreateBuffer)(int32_t flags, int32_t bits, int32_t rate);
    void (*QS_DestroyBuffer)(SoundBuffer *buffer);
    void (*QS_Load)(SoundBuffer *buffer, SoundSample *sample);
    void (*QS_Reset)(SoundBuffer *buffer);
    void (*QS_Play)(SoundBuffer *buffer);
    void (*QS_Stop)(SoundBuffer *buffer);
    void (*QS_Refresh)(SoundBuffer *buffer);
    void (*QS_Event)(int32_t type);
    void (*QS_Set)(SoundBuffer *buffer, int32_t property, float value);
    void (*QS_Setv)(SoundBuffer *buffer, int32_t property, float *values);
    void (*QS_Listener)(int32_t property, float value);
    void (*QS_Listenerv)(int32_t property, float *values);
    int32_t (*QS_Getv)(int32_t property, void *values);
} SoundDriver;

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each export, X when built. Still to come: the P
// rows. qx_exports.h gathers every family's list into the ordinal table.
#define QX_SOUND_EXPORTS(X, P) \
    X(110, S_IsPlaying) \
    X(214, S_LocalSoundAtVolume) \
    X(215, S_LocalSound) \
    X(216, S_LocalSoundFrom) \
    X(217, S_StartSound) \
    X(218, S_ConsoleSound) \
    X(219, S_StartMusic) \
    X(220, S_StopMusic) \
    X(221, S_LocalSoundAtVolumeFrom) \
    X(222, S_StartMusicNum) \
    X(223, S_StopSound) \
    X(224, S_StartSoundAtVolume) \
    X(225, S_LevelChange) \
    /* end of list */

// Sound ids take the SFXID_ bits; an origin or point of null plays without a position.
struct Mobj;

// 1 while a logical sound of the id plays from the origin (id 0: any sound of the origin).
QX_API int32_t S_IsPlaying(int32_t id, struct Mobj *origin);
// Plays the sound here only, at the volume (0..1), from the origin or else the point; nonzero
// when it plays, 0 when not (no such sound, silent, out of range, not cached).
QX_API int32_t S_LocalSoundAtVolumeFrom(int32_t id, struct Mobj *origin, float *point,
                                        float volume);
// S_LocalSoundAtVolumeFrom without a point.
QX_API int32_t S_LocalSoundAtVolume(int32_t id, struct Mobj *origin, float volume);
// S_LocalSoundAtVolumeFrom at full volume without a point.
QX_API int32_t S_LocalSound(int32_t id, struct Mobj *origin);
// S_LocalSoundAtVolumeFrom at full volume without an origin.
QX_API int32_t S_LocalSoundFrom(int32_t id, float *point);
// Records a logical sound of the origin and plays it here; returns as S_LocalSound.
QX_API int32_t S_StartSound(int32_t id, struct Mobj *origin);
// S_StartSound at the volume.
QX_API int32_t S_StartSoundAtVolume(int32_t id, struct Mobj *origin, float volume);
// Plays the sound for one player only (here when it is the console player); 1.
QX_API int32_t S_ConsoleSound(int32_t id, struct Mobj *origin, int32_t player);
// Stops the sound (0: every sound) of the origin (null: every origin) and its logical sounds; 0.
QX_API int32_t S_StopSound(int32_t id, struct Mobj *origin);
// Plays the song of the music definition's number (looped when nonzero) from the first source
// with data in music-source's order (dedicated: nothing, 1): nonzero when it plays; 0 for an
// unknown number, the song already playing, or no source able to play it.
QX_API int32_t S_StartMusicNum(int32_t id, int32_t looped);
// S_StartMusicNum for the music definition of the id; an undefined id is reported and gives 0.
QX_API int32_t S_StartMusic(const char *id, int32_t looped);
// Stops the music of every source; 1, or 0 when there is no music.
QX_API int32_t S_StopMusic(void);
// Forgets the logical sounds and stops the sounds of map objects; 0.
QX_API int32_t S_LevelChange(void);

#endif
