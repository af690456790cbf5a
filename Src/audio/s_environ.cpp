// The sound environment: wall materials from the texture-environment
// definitions, and every sector's reverb (volume, space, decay, damping)
// from the materials and space of the subsectors around it.
#include "audio/s_environ.h"

#include "defs/def_main.h"
#include "map/p_maps.h"

#include <strings.h>

#include <cmath>
#include <vector>

// Turns wall materials and room sizes into four reverb values per sector. S_CalcSectorReverbs
// first makes one record per subsector, in which wall lengths weight the material table and the
// box and height give the space. It then blends, for each sector, the records whose midpoints lie
// near its box, weighted by their space. The records must all be ready before the sector pass,
// since a sector can draw on subsectors anywhere in the list.
#define REVERB_REACH 128           // map units around a sector's box
#define REVERB_SPACE_SCALE 120e6   // space of a full reverb
#define REVERB_MAX_SPACE 0.99f

// Per material: its share of volume, decay and damping (0..255).
struct MaterialReverb {
    float volume, decay, damping;
};
static const MaterialReverb materials[NUM_SOUND_ENV_CLASSES] = {
    {0, 0, 0},        // SEC_NONE: counted as wood
    {255, 255, 25},   // SEC_METAL
    {200, 160, 100},  // SEC_ROCK
    {80, 50, 200},    // SEC_WOOD
    {5, 5, 255},      // SEC_CLOTH
};

// Indexed by SoundEnvClass, as materials is. The search starts at SEC_METAL, so the empty name is
// never compared.
static const char *const classNames[NUM_SOUND_ENV_CLASSES] = {"", "Metal", "Rock", "Wood", "Cloth"};

// The first definition that lists the texture decides, ignoring case. If its id is none of the
// four class names the result is SEC_NONE, and later definitions are not tried.
int32_t S_TextureEnvClass(const char *name)
{
    for (int32_t i = 0; i < qxDefs.counts[DK_TEXTURE_ENVS].count; i++) {
        const TextureEnvDefinition &env = qxDefs.textureEnvs[i];
        for (int32_t k = 0; k < env.textureCount.count; k++) {
            if (strcasecmp(env.textures[k], name))
                continue;
            for (int32_t c = SEC_METAL; c < NUM_SOUND_ENV_CLASSES; c++) {
                if (!strcasecmp(env.id, classNames[c]))
                    return c;
            }
            return SEC_NONE;
        }
    }
    return SEC_NONE;
}

struct SubsectorReverb {
    float volume, decay, damping;  // 0..255
    // In cubic map units and not limited to a byte; it is this record's weight in the sector
    // averages.
    int64_t space;
    Vec2 midPoint;  // copied: the sector loop reads it for every subsector
};

// A sector 128 high with a 256 by 256 box gives 8388608; one with its ceiling on the floor gives
// 0.
static int64_t S_Space(const Sector *sector, float width, float depth)
{
    int64_t height = (sector->ceilingHeight - sector->floorHeight) >> FRACBITS;
    return (int64_t)((double)height * width * depth);
}

static float S_Byte(double value)
{
    int32_t whole = (int32_t)value;
    return (float)(whole < 0 ? 0 : whole > 255 ? 255 : whole);
}

static SubsectorReverb S_SubsectorReverb(const Subsector *sub, const ReverbSources *sources)
{
    SubsectorReverb result = {};
    result.midPoint = sub->midPoint;
    result.space = S_Space(sub->sector, sub->bbox.maxX - sub->bbox.minX, sub->bbox.maxY - sub->bbox.minY);
    double lengths[NUM_SOUND_ENV_CLASSES] = {}, total = 0;
    for (int32_t i = 0; i < sub->segCount && sub->firstSeg + i < P_MapCount(MAP_SEGS); i++) {
        const Seg *seg = P_Seg(sub->firstSeg + i);
        if (!seg->line || !seg->side || seg->side->midTexture <= 0)
            continue;
        const char *name = sources->textureName ? sources->textureName(seg->side->midTexture) : nullptr;
        int32_t material = name ? S_TextureEnvClass(name) : SEC_NONE;
        // Unclassified walls go to wood, so the SEC_NONE entry stays 0 and the shares summed from
        // SEC_METAL on add up to 1.
        lengths[material == SEC_NONE ? SEC_WOOD : material] += seg->length;
        total += seg->length;
    }
    // Without textured walls the three material values stay 0, but the space is kept and still
    // weighs in the sector averages.
    if (total <= 0)
        return result;
    double volume = 0, decay = 0, damping = 0;
    for (int32_t c = SEC_METAL; c < NUM_SOUND_ENV_CLASSES; c++) {
        double share = lengths[c] / total;
        volume += share * materials[c].volume;
        decay += share * materials[c].decay;
        damping += share * materials[c].damping;
    }
    // Half metal and half wood give a volume of 167.5, cut to 167, a decay of 152 and a damping of
    // 112.
    result.volume = S_Byte(volume);
    result.decay = S_Byte(decay);
    result.damping = S_Byte(damping);
    return result;
}

static int32_t S_StrictlyInside(const Vec2 &point, const FloatBox &box)
{
    return point.x > box.minX - REVERB_REACH && point.x < box.maxX + REVERB_REACH &&
           point.y > box.minY - REVERB_REACH && point.y < box.maxY + REVERB_REACH;
}

static void S_SectorReverb(Sector *sector, const FloatBox &box, const std::vector<SubsectorReverb> &subs,
                           int32_t skyFlat)
{
    double sectorSpace = (double)(uint64_t)S_Space(sector, box.maxX - box.minX, box.maxY - box.minY);
    double space = 0, volume = 0, decay = 0, damping = 0;
    for (const SubsectorReverb &r : subs) {
        if (!S_StrictlyInside(r.midPoint, box))
            continue;
        space += (double)r.space;
        volume += r.volume / 255 * (double)r.space;
        decay += r.decay / 255 * (double)r.space;
        damping += r.damping / 255 * (double)r.space;
    }
    double ratio = 0;
    if (space == 0) {
        // Fixed values avoid a division by zero; the ratio stays 0, so the divisor below is 1.
        volume = 0.2, decay = 0.4, damping = 1;
    } else {
        volume /= space, decay /= space, damping /= space;
        ratio = sectorSpace / space;
    }
    // The larger the sector's share of the space around it, the smaller the result: 9 of 10
    // million gives 1 million, while 5 of 10 million leaves all 10. A ratio of exactly 0.8 divides
    // by 4.
    space /= ratio > 0.8 ? 10 : ratio > 0.6 ? 4 : 1;
    space = std::fmin(space / REVERB_SPACE_SCALE, REVERB_MAX_SPACE);
    if (sector->ceilingPic == skyFlat) {
        // Open sky replaces the averaged volume. The scaled space must be tested here, before it
        // is set to 1.
        volume = space > 0.5 ? 1 : 0.5;
        space = 1;
    } else {
        // Adds at most 0.2475, which can take the volume past 1, hence the limit below.
        volume += space / 4;
    }
    sector->reverb[SRD_VOLUME] = (float)std::fmin(volume, 1);
    sector->reverb[SRD_SPACE] = (float)space;
    sector->reverb[SRD_DECAY] = (float)decay;
    sector->reverb[SRD_DAMPING] = (float)damping;
}

void S_CalcSectorReverbs(const ReverbSources *sources)
{
    std::vector<SubsectorReverb> subs((size_t)P_MapCount(MAP_SUBSECTORS));
    for (int32_t i = 0; i < P_MapCount(MAP_SUBSECTORS); i++)
        subs[(size_t)i] = S_SubsectorReverb(P_Subsector(i), sources);
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++)
        S_SectorReverb(P_Sector(i), sources->sectorBoxes[i], subs, sources->skyFlat);
}
