// Effect textures: shared detail-texture instances, the four light
// textures, the three lens flares, the light maps of light and decoration
// definitions, the shiny and mask maps of reflections, and the system set
// that outlives the runtime textures.
#ifndef GL_FXTEX_H
#define GL_FXTEX_H

#include "qx_defs.h"

#include <cstdint>

#define NUM_LIGHT_TEXTURES 4
#define NUM_FLARE_TEXTURES 3
#define DLIGHT_SIDE 64

enum LightTexture {
    LST_DYNAMIC,       // "DLIGHT"
    LST_GRADIENT,      // "WallGlow"
    LST_RADIO_CO,      // open corner
    LST_RADIO_CC       // closed corner
};

// One detail texture, shared by every detail definition of the same lump,
// contrast and external file; the list owns them.
typedef struct DetailTexture {
    struct DetailTexture *next;
    int32_t lump;          // -1 for an external file
    float contrast;        // rounded to one decimal
    uint32_t texture;      // 0 until loaded
    char *external;        // a copy of the definition's file name, or null
} DetailTexture;

// The instance of the lump, contrast (rounded) and path (both null, or
// equal ignoring case); a new one with no texture when there is none.
DetailTexture *GL_GetDetailInstance(int32_t lump, float contrast, const char *path);

// The instance's texture, loaded on first use; 0 for a negative lump
// without a path and for a lump or file that does not load.
uint32_t GL_LoadDetailTexture(int32_t lump, float strength, const char *path);

// The detail texture of a wall texture (isTexture) or flat number, from the
// newest detail definition naming it; its definition into *def (when not
// null). 0 when none names it, and for a negative number.
uint32_t GL_GetDetailTexture(int32_t number, int32_t isTexture, DetailDefinition **def);

// The light texture (LightTexture), made on first use; 0 above 3. The
// dynamic light also sets curTexInfo to 64 x 64, not masked. A missing or
// misshapen DLIGHT lump is a fatal error.
uint32_t GL_SetLightTexture(int32_t which);

// The name of the dynamic-light texture, 0 until it is made.
uint32_t GL_DynamicLightTexture(void);

// Flare 0 "FLARE", 1 "BRFLARE" (64 x 64) or 2 "BIGFLARE" (128 x 128), made
// on first use, curTexInfo set to its size; 0 outside 0-2. A missing lump or
// one of another size is a fatal error.
uint32_t GL_PrepareFlareTexture(int32_t which);

// Makes the map's texture once: "-" none, an empty name or a map that does
// not load the dynamic light. GL_DeleteLightMap deletes it unless it is the
// dynamic light, and clears it.
void GL_LoadLightMap(LightMapDefinition *map);
void GL_DeleteLightMap(LightMapDefinition *map);

// Nothing unless the texture manager is up: the dynamic light and wall
// glow, and with withLightMaps every light map of the lights and the
// decoration lights.
void GL_LoadSystemTextures(int32_t withLightMaps);

// Deletes the light maps and the four light textures.
void GL_ClearSystemTextures(void);

// 0 without the definition or its shiny map's owner; else 1 once the shiny
// map (no mipmaps) and the mask map (mipmaps) are loaded into their owners.
int32_t GL_LoadReflectionMap(ReflectionDefinition *def);
void GL_DeleteReflectionMaps(ReflectionDefinition *def);

// Of the runtime textures: the model skins' textures, every detail
// instance (their count printed at verbosity 1), the reflection maps of
// every definition and the three flares, in that order.
void GL_ClearRuntimeEffectTextures(void);

#endif
