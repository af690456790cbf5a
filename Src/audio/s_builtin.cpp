// The built-in sound driver on OpenAL: every buffer is a voice that streams
// its sample through a half-second queue of chunks, 3D buffers are placed
// sources under the listener, and the listener's sector reverb is mapped
// onto the standard EFX reverb.
#include "audio/s_driver.h"

#include "Platform/plat_openal.h"
#include "core/qx_main.h"
#include "core/sys_timer.h"
#include "core/z_zone.h"
#include "qx_map.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

// Drives each SoundBuffer through the voice kept in its device field, with the function table at
// the end as the way in. Loading halts the voice, rewinds and queues all four chunks; playing
// starts it and fixes an end time; refreshing tops up the chunks that have played. Stopping marks
// the buffer for reload, so the next play starts from the beginning again. The functions ending in
// Locked expect the caller to hold bufferLock, and the listener functions keep no state here but
// convert values and pass them on.
#define BI_CHUNKS 4
#define BI_SPEED_OF_SOUND 343.3f  // metres per second
#define BI_ROOM_ROLLOFF 1.3f

static int32_t builtinInitialized;
// Not recursive: code that holds it must call the Locked variants, since BI_Load or BI_Stop would
// wait for the lock forever.
static std::mutex bufferLock;  // buffer state: the main thread and the refresh thread

static PlatVoice *BI_Voice(const SoundBuffer *buffer)
{
    return (PlatVoice *)buffer->device;
}

// Map axes (x east, y north, z up) to the device's (x right, y up, z back).
static void BI_DeviceAxes(const float *map, float *out)
{
    out[0] = map[0];
    out[1] = map[2];
    out[2] = -map[1];
}

static int32_t BI_Init(void)
{
    if (builtinInitialized)
        return 1;
    const char *why = "";
    if (!Plat_OpenAudio(&why)) {
        Con_Message("QS_Init: OpenAL: %s.\n", why);
        return 0;
    }
    if (Arg_Present("-noeax"))
        Con_Message("QS_Init: Reverb disabled (-noeax).\n");
    else if (!Plat_HasReverb())
        Con_Message("QS_Init: EFX reverb not available; effects play dry.\n");
    else if (verbose > 0)
        Con_Message("QS_Init: EFX reverb initialized.\n");
    builtinInitialized = 1;
    return 1;
}

static void BI_Shutdown(void)
{
    Plat_CloseAudio();
    builtinInitialized = 0;
}

static int32_t BI_Length(int32_t bits, int32_t rate)
{
    // Half a second in bytes, rounded up to a multiple of 8 so that a quarter of it is an even
    // number and no chunk splits a 16-bit frame. 16 bits at 22050 Hz give 22050, rounded to 22056,
    // so chunks of 5514 bytes.
    int32_t length = (bits / 8) * rate / 2;
    return (length + 7) & ~7;
}

static SoundBuffer *BI_CreateBuffer(int32_t flags, int32_t bits, int32_t rate)
{
    if ((bits != 8 && bits != 16) || rate <= 0)
        return nullptr;
    int32_t length = BI_Length(bits, rate);
    // The chunk size given here must stay equal to the one BI_Stream computes from buffer->length.
    PlatVoice *voice = Plat_NewVoice(flags & SFXBF_3D, bits, rate, length / BI_CHUNKS, BI_CHUNKS);
    if (!voice) {
        Con_Message("QS_Init: Failed to create buffer.\n");
        return nullptr;
    }
    SoundBuffer *buffer = (SoundBuffer *)Z_Calloc(sizeof(SoundBuffer), TAG_STATIC, nullptr);
    buffer->device = voice;
    buffer->device3D = flags & SFXBF_3D ? voice : nullptr;
    buffer->bytes = bits / 8;
    buffer->rate = rate;
    buffer->flags = flags;
    buffer->length = length;
    buffer->freq = rate;
    return buffer;
}

static void BI_DestroyBuffer(SoundBuffer *buffer)
{
    {
        std::lock_guard<std::mutex> hold(bufferLock);
        // The voice goes first, because its pointer is kept in the block that is freed afterwards.
        Plat_FreeVoice(BI_Voice(buffer));
    }
    Z_Free(buffer);
}

// Fills one chunk from the sample at written: a repeating sample wraps to
// its start, any other is followed by silence.
static void BI_FillChunk(SoundBuffer *buffer, std::vector<uint8_t> &chunk)
{
    const SoundSample *sample = buffer->sample;
    const uint8_t *data = (const uint8_t *)sample->data;
    size_t at = 0;
    while (at < chunk.size()) {
        // written is the read position in the sample, in bytes. With a chunk of 1000 and a sample
        // of 600, a repeating sound copies 600, wraps and copies 400, leaving written at 400; any
        // other copies 600 and leaves the loop with 400 bytes to silence.
        if (buffer->written >= (uint32_t)sample->size) {
            if (!(buffer->flags & SFXBF_REPEAT))
                break;
            buffer->written = 0;
        }
        size_t take = std::min(chunk.size() - at, (size_t)sample->size - buffer->written);
        std::memcpy(chunk.data() + at, data + buffer->written, take);
        buffer->written += (uint32_t)take;
        at += take;
    }
    // 8-bit samples are unsigned with their middle at 0x80, 16-bit ones are signed around 0.
    // Nothing is left to clear when the loop filled the chunk.
    std::memset(chunk.data() + at, buffer->bytes == 1 ? 0x80 : 0, chunk.size() - at);
    // cursor counts queued bytes around the buffer, silence included, and so stays below length,
    // while written follows the sample.
    buffer->cursor = (buffer->cursor + (uint32_t)chunk.size()) % (uint32_t)buffer->length;
}

static void BI_Stream(SoundBuffer *buffer, int32_t chunks)
{
    std::vector<uint8_t> chunk((size_t)(buffer->length / BI_CHUNKS));
    for (int32_t i = 0; i < chunks; i++) {
        BI_FillChunk(buffer, chunk);
        Plat_QueueChunk(BI_Voice(buffer), chunk.data(), (int32_t)chunk.size());
    }
}

static void BI_LoadLocked(SoundBuffer *buffer, SoundSample *sample)
{
    // Halting comes first, so that the chunks of the previous sample are gone before the new ones
    // are queued.
    Plat_HaltVoice(BI_Voice(buffer));
    buffer->sample = sample;
    buffer->written = 0;
    buffer->cursor = 0;
    BI_Stream(buffer, BI_CHUNKS);
    buffer->flags &= ~SFXBF_RELOAD;
}

static void BI_StopLocked(SoundBuffer *buffer)
{
    Plat_HaltVoice(BI_Voice(buffer));
    buffer->flags &= ~SFXBF_PLAYING;
    // The queue is lost with the halt; this flag makes BI_Play fill it again from the start of the
    // sample.
    buffer->flags |= SFXBF_RELOAD;
}

static void BI_Load(SoundBuffer *buffer, SoundSample *sample)
{
    std::lock_guard<std::mutex> hold(bufferLock);
    BI_LoadLocked(buffer, sample);
}

static void BI_Stop(SoundBuffer *buffer)
{
    std::lock_guard<std::mutex> hold(bufferLock);
    BI_StopLocked(buffer);
}

static void BI_Reset(SoundBuffer *buffer)
{
    std::lock_guard<std::mutex> hold(bufferLock);
    BI_StopLocked(buffer);
    buffer->sample = nullptr;
    // BI_StopLocked has just set the flag, but without a sample there is nothing to reload, and
    // BI_Play returns early.
    buffer->flags &= ~SFXBF_RELOAD;
}

static void BI_Play(SoundBuffer *buffer)
{
    std::lock_guard<std::mutex> hold(bufferLock);
    if (!buffer->sample)
        return;
    if (buffer->flags & SFXBF_RELOAD)
        BI_LoadLocked(buffer, buffer->sample);
    // Playing a buffer that already plays keeps its first end time.
    if (!(buffer->flags & SFXBF_PLAYING))
        buffer->endTime = Sys_RealMilliseconds() + Sfx_PlayMilliseconds(buffer);
    Plat_StartVoice(BI_Voice(buffer));
    buffer->flags |= SFXBF_PLAYING;
}

// Refills the chunks that have played; a sound stops once its time is up.
static void BI_Refresh(SoundBuffer *buffer)
{
    std::lock_guard<std::mutex> hold(bufferLock);
    if (!buffer->sample || !(buffer->flags & SFXBF_PLAYING))
        return;
    // The end is judged by the clock, not by an empty queue, since BI_FillChunk goes on supplying
    // silence after the last frame. A repeating sound has no end time to check.
    if (!(buffer->flags & SFXBF_REPEAT) && Sfx_TimeHasCome(buffer->endTime)) {
        BI_StopLocked(buffer);
        return;
    }
    BI_Stream(buffer, Plat_FreeChunks(BI_Voice(buffer)));
    Plat_StartVoice(BI_Voice(buffer));  // resumes a voice that ran dry
}

static void BI_Event(int32_t) {}

static void BI_Set(SoundBuffer *buffer, int32_t property, float value)
{
    PlatVoice *voice = BI_Voice(buffer);
    int32_t is3D = buffer->flags & SFXBF_3D;
    switch (property) {
    case SFXBP_VOLUME:
        Plat_VoiceGain(voice, value >= 1 ? 1 : value);
        break;
    case SFXBP_FREQUENCY: {
        std::lock_guard<std::mutex> hold(bufferLock);
        int32_t freq = Sfx_FrequencyFor(buffer, value);
        if (freq != buffer->freq) {
            buffer->freq = freq;
            // The pitch is relative to the rate the voice was created with: freq 11025 on a 22050
            // Hz buffer gives 0.5. An unchanged frequency skips the device call.
            Plat_VoicePitch(voice, (float)freq / buffer->rate);
        }
        break;
    }
    case SFXBP_PAN:
        // Pan applies to 2D buffers only; distances and relative mode, below, to 3D ones only.
        if (!is3D)
            Plat_VoicePan(voice, value);
        break;
    case SFXBP_MIN_DISTANCE:
    case SFXBP_MAX_DISTANCE:
        if (is3D)
            Plat_VoiceDistance(voice, property == SFXBP_MAX_DISTANCE, value);
        break;
    case SFXBP_RELATIVE_MODE:
        if (is3D)
            Plat_VoiceRelative(voice, value != 0);
        break;
    default:
        break;
    }
}

static void BI_Setv(SoundBuffer *buffer, int32_t property, float *values)
{
    if (!(buffer->flags & SFXBF_3D))
        return;
    float device[3];
    BI_DeviceAxes(values, device);
    if (property == SFXBP_POSITION)
        Plat_VoicePosition(BI_Voice(buffer), device);
    else if (property == SFXBP_VELOCITY)
        Plat_VoiceVelocity(BI_Voice(buffer), device);
}

static void BI_Listener(int32_t property, float value)
{
    if (property == SFXLP_UNITS_PER_METER)
        Plat_SpeedOfSound(BI_SPEED_OF_SOUND * value);
    else if (property == SFXLP_DOPPLER)
        Plat_DopplerFactor(value);
    // SFXLP_UPDATE: every change is applied at once.
}

// yaw and pitch in degrees to the device's front and up vectors.
static void BI_Orientation(const float *angles)
{
    double yaw = angles[0] / 180.0 * M_PI, pitch = angles[1] / 180.0 * M_PI;
    // Yaw 0 faces east and 90 north. Yaw 90 with pitch 0 gives the map vector (0, 1, 0), which
    // becomes (0, 0, -1) on the device, straight ahead.
    float front[3] = {(float)(std::cos(yaw) * std::cos(pitch)), (float)(std::sin(yaw) * std::cos(pitch)),
                      (float)std::sin(pitch)};
    // The front vector with the pitch raised by 90 degrees, so the two are at right angles at
    // every pitch. At pitch 0 it is the map's z axis.
    float up[3] = {(float)(-std::cos(yaw) * std::sin(pitch)), (float)(-std::sin(yaw) * std::sin(pitch)),
                   (float)std::cos(pitch)};
    float deviceFront[3], deviceUp[3];
    BI_DeviceAxes(front, deviceFront);
    BI_DeviceAxes(up, deviceUp);
    Plat_ListenerOrientation(deviceFront, deviceUp);
}

// The environment of a reverb's space.
static int32_t BI_ReverbPreset(float space)
{
    static const struct {
        float atLeast;
        int32_t preset;
    } spaces[] = {{1, PLAT_REVERB_PLAIN},      {0.8f, PLAT_REVERB_CONCERT_HALL},
                  {0.6f, PLAT_REVERB_AUDITORIUM}, {0.4f, PLAT_REVERB_CAVE},
                  {0.2f, PLAT_REVERB_GENERIC}};
    // The rows must stay in falling order, as the first match wins: 0.7 fails 1 and 0.8 and takes
    // the auditorium. Anything under 0.2 is a room.
    for (const auto &row : spaces) {
        if (space >= row.atLeast)
            return row.preset;
    }
    return PLAT_REVERB_ROOM;
}

static void BI_Reverb(const float *reverb)
{
    if (Arg_Present("-noeax"))
        return;
    float space = reverb[SRD_SPACE], decay = reverb[SRD_DECAY], damping = reverb[SRD_DAMPING];
    // A long decay lifts a tiny space to the generic preset instead of the room.
    if (decay > 0.5f && space < 0.2f)
        space = 0.2f;
    // Damping 0 gives 1.32 and damping 1 gives 0.22; the floor of 0.1 matters only for damping
    // above about 1.1. The decay factor passed below is 1 at decay 0.5, 0.25 at 0 and 1.75 at 1.
    float hf = (1.2f - damping) * 1.1f;
    Plat_SetReverb(BI_ReverbPreset(space), reverb[SRD_VOLUME], (decay - 0.5f) * 1.5f + 1,
                   hf < 0.1f ? 0.1f : hf, BI_ROOM_ROLLOFF);
}

static void BI_Listenerv(int32_t property, float *values)
{
    float device[3];
    switch (property) {
    case SFXLP_PRIMARY_FORMAT:
        break;  // the device mixes at its own rate
    case SFXLP_POSITION:
        BI_DeviceAxes(values, device);
        Plat_ListenerPosition(device);
        break;
    case SFXLP_VELOCITY:
        BI_DeviceAxes(values, device);
        Plat_ListenerVelocity(device);
        break;
    case SFXLP_ORIENTATION:
        BI_Orientation(values);
        break;
    case SFXLP_REVERB:
        BI_Reverb(values);
        break;
    default:
        BI_Listener(property, 0);
    }
}

// The entries are matched by position, so their order must follow the fields of SoundDriver.
SoundDriver sfxdBuiltin = {
    BI_Init, BI_Shutdown, BI_CreateBuffer, BI_DestroyBuffer, BI_Load,  BI_Reset,
    BI_Play, BI_Stop,     BI_Refresh,      BI_Event,         BI_Set,   BI_Setv,
    BI_Listener, BI_Listenerv, nullptr,
};
