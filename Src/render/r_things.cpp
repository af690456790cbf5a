// The sprite tables from the S_START/S_END ranges of the lump directory, and
// the game's sprite-frame and patch queries.
#include "render/r_things.h"

#include "console/con_start.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "defs/def_tables.h"
#include "render/gl_sprite.h"
#include "render/gl_walltex.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

// Sprite frames are gathered one sprite at a time in a shared scratch table, checked for gaps and
// then copied to zone memory, so a refused sprite keeps no partial frames. R_InitSpriteTables
// holds the order: textures deleted, old tables freed, tables rebuilt, count reported. Building
// reads the sprite-name table and the whole lump directory, so both must be loaded first. The
// queries take a sprite and frame number, turn bad numbers into null or zeroes, and describe a
// frame by its first direction.
SpriteDef *spriteDefs;
int32_t numSpriteDefs;

// Frames of the sprite being built; more than any name can reach.
#define TEMP_FRAMES 128

static SpriteFrame tempFrames[TEMP_FRAMES];
static int32_t highestFrame;

// The value -1 in rotate means no lump was seen for the frame, and in lump that the direction is
// still empty; R_CheckTempFrames relies on both.
static void R_ClearTempFrames(void)
{
    for (SpriteFrame &frame : tempFrames) {
        frame.rotate = -1;
        for (int32_t i = 0; i < SPRITE_ROTATIONS; i++) {
            frame.lump[i] = -1;
            frame.flip[i] = 0;
        }
    }
    highestFrame = -1;
}

// A later lump overwrites an earlier one for the same frame and direction. A rotated lump after a
// direction 0 lump replaces one direction and leaves the other seven with the direction 0 image.
static void R_InstallSprite(int32_t lump, int32_t frame, int32_t direction, int32_t flip)
{
    int32_t index = R_InstallSpriteLump(lump);
    if (index < 0 || frame < 0 || frame >= MAX_SPRITE_FRAMES || direction < 0 ||
        direction > SPRITE_ROTATIONS)
        return;
    if (frame > highestFrame)
        highestFrame = frame;
    SpriteFrame &target = tempFrames[frame];
    if (direction == 0) {
        target.rotate = 0;
        for (int32_t i = 0; i < SPRITE_ROTATIONS; i++) {
            target.lump[i] = index;
            target.flip[i] = (uint8_t)flip;
        }
        return;
    }
    target.rotate = 1;
    target.lump[direction - 1] = index;
    target.flip[direction - 1] = (uint8_t)flip;
}

static bool R_IsDirection(char c)
{
    return c >= '0' && c <= '8';
}

// Installs a lump named for the sprite: frame letter and direction digit,
// then optionally a second pair shown mirrored.
static void R_InstallLumpName(int32_t lump, const char *name)
{
    // A name of eight characters may have no terminator, hence the bounded length. "TROOA2A8"
    // installs frame 0 for direction 2 as it is and for direction 8 mirrored.
    size_t length = strnlen(name, 8);
    if (length < 6 || !R_IsDirection(name[5]) || length == 7)
        return;
    if (length == 8 && !R_IsDirection(name[7]))
        return;
    R_InstallSprite(lump, name[4] - 'A', name[5] - '0', 0);
    if (length == 8)
        R_InstallSprite(lump, name[6] - 'A', name[7] - '0', 1);
}

static void R_ScanSpriteRanges(const char *spriteName)
{
    bool inRange = false;
    for (int32_t lump = 0; lump < W_NumLumps(); lump++) {
        const char *name = W_GetLumpInfo(lump)->name;
        if (!strncasecmp(name, "S_START", 7))
            inRange = true;
        else if (!strncasecmp(name, "S_END", 5))
            inRange = false;
        else if (inRange && !strncasecmp(name, spriteName, 4))
            R_InstallLumpName(lump, name);
    }
}

// The number of complete frames; 0, with the message, when one is missing.
static int32_t R_CheckTempFrames(const char *spriteName)
{
    // A sprite with no lumps leaves highestFrame at -1, so the loop is passed over and 0 returned
    // without a message. Lumps for A and C alone set it to 2, and B is reported.
    for (int32_t frame = 0; frame <= highestFrame; frame++) {
        const SpriteFrame &check = tempFrames[frame];
        if (check.rotate < 0) {
            Con_Message("R_InitSprites: No patches found for %s frame %c\n", spriteName,
                        'A' + frame);
            return 0;
        }
        for (int32_t i = 0; check.rotate && i < SPRITE_ROTATIONS; i++) {
            if (check.lump[i] < 0) {
                Con_Message("R_InitSprites: Sprite %s frame %c is missing rotations\n",
                            spriteName, 'A' + frame);
                return 0;
            }
        }
    }
    return highestFrame + 1;
}

void R_InitSprites(void)
{
    numSpriteDefs = spriteNameTable.count > 0 ? spriteNameTable.count : 0;
    // The extra entry keeps the block from having size zero when there are no names. Zeroed memory
    // also leaves frames null for a sprite that is passed over below.
    spriteDefs = (SpriteDef *)Z_Calloc(sizeof(SpriteDef) * (size_t)(numSpriteDefs + 1),
                                       TAG_SPRITES, nullptr);
    for (int32_t i = 0; i < numSpriteDefs; i++) {
        const char *name = spriteNameTable.names[i].name;
        R_ClearTempFrames();
        R_ScanSpriteRanges(name);
        SpriteDef &def = spriteDefs[i];
        def.numFrames = R_CheckTempFrames(name);
        if (!def.numFrames)
            continue;
        size_t size = sizeof(SpriteFrame) * (size_t)def.numFrames;
        def.frames = (SpriteFrame *)Z_Malloc(size, TAG_SPRITES, nullptr);
        std::memcpy(def.frames, tempFrames, size);
    }
}

void R_InitSpriteLumps(void)
{
    char message[64];
    std::snprintf(message, sizeof(message), "R_Init: Initializing %i sprites...",
                  numSpriteLumps);
    Con_Message("%s\n", message);
    Con_InitProgress(message, numSpriteLumps);
    for (int32_t i = 0; i < numSpriteLumps; i++) {
        if (!(i % 50))
            Con_Progress(i, PBARF_SET);
    }
    Con_HideProgress();
}

void R_ClearSpriteTables(void)
{
    R_ClearSpriteLumps();
    Z_FreeTags(TAG_SPRITES, TAG_SPRITES);
    // With the count at zero as well, R_GetSpriteDef answers null for every number until the
    // tables are rebuilt.
    spriteDefs = nullptr;
    numSpriteDefs = 0;
}

void R_InitSpriteTables(void)
{
    GL_DeleteSpriteTextures();
    R_ClearSpriteTables();
    R_InitSprites();
    R_InitSpriteLumps();
}

const SpriteDef *R_GetSpriteDef(int32_t sprite)
{
    return sprite >= 0 && sprite < numSpriteDefs ? &spriteDefs[sprite] : nullptr;
}

const SpriteFrame *R_GetSpriteFrame(int32_t sprite, int32_t frame)
{
    const SpriteDef *def = R_GetSpriteDef(sprite);
    // Frame 0x8003 gives 3. The mask also clears the sign bit, so number can't be negative and the
    // upper limit is the one test needed.
    int32_t number = frame & FRAME_NUMBER_MASK;
    return def && number < def->numFrames ? &def->frames[number] : nullptr;
}

int32_t R_VisualRadius(const Mobj *mobj)
{
    // Still to come: the model definition's visual radius while rend-model is on.
    const SpriteFrame *frame = R_GetSpriteFrame(mobj->sprite, mobj->frame);
    const SpriteLump *lump = frame ? R_GetSpriteLump(frame->lump[0]) : nullptr;
    return lump ? lump->width / 2 : 0;
}

void R_DescribeSpriteFrame(int32_t sprite, int32_t frame, SpriteFrameInfo *info)
{
    // Clearing first means that a sprite, frame or lump that isn't found leaves a record of
    // zeroes.
    std::memset(info, 0, sizeof(*info));
    const SpriteFrame *described = R_GetSpriteFrame(sprite, frame);
    const SpriteLump *lump = described ? R_GetSpriteLump(described->lump[0]) : nullptr;
    if (!lump)
        return;
    // This is an index among the sprite lumps, while info->lump is the directory number.
    // R_DescribePatch puts the directory number in both.
    info->spriteLump = described->lump[0];
    info->lump = lump->lump;
    info->flip = described->flip[0];
    info->offsetX = lump->offsetX;
    info->offsetY = lump->offsetY;
    info->width = lump->width;
    info->height = lump->height;
    info->numFrames = spriteDefs[sprite].numFrames;
}

void R_DescribePatch(int32_t lump, SpriteFrameInfo *info)
{
    std::memset(info, 0, sizeof(*info));
    if (lump < 0 || lump >= W_NumLumps())
        return;
    const uint8_t *data = (const uint8_t *)W_CacheLumpNum(lump, TAG_CACHE);
    PatchHeader header;
    if (!data || !GL_ReadPatchHeader(data, (size_t)W_LumpLength(lump), &header))
        return;
    info->spriteLump = lump;
    info->lump = lump;
    info->offsetX = header.leftOffset;
    info->offsetY = header.topOffset;
    info->width = header.width;
    info->height = header.height;
}
