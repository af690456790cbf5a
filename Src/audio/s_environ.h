// The sound environment: the material class of a wall texture, and the four
// reverb values of every sector, computed once per map from the materials
// of the walls around it and the space they enclose.
#ifndef S_ENVIRON_H
#define S_ENVIRON_H

#include "qx_map.h"

enum SoundEnvClass { SEC_NONE, SEC_METAL, SEC_ROCK, SEC_WOOD, SEC_CLOTH, NUM_SOUND_ENV_CLASSES };

// The class of a texture name from the texture-environment definitions
// ("Metal", "Rock", "Wood", "Cloth"); SEC_NONE when no definition lists it.
int32_t S_TextureEnvClass(const char *name);

// What the level setup knows when it computes the reverbs: every sector's
// bounding box (sector order), the name of a wall texture number (null when
// none), and the sky flat.
typedef struct ReverbSources {
    const FloatBox *sectorBoxes;
    const char *(*textureName)(int32_t texture);
    int32_t skyFlat;
} ReverbSources;

// Sets every sector's reverb values; the subsectors' boxes and midpoints
// must be known. The level render setup calls it.
void S_CalcSectorReverbs(const ReverbSources *sources);

#endif
