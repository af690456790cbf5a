// A small layer over OpenAL Soft for the built-in sound driver: one device
// and context, voices (a source with a queue of equal chunks), the listener
// and one EFX reverb that every voice sends to.
#ifndef PLAT_OPENAL_H
#define PLAT_OPENAL_H

#include <stdint.h>

typedef struct PlatVoice PlatVoice;

// The default device ("ALSOFT_DRIVERS" / "ALSOFT_CONF" choose null or wave
// output when headless). 0 with the reason in *why when it cannot be opened.
int32_t Plat_OpenAudio(const char **why);
void Plat_CloseAudio(void);
int32_t Plat_HasReverb(void);  // EFX was found and the reverb made

PlatVoice *Plat_NewVoice(int32_t is3D, int32_t bits, int32_t rate, int32_t chunkBytes,
                         int32_t chunks);
void Plat_FreeVoice(PlatVoice *voice);
// Chunks that have played out (or were never queued) and may be filled.
int32_t Plat_FreeChunks(PlatVoice *voice);
void Plat_QueueChunk(PlatVoice *voice, const void *data, int32_t bytes);
void Plat_StartVoice(PlatVoice *voice);  // plays, or resumes after running dry
void Plat_HaltVoice(PlatVoice *voice);   // stops and drops every queued chunk
void Plat_VoiceGain(PlatVoice *voice, float gain);
void Plat_VoicePitch(PlatVoice *voice, float pitch);
void Plat_VoicePan(PlatVoice *voice, float pan);  // -1 left .. 1 right
// The distance within which a 3D voice is not attenuated, or (isMax) beyond
// which it gets no quieter.
void Plat_VoiceDistance(PlatVoice *voice, int32_t isMax, float distance);
void Plat_VoiceRelative(PlatVoice *voice, int32_t relative);
// Vectors in the device's axes (x right, y up, z back).
void Plat_VoicePosition(PlatVoice *voice, const float *xyz);
void Plat_VoiceVelocity(PlatVoice *voice, const float *xyz);

void Plat_ListenerPosition(const float *xyz);
void Plat_ListenerVelocity(const float *xyz);
void Plat_ListenerOrientation(const float *front, const float *up);
void Plat_SpeedOfSound(float unitsPerSecond);
void Plat_DopplerFactor(float factor);

// Reverb environments.
enum PlatReverbPreset {
    PLAT_REVERB_GENERIC,
    PLAT_REVERB_ROOM,
    PLAT_REVERB_AUDITORIUM,
    PLAT_REVERB_CONCERT_HALL,
    PLAT_REVERB_CAVE,
    PLAT_REVERB_PLAIN
};
// The preset with its gain set, its decay time and high-frequency gain
// multiplied (kept within their ranges) and its room rolloff set.
void Plat_SetReverb(int32_t preset, float gain, float decayFactor, float gainHFFactor,
                    float roomRolloff);

#endif
