// Sprite lumps as textures: the normal and HUD variants, recoloured
// variants through the translation tables, external replacements from the
// Patches class, and the light analysis the dynamic lights read.
#ifndef GL_SPRITE_H
#define GL_SPRITE_H

#include "qx_exports.h"  // GL_SetSprite
#include "render/r_sprite.h"

#include <stdint.h>

// Bright texels counted for a brightness of 1.
#define SPRITE_FULL_BRIGHT 70

// The texture of a variant (SPRITE_NORMAL or SPRITE_HUD), prepared on first
// use; 0 for an index without a record or a lump that cannot be drawn.
uint32_t GL_PrepareSprite(int32_t index, int32_t hud);

// The texture recoloured through table class x 7 + table - 1 (class 0-2,
// table 1-7); any other pair, or no tables, gives the normal variant.
uint32_t GL_PrepareTranslatedSprite(int32_t index, int32_t table, int32_t translationClass);
void GL_SetTranslatedSprite(int32_t index, int32_t table, int32_t translationClass);

// EV_SET_SPRITE: below 0x10000000 binds the lump's sprite (value & 0xFFFFFF),
// else its translated variant (class value >> 28, table (value >> 24) & 15).
void GL_SetSpriteValue(intptr_t value);

// Deletes both variants of a sprite lump.
void GL_DeleteSprite(int32_t index);

// Every sprite's textures and the translated sprites, which are forgotten;
// GL_ForgetTranslatedSprites only forgets them (the library was reset).
void GL_DeleteSpriteTextures(void);
void GL_ForgetTranslatedSprites(void);

// Both filters on every sprite's normal texture and every translated one.
void GL_SetSpriteFilters(int32_t minFilter, int32_t magFilter);

// The average colour; nothing for an index without a record.
void GL_GetSpriteColor(int32_t index, uint8_t *rgb);

// The light centre (image texels), brightness and colour of an image: pixel
// size 1 is the planar index and alpha buffer read through the palette, 3
// RGB, 4 RGBA. Stored in the record of the index.
void GL_CalcLuminance(int32_t index, const uint8_t *pixels, int32_t width, int32_t height,
                      int32_t pixelSize);

// The used part of a texture of width x height: (w / CeilPow2(w), h /
// CeilPow2(h)), or (1, 1) when a power of two is above the maximum size.
void GL_SetTexCoords(float *pair, int32_t width, int32_t height);

// Exported, declared with their contracts in qx_render.h: GL_SetSprite.

#endif
