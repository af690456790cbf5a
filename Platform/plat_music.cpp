// Music output over SDL2_mixer: the output device with the MIDI synthesizer
// mixed in after the mixer's own music, and the songs of the file layer.
#include "Platform/plat_music.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

// Opens one shared output device, plays one song at a time on it and lets an extra source add
// samples after the mixer has done its part. PlatMusic_Open comes first, since loading and playing
// fail without it, and the device closes with the last matching PlatMusic_Close. currentSong
// records which song holds the mixer's single music channel, and the calls that control a song
// compare against it so that they leave another song alone. The extra source runs on the audio
// thread and is passed through an atomic pointer.
struct PlatSong {
    Mix_Music *music;
    void *memory;  // the song's data when it plays from memory
    float gain;
};

static int32_t outputOpens;  // opens not yet closed
static PlatSong *currentSong;
static std::atomic<MusicSourceFunc> extraSource;

static void PlatMusic_MixSource(void *user, Uint8 *stream, int length)
{
    // Loaded once, so the pointer tested is the one called even if the source changes meanwhile.
    // Four bytes are one frame of two 16-bit samples: 4096 bytes are 1024 frames.
    if (MusicSourceFunc source = extraSource.load())
        source((int16_t *)stream, length / 4);
}

// The source's own functions lock what it shares with this thread.
void PlatMusic_SetSource(MusicSourceFunc source)
{
    extraSource = source;
}

static void PlatMusic_Error(char *error, size_t errorSize, const char *what)
{
    std::snprintf(error, errorSize, "%s: %s", what, Mix_GetError());
}

int32_t PlatMusic_Open(char *error, size_t errorSize)
{
    if (outputOpens) {
        outputOpens++;
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::snprintf(error, errorSize, "no audio: %s", SDL_GetError());
        return 0;
    }
    // The result is not checked, so a missing decoder does not keep the output from opening.
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_MOD);
    if (Mix_OpenAudio(MUSIC_OUTPUT_RATE, AUDIO_S16SYS, 2, 1024) != 0) {
        PlatMusic_Error(error, errorSize, "the audio output cannot open");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    Mix_SetPostMix(PlatMusic_MixSource, nullptr);
    outputOpens = 1;
    return 1;
}

void PlatMusic_Close(void)
{
    // An extra close is ignored, and with two opens the first close just lowers the count to 1.
    if (!outputOpens || --outputOpens)
        return;
    Mix_HaltMusic();
    currentSong = nullptr;
    // The callback is taken off before the device goes. Songs are not freed here; they stay with
    // their owner.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

static PlatSong *PlatMusic_NewSong(Mix_Music *music, void *memory)
{
    PlatSong *song = new PlatSong();
    song->music = music;
    song->memory = memory;
    song->gain = 1;
    return song;
}

PlatSong *PlatMusic_LoadFile(const char *path, char *error, size_t errorSize)
{
    Mix_Music *music = outputOpens ? Mix_LoadMUS(path) : nullptr;
    if (!music) {
        PlatMusic_Error(error, errorSize, path);
        return nullptr;
    }
    return PlatMusic_NewSong(music, nullptr);
}

PlatSong *PlatMusic_LoadMemory(void *data, size_t size, char *error, size_t errorSize)
{
    Mix_Music *music = nullptr;
    // SDL takes the size as an int. It reads the data in place, so the memory must live as long as
    // the song; the 1 lets the mixer close the reader itself.
    if (outputOpens && data && size <= (size_t)INT32_MAX)
        music = Mix_LoadMUS_RW(SDL_RWFromConstMem(data, (int)size), 1);
    if (!music) {
        PlatMusic_Error(error, errorSize, "the song cannot be read");
        // The data is taken over even on failure, so the caller must not free it after this call.
        std::free(data);
        return nullptr;
    }
    return PlatMusic_NewSong(music, data);
}

void PlatMusic_Free(PlatSong *song)
{
    if (!song)
        return;
    if (song == currentSong) {
        Mix_HaltMusic();
        currentSong = nullptr;
    }
    Mix_FreeMusic(song->music);  // before the data it reads from
    std::free(song->memory);
    delete song;
}

static void PlatMusic_ApplyGain(const PlatSong *song)
{
    // Adding 0.5 rounds to the nearest of the mixer's steps up to 128: a gain of 0.7 gives 90.1,
    // so 90.
    Mix_VolumeMusic((int)(std::clamp(song->gain, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
}

int32_t PlatMusic_Play(PlatSong *song, int32_t looped, char *error, size_t errorSize)
{
    if (!song || !outputOpens) {
        std::snprintf(error, errorSize, "no song");
        return 0;
    }
    // The mixer has one music volume, so it is set for this song before its first samples are
    // heard.
    PlatMusic_ApplyGain(song);
    if (Mix_PlayMusic(song->music, looped ? -1 : 1) != 0) {
        PlatMusic_Error(error, errorSize, "the song cannot play");
        currentSong = nullptr;
        return 0;
    }
    currentSong = song;
    return 1;
}

void PlatMusic_Pause(PlatSong *song, int32_t paused)
{
    if (!song || song != currentSong)
        return;
    if (paused)
        Mix_PauseMusic();
    else
        Mix_ResumeMusic();
}

void PlatMusic_Halt(PlatSong *song)
{
    if (!song || song != currentSong)
        return;
    Mix_HaltMusic();
    currentSong = nullptr;
}

int32_t PlatMusic_IsPlaying(PlatSong *song)
{
    // A paused song still counts as playing. One that ended by itself remains currentSong, but the
    // mixer then reports that nothing plays.
    return song && song == currentSong && Mix_PlayingMusic();
}

void PlatMusic_SetGain(PlatSong *song, float gain)
{
    if (!song)
        return;
    // Stored as given; the limits are applied when the volume is set.
    song->gain = gain;
    if (song == currentSong)
        PlatMusic_ApplyGain(song);
}

double PlatMusic_Length(PlatSong *song)
{
    double length = song ? Mix_MusicDuration(song->music) : 0;
    // The mixer gives a negative length when it cannot tell, which becomes 0 here.
    return length > 0 ? length : 0;
}
