// Precaching of a new map's flats and wall textures, group members with them.
#include "render/r_precache.h"

#include "core/qx_state.h"
#include "map/p_maps.h"
#include "render/gl_walltex.h"
#include "render/r_anim.h"
#include "render/r_texture.h"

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
    // Still to come: the sprite tables, which give the sprites of the map
    // objects (their rotation lumps then prepared with GL_PrepareSprite),
    // and the models' R_PrecacheModelsForState and R_PrecacheSkyModels.
    if (verbose >= 1)
        Con_Message("Precaching took %.2f seconds.\n", Sys_ClockSeconds() - start);
}
