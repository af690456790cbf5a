// The sprite tables: which sprite lump shows each frame of each sprite from
// each of eight directions, built from the sprite ranges of the loaded WADs,
// and the game's queries about sprite frames and patches.
#ifndef R_THINGS_H
#define R_THINGS_H

#include "qx_exports.h"
#include "render/r_sprite.h"

#include <stdint.h>

#define MAX_SPRITE_FRAMES 30  // letters 'A' to '^'
#define SPRITE_ROTATIONS 8
#define FRAME_FULL_BRIGHT 0x8000
#define FRAME_NUMBER_MASK 0x7FFF

typedef struct SpriteFrame {
    int32_t rotate;                   // 0 one image for all directions, 1 eight
    int32_t lump[SPRITE_ROTATIONS];   // SpriteLump indexes, direction 1-8 at 0-7
    uint8_t flip[SPRITE_ROTATIONS];   // 1 = drawn mirrored
} SpriteFrame;

typedef struct SpriteDef {
    int32_t numFrames;     // 0 for a sprite without lumps or one refused
    SpriteFrame *frames;   // zone, TAG_SPRITES
} SpriteDef;

// One per name of the runtime sprite-name table.
extern SpriteDef *spriteDefs;
extern int32_t numSpriteDefs;

// Frees the sprite data, then R_InitSprites and R_InitSpriteLumps. Called
// by the refresh at start-up and on a data update.
void R_InitSpriteTables(void);
// Frees the sprite data: the sprite lumps and every sprite's frames.
void R_ClearSpriteTables(void);
// Fills the frames of every sprite name from the lump directory. A frame
// without lumps or a rotated frame with an empty direction is reported and
// leaves that sprite without frames.
void R_InitSprites(void);
// Reports the number of sprite lumps with the progress bar.
void R_InitSpriteLumps(void);

// The sprite's record, or null for a number outside the table.
const SpriteDef *R_GetSpriteDef(int32_t sprite);
// The frame (full-bright bit ignored), or null when the sprite has no such frame.
const SpriteFrame *R_GetSpriteFrame(int32_t sprite, int32_t frame);

struct Mobj;

// Half the width of the object's current sprite frame (its first direction);
// 0 for a sprite or frame that does not exist.
int32_t R_VisualRadius(const struct Mobj *mobj);

#endif
