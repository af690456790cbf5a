// A small layer over OpenAL Soft: the device and context, voices that play
// a queue of equal chunks from one source, the listener, and one standard
// EFX reverb on an auxiliary slot that every voice sends to.
#include "Platform/plat_openal.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

// Streams sound through OpenAL sources, each fed from a fixed set of buffers that move between an
// idle list and the source's queue. A caller takes played chunks back with Plat_FreeChunks, fills
// idle ones with Plat_QueueChunk and then calls Plat_StartVoice, which also restarts a voice that
// ran dry. Plat_OpenAudio must succeed before voices are made, as they need its current context,
// and reverb is optional: without it the voices simply play dry. One lock guards the OpenAL calls
// and the idle lists, and since it is not recursive, a function holding it must not call another
// that takes it.
struct PlatVoice {
    ALuint source;
    std::vector<ALuint> chunks;
    std::vector<ALuint> idle;  // chunks not queued
    ALenum format;
    ALsizei rate;
};

static ALCdevice *device;
static ALCcontext *context;
static ALuint reverbSlot, reverbEffect;
static int32_t hasReverb;
static std::mutex alLock;  // the voices are used from the main and the refresh thread

// EFX is an extension, so its functions are looked up at run time. They are called only once all
// of them have been found.
static LPALGENEFFECTS genEffects;
static LPALDELETEEFFECTS deleteEffects;
static LPALEFFECTI effecti;
static LPALEFFECTF effectf;
static LPALGENAUXILIARYEFFECTSLOTS genSlots;
static LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots;
static LPALAUXILIARYEFFECTSLOTI sloti;

static void Plat_ApplyReverb(int32_t preset, float gain, float decayFactor, float gainHFFactor,
                             float roomRolloff);

template <typename T>
static int32_t Plat_Find(T &function, const char *name)
{
    function = reinterpret_cast<T>(alGetProcAddress(name));
    return function != nullptr;
}

// Runs under the lock of Plat_OpenAudio and needs the context to be current already.
static void Plat_OpenReverb(void)
{
    hasReverb = 0;
    if (!alcIsExtensionPresent(device, "ALC_EXT_EFX"))
        return;
    if (!Plat_Find(genEffects, "alGenEffects") || !Plat_Find(deleteEffects, "alDeleteEffects") ||
        !Plat_Find(effecti, "alEffecti") || !Plat_Find(effectf, "alEffectf") ||
        !Plat_Find(genSlots, "alGenAuxiliaryEffectSlots") ||
        !Plat_Find(deleteSlots, "alDeleteAuxiliaryEffectSlots") ||
        !Plat_Find(sloti, "alAuxiliaryEffectSloti"))
        return;
    // Clears any older error, so the check below speaks for the four calls in between.
    alGetError();
    genEffects(1, &reverbEffect);
    effecti(reverbEffect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    genSlots(1, &reverbSlot);
    hasReverb = alGetError() == AL_NO_ERROR;
    // A gain of 0 keeps the reverb silent until Plat_SetReverb raises it.
    if (hasReverb)
        Plat_ApplyReverb(PLAT_REVERB_GENERIC, 0, 1, 1, 0);
}

int32_t Plat_OpenAudio(const char **why)
{
    std::lock_guard<std::mutex> hold(alLock);
    device = alcOpenDevice(nullptr);
    if (!device) {
        *why = "no audio device";
        return 0;
    }
    context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
        // Both are cleared so that a later Plat_CloseAudio finds nothing to close.
        context = nullptr;
        device = nullptr;
        *why = "no audio context";
        return 0;
    }
    // Loudness falls as reference / distance at a rolloff of 1, with the distance held between
    // reference and maximum: a reference of 10 heard from 20 gives half the gain.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    Plat_OpenReverb();
    return 1;
}

void Plat_CloseAudio(void)
{
    std::lock_guard<std::mutex> hold(alLock);
    // Voices should be freed before this point, because freeing them needs the context and their
    // sources send to the reverb slot.
    if (!device)
        return;
    if (hasReverb) {
        deleteSlots(1, &reverbSlot);
        deleteEffects(1, &reverbEffect);
    }
    hasReverb = 0;
    // The context is released as current before it is destroyed, and the device closes last
    // because the context lives on it.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
}

int32_t Plat_HasReverb(void)
{
    return hasReverb;
}

PlatVoice *Plat_NewVoice(int32_t is3D, int32_t bits, int32_t rate, int32_t chunkBytes,
                         int32_t chunks)
{
    std::lock_guard<std::mutex> hold(alLock);
    alGetError();
    PlatVoice *voice = new PlatVoice;
    // Mono in both cases, because OpenAL places mono sounds in space and leaves stereo ones where
    // they are; panning works through the position too.
    voice->format = bits == 16 ? AL_FORMAT_MONO16 : AL_FORMAT_MONO8;
    voice->rate = rate;
    alGenSources(1, &voice->source);
    voice->chunks.resize((size_t)chunks);
    alGenBuffers(chunks, voice->chunks.data());
    // Nothing is queued yet, so the whole set starts out idle.
    voice->idle = voice->chunks;
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &voice->source);
        alDeleteBuffers(chunks, voice->chunks.data());
        delete voice;
        return nullptr;
    }
    (void)chunkBytes;
    // A 2D voice is fixed to the listener, so moving or turning the listener does not change its
    // pan. Its rolloff of 0 below takes distance out of its loudness.
    alSourcei(voice->source, AL_SOURCE_RELATIVE, is3D ? AL_FALSE : AL_TRUE);
    if (!is3D)
        alSourcef(voice->source, AL_ROLLOFF_FACTOR, 0);
    if (hasReverb)
        alSource3i(voice->source, AL_AUXILIARY_SEND_FILTER, (ALint)reverbSlot, 0, AL_FILTER_NULL);
    return voice;
}

void Plat_FreeVoice(PlatVoice *voice)
{
    std::lock_guard<std::mutex> hold(alLock);
    alSourceStop(voice->source);
    // Detaches the queued buffers; OpenAL refuses to delete a buffer that a source still uses.
    alSourcei(voice->source, AL_BUFFER, 0);
    alDeleteSources(1, &voice->source);
    alDeleteBuffers((ALsizei)voice->chunks.size(), voice->chunks.data());
    delete voice;
}

int32_t Plat_FreeChunks(PlatVoice *voice)
{
    std::lock_guard<std::mutex> hold(alLock);
    // Stays 0 if the query fails, so nothing is unqueued then.
    ALint processed = 0;
    alGetSourcei(voice->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint chunk = 0;
        // Buffers come off oldest first. With one chunk idle and two played, the function returns
        // 3.
        alSourceUnqueueBuffers(voice->source, 1, &chunk);
        voice->idle.push_back(chunk);
    }
    return (int32_t)voice->idle.size();
}

void Plat_QueueChunk(PlatVoice *voice, const void *data, int32_t bytes)
{
    std::lock_guard<std::mutex> hold(alLock);
    // With no idle chunk the data is dropped without a sign, so callers should go by the count
    // from Plat_FreeChunks.
    if (voice->idle.empty())
        return;
    ALuint chunk = voice->idle.front();
    voice->idle.erase(voice->idle.begin());
    // OpenAL copies the data, so the caller may reuse its memory at once. The buffer must be off
    // the queue while it is refilled, which the idle list ensures.
    alBufferData(chunk, voice->format, data, bytes, voice->rate);
    alSourceQueueBuffers(voice->source, 1, &chunk);
}

void Plat_StartVoice(PlatVoice *voice)
{
    std::lock_guard<std::mutex> hold(alLock);
    ALint state = 0;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    // Playing a source that already plays would start it over. A stopped source begins at the head
    // of its queue, so played chunks have to be taken back first or they are heard again.
    if (state != AL_PLAYING)
        alSourcePlay(voice->source);
}

void Plat_HaltVoice(PlatVoice *voice)
{
    std::lock_guard<std::mutex> hold(alLock);
    alSourceStop(voice->source);
    alSourcei(voice->source, AL_BUFFER, 0);  // unqueues every chunk
    // After the detach no chunk counts as processed any more, so Plat_FreeChunks would not find
    // them; the list is rebuilt here instead.
    voice->idle = voice->chunks;
}

// Takes the lock itself, so the setters built on it must not hold it.
static void Plat_Sourcef(PlatVoice *voice, ALenum what, float value)
{
    std::lock_guard<std::mutex> hold(alLock);
    alSourcef(voice->source, what, value);
}

static void Plat_Sourcefv(PlatVoice *voice, ALenum what, const float *xyz)
{
    std::lock_guard<std::mutex> hold(alLock);
    alSource3f(voice->source, what, xyz[0], xyz[1], xyz[2]);
}

void Plat_VoiceGain(PlatVoice *voice, float gain)
{
    // OpenAL rejects a negative gain and would keep the old one; here it becomes silence.
    Plat_Sourcef(voice, AL_GAIN, gain < 0 ? 0 : gain);
}

void Plat_VoicePitch(PlatVoice *voice, float pitch)
{
    // Zero and negative pitches are not valid in OpenAL and fall back to normal speed.
    Plat_Sourcef(voice, AL_PITCH, pitch > 0 ? pitch : 1);
}

// A 2D voice is placed on the unit circle in front of the listener's head.
void Plat_VoicePan(PlatVoice *voice, float pan)
{
    // The limit also keeps the square root below from getting a negative number.
    pan = pan < -1 ? -1 : pan > 1 ? 1 : pan;
    // Negative z is ahead. A pan of 0.6 gives (0.6, 0, -0.8), still at distance 1, and a pan of 1
    // lies fully to the right.
    float at[3] = {pan, 0, -std::sqrt(1 - pan * pan)};
    Plat_Sourcefv(voice, AL_POSITION, at);
}

void Plat_VoiceDistance(PlatVoice *voice, int32_t isMax, float distance)
{
    Plat_Sourcef(voice, isMax ? AL_MAX_DISTANCE : AL_REFERENCE_DISTANCE, distance);
}

void Plat_VoiceRelative(PlatVoice *voice, int32_t relative)
{
    std::lock_guard<std::mutex> hold(alLock);
    // When relative, the voice's position is read as an offset from the listener instead of a
    // place in the world.
    alSourcei(voice->source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
}

void Plat_VoicePosition(PlatVoice *voice, const float *xyz)
{
    Plat_Sourcefv(voice, AL_POSITION, xyz);
}

void Plat_VoiceVelocity(PlatVoice *voice, const float *xyz)
{
    Plat_Sourcefv(voice, AL_VELOCITY, xyz);
}

void Plat_ListenerPosition(const float *xyz)
{
    std::lock_guard<std::mutex> hold(alLock);
    alListener3f(AL_POSITION, xyz[0], xyz[1], xyz[2]);
}

void Plat_ListenerVelocity(const float *xyz)
{
    std::lock_guard<std::mutex> hold(alLock);
    alListener3f(AL_VELOCITY, xyz[0], xyz[1], xyz[2]);
}

void Plat_ListenerOrientation(const float *front, const float *up)
{
    std::lock_guard<std::mutex> hold(alLock);
    // OpenAL takes both vectors as one array, front first.
    float both[6] = {front[0], front[1], front[2], up[0], up[1], up[2]};
    alListenerfv(AL_ORIENTATION, both);
}

void Plat_SpeedOfSound(float unitsPerSecond)
{
    std::lock_guard<std::mutex> hold(alLock);
    // A speed of zero or less is ignored and the former one stays.
    if (unitsPerSecond > 0)
        alSpeedOfSound(unitsPerSecond);
}

void Plat_DopplerFactor(float factor)
{
    std::lock_guard<std::mutex> hold(alLock);
    // A factor of 0 turns the Doppler shift off.
    alDopplerFactor(factor < 0 ? 0 : factor);
}

static EFXEAXREVERBPROPERTIES Plat_Preset(int32_t preset)
{
    static const EFXEAXREVERBPROPERTIES presets[] = {
        EFX_REVERB_PRESET_GENERIC,      EFX_REVERB_PRESET_ROOM, EFX_REVERB_PRESET_AUDITORIUM,
        EFX_REVERB_PRESET_CONCERTHALL, EFX_REVERB_PRESET_CAVE, EFX_REVERB_PRESET_PLAIN,
    };
    int32_t count = (int32_t)(sizeof(presets) / sizeof(presets[0]));
    // The number is an index, so the order of the table matters to callers: 4 is the cave, while
    // -1 or 6 gives the generic preset.
    return presets[preset >= 0 && preset < count ? preset : 0];
}

static float Plat_Clamp(float value, float min, float max)
{
    return value < min ? min : value > max ? max : value;
}

static void Plat_ApplyReverb(int32_t preset, float gain, float decayFactor, float gainHFFactor,
                             float roomRolloff)
{
    EFXEAXREVERBPROPERTIES p = Plat_Preset(preset);
    effectf(reverbEffect, AL_REVERB_DENSITY, p.flDensity);
    effectf(reverbEffect, AL_REVERB_DIFFUSION, p.flDiffusion);
    effectf(reverbEffect, AL_REVERB_GAIN, Plat_Clamp(gain, 0, 1));
    effectf(reverbEffect, AL_REVERB_GAINHF, Plat_Clamp(p.flGainHF * gainHFFactor, 0, 1));
    effectf(reverbEffect, AL_REVERB_DECAY_TIME, Plat_Clamp(p.flDecayTime * decayFactor, 0.1f, 20));
    effectf(reverbEffect, AL_REVERB_DECAY_HFRATIO, p.flDecayHFRatio);
    effectf(reverbEffect, AL_REVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
    effectf(reverbEffect, AL_REVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
    effectf(reverbEffect, AL_REVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
    effectf(reverbEffect, AL_REVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
    effectf(reverbEffect, AL_REVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
    effectf(reverbEffect, AL_REVERB_ROOM_ROLLOFF_FACTOR, Plat_Clamp(roomRolloff, 0, 10));
    effecti(reverbEffect, AL_REVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
    // The slot takes a copy of the effect's settings when it is attached, so this has to come
    // last; without it the changes above would not be heard.
    sloti(reverbSlot, AL_EFFECTSLOT_EFFECT, (ALint)reverbEffect);
}

void Plat_SetReverb(int32_t preset, float gain, float decayFactor, float gainHFFactor,
                    float roomRolloff)
{
    std::lock_guard<std::mutex> hold(alLock);
    if (hasReverb)
        Plat_ApplyReverb(preset, gain, decayFactor, gainHFFactor, roomRolloff);
}
