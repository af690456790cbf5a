// The sprite-lump records: one per distinct lump that a sprite frame shows,
// with the size and offsets of its patch and what its textures add (light
// centre, brightness, texture coordinates, the two textures, the colour).
#ifndef R_SPRITE_H
#define R_SPRITE_H

#include <stdint.h>

// Texture variants of a sprite lump.
#define SPRITE_NORMAL 0
#define SPRITE_HUD 1

typedef struct SpriteLump {
    int32_t lump;
    int16_t width, height;      // from the patch header
    int16_t offsetX, offsetY;
    float lightX, lightY;       // light centre in patch texels
    float brightness;           // 0..1
    float texCoord[2][2];       // per variant: the used part of the texture
    uint32_t texture;           // the normal variant
    uint32_t hudTexture;
    uint8_t color[3];           // average colour
} SpriteLump;

extern SpriteLump *spriteLumps;
extern int32_t numSpriteLumps;

// The index of the lump's record, appended (zeroed, the patch header read)
// when it has none; -1 for a lump outside the directory.
int32_t R_InstallSpriteLump(int32_t lump);

// The record of an index, or null out of range.
SpriteLump *R_GetSpriteLump(int32_t index);

// Forgets every record (their textures must be deleted first).
void R_ClearSpriteLumps(void);

#endif
