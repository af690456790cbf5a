// Precaching of a new map's flats and wall textures, group members with them,
// and of the sprites its objects show.
#include "render/r_precache.h"

#include "console/con_var.h"
#include "core/qx_state.h"
#include "map/p_maps.h"
#include "map/p_think.h"
#include "render/gl_walltex.h"
#include "render/r_anim.h"
#include "render/r_texture.h"
#include "render/r_things.h"

#include <vector>

static void R_PrepareMember(int32_t kind, int32_t number)
{
    if (kind == ANIM_GROUP_TEXTURES)
        GL_PrepareTexture(number, 1);
    else
        GL_PrepareFlat(number, 1);
}

// Prepares the number, or every member of every group of the kind that
// holds it when it is in one.
static void R_Precache(int32_t kind, int32_t number, int inAnimGroup)
{
    if (!inAnimGroup) {
        R_PrepareMember(kind, number);
        return;
    }
    for (int32_t id = 1; id <= numAnimGroups; id++) {
        if (!R_IsInAnimGroup(id, kind, number))
            continue;
        const AnimGroup *group = R_GetAnimGroup(id);
        for (int32_t i = 0; i < group->count; i++)
            R_PrepareMember(kind, group->frames[i].number);
    }
}

void R_PrecacheFlat(int32_t lump)
{
    const Flat *flat = R_FindFlat(lump);
    R_Precache(ANIM_GROUP_FLATS, lump, flat && flat->inAnimGroup);
}

void R_PrecacheTexture(int32_t texture)
{
    const CompositeTexture *record = R_GetTexture(texture);
    R_Precache(ANIM_GROUP_TEXTURES, texture, record && record->inAnimGroup);
}

static void R_MarkTexture(std::vector<uint8_t> &marks, int32_t texture)
{
    if (texture >= 0 && texture < (int32_t)marks.size())
        marks[texture] = 1;
}

// Marks the sprite of every map object.
static std::vector<uint8_t> R_MarkObjectSprites(void)
{
    std::vector<uint8_t> marks((size_t)numSpriteDefs, 0);
    for (Thinker *thinker = thinkerCap.next; thinker != &thinkerCap; thinker = thinker->next) {
        if (!P_IsMobjThinker(thinker->function))
            continue;
        int32_t sprite = ((const Mobj *)thinker)->sprite;
        if (sprite >= 0 && sprite < numSpriteDefs)
            marks[(size_t)sprite] = 1;
    }
    return marks;
}

// Every direction of every frame of the marked sprites is prepared, while
// rend-sprite-precache and rend-model are both on.
static void R_PrecacheSprites(void)
{
    std::vector<uint8_t> marks = R_MarkObjectSprites();
    // Still to come: with rend-model and rend-model-precache on, the model
    // definitions of each object's thing type, and R_PrecacheSkyModels,
    // with the model definitions.
    if (!Con_GetInteger("rend-sprite-precache") || !Con_GetInteger("rend-model"))
        return;
    for (int32_t sprite = 0; sprite < numSpriteDefs; sprite++) {
        if (!marks[(size_t)sprite])
            continue;
        const SpriteDef &def = spriteDefs[sprite];
        for (int32_t frame = 0; frame < def.numFrames; frame++) {
            for (int32_t lump : def.frames[frame].lump)
                GL_SetSprite(lump, 0);
        }
    }
}

void R_PrecacheLevel(void)
{
    // Still to come: the startup screen's progress bar "Setting up level:
    // Precaching...".
    if (isDedicated || QX_GetInteger(EV_DEMO_PLAYBACK))
        return;
    double start = Sys_ClockSeconds();
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++) {
        const Sector *sector = P_Sector(i);
        R_PrecacheFlat(sector->floorPic);
        R_PrecacheFlat(sector->ceilingPic);
    }
    std::vector<uint8_t> marks((size_t)numTextures, 0);
    for (int32_t i = 0; i < P_MapCount(MAP_SIDES); i++) {
        const Side *side = P_Side(i);
        R_MarkTexture(marks, side->topTexture);
        R_MarkTexture(marks, side->bottomTexture);
        R_MarkTexture(marks, side->midTexture);
    }
    for (int32_t i = 0; i < numTextures; i++) {
        if (marks[i])
            R_PrecacheTexture(i);
    }
    R_PrecacheSprites();
    if (verbose >= 1)
        Con_Message("Precaching took %.2f seconds.\n", Sys_ClockSeconds() - start);
}
