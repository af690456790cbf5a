// CD audio over track files: each track of the disc is a music file
// ("track02.ogg" and the like) found by the engine's finder, played through
// the music output. Two doors: direct track play for the file layer's CD
// functions, and the command strings of a media-control device:
//   open cdaudio alias NAME        set NAME time format tmsf
//   status NAME length track N     (answer "mm:ss")
//   play NAME from N to POSITION   play NAME   pause NAME   stop NAME   close NAME
// Positions are packed track/minute/second/frame bytes, the track lowest.
#ifndef PLAT_CDAUDIO_H
#define PLAT_CDAUDIO_H

#include <stddef.h>
#include <stdint.h>

// Puts the file of track into path (size bytes); 0 when the disc has no such
// track.
typedef int32_t (*CDTrackFinder)(int32_t track, char *path, size_t size);

void PlatCD_SetTrackFinder(CDTrackFinder finder);

// Sees every command string before it runs (tests); null for none.
typedef void (*CDCommandWatcher)(const char *command);
void PlatCD_SetCommandWatcher(CDCommandWatcher watcher);

// Runs one command; 1 with the answer (when wanted) in answer, else 0 with
// the reason in error.
int32_t PlatCD_Command(const char *command, char *answer, size_t answerSize, char *error,
                       size_t errorSize);

// Plays a track from its start, once or looping; 0 with the reason in error.
int32_t PlatCD_PlayTrack(int32_t track, int32_t looped, char *error, size_t errorSize);
void PlatCD_Pause(int32_t paused);
void PlatCD_Stop(void);
int32_t PlatCD_IsPlaying(void);

// The gain of CD audio, 0..1 (1 at start).
void PlatCD_SetGain(float gain);
float PlatCD_Gain(void);

// Closes every device and frees the track; the output is closed once per open.
void PlatCD_Shutdown(void);

#endif
