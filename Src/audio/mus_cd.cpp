// CD audio through the media-control command strings, looped by the engine.
#include "audio/mus_cd.h"

#include "Platform/plat_cdaudio.h"
#include "audio/sys_mixer.h"
#include "core/sys_timer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Commands go out as text to a device opened under the alias mycd, and one static state is kept
// for it. Init has to succeed first, because update, set, get, pause, stop and play all turn back
// while the initialized flag is 0. Play asks the device for the track's length, sends the play
// command and notes the start time and length. Update compares those with the clock and calls play
// again once a looped track has run out.
#define CD_COMMAND_SIZE 256
#define CD_ANSWER_SIZE 80

struct CDState {
    int32_t initialized;
    int32_t track;  // 0: none
    int32_t looped;
    double startTime;
    double length;  // seconds
    double pauseTime;
};

static CDState cd;

int32_t QU_WinCD(char *answer, size_t answerSize, const char *format, ...)
{
    // vsnprintf cuts a command longer than 255 characters instead of overrunning the array.
    char command[CD_COMMAND_SIZE], error[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(command, sizeof(command), format, args);
    va_end(args);
    if (PlatCD_Command(command, answer, answerSize, error, sizeof(error)))
        return 1;
    Con_Message("QU_WinCD: %s\n", error);
    return 0;
}

static int32_t QU_WinCDInit(void)
{
    if (cd.initialized)
        return 1;
    if (!QU_WinCD(nullptr, 0, "open cdaudio alias mycd") ||
        !QU_WinCD(nullptr, 0, "set mycd time format tmsf"))
        return 0;
    cd.track = 0;
    cd.initialized = 1;
    return 1;
}

static int32_t QU_WinCDPlay(int32_t track, int32_t looped);

void QU_WinCDShutdown(void)
{
    PlatCD_Shutdown();
    // Clearing the whole state also clears initialized, so a later init opens the device again.
    cd = CDState();
}

static void QU_WinCDUpdate(void)
{
    if (!cd.initialized || !cd.track || !cd.looped)
        return;
    if (Sys_ClockSeconds() - cd.startTime > cd.length)
        QU_WinCDPlay(cd.track, 1);
}

static void QU_WinCDSet(int32_t property, float value)
{
    if (!cd.initialized || property != MUSIP_VOLUME)
        return;
    // Adding 0.5 before the cast rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
    int32_t volume = std::clamp((int32_t)(value * 255 + 0.5f), 0, 255);
    Sys_MixerControl(MIX_LINE_CD, MIX_SET, MIX_CONTROL_VOLUME, volume);
}

static int32_t QU_WinCDGet(int32_t property, void *value)
{
    if (!cd.initialized || property != MUSIP_ID || !value)
        return 0;
    std::strcpy((char *)value, "Win/CD");
    return 1;
}

static void QU_WinCDPause(int32_t pause)
{
    if (!cd.initialized)
        return;
    QU_WinCD(nullptr, 0, "%s mycd", pause ? "pause" : "play");
    // Resuming moves the start forward by the time spent paused: a pause at 100 s ended at 130 s
    // adds 30 s, so the loop point moves with it.
    if (pause)
        cd.pauseTime = Sys_ClockSeconds();
    else
        cd.startTime += Sys_ClockSeconds() - cd.pauseTime;
}

static void QU_WinCDStop(void)
{
    if (!cd.initialized || !cd.track)
        return;
    cd.track = 0;
    QU_WinCD(nullptr, 0, "stop mycd");
}

static int32_t QU_WinCDPlay(int32_t track, int32_t looped)
{
    if (!cd.initialized)
        return 0;
    char answer[CD_ANSWER_SIZE];
    if (!QU_WinCD(answer, sizeof(answer), "status mycd length track %i", track))
        return 0;
    int minutes = 0, seconds = 0;
    if (std::sscanf(answer, "%i:%i", &minutes, &seconds) != 2)
        return 0;
    double length = minutes * 60 + seconds;
    if (length <= 0)
        return 0;
    // The end position packs track, minutes and seconds from the low byte up: track 2 of 3:25
    // gives 2 + 3 * 256 + 25 * 65536 = 1639170. The bare track number used as the start is minute
    // 0, second 0 in the same packing.
    int32_t end = (track & 0xFF) | (minutes & 0xFF) << 8 | (seconds & 0xFF) << 16;
    if (!QU_WinCD(nullptr, 0, "play mycd from %i to %i", track, end))
        return 0;
    // The state changes only after the device has accepted the command. When a loop restart fails,
    // the old start time stays and the next update tries again.
    cd.looped = looped;
    cd.startTime = Sys_ClockSeconds();
    cd.length = length;
    cd.track = track;
    return track;
}

CDInterface musdWinCD = {
    {QU_WinCDInit, QU_WinCDUpdate, QU_WinCDSet, QU_WinCDGet, QU_WinCDPause, QU_WinCDStop},
    QU_WinCDPlay,
};
