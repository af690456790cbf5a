// The effects layer: channels and their driver buffers, channel choice by
// format and priority, per-sound limits, 2D volume and pan or 3D placement,
// the listener update, and the refresh thread.
#include "audio/s_sfx.h"

#include "audio/s_cache.h"
#include "audio/s_driver.h"
#include "audio/s_main.h"
#include "core/qx_state.h"
#include "core/sys_thread.h"
#include "core/z_zone.h"
#include "defs/def_tables.h"
#include "map/p_think.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

// Sfx_StartSound ranks a new sound against the playing channels, picks or frees a channel, fits
// its driver buffer to the sample's format, then loads, places and plays it. Sfx_Update runs from
// the frame: it follows changed output settings, purges the cache and, at a limited rate, places
// the playing channels anew around the console player's mobj. A separate thread walks the same
// channel array to refresh playing buffers, so code that destroys or reloads buffers holds it back
// with Sfx_AllowRefresh. Sfx_Init comes first: until it sets sfxAvail, starting, stopping and
// updating sounds do nothing.
#define SFX_NO_ATTENUATION_MIN 10000
#define SFX_NO_ATTENUATION_MAX 20000
#define SFX_UNITS_PER_METER 30
// At 35 tics a second this is two tics, about 57 ms between placements.
#define SFX_UPDATE_PERIOD (2.0 / 35)
#define SFX_REFRESH_MS 200
#define SFX_REFRESH_DENIED_MS 150
#define SFX_IDLE_PRIORITY -1000.0f

int32_t sfxAvail;
int32_t sfxBits = 8, sfxRate = 11025;
SoundDriver *sfxDriver;

static SoundChannel *channels;
static int32_t numChannels;
static int32_t sfx3D;
// The settings as Sfx_CheckOutputFormat last saw them; sfx3D, sfxBits and sfxRate hold what the
// buffers were really made for.
static int32_t last3D, last16bit, lastRate;
// Null until the first timed Sfx_Update. Without a listener, neither distance nor pan nor distance
// priority is worked out.
static Mobj *listener;
static Sector *listenerSector;  // the sector of the last reverb sent
static double lastUpdate;

// Shared with the refresh thread.
static std::atomic<int32_t> refreshRunning{0};
static std::atomic<int32_t> allowRefresh{0};
// Raised by the thread around its walk over the buffers; Sfx_AllowRefresh(0) spins until it drops.
static std::atomic<int32_t> refreshing{0};
static std::atomic<int32_t> refreshMarker{0};
static ThreadHandle refreshThread;

// ---------------------------------------------------------------------------
// Refresh thread

static int Sfx_RefreshThread(void *)
{
    while (refreshRunning.load()) {
        // Flips between 0 and 1 on each turn, even while refreshing is denied, so a marker that
        // keeps changing shows that the loop is alive.
        refreshMarker.fetch_xor(1);
        if (!allowRefresh.load()) {
            Sys_Sleep(SFX_REFRESH_DENIED_MS);
            continue;
        }
        refreshing.store(1);
        for (int32_t i = 0; i < numChannels; i++) {
            SoundBuffer *buffer = channels[i].buffer;
            if (buffer && buffer->flags & SFXBF_PLAYING)
                sfxDriver->QS_Refresh(buffer);
        }
        refreshing.store(0);
        Sys_Sleep(SFX_REFRESH_MS);
    }
    return 0;
}

void Sfx_AllowRefresh(int32_t allow)
{
    // The state is one flag and not a count: denials do not nest, and a single allow ends them
    // all. The sfxAvail test also turns the calls in Sfx_DestroyBuffers into no-ops once
    // Sfx_Shutdown has cleared it.
    if (!sfxAvail || allowRefresh.load() == (allow != 0))
        return;
    allowRefresh.store(allow != 0);
    while (!allow && refreshing.load())
        std::this_thread::yield();
}

static void Sfx_StartRefresh(void)
{
    // Both flags go up before the thread starts: with refreshRunning at 0 it would leave its loop
    // at once, and with allowRefresh at 0 it would begin with a sleep.
    refreshRunning.store(1);
    allowRefresh.store(1);
    refreshThread = Sys_StartThread(Sfx_RefreshThread, nullptr, 3);
    if (!refreshThread)
        Con_Error("Sfx_StartRefresh: Failed to start refresh.\n");
}

int32_t Sfx_RefreshMarker(void)
{
    return refreshMarker.load();
}

// ---------------------------------------------------------------------------
// Channels and buffers

static int32_t Sfx_IsPlaying(const SoundChannel &ch)
{
    return ch.buffer && ch.buffer->flags & SFXBF_PLAYING;
}

static void Sfx_CreateBuffers(void)
{
    float format[2] = {(float)sfxBits, (float)sfxRate};
    sfxDriver->QS_Listenerv(SFXLP_PRIMARY_FORMAT, format);
    // With 3D on, the first four channels stay plain for sounds that have no place in the world.
    // Of 16 channels, 0 to 3 are plain and 4 to 15 are 3D.
    int32_t plain = sfx3D ? SFX_2D_CHANNELS_IN_3D : numChannels;
    for (int32_t i = 0; i < numChannels; i++) {
        // A failed creation leaves a null buffer and the channel out of use, since the tests for
        // free and for playing channels both require a buffer.
        channels[i].buffer = sfxDriver->QS_CreateBuffer(i < plain ? 0 : SFXBF_3D, sfxBits, sfxRate);
        if (!channels[i].buffer)
            Con_Message("Sfx_CreateChannels: Failed to create buffer for #%i.\n", i);
    }
}

static void Sfx_DestroyBuffers(void)
{
    Sfx_AllowRefresh(0);
    for (int32_t i = 0; i < numChannels; i++) {
        if (!channels[i].buffer)
            continue;
        sfxDriver->QS_Stop(channels[i].buffer);
        sfxDriver->QS_DestroyBuffer(channels[i].buffer);
        channels[i].buffer = nullptr;
    }
    Sfx_AllowRefresh(1);
}

static void Sfx_RecreateBuffers(void)
{
    Sfx_DestroyBuffers();
    Sfx_CreateBuffers();
}

static int32_t Sfx_ChannelsFromArgs(void)
{
    if (!Arg_FindWithParams("-sfxchan", 1))
        return SFX_DEFAULT_CHANNELS;
    long count = std::strtol(Arg_Following(), nullptr, 0);
    // Sfx_StartSound keeps its priorities in a stack array of SFX_MAX_CHANNELS entries, so the
    // count must not pass 64. Zero, a negative number or text that is no number gives 1.
    return count < 1 ? 1 : count > SFX_MAX_CHANNELS ? SFX_MAX_CHANNELS : (int32_t)count;
}

static void Sfx_InitChannels(void)
{
    numChannels = Sfx_ChannelsFromArgs();
    Con_Message("Sfx_InitChannels: %i channels.\n", numChannels);
    channels = (SoundChannel *)Z_Calloc(sizeof(SoundChannel) * numChannels, TAG_STATIC, nullptr);
    Sfx_CreateBuffers();
}

int32_t Sfx_ChannelCount(void)
{
    return numChannels;
}

const SoundChannel *Sfx_Channel(int32_t i)
{
    return i >= 0 && i < numChannels ? &channels[i] : nullptr;
}

// ---------------------------------------------------------------------------
// Reverb and listener

static void Sfx_ResetReverb(void)
{
    float none[4] = {0, 0, 0, 0};
    // Forgetting the sector makes the next Sfx_ListenerUpdate send its reverb again in place of
    // the zeros sent here.
    listenerSector = nullptr;
    sfxDriver->QS_Listenerv(SFXLP_REVERB, none);
    sfxDriver->QS_Listener(SFXLP_UPDATE, 0);
}

static void Sfx_ListenerUpdate(void)
{
    if (!sfxAvail || !sfx3D || soundVolume <= 0)
        return;
    if (Mobj *mo = listener) {
        // The listening point lies 5 units below the top of the mobj.
        float pos[3] = {FIX2FLT(mo->x), FIX2FLT(mo->y), FIX2FLT(mo->z + mo->height) - 5};
        sfxDriver->QS_Listenerv(SFXLP_POSITION, pos);
        // A full turn of the angle is 2^32, so 0x40000000 becomes 90 degrees. The look direction
        // is scaled so that 110 becomes 85.
        float facing[2] = {(float)(mo->angle / 4294967296.0 * 360),
                           mo->player ? mo->player->lookDir * 85 / 110 : 0};
        sfxDriver->QS_Listenerv(SFXLP_ORIENTATION, facing);
        // Momentum is in units per tic; times 35 it is in units per second.
        float velocity[3] = {FIX2FLT(mo->momX) * 35, FIX2FLT(mo->momY) * 35, FIX2FLT(mo->momZ) * 35};
        sfxDriver->QS_Listenerv(SFXLP_VELOCITY, velocity);
        Sector *sector = mo->subsector ? mo->subsector->sector : nullptr;
        if (sector && sector != listenerSector) {
            listenerSector = sector;
            float reverb[4];
            // The volume scales a copy, because the sector's own values must stay as they are for
            // the next visit.
            std::memcpy(reverb, sector->reverb, sizeof(reverb));
            reverb[SRD_VOLUME] *= soundReverbVolume;
            sfxDriver->QS_Listenerv(SFXLP_REVERB, reverb);
        }
    }
    sfxDriver->QS_Listener(SFXLP_UPDATE, 0);
}

// ---------------------------------------------------------------------------
// Priorities and the channel update

static float Sfx_Priority(float volume, int32_t startTic, const float *pos)
{
    // Volume 1 is worth 1000 points, age costs 1000 points per 175 tics (5 seconds), and distance
    // costs one point per 2 units. A sound of volume 1 that is 35 tics old and 400 units away gets
    // 1000 - 200 - 200 = 600.
    float priority = volume * 1000 - (float)(Sys_ClockTics() - startTic) * 1000 / 175;
    if (listener && pos)
        priority -= S_PointDistance(listener, pos) / 2;
    return priority;
}

static float Sfx_ChannelPriority(const SoundChannel &ch)
{
    if (!Sfx_IsPlaying(ch))
        return SFX_IDLE_PRIORITY;
    // Without an origin no distance is charged; ch.pos may still hold the place of an earlier
    // sound on this channel.
    return Sfx_Priority(ch.volume, ch.startTime, ch.flags & SFXCF_NO_ORIGIN ? nullptr : ch.pos);
}

static int32_t Sfx_IsMobj(const Mobj *mo)
{
    return P_IsMobjThinker(mo->thinker.function);
}

// 2D volume factor and pan of a channel.
static void Sfx_Place2D(const SoundChannel &ch, float *volume, float *pan)
{
    *volume = 1;
    *pan = 0;
    if (ch.flags & SFXCF_NO_ORIGIN || (ch.emitter && ch.emitter == listener))
        return;
    if (!(ch.flags & SFXCF_NO_ATTENUATION) && listener) {
        float d = S_PointDistance(listener, ch.pos);
        if (d > SFX_MAX_DISTANCE) {
            *volume = 0;
        } else if (d >= SFX_MIN_DISTANCE) {
            // Between 256 and 2025 units h runs from 0 to 1 and the factor falls from 1 to 0,
            // steeply at first. Halfway, at 1140.5 units, it is 0.125 / 0.625 * 0.5 = 0.1.
            float h = (d - SFX_MIN_DISTANCE) / (SFX_MAX_DISTANCE - SFX_MIN_DISTANCE);
            *volume = 0.125f / (h + 0.125f) * (1 - h);
        }
    }
    if (!listener)
        return;
    BinAngle toSound = R_AngleBetweenPoints(listener->x, listener->y, FLT2FIX(ch.pos[0]),
                                            FLT2FIX(ch.pos[1]));
    // The unsigned difference wraps, giving the turn from the listener's facing as 0 to 360
    // degrees. Values above 180 then become negative, so 270 turns into -90.
    float a = (float)((BinAngle)(toSound - listener->angle) / 4294967296.0 * 360);
    if (a > 180)
        a -= 360;
    // In front the pan follows the angle: 45 gives -0.5 and -90 gives 1. Behind, it folds back to
    // the centre and the sound gets quieter: 135 gives pan -0.5 at 0.75 of the volume, 180 gives
    // pan 0 at half. Both formulas agree at 90 degrees, so a sound passing there does not jump.
    if (a >= -90 && a <= 90) {
        *pan = -a / 90;
    } else {
        *pan = (a + (a > 0 ? -180 : 180)) / 90;
        *volume *= (1 + std::fabs(*pan)) / 2;
    }
}

static void Sfx_ChannelUpdate(SoundChannel &ch)
{
    // Sfx_StopSound sets SFXCF_NO_UPDATE on a sound it detaches, which then plays on with the
    // parameters last sent.
    if (!ch.buffer || ch.flags & SFXCF_NO_UPDATE)
        return;
    // The emitter's place overwrites ch.pos at each update; a sound started with just a point
    // keeps the copy made by Sfx_SetupChannel.
    if (Mobj *mo = ch.emitter) {
        ch.pos[0] = FIX2FLT(mo->x);
        ch.pos[1] = FIX2FLT(mo->y);
        ch.pos[2] = FIX2FLT(mo->z);
        // An emitter whose thinker is not a mobj's gets no height here and no velocity below.
        if (Sfx_IsMobj(mo))
            ch.pos[2] += FIX2FLT(mo->height) / 2;
    }
    SoundBuffer *buffer = ch.buffer;
    sfxDriver->QS_Set(buffer, SFXBP_FREQUENCY, ch.frequency);
    // For a 3D buffer distance and direction are left to the driver, which gets the position; for
    // a plain one Sfx_Place2D turns them into volume and pan.
    if (buffer->flags & SFXBF_3D) {
        sfxDriver->QS_Set(buffer, SFXBP_VOLUME, soundVolume * ch.volume / 255);
        // The listener's own sounds sit at 0, 0, 0 in relative mode with no velocity, so they stay
        // with the listener as it moves between updates.
        int32_t isListener = ch.emitter && ch.emitter == listener;
        float origin[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
        sfxDriver->QS_Set(buffer, SFXBP_RELATIVE_MODE, isListener ? 1.0f : 0.0f);
        sfxDriver->QS_Setv(buffer, SFXBP_POSITION, isListener ? origin : ch.pos);
        if (ch.emitter && !isListener && Sfx_IsMobj(ch.emitter)) {
            velocity[0] = FIX2FLT(ch.emitter->momX) * 35;
            velocity[1] = FIX2FLT(ch.emitter->momY) * 35;
            velocity[2] = FIX2FLT(ch.emitter->momZ) * 35;
        }
        sfxDriver->QS_Setv(buffer, SFXBP_VELOCITY, velocity);
        return;
    }
    float volume, pan;
    Sfx_Place2D(ch, &volume, &pan);
    sfxDriver->QS_Set(buffer, SFXBP_VOLUME, volume * ch.volume * soundVolume / 255);
    sfxDriver->QS_Set(buffer, SFXBP_PAN, pan);
}

// ---------------------------------------------------------------------------
// Starting sounds

// The playing channel of the lowest priority not above the limit among
// those that pass the test; ties go to the later channel. -1 when none.
template <typename Test>
static int32_t Sfx_LowestPriority(const float *priorities, float limit, Test test)
{
    int32_t found = -1;
    for (int32_t i = 0; i < numChannels; i++) {
        if (!Sfx_IsPlaying(channels[i]) || !test(channels[i]) || priorities[i] > limit)
            continue;
        if (found < 0 || priorities[i] <= priorities[found])
            found = i;
    }
    return found;
}

static int32_t Sfx_HoldsSound(const SoundChannel &ch, int32_t id)
{
    // Idle buffers count too, as a stopped one can still hold its sample. Code that means audible
    // sounds tests Sfx_IsPlaying as well.
    return ch.buffer && ch.buffer->sample && ch.buffer->sample->id == id;
}

// Stops channels of the sound until fewer than its limit play; 0 when a
// channel that must go outranks the new sound.
static int32_t Sfx_MakeRoomForSound(const SoundSample *sample, float priority,
                                    const float *priorities)
{
    int32_t limit = soundInfoTable.items[sample->id].channels;
    if (limit <= 0)
        return 1;
    auto holds = [sample](const SoundChannel &ch) { return Sfx_HoldsSound(ch, sample->id); };
    // The loop ends because stopping a buffer must clear SFXBF_PLAYING, which Sfx_CountPlaying
    // tests. With a limit of 2 and channels at 600 and 300, a new sound at 500 stops the one at
    // 300, while a new sound at 200 finds no victim and is refused.
    while (Sfx_CountPlaying(sample->id) >= limit) {
        int32_t victim = Sfx_LowestPriority(priorities, priority, holds);
        if (victim < 0)
            return 0;
        sfxDriver->QS_Stop(channels[victim].buffer);
    }
    return 1;
}

// The rules are tried in this order, so an idle buffer holding another sound's sample is taken
// after those that hold this sound or nothing.
enum ChannelRule { RULE_SAME_SOUND, RULE_EMPTY, RULE_SAME_FORMAT, NUM_FORMAT_RULES };

static int32_t Sfx_FitsRule(const SoundChannel &ch, const SoundSample *sample, int32_t rule)
{
    // The buffer must not be null here; Sfx_ChooseChannel tests Sfx_IsFree first.
    const SoundBuffer *buffer = ch.buffer;
    if (buffer->bytes != sample->bytes || buffer->rate != sample->rate)
        return 0;
    if (rule == RULE_SAME_SOUND)
        return buffer->sample && buffer->sample->id == sample->id;
    if (rule == RULE_EMPTY)
        return !buffer->sample;
    return 1;
}

static int32_t Sfx_IsFree(const SoundChannel &ch, int32_t use3D)
{
    // Both sides are reduced to 0 or 1 before comparing, because the flag's bit need not equal
    // use3D.
    return ch.buffer && !(ch.buffer->flags & SFXBF_PLAYING) &&
           ((ch.buffer->flags & SFXBF_3D) != 0) == (use3D != 0);
}

// The channel for the sample: a free one of the right format first, then any
// free one, then the weakest playing one (which is stopped). -1 when none.
static int32_t Sfx_ChooseChannel(const SoundSample *sample, int32_t use3D, float priority,
                                 const float *priorities)
{
    for (int32_t rule = 0; rule < NUM_FORMAT_RULES; rule++) {
        for (int32_t i = 0; i < numChannels; i++) {
            if (Sfx_IsFree(channels[i], use3D) && Sfx_FitsRule(channels[i], sample, rule))
                return i;
        }
    }
    // A channel found here has the wrong format, so Sfx_FitBuffer will have to rebuild its buffer.
    for (int32_t i = 0; i < numChannels; i++) {
        if (Sfx_IsFree(channels[i], use3D))
            return i;
    }
    // The priorities were taken before Sfx_MakeRoomForSound stopped channels, but stopped ones are
    // skipped, so their outdated entries play no part.
    int32_t victim = Sfx_LowestPriority(priorities, priority, [use3D](const SoundChannel &ch) {
        return ((ch.buffer->flags & SFXBF_3D) != 0) == (use3D != 0);
    });
    if (victim >= 0)
        sfxDriver->QS_Stop(channels[victim].buffer);
    return victim;
}

static void Sfx_SetupChannel(SoundChannel &ch, float volume, float pitch, Mobj *emitter,
                             const float *point, int32_t flags)
{
    // The buffer keeps its flags from the previous sound, so both bits are cleared before this
    // sound's are set.
    ch.buffer->flags &= ~(SFXBF_REPEAT | SFXBF_DONT_STOP);
    if (flags & SF_REPEAT)
        ch.buffer->flags |= SFXBF_REPEAT;
    if (flags & SF_DONT_STOP)
        ch.buffer->flags |= SFXBF_DONT_STOP;
    // Clearing SFXCF_NO_UPDATE lets Sfx_ChannelUpdate place the new sound on a channel that last
    // played a detached one.
    ch.flags &= ~(SFXCF_NO_ORIGIN | SFXCF_NO_ATTENUATION | SFXCF_NO_UPDATE);
    ch.volume = volume;
    ch.frequency = pitch;
    ch.emitter = emitter;
    if (point)
        std::memcpy(ch.pos, point, sizeof(ch.pos));
    if (!emitter && !point)
        ch.flags |= SFXCF_NO_ORIGIN;
    if (flags & SF_NO_ATTENUATION)
        ch.flags |= SFXCF_NO_ATTENUATION;
}

// The channel's buffer made for the sample's format.
static int32_t Sfx_FitBuffer(SoundChannel &ch, const SoundSample *sample, int32_t use3D)
{
    if (ch.buffer->bytes == sample->bytes && ch.buffer->rate == sample->rate)
        return 1;
    // A different format takes a new buffer. If that fails, null stays in the channel, which is
    // then passed over until the buffers are recreated.
    sfxDriver->QS_DestroyBuffer(ch.buffer);
    ch.buffer = sfxDriver->QS_CreateBuffer(use3D ? SFXBF_3D : 0, sample->bytes * 8, sample->rate);
    return ch.buffer != nullptr;
}

int32_t Sfx_StartSound(SoundSample *sample, float volume, float pitch, Mobj *emitter,
                       const float *point, int32_t flags)
{
    int32_t use3D = sfx3D && (emitter || point);
    // Id 0 means any sound in Sfx_StopSound, so real ids start at 1; the upper bound keeps the
    // lookup in soundInfoTable within its items.
    if (!sfxAvail || !sample || sample->id < 1 || sample->id >= soundInfoTable.count || volume <= 0)
        return 0;
    int32_t now = Sys_ClockTics();
    float origin[3];
    const float *where = point;
    if (emitter) {
        origin[0] = FIX2FLT(emitter->x);
        origin[1] = FIX2FLT(emitter->y);
        origin[2] = FIX2FLT(emitter->z);
        where = origin;
    }
    float priority = Sfx_Priority(volume, now, where);
    float priorities[SFX_MAX_CHANNELS];
    for (int32_t i = 0; i < numChannels; i++)
        priorities[i] = Sfx_ChannelPriority(channels[i]);
    if (!Sfx_MakeRoomForSound(sample, priority, priorities))
        return 0;

    Sfx_CacheHit(sample->id);
    // The chosen buffer may now be stopped, destroyed and reloaded, so the refresh is held back.
    // Both ways out below must allow it again, or playing sounds would no longer be refreshed.
    Sfx_AllowRefresh(0);
    int32_t chosen = Sfx_ChooseChannel(sample, use3D, priority, priorities);
    if (chosen < 0 || !Sfx_FitBuffer(channels[chosen], sample, use3D)) {
        Sfx_AllowRefresh(1);
        return 0;  // no channel, or its new buffer could not be made
    }
    SoundChannel &ch = channels[chosen];
    Sfx_SetupChannel(ch, volume, pitch, emitter, point, flags);
    sfxDriver->QS_Load(ch.buffer, sample);
    Sfx_ChannelUpdate(ch);
    if (use3D) {
        // Sfx_ChannelUpdate sends a 3D buffer no distance volume, so a sound without attenuation
        // gets a range of 10000 to 20000 instead of 256 to 2025.
        int32_t far = ch.flags & SFXCF_NO_ATTENUATION;
        sfxDriver->QS_Set(ch.buffer, SFXBP_MIN_DISTANCE, far ? SFX_NO_ATTENUATION_MIN : SFX_MIN_DISTANCE);
        sfxDriver->QS_Set(ch.buffer, SFXBP_MAX_DISTANCE, far ? SFX_NO_ATTENUATION_MAX : SFX_MAX_DISTANCE);
    }
    sfxDriver->QS_Listener(SFXLP_UPDATE, 0);
    sfxDriver->QS_Play(ch.buffer);
    Sfx_AllowRefresh(1);
    ch.startTime = now;
    return 1;
}

// ---------------------------------------------------------------------------
// Stopping

int32_t Sfx_StopSound(int32_t id, Mobj *emitter)
{
    if (!sfxAvail)
        return 0;
    int32_t stopped = 0;
    for (int32_t i = 0; i < numChannels; i++) {
        SoundChannel &ch = channels[i];
        if (!Sfx_IsPlaying(ch) || (id && !Sfx_HoldsSound(ch, id)) || (emitter && ch.emitter != emitter))
            continue;
        // A detached sound plays on without position or updates, no longer matches its old
        // emitter, and is left out of the returned count.
        if (ch.buffer->flags & SFXBF_DONT_STOP) {
            ch.emitter = nullptr;
            ch.flags |= SFXCF_NO_ORIGIN | SFXCF_NO_UPDATE;
            continue;
        }
        sfxDriver->QS_Stop(ch.buffer);
        stopped++;
    }
    return stopped;
}

void Sfx_StopSoundGroup(int32_t group, Mobj *emitter)
{
    if (!sfxAvail)
        return;
    for (int32_t i = 0; i < numChannels; i++) {
        SoundChannel &ch = channels[i];
        // Unlike Sfx_StopSound, this also stops SFXBF_DONT_STOP buffers.
        if (Sfx_IsPlaying(ch) && ch.buffer->sample && ch.buffer->sample->group == group &&
            (!emitter || ch.emitter == emitter))
            sfxDriver->QS_Stop(ch.buffer);
    }
}

void Sfx_UnloadSoundID(int32_t id)
{
    if (!sfxAvail)
        return;
    Sfx_AllowRefresh(0);
    for (int32_t i = 0; i < numChannels; i++) {
        // Playing and idle buffers are reset alike, since both may still point at the sample.
        if (Sfx_HoldsSound(channels[i], id))
            sfxDriver->QS_Reset(channels[i].buffer);
    }
    Sfx_AllowRefresh(1);
}

int32_t Sfx_CountPlaying(int32_t id)
{
    int32_t count = 0;
    for (int32_t i = 0; i < numChannels; i++)
        count += Sfx_IsPlaying(channels[i]) && Sfx_HoldsSound(channels[i], id);
    return count;
}

static void Sfx_StopAllChannels(void)
{
    for (int32_t i = 0; i < numChannels; i++) {
        if (channels[i].buffer)
            sfxDriver->QS_Stop(channels[i].buffer);
    }
}

void Sfx_StopAll(void)
{
    if (!sfxAvail)
        return;
    listenerSector = nullptr;
    Sfx_StopAllChannels();
    Sfx_ShutdownCache();
}

int32_t Sfx_StopEmitterSounds(void)
{
    if (!sfxAvail)
        return 0;
    int32_t stopped = 0;
    for (int32_t i = 0; i < numChannels; i++) {
        SoundChannel &ch = channels[i];
        // A channel keeps its emitter after its sound ends, so the count can include idle
        // channels. Afterwards no channel points at a mobj.
        if (!ch.emitter)
            continue;
        ch.emitter = nullptr;
        if (ch.buffer) {
            sfxDriver->QS_Stop(ch.buffer);
            stopped++;
        }
    }
    listenerSector = nullptr;
    return stopped;
}

// ---------------------------------------------------------------------------
// Start, shutdown and the frame

static const char *Sfx_DriverName(int32_t type)
{
    // Indexed by the SFXD_ value without a check, so the order must follow those values.
    static const char *const names[] = {"DirectSound", "A3D", "OpenAL", "Compatible", "SDL_mixer",
                                        "Dummy"};
    return names[type];
}

static int32_t Sfx_DriverFromArgs(void)
{
    // The first match wins: a dedicated server gets the dummy driver whatever else is given, and
    // -a3d beats -oal.
    if (isDedicated || Arg_Present("-dummy"))
        return SFXD_DUMMY;
    if (Arg_Present("-a3d"))
        return SFXD_A3D;
    if (Arg_Present("-oal"))
        return SFXD_OPENAL;
    if (Arg_Present("-csd"))
        return SFXD_COMPAT;
    return SFXD_INTERNAL;
}

int32_t Sfx_Init(void)
{
    // Disabling by option counts as success: 1 is returned while sfxAvail stays 0.
    if (Arg_Present("-nosfx")) {
        Con_Message("Sfx_Init: Disabled.\n");
        return 1;
    }
    if (sfxAvail)
        return 1;
    int32_t type = Sfx_DriverFromArgs();
    Con_Message("Sfx_Init: Initializing %s...\n", Sfx_DriverName(type));
    if (!Sfx_Driver(type)) {
        Con_Message("Sfx_Init: Driver init failed. Sfx is disabled.\n");
        return 0;
    }
    sfxDriver->QS_Listener(SFXLP_UNITS_PER_METER, SFX_UNITS_PER_METER);
    sfxDriver->QS_Listener(SFXLP_DOPPLER, 1);
    sfxBits = 8;
    sfxRate = 11025;
    sfx3D = 0;
    last3D = sound3d;
    last16bit = sound16bit;
    lastRate = soundRate;
    lastUpdate = 0;
    listener = nullptr;
    // The channels must exist before Sfx_StartRefresh, because the thread walks them from its
    // first pass.
    Sfx_InitChannels();
    Sfx_ClearCache();
    sfxAvail = 1;
    Sfx_ResetReverb();
    Sfx_StartRefresh();
    return 1;
}

void Sfx_Shutdown(void)
{
    if (!sfxAvail)
        return;
    Sfx_AllowRefresh(0);
    // The thread may be asleep when the flag drops, so the wait below can last for a whole sleep.
    refreshRunning.store(0);
    Sys_AwaitThread(refreshThread);
    refreshThread = nullptr;
    // The cache goes while sfxAvail is still 1, as Sfx_UnloadSoundID does nothing once it is 0.
    Sfx_ShutdownCache();
    sfxAvail = 0;
    Sfx_DestroyBuffers();  // the refresh has stopped: nothing to hold back
    Z_Free(channels);
    channels = nullptr;
    numChannels = 0;
    sfxDriver->QS_Shutdown();
    sfxDriver = nullptr;
}

static void Sfx_CheckOutputFormat(void)
{
    if (sound3d != last3D) {
        last3D = sound3d;
        // Compared as on or off, so a change from 1 to 2 rebuilds nothing.
        if ((sound3d != 0) != (sfx3D != 0)) {
            sfx3D = sound3d != 0;
            Sfx_RecreateBuffers();
            Sfx_ResetReverb();
        }
    }
    if (soundRate != 11025 && soundRate != 22050 && soundRate != 44100) {
        Con_Message("sound-rate corrected to 11025.\n");
        soundRate = 11025;
    }
    if (sound16bit == last16bit && soundRate == lastRate)
        return;
    last16bit = sound16bit;
    lastRate = soundRate;
    int32_t bits = sound16bit ? 16 : 8;
    if (bits == sfxBits && soundRate == sfxRate)
        return;
    sfxBits = bits;
    sfxRate = soundRate;
    Sfx_ShutdownCache();  // before the buffers go: it resets those holding samples
    Sfx_RecreateBuffers();
}

void Sfx_Update(void)
{
    if (!sfxAvail)
        return;
    sfxDriver->QS_Event(SFXEV_BEGIN);
    Sfx_CheckOutputFormat();
    Sfx_PurgeCache();
    double now = Sys_ClockSeconds();
    // Format and cache are looked after on each call, placement just when the period has passed.
    // New sounds need not wait for it, as Sfx_StartSound places them itself.
    if (now - lastUpdate < SFX_UPDATE_PERIOD)
        return;
    lastUpdate = now;
    listener = S_ConsolePlayerMobj();
    for (int32_t i = 0; i < numChannels; i++) {
        if (Sfx_IsPlaying(channels[i]))
            Sfx_ChannelUpdate(channels[i]);
    }
    Sfx_ListenerUpdate();
}
