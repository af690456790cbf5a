// Animation groups and switch pairs: creation by the game and from Group
// definitions, membership, and the per-tic stepping of the translations.
#include "render/r_anim.h"

#include "core/qx_game.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_texture.h"

#include <strings.h>

// Keeps the animation groups in one growing array and turns their timers into translations, which
// say what texture or flat a member currently shows. Groups are filled first, from definitions,
// switch names or direct calls; R_ResetAnimGroups then gives them a common start, and
// R_AnimateAnimGroups moves them on, either blending towards the next frame or switching to it.
// Switch groups share the array but take no part in the stepping.
AnimGroup *animGroups;
int32_t numAnimGroups;

AnimGroup *R_GetAnimGroup(int32_t id)
{
    return id >= 1 && id <= numAnimGroups ? &animGroups[id - 1] : nullptr;
}

int32_t R_CreateAnimGroup(int32_t kind, int32_t flags)
{
    // The array may move here, so a group pointer obtained before this call must not be used after
    // it; the id stays valid because it is the index plus one.
    animGroups = (AnimGroup *)Z_Realloc(animGroups, sizeof(AnimGroup) * (numAnimGroups + 1),
                                        TAG_STATIC);
    AnimGroup *group = &animGroups[numAnimGroups++];
    *group = AnimGroup{};
    group->id = numAnimGroups;
    group->flags = (uint32_t)flags | (kind == ANIM_GROUP_TEXTURES ? AGF_TEXTURE : AGF_FLAT);
    return group->id;
}

// The in-group mark of a member's record; null for a texture out of range.
static uint8_t *R_MemberMark(const AnimGroup *group, int32_t number)
{
    if (group->flags & AGF_TEXTURE) {
        CompositeTexture *texture = R_GetTexture(number);
        return texture ? &texture->inAnimGroup : nullptr;
    }
    return &R_GetFlat(number)->inAnimGroup;
}

void R_AddToAnimGroup(int32_t id, int32_t number, int32_t tics, int32_t randomTics)
{
    AnimGroup *group = R_GetAnimGroup(id);
    if (!group || number < 0)
        return;
    group->frames = (AnimFrame *)Z_Realloc(group->frames, sizeof(AnimFrame) * (group->count + 1),
                                           TAG_STATIC);
    group->frames[group->count++] = {number, (uint16_t)tics, (uint16_t)randomTics};
    if (uint8_t *mark = R_MemberMark(group, number))
        *mark = 1;
}

int32_t R_IsInAnimGroup(int32_t id, int32_t kind, int32_t number)
{
    const AnimGroup *group = R_GetAnimGroup(id);
    if (!group)
        return 0;
    uint32_t wanted = kind == ANIM_GROUP_TEXTURES ? AGF_TEXTURE : AGF_FLAT;
    if (!(group->flags & wanted))
        return 0;
    for (int32_t i = 0; i < group->count; i++) {
        if (group->frames[i].number == number)
            return 1;
    }
    return 0;
}

void R_InitAnimGroup(const GroupDefinition *def)
{
    int32_t id = 0;
    for (int32_t i = 0; i < def->count && i < QEF_MAX_GROUP_MEMBERS; i++) {
        const GroupMemberDefinition *member = &def->members[i];
        int32_t number = def->isTexture ? R_CheckTextureNumForName(member->name)
                                        : W_CheckNumForName(member->name);
        if (number < 0)
            continue;
        // The group is made only when a first member is found, so a definition with no known names
        // leaves no empty group behind.
        if (!id)
            id = R_CreateAnimGroup(def->isTexture ? ANIM_GROUP_TEXTURES : ANIM_GROUP_FLATS,
                                   (int32_t)def->flags);
        R_AddToAnimGroup(id, number, (int32_t)member->tics, (int32_t)member->randomTics);
    }
}

void R_InitSwitchAnimGroups(void)
{
    for (int32_t i = 0; i < numTextures; i++) {
        if (!textures[i] || strncasecmp(textures[i]->name, "SW1", 3))
            continue;
        for (int32_t j = 0; j < numTextures; j++) {
            // Case is ignored and the five characters after the prefix must agree, so SW1BRCK
            // pairs with sw2brck; the first partner found ends the search.
            if (!textures[j] || strncasecmp(textures[j]->name, "SW2", 3) ||
                strncasecmp(textures[i]->name + 3, textures[j]->name + 3, 5))
                continue;
            int32_t id = R_CreateAnimGroup(ANIM_GROUP_TEXTURES, AGF_SWITCH);
            R_AddToAnimGroup(id, i, 0, 0);
            R_AddToAnimGroup(id, j, 0, 0);
            break;
        }
    }
}

static int R_IsAnimated(const AnimGroup *group)
{
    // The count test also protects the divisions by count in R_NextFrame.
    return !(group->flags & AGF_SWITCH) && group->count > 0;
}

// The members whose translations follow the animation.
static int32_t R_AnimatedMembers(const AnimGroup *group)
{
    return group->flags & AGF_FIRST_ONLY ? 1 : group->count;
}

static TextureTranslation *R_MemberTranslation(const AnimGroup *group, int32_t member)
{
    return R_GetTranslation((group->flags & AGF_TEXTURE) != 0, group->frames[member].number);
}

static void R_BlendGroup(AnimGroup *group)
{
    // The blend factor climbs from 0 towards 1: with maxTimer 8 and timer 6 it is 1 - 6 / 8 =
    // 0.25. The timer is above 0 here and started out equal to maxTimer, so the divisor is not 0.
    float inter = group->flags & AGF_SMOOTH ? 1 - group->timer / (float)group->maxTimer : 0;
    for (int32_t j = 0; j < R_AnimatedMembers(group); j++) {
        if (TextureTranslation *translation = R_MemberTranslation(group, j))
            translation->inter = inter;
    }
}

static void R_NextFrame(AnimGroup *group)
{
    group->index = (group->index + 1) % group->count;
    const AnimFrame *frame = &group->frames[group->index];
    int32_t timer = frame->tics;
    // Adds at most randomTics extra tics: tics 8 with randomTics 4 gives a time from 8 to 12.
    if (frame->randomTics)
        timer += Util_RandomByte() % (frame->randomTics + 1);
    group->maxTimer = group->timer = timer;
    for (int32_t j = 0; j < R_AnimatedMembers(group); j++) {
        TextureTranslation *translation = R_MemberTranslation(group, j);
        if (!translation)
            continue;
        // Each member is shifted by its own position, so that neighbours stay one frame apart:
        // with count 3 and index 1, member 2 shows frame (1 + 2) % 3 = 0 and blends towards frame
        // 1.
        translation->current = group->frames[(group->index + j) % group->count].number;
        translation->next = group->frames[(group->index + j + 1) % group->count].number;
        translation->inter = 0;
    }
}

void R_AnimateAnimGroups(void)
{
    if (QX_GetInteger(EV_PAUSED))
        return;
    for (int32_t i = 0; i < numAnimGroups; i++) {
        AnimGroup *group = &animGroups[i];
        if (!R_IsAnimated(group))
            continue;
        // A frame of 8 tics is blended for 7 steps and replaced on the eighth; a time of 0 moves
        // on at every step.
        if (--group->timer > 0)
            R_BlendGroup(group);
        else
            R_NextFrame(group);
    }
}

void R_ResetAnimGroups(void)
{
    for (int32_t i = 0; i < numAnimGroups; i++) {
        AnimGroup *group = &animGroups[i];
        if (!R_IsAnimated(group))
            continue;
        // With the timer at 0 a step takes the R_NextFrame branch at once, and from index count -
        // 1 the wrap leads to frame 0.
        group->timer = 0;
        group->maxTimer = 1;
        group->index = group->count - 1;
    }
    R_AnimateAnimGroups();
}

void R_ClearAnimGroups(void)
{
    // The frame arrays go first, as their pointers live in the array freed after them.
    for (int32_t i = 0; i < numAnimGroups; i++)
        Z_Free(animGroups[i].frames);
    Z_Free(animGroups);
    animGroups = nullptr;
    numAnimGroups = 0;
}
