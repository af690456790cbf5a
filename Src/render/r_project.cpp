// Map objects to vissprites: the sector's objects collected once per frame,
// each projected with its sprite lump, plane, light and glow; the bob of
// floating objects; the weapon-model entries of the view player.
#include "render/r_project.h"

#include "console/con_var.h"
#include "core/m_fixed.h"
#include "core/qx_loop.h"
#include "map/p_think.h"
#include "render/r_clipper.h"
#include "render/r_geom.h"
#include "render/r_main.h"
#include "render/r_setup.h"
#include "render/r_texture.h"
#include "render/r_things.h"
#include "render/r_vissprite.h"
#include "render/rend_world.h"

#include <cmath>
#include <numbers>

#define FLOOR_FOLLOW_RANGE 8  // map units between the visible and the real floor

int32_t weaponModelsFound;

// The settings a projection reads.
struct SpriteSettings {
    int32_t align;       // rend-sprite-align
    int32_t smoothMove;  // rend-mobj-smooth-move
    int32_t glowWall;    // rend-glow-wall
    float lightBright;   // rend-light-bright
};

static SpriteSettings R_ReadSpriteSettings(void)
{
    return {Con_GetInteger("rend-sprite-align"), Con_GetInteger("rend-mobj-smooth-move"),
            Con_GetInteger("rend-glow-wall"), Con_GetFloat("rend-light-bright")};
}

//===========================================================================
// The sprite's lump and plane
//===========================================================================

// The direction a of the sprite's plane: across the line from the eye.
static float R_AcrossViewAngle(const Mobj *mobj)
{
    double dx = std::trunc((double)((int64_t)mobj->x - viewX) / FRACUNIT * 10);
    double dy = std::trunc((double)((int64_t)mobj->y - viewY) / FRACUNIT * 10);
    BinAngle16 d = Util_Atan2Angle((int32_t)dy, (int32_t)dx);
    return (float)(d / 32768.0 * std::numbers::pi - std::numbers::pi / 2);
}

// The frame's slot seen from the eye: 0 for a frame without rotations.
static int32_t R_RotationSlot(const Mobj *mobj, const SpriteFrame *frame)
{
    if (!frame->rotate)
        return 0;
    BinAngle angle = R_PointToAngle(mobj->x, mobj->y);
    return (int32_t)((BinAngle)(angle - mobj->angle + 0x90000000u) >> 29);
}

// The two ends of the plane a sprite is drawn in.
struct SpritePlane {
    float x1, y1, x2, y2;
};

// The sprite's plane; 0 when its span is hidden and it must pass the
// clipper.
static int32_t R_SpritePlane(const Mobj *mobj, const SpriteLump *lump, int32_t aligned,
                             int32_t align, SpritePlane *plane)
{
    float cosine, sine;
    if (aligned || align == 3) {
        cosine = viewSin / 65536.0f;
        sine = -viewCos / 65536.0f;
    } else {
        float a = R_AcrossViewAngle(mobj);
        cosine = std::cos(a);
        sine = std::sin(a);
    }
    plane->x1 = mobj->x / 65536.0f - lump->offsetX * cosine;
    plane->y1 = mobj->y / 65536.0f - lump->offsetX * sine;
    plane->x2 = plane->x1 + lump->width * cosine;
    plane->y2 = plane->y1 + lump->width * sine;
    if (aligned || align == 2 || align == 3)
        return 1;
    return Clip_CheckRangeFromPoints(plane->x1, plane->y1, plane->x2, plane->y2);
}

//===========================================================================
// Height, light and colour
//===========================================================================

struct TouchedPlanes {
    const Mobj *mobj;
    int32_t floorFollows;
    FixedPoint z;
};

// An object standing on a touched sector's floor, or touching its ceiling
// with its top, follows that plane's visible height.
static int32_t R_FollowTouchedPlanes(Sector *sector, void *data)
{
    TouchedPlanes *touched = (TouchedPlanes *)data;
    const Mobj *mobj = touched->mobj;
    const SectorRenderInfo *info = R_SectorInfo(sector);
    if (touched->floorFollows && mobj->z == sector->floorHeight)
        touched->z = Util_FloatToFixed(info->visFloor);
    if ((int64_t)mobj->z + mobj->height == sector->ceilingHeight)
        touched->z = (FixedPoint)((int64_t)Util_FloatToFixed(info->visCeiling) - mobj->height);
    return 1;
}

static FixedPoint R_VisibleZ(Mobj *mobj, const Sector *sector, int32_t *floorFollows)
{
    const SectorRenderInfo *info = R_SectorInfo(sector);
    *floorFollows = std::fabs(info->visFloor - sector->floorHeight / 65536.0f) <= FLOOR_FOLLOW_RANGE;
    TouchedPlanes touched = {mobj, *floorFollows, mobj->z};
    validCount++;
    P_ThingSectorsIterator(mobj, R_FollowTouchedPlanes, &touched);
    return touched.z;
}

static int32_t R_TranslationClass(uint32_t flags)
{
    return flags & MF_TRANSLATED ? (int32_t)((flags & MF_TRANS_CLASS) >> MF_TRANS_CLASS_SHIFT) : 0;
}

// Selector bits 29-31 give eighths of transparency; else the translucency
// byte; -1 for an opaque object.
static float R_SpriteAlpha(const Mobj *mobj)
{
    uint32_t eighths = ((uint32_t)mobj->selector >> 29) & 7;
    if (eighths)
        return 1 - eighths * 0.125f;
    if (mobj->translucency)
        return 1 - mobj->translucency / 255.0f;
    return -1;
}

// The offset from the object's tic position to where it is drawn now.
static void R_VisualOffset(const Mobj *mobj, float offset[3])
{
    const State *state = mobj->state;
    const FixedPoint momentum[3] = {mobj->momX, mobj->momY, mobj->momZ};
    // A state of no tics has no part of the offset left to spread.
    float share = state && mobj->tics >= 0 && state->tics > 0
                      ? (mobj->tics - ticFraction) / state->tics
                      : 0;
    for (int32_t i = 0; i < 3; i++)
        offset[i] = mobj->visualOffset[i] * share + momentum[i] / 65536.0f * ticFraction;
}

// A glowing flat's colour scaled by the brightness, else black.
static int32_t R_FlatGlow(int32_t pic, float bright, uint8_t rgb[3])
{
    const Flat *flat = R_FindFlat(pic);
    int32_t glows = flat && (R_FlatFlags(pic) & FLF_GLOW);
    for (int32_t i = 0; i < 3; i++)
        rgb[i] = glows ? (uint8_t)std::fmin(255.0f, flat->color[i] * bright) : 0;
    return glows;
}

static void R_SpriteGlow(const Sector *sector, const SpriteSettings &settings, VisObject *object)
{
    if (!settings.glowWall)
        return;
    object->hasGlow = R_FlatGlow(sector->ceilingPic, settings.lightBright, object->ceilingGlow);
    object->hasGlow |= R_FlatGlow(sector->floorPic, settings.lightBright, object->floorGlow);
}

static int32_t R_SpriteLightLevel(const Mobj *mobj, const Sector *sector)
{
    if (levelFullBright || (mobj->frame & FRAME_FULL_BRIGHT))
        return -1;
    // Still to come: 255 while rend-bias is on, with the shadow-bias lighting.
    return sector->lightLevel;
}

//===========================================================================
// Projection
//===========================================================================

void R_ProjectSprite(Mobj *mobj)
{
    if ((mobj->flags & MF_DONT_DRAW) || mobj->translucency == 255 || !mobj->subsector)
        return;
    const SpriteFrame *frame = R_GetSpriteFrame(mobj->sprite, mobj->frame);
    if (!frame)
        return;
    SpriteSettings settings = R_ReadSpriteSettings();
    float depth = Rend_PointDepth(mobj->x / 65536.0f, mobj->y / 65536.0f);
    // Still to come: with rend-model on, the state's model definitions and
    // their interpolation, the model's span test, orientation and its
    // sprite-lump slot 0, with the model definitions.
    int32_t slot = R_RotationSlot(mobj, frame);
    const SpriteLump *lump = R_GetSpriteLump(frame->lump[slot]);
    if (!lump)
        return;
    int32_t aligned = (mobj->flags & MF_SPRITE_ALIGN) || settings.align == 1;
    SpritePlane plane;
    if (!R_SpritePlane(mobj, lump, aligned, settings.align, &plane))
        return;

    Sector *sector = mobj->subsector->sector;
    const SectorRenderInfo *info = R_SectorInfo(sector);
    VisSprite *vis = R_NewVisSprite();
    vis->type = VSPR_MAP_OBJECT;
    vis->depth = depth;
    VisObject &object = vis->data.object;
    object.subsector = mobj->subsector;
    object.lumIndex = mobj->light;
    object.mobjFlags = mobj->flags;
    object.id = mobj->thinker.id;
    object.selector = mobj->selector;
    object.x = mobj->x;
    object.y = mobj->y;
    object.posX = mobj->x / 65536.0f;
    object.posY = mobj->y / 65536.0f;
    object.z = R_VisibleZ(mobj, sector, &object.floorFollows);
    object.topZ = (FixedPoint)((int64_t)lump->offsetY * FRACUNIT + object.z);
    // Still to come: the light grid's colour at the object's middle while
    // rend-bias is on, with the light grid.
    const uint8_t *rgb = R_GetSectorLightColor(sector);
    for (int32_t i = 0; i < 3; i++)
        object.lightColor[i] = rgb[i];
    object.aligned = aligned;
    object.visibleFloor = info->visFloor;
    object.visibleCeiling = info->visCeiling;
    object.translationClass = R_TranslationClass(mobj->flags);
    object.floorClip = mobj->floorClip + R_GetBobOffset(mobj);
    object.x1 = plane.x1;
    object.y1 = plane.y1;
    object.x2 = plane.x2;
    object.y2 = plane.y2;
    object.flip = frame->flip[slot];
    object.spriteLump = frame->lump[slot];
    object.lightLevel = R_SpriteLightLevel(mobj, sector);
    object.alpha = R_SpriteAlpha(mobj);
    if (settings.smoothMove >= 2)
        R_VisualOffset(mobj, object.visualOffset);
    R_SpriteGlow(sector, settings, &object);
}

// Raises the sector's sky fix when the object's sprite reaches above it.
static void R_SpriteSkyFix(Sector *sector, const Mobj *mobj)
{
    if (!R_IsSkyFlat(sector->ceilingPic))
        return;
    const SpriteFrame *frame = R_GetSpriteFrame(mobj->sprite, mobj->frame);
    const SpriteLump *lump = frame ? R_GetSpriteLump(frame->lump[0]) : nullptr;
    if (!lump)
        return;
    int64_t top = (int64_t)mobj->z + (int64_t)lump->height * FRACUNIT;
    int64_t skyTop = (int64_t)sector->ceilingHeight + (int64_t)sector->skyFix * FRACUNIT;
    if (top <= skyTop)
        return;
    sector->skyFix = (int32_t)((top - sector->ceilingHeight) >> FRACBITS) + 16;
    R_SkyFix();
}

void R_AddSprites(Sector *sector)
{
    SectorRenderInfo *info = R_SectorInfo(sector);
    int32_t stamp = frameCount + 1;  // a record fresh from the setup holds 0
    if (info->spriteFrame == stamp)
        return;
    info->spriteFrame = stamp;
    for (Mobj *mobj = sector->thingList; mobj; mobj = mobj->sectorNext) {
        R_ProjectSprite(mobj);
        R_SpriteSkyFix(sector, mobj);
    }
}

FixedPoint R_GetBobOffset(const Mobj *mobj)
{
    if (!(mobj->flags & MF_BOB))
        return 0;
    // Each object starts at its own point of the wave.
    double phase = mobj->thinker.id * 48.0;
    double wave = std::sin(phase + levelTime / BOB_PERIOD * 2 * std::numbers::pi);
    return (FixedPoint)std::trunc(wave * BOB_HEIGHT * FRACUNIT);
}

void R_SetupPlayerSprites(void)
{
    weaponModelsFound = 0;
    Player *player = viewPlayer;
    if (!player || (player->flags & PF_CAMERA))
        return;
    for (int32_t i = 0; i < 2; i++) {
        player->sprites[i].flags &= ~PSF_DRAWN;
        visPlayerSprites[i].type = 0;
        // Still to come: with rend-model on and a state, the state's model
        // definitions; a model fills the weapon-model entry and sets
        // PSF_DRAWN and weaponModelsFound, with the model definitions.
    }
}
