// The masked objects: the frame's vissprites drawn far to near over the
// world (sprites with their light, masked middle textures with an optional
// dynamic light), and the player's weapon sprites in 2D.
#ifndef REND_MASKED_H
#define REND_MASKED_H

#include "render/r_vissprite.h"
#include "render/rend_list.h"

// Engine values of the weapon sprites: offsets in 1/16 units of the 320 x
// 200 screen, and the height blend in 1/1000 (1000: the sprite's own y).
extern int32_t weaponOffsetX, weaponOffsetY, weaponHeightScale;

// The light of a sprite's two edges while luminous objects are added to it.
typedef struct SpriteLight {
    float pos[2];          // the sprite in the map plane
    float view[2];         // unit vector from the eye to the sprite
    float centerZ;         // halfway between its bottom and top
    uint8_t edge[2][3];    // first and second edge colours
} SpriteLight;

// Reads the settings the drawers use; once a frame, before drawing.
void Rend_ReadMaskedSettings(void);

// Sorts the frame's vissprites and draws them far to near.
void Rend_DrawMaskedObjects(void);
void Rend_DrawSprite(const VisSprite *spr);
void Rend_DrawMaskedWall(const VisSprite *spr);
// A masked wall polygon of the world walk becomes a vissprite.
void Rend_AddMaskedWall(const RenderPolygon *poly);
// The view player's weapon sprites, in the 2D projection.
void Rend_DrawPlayerSprites(void);

// Gives the library the texture coordinate (s, t) of the sprite lump's
// normal texture.
void Rend_SpriteTexCoord(int32_t spriteLump, float s, float t);

// Adds a luminous object at lightPos (x, y and the height of its centre)
// with its radius and colour, at the distance in the map plane; 0 once both
// edges are white and no more lights need to be seen.
int32_t Rend_SpriteLight(SpriteLight *sprite, const float lightPos[3], int32_t radius,
                         const uint8_t rgb[3], float distance);

#endif
