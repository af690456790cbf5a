// The external-music driver over the music output: the "Ext" interface plays
// a file or the song buffer as one song (module or stream: the output tells
// them apart), the "CD" interface plays track files.
#include "audio/mus_ext.h"

#include "Platform/plat_cdaudio.h"
#include "Platform/plat_music.h"
#include "qx_exports.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Plays one song at a time through the music output and passes CD tracks to the track player, with
// one static state behind both interfaces. The driver's init opens the output and has to come
// before the interfaces are used. For a song in memory the caller gets a buffer, fills it and then
// asks for it to be played, at which point the loaded song takes the buffer over; a file is loaded
// straight from its path. Both ways free the old song first and end in the same start step, which
// applies the stored volume.
struct ExtState {
    int32_t driverReady;
    int32_t initialized;
    void *buffer;  // the song buffer, until a song takes it over
    size_t bufferSize;
    // Null when nothing is loaded. A stopped song stays here until another is loaded or the driver
    // shuts down.
    PlatSong *song;
    int32_t volume;  // 0..255, the last set
    float cdGain;    // found at start, put back at shutdown
};

// Volume 255 is gain 1, so songs play at full level until a volume is set.
static ExtState ext = {0, 0, nullptr, 0, nullptr, 255, 1};

static float Ext_Gain(int32_t volume)
{
    return (float)volume / 255.0f;
}

static int32_t Ext_VolumeOf(float value)
{
    // Rounds to the nearest step, then limits the result: 0.5 becomes 128, and 1.2 becomes 306 and
    // is held at 255.
    return std::clamp((int32_t)(value * 255 + 0.5f), 0, 255);
}

//===========================================================================
// The driver
//===========================================================================

static int32_t QU_FModInit(void)
{
    if (ext.driverReady)
        return 1;
    char error[256];
    if (!PlatMusic_Open(error, sizeof(error))) {
        Con_Message("QU_FModInit: Init failed. (%s)\n", error);
        return 0;
    }
    // With this flag down, the Ext init runs its setup again after the driver has been reopened.
    ext.initialized = 0;
    ext.driverReady = 1;
    return 1;
}

static void Ext_FreeSong(void)
{
    PlatMusic_Free(ext.song);
    // Forgetting the pointer keeps the next load or the shutdown from freeing the same song twice.
    ext.song = nullptr;
}

static void Ext_FreeBuffer(void)
{
    std::free(ext.buffer);
    ext.buffer = nullptr;
    ext.bufferSize = 0;
}

static void QU_FModShutdown(void)
{
    if (!ext.driverReady)
        return;
    // Both flags fall first, so a second shutdown returns at once. The song is freed and the CD
    // gain put back before the output closes.
    ext.driverReady = 0;
    ext.initialized = 0;
    Ext_FreeSong();
    Ext_FreeBuffer();
    PlatCD_Stop();
    PlatCD_SetGain(ext.cdGain);
    PlatMusic_Close();
}

MusicDriver musdFMod = {QU_FModInit, QU_FModShutdown};

//===========================================================================
// Ext
//===========================================================================

static int32_t QU_FModExtInit(void)
{
    if (ext.initialized)
        return 1;
    Ext_FreeBuffer();
    ext.song = nullptr;
    ext.initialized = 1;
    return 1;
}

static void QU_FModExtUpdate(void)
{
}

static void QU_FModExtSet(int32_t property, float value)
{
    if (!ext.initialized || property != MUSIP_VOLUME)
        return;
    // The value is stored even when no song is loaded, because Ext_StartSong gives it to the next
    // one.
    ext.volume = Ext_VolumeOf(value);
    PlatMusic_SetGain(ext.song, Ext_Gain(ext.volume));
}

static int32_t QU_FModExtGet(int32_t property, void *value)
{
    if (!ext.initialized || property != MUSIP_ID || !value)
        return 0;
    std::strcpy((char *)value, "FMod/Ext");
    return 1;
}

static void QU_FModExtPause(int32_t pause)
{
    if (ext.initialized)
        PlatMusic_Pause(ext.song, pause);
}

static void QU_FModExtStop(void)
{
    if (ext.initialized)
        PlatMusic_Halt(ext.song);  // it stays loaded
}

static void *QU_FModExtSongBuffer(int32_t size)
{
    if (!ext.initialized || size < 0)
        return nullptr;
    // A buffer that was asked for but never played is released here, so an earlier pointer from
    // this function is dead after the call.
    Ext_FreeBuffer();
    // malloc may answer null for 0 bytes, which would look like a failure; an empty song therefore
    // gets 1 byte while its recorded size stays 0.
    ext.buffer = std::malloc(size ? (size_t)size : 1);
    ext.bufferSize = ext.buffer ? (size_t)size : 0;
    return ext.buffer;
}

// The song replaces the current one and plays at the last volume set.
static int32_t Ext_StartSong(PlatSong *song, int32_t looped, const char *error)
{
    if (!song) {
        Con_Message("QU_FModExt: %s\n", error);
        return 0;
    }
    // The song is stored before playing is tried, so one that fails to play still has an owner and
    // is freed later.
    ext.song = song;
    PlatMusic_SetGain(song, Ext_Gain(ext.volume));
    char playError[256];
    if (!PlatMusic_Play(song, looped, playError, sizeof(playError))) {
        Con_Message("QU_FModExt: %s\n", playError);
        return 0;
    }
    return 1;
}

static int32_t QU_FModExtPlayFile(const char *path, int32_t looped)
{
    if (!ext.initialized)
        return 0;
    // The old song goes before the new one is loaded, so a failed load leaves no song at all.
    Ext_FreeSong();
    char error[256];
    PlatSong *song = PlatMusic_LoadFile(path, error, sizeof(error));
    return Ext_StartSong(song, looped, error);
}

static int32_t QU_FModExtPlayBuffer(int32_t looped)
{
    // Each filled buffer can be played once: the pointer is cleared below whether loading works or
    // not, and a second call without a new song buffer returns 0.
    if (!ext.initialized || !ext.buffer)
        return 0;
    Ext_FreeSong();
    char error[256];
    PlatSong *song = PlatMusic_LoadMemory(ext.buffer, ext.bufferSize, error, sizeof(error));
    ext.buffer = nullptr;  // the song has it now
    ext.bufferSize = 0;
    return Ext_StartSong(song, looped, error);
}

ExtInterface musdFModExt = {
    {QU_FModExtInit, QU_FModExtUpdate, QU_FModExtSet, QU_FModExtGet, QU_FModExtPause,
     QU_FModExtStop},
    QU_FModExtSongBuffer,
    QU_FModExtPlayFile,
    QU_FModExtPlayBuffer,
};

//===========================================================================
// CD
//===========================================================================

static int32_t QU_FModCDInit(void)
{
    // The gain is read before QU_FModCDSet can change it, so that QU_FModShutdown can put it back.
    ext.cdGain = PlatCD_Gain();
    return ext.driverReady;
}

static void QU_FModCDSet(int32_t property, float value)
{
    if (ext.driverReady && property == MUSIP_VOLUME)
        PlatCD_SetGain(Ext_Gain(Ext_VolumeOf(value)));
}

static int32_t QU_FModCDGet(int32_t property, void *value)
{
    if (!ext.driverReady || property != MUSIP_ID || !value)
        return 0;
    std::strcpy((char *)value, "FMod/CD");
    return 1;
}

static void QU_FModCDStop(void)
{
    PlatCD_Stop();
}

static int32_t QU_FModCDPlay(int32_t track, int32_t looped)
{
    char error[256];
    // The reason for a failure is dropped here; the caller sees only the result.
    return PlatCD_PlayTrack(track, looped, error, sizeof(error));
}

// Looping is handed to the player together with the track, so the empty update of the Ext
// interface serves here too.
CDInterface musdFModCD = {
    {QU_FModCDInit, QU_FModExtUpdate, QU_FModCDSet, QU_FModCDGet, PlatCD_Pause, QU_FModCDStop},
    QU_FModCDPlay,
};
