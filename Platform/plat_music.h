// Music output over SDL2_mixer: one output device for all music, into which
// one more source (the MIDI synthesizer) is mixed, and songs (module songs or streams of any
// format the mixer reads) from files or from memory. One song plays at a
// time; the gain of each song is its own, so the stream volume and the CD
// line can differ.
#ifndef PLAT_MUSIC_H
#define PLAT_MUSIC_H

#include <stddef.h>
#include <stdint.h>

#define MUSIC_OUTPUT_RATE 44100

struct PlatSong;

// A source of samples mixed into the output after the songs: it adds frames
// of interleaved 16-bit stereo into out. Runs on the output's thread.
typedef void (*MusicSourceFunc)(int16_t *out, int32_t frames);

// Opens the output (counted: every open needs its close); 0 with the reason
// in error when there is no audio output.
int32_t PlatMusic_Open(char *error, size_t errorSize);
void PlatMusic_Close(void);

// The one extra source (the MIDI synthesizer), or null for none.
void PlatMusic_SetSource(MusicSourceFunc source);

// A song from a file, or from memory that the song takes over (it is freed
// with the song, with free()). Null with the reason in error.
PlatSong *PlatMusic_LoadFile(const char *path, char *error, size_t errorSize);
PlatSong *PlatMusic_LoadMemory(void *data, size_t size, char *error, size_t errorSize);
void PlatMusic_Free(PlatSong *song);

// Starts the song from its beginning, once or looping without end; the
// song playing before stops. 0 with the reason in error.
int32_t PlatMusic_Play(PlatSong *song, int32_t looped, char *error, size_t errorSize);
// Pause, resume and halt act only when the song is the one playing.
void PlatMusic_Pause(PlatSong *song, int32_t paused);
void PlatMusic_Halt(PlatSong *song);
int32_t PlatMusic_IsPlaying(PlatSong *song);
// The song's gain 0..1, kept for its next play and applied now if it plays.
void PlatMusic_SetGain(PlatSong *song, float gain);
// Seconds, or 0 when the format does not tell.
double PlatMusic_Length(PlatSong *song);

#endif
