// The sound front end: the one door to sound effects for the engine and the
// game. It starts and stops the effects layer, runs its per-frame work,
// decides how each request plays (links, distance, random pitch, exclusion
// groups), records logical sounds and offers `playsound`.
#include "audio/s_main.h"

#include "audio/mus_main.h"
#include "defs/def_main.h"

#include "audio/s_cache.h"
#include "audio/s_logical.h"
#include "audio/s_sfx.h"
#include "core/m_fixed.h"
#include "core/qx_game.h"
#include "core/qx_state.h"
#include "defs/def_lookup.h"

#include <strings.h>

#include <cstdlib>

int32_t soundVolume = 255;
int32_t soundInfo = 0;
int32_t soundRate = 11025;
int32_t sound16bit = 0;
int32_t sound3d = 0;
float soundReverbVolume = 1;

static int32_t noPitch;  // -nopitch

// ---------------------------------------------------------------------------
// Helpers

Mobj *S_ConsolePlayerMobj(void)
{
    // Player 0 until the network main gives the console player's number.
    return players[0].mobj;
}

float S_PointDistance(const Mobj *mo, const float *point)
{
    if (!mo || !point)
        return 0;
    float flat = Util_ApproxDistance(point[0] - FIX2FLT(mo->x), point[1] - FIX2FLT(mo->y));
    return Util_ApproxDistance(point[2] - FIX2FLT(mo->z), flat);
}

static int32_t S_SoundNumber(int32_t id)
{
    return (int32_t)((uint32_t)id & SFXID_NUMBER_MASK);
}

SoundInfo *S_GetSoundInfo(int32_t id, float *pitch, float *volume)
{
    if (id <= 0 || id >= soundInfoTable.count)
        return nullptr;
    SoundInfo *info = &soundInfoTable.items[id];
    for (int32_t links = 0; info->link && links < SOUND_MAX_LINKS; links++) {
        info = info->link;
        if (pitch && info->linkPitch > 0)
            *pitch = info->linkPitch / 128.0f;
        if (volume && info->linkVolume != -1)
            *volume += info->linkVolume / 127.0f;
    }
    return info;
}

int32_t S_IsRepeating(int32_t id)
{
    if ((uint32_t)id & SFXID_REPEAT)
        return 1;
    const SoundInfo *info = S_GetSoundInfo(S_SoundNumber(id), nullptr, nullptr);
    return info && info->flags & SF_REPEAT;
}

// ---------------------------------------------------------------------------
// Start, shutdown and the frame

// The music volume last sent; -1 so that the first frame sends it.
static int32_t lastMusicVolume = -1;

// The music volume when it changed since the last time.
static void S_ApplyMusicVolume(void)
{
    if (musicVolume != lastMusicVolume) {
        lastMusicVolume = musicVolume;
        Mus_SetVolume(musicVolume / 255.0f);
    }
}

int32_t S_StartMusicNum(int32_t id, int32_t looped)
{
    if (id < 0 || id >= qxDefs.counts[DK_MUSIC].count)
        return 0;
    if (isDedicated)
        return 1;
    if (verbose > 0)
        Con_Message("S_StartMusic: %s.\n", qxDefs.music[id].id);
    S_ApplyMusicVolume();  // a volume set in this frame holds from the song's start
    return Mus_Start(&qxDefs.music[id], looped);
}

int32_t S_StartMusic(const char *id, int32_t looped)
{
    int32_t number = Def_GetMusicNum(id);
    if (number < 0) {
        Con_Message("S_StartMusic: song %s not defined.\n", id);
        return 0;
    }
    return S_StartMusicNum(number, looped);
}

int32_t S_StopMusic(void)
{
    return Mus_Stop();
}

int32_t S_Init(void)
{
    if (Arg_Present("-nosound"))
        return 1;
    noPitch = Arg_Present("-nopitch");
    int32_t sfxOk = Sfx_Init();
    int32_t musOk = Mus_Init();
    Con_Message("S_Init: %s.\n", sfxOk && musOk ? "OK" : "Errors during initialization.");
    return sfxOk && musOk;
}

void S_Shutdown(void)
{
    Sfx_Shutdown();
    Mus_Shutdown();
}

void S_Reset(void)
{
    Sfx_StopAll();
    S_StopMusic();
}

void S_StartFrame(void)
{
    S_ApplyMusicVolume();
    Sfx_Update();
    Mus_Update();
    S_LogicalSoundPurge();
}

void S_EndFrame(void)
{
    if (sfxAvail)
        sfxDriver->QS_Event(SFXEV_END);
}

void S_Drawer(void)
{
    // Still to come: the channel overlay (sound-info), with the font renderer.
}

// ---------------------------------------------------------------------------
// Exported sound functions

// The distance test: 1 when the sound may play.
static int32_t S_InRange(const SoundInfo *info, int32_t id, const Mobj *origin, const float *point)
{
    if (info->flags & SF_NO_ATTENUATION || (uint32_t)id & SFXID_NO_DISTANCE)
        return 1;
    const Mobj *listener = S_ConsolePlayerMobj();
    float where[3];
    if (origin) {
        where[0] = FIX2FLT(origin->x);
        where[1] = FIX2FLT(origin->y);
        where[2] = FIX2FLT(origin->z);
        point = where;
    }
    return S_PointDistance(listener, point) <= SOUND_MAX_DISTANCE;
}

static float S_RandomShift(uint32_t flags)
{
    float shift = 0;
    if (flags & SF_RANDOM_SHIFT)
        shift += (Util_RandomFloat() - Util_RandomFloat()) * 7 / 255;
    if (flags & SF_RANDOM_SHIFT2)
        shift += (Util_RandomFloat() - Util_RandomFloat()) * 15 / 255;
    return shift;
}

int32_t S_LocalSoundAtVolumeFrom(int32_t id, Mobj *origin, float *point, float volume)
{
    int32_t number = S_SoundNumber(id);
    if (isDedicated || number <= 0 || number >= soundInfoTable.count || soundVolume <= 0 ||
        volume <= 0)
        return 0;
    float pitch = 1;
    SoundInfo *info = S_GetSoundInfo(number, &pitch, &volume);
    int32_t repeating = S_IsRepeating(id);
    if (!S_InRange(info, id, origin, point))
        return 0;
    SoundSample *sample = Sfx_Cache(number);
    if (!sample) {
        if (verbose > 0 && sfxAvail)
            Con_Message("S_LocalSoundAtVolumeFrom: Sound %i caching failed.\n", number);
        return 0;
    }
    if (!noPitch)
        pitch += S_RandomShift(info->flags);
    if (info->group)
        Sfx_StopSoundGroup(info->group, info->flags & SF_GLOBAL_EXCLUDE ? nullptr : origin);
    int32_t flags = repeating ? SF_REPEAT : 0;
    if (info->flags & SF_NO_ATTENUATION || (uint32_t)id & SFXID_NO_DISTANCE)
        flags |= SF_NO_ATTENUATION;
    flags |= info->flags & SF_DONT_STOP;
    return Sfx_StartSound(sample, volume, pitch, origin, point, flags);
}

int32_t S_LocalSoundAtVolume(int32_t id, Mobj *origin, float volume)
{
    return S_LocalSoundAtVolumeFrom(id, origin, nullptr, volume);
}

int32_t S_LocalSound(int32_t id, Mobj *origin)
{
    return S_LocalSoundAtVolumeFrom(id, origin, nullptr, 1);
}

int32_t S_LocalSoundFrom(int32_t id, float *point)
{
    return S_LocalSoundAtVolumeFrom(id, nullptr, point, 1);
}

int32_t S_StartSound(int32_t id, Mobj *origin)
{
    // Still to come: Sv_Sound tells the clients, with the server.
    S_LogicalSoundAdd(id, origin, S_IsRepeating(id));
    return S_LocalSound(id, origin);
}

int32_t S_StartSoundAtVolume(int32_t id, Mobj *origin, float volume)
{
    // Still to come: Sv_SoundAtVolume tells the clients, with the server.
    S_LogicalSoundAdd(id, origin, S_IsRepeating(id));
    return S_LocalSoundAtVolume(id, origin, volume);
}

int32_t S_ConsoleSound(int32_t id, Mobj *origin, int32_t player)
{
    // Still to come: Sv_Sound tells that player's computer, with the server.
    if (player == 0)  // the console player, until the network main gives its number
        S_LocalSound(id, origin);
    return 1;
}

int32_t S_StopSound(int32_t id, Mobj *origin)
{
    Sfx_StopSound(S_SoundNumber(id), origin);
    S_LogicalSoundStop(id, origin);
    // Still to come: when logical sounds were removed, Sv_StopSound tells
    // the clients, with the server.
    return 0;
}

int32_t S_IsPlaying(int32_t id, Mobj *origin)
{
    return S_LogicalSoundIsPlaying(id, origin);
}

int32_t S_LevelChange(void)
{
    S_LogicalSoundClear();
    Sfx_StopEmitterSounds();
    return 0;
}

// ---------------------------------------------------------------------------
// playsound

static int32_t S_PlaySoundCommand(int32_t argc, char **argv)
{
    if (argc < 2) {
        Con_Printf("Usage: %s (id) (volume) at (x) (y) (z)\n", argv[0]);
        Con_Printf("(volume) must be in 0..1, but may be omitted.\n");
        Con_Printf("'at (x) (y) (z)' may also be omitted.\n");
        Con_Printf("The sound is always played locally.\n");
        return 1;
    }
    int32_t id = Def_GetSoundNum(argv[1]);
    float volume = 1;
    int32_t at = 2;
    if (argc > 2 && strcasecmp(argv[2], "at")) {
        volume = std::strtof(argv[2], nullptr);
        at = 3;
    }
    float point[3];
    int32_t hasPoint = argc - at >= 4 && !strcasecmp(argv[at], "at");
    for (int32_t i = 0; hasPoint && i < 3; i++)
        point[i] = std::strtof(argv[at + 1 + i], nullptr);
    if (volume <= 0)
        return 1;
    if (volume > 1)
        volume = 1;
    if (hasPoint)
        S_LocalSoundAtVolumeFrom(id, nullptr, point, volume);
    else
        S_LocalSoundAtVolume(id, nullptr, volume);
    return 1;
}

static const CCmd soundCommands[] = {
    {"playsound", S_PlaySoundCommand, "Play a sound effect."},
    {nullptr, nullptr, nullptr},
};

void S_Register(void)
{
    Con_AddCommandList(soundCommands);
}
