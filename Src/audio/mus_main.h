// The music front end: up to three music interfaces (MUS songs, external
// music, CD tracks) fed by their drivers, the choice of the first source
// with data in the order music-source prefers, and the music commands.
#ifndef MUS_MAIN_H
#define MUS_MAIN_H

#include "qx_defs.h"

#include <stdint.h>

enum MusicProperty { MUSIP_ID, MUSIP_VOLUME };

#define MUS_ID_SIZE 80  // room for an interface's identification text

struct MusicDriver {
    int32_t (*init)(void);  // nonzero on success
    void (*shutdown)(void);
};

// The head every interface begins with.
struct MusicInterface {
    int32_t (*init)(void);
    void (*update)(void);
    void (*set)(int32_t property, float value);
    int32_t (*get)(int32_t property, void *value);  // nonzero when answered
    void (*pause)(int32_t pause);
    void (*stop)(void);
};

struct MusInterface {
    MusicInterface gen;
    void *(*songBuffer)(int32_t size);  // the buffer the next play uses
    int32_t (*play)(int32_t looped);
};

struct ExtInterface {
    MusicInterface gen;
    void *(*songBuffer)(int32_t size);
    int32_t (*playFile)(const char *path, int32_t looped);
    int32_t (*playBuffer)(int32_t looped);
};

struct CDInterface {
    MusicInterface gen;
    int32_t (*play)(int32_t track, int32_t looped);
};

// The front end's variables.
extern int32_t musicVolume;  // music-volume, 0..255
extern int32_t musicSource;  // music-source: 0 MUS, 1 external, 2 CD

int32_t Mus_Init(void);  // always 1
void Mus_Shutdown(void);
void Mus_Update(void);
void Mus_SetVolume(float volume);
int32_t Mus_Stop(void);
int32_t Mus_Start(const MusicDefinition *def, int32_t looped);
int32_t Mus_IsMUSLump(int32_t lump);
int32_t Mus_GetMUS(const MusicDefinition *def);
int32_t Mus_GetExt(const MusicDefinition *def, char *path);
int32_t Mus_GetCD(const MusicDefinition *def);

// The console commands playmusic, playext and stopmusic.
int32_t CCmdPlayMusic(int32_t argc, char **argv);
int32_t CCmdPlayExt(int32_t argc, char **argv);
int32_t CCmdStopMusic(int32_t argc, char **argv);

#endif
