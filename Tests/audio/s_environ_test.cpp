// Sector reverbs on a generated map of two 128-unit sectors: wall materials
// from the texture environments, the space around each sector, sky
// ceilings, and a sector with no subsector near it.
#include "audio/s_environ.h"

#include "defs/def_main.h"
#include "fixtures/map_builder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char *TextureName(int32_t texture)
{
    static const char *const names[] = {"-", "PLAIN", "METAL1"};
    return texture >= 0 && texture < 3 ? names[texture] : nullptr;
}

class SectorReverb : public testing::Test {
protected:
    void SetUp() override
    {
        MB_Build(&map, {});  // 2 x 2 cells
        saved = qxDefs;
        std::strcpy(envs[0].id, "metal");
        envs[0].textureCount = {1, 1};
        envs[0].textures = &metalName;
        qxDefs.textureEnvs = envs;
        qxDefs.counts[DK_TEXTURE_ENVS] = {1, 1};
    }
    void TearDown() override
    {
        MB_Unpublish();
        qxDefs = saved;
    }
    void WallsOf(int16_t texture)
    {
        for (auto &side : map.sides)
            side.engine.midTexture = texture;
    }
    // The reverbs with each sector's box its own cell, unless moved away.
    void Calc(int32_t skyFlat = -1, bool farBoxes = false)
    {
        MB_Publish(&map);
        for (size_t i = 0; i < map.subsectors.size(); i++) {
            const FloatBox &cell = map.subsectors[i].engine.bbox;
            float away = farBoxes ? 10000 : 0;
            boxes[i] = {cell.minX + away, cell.minY, cell.maxX + away, cell.maxY};
        }
        ReverbSources sources = {boxes, TextureName, skyFlat};
        S_CalcSectorReverbs(&sources);
    }
    const float *Reverb(int32_t i) { return map.sectors[(size_t)i].engine.reverb; }

    TestMap map;
    DefinitionDatabase saved;
    TextureEnvDefinition envs[1] = {};
    char metalName[32] = "metal1";
    FloatBox boxes[4];
};

// Every cell's midpoint lies within 128 units of every other cell's box in
// a 2 x 2 grid, so each sector sums four subsectors of 128^3 units.
// (ratio 0.25: the space is not divided before scaling).
const double cellSpace = 128.0 * 128 * 128;
const double space = 4 * cellSpace / 120e6;

TEST_F(SectorReverb, WallsOfNoClassCountAsWood)
{
    WallsOf(1);
    Calc();
    EXPECT_NEAR(Reverb(0)[SRD_VOLUME], 80 / 255.0 + space / 4, 1e-5);
    EXPECT_NEAR(Reverb(0)[SRD_SPACE], space, 1e-6);
    EXPECT_NEAR(Reverb(0)[SRD_DECAY], 50 / 255.0, 1e-5);
    EXPECT_NEAR(Reverb(0)[SRD_DAMPING], 200 / 255.0, 1e-5);
}

TEST_F(SectorReverb, MetalWallsFromTheTextureEnvironments)
{
    EXPECT_EQ(S_TextureEnvClass("METAL1"), SEC_METAL);
    EXPECT_EQ(S_TextureEnvClass("PLAIN"), SEC_NONE);
    WallsOf(2);
    Calc();
    EXPECT_NEAR(Reverb(3)[SRD_DECAY], 1, 1e-5);
    EXPECT_NEAR(Reverb(3)[SRD_DAMPING], 25 / 255.0, 1e-5);
    EXPECT_FLOAT_EQ(Reverb(3)[SRD_VOLUME], 1);  // 1 + space / 4, at most 1
}

TEST_F(SectorReverb, SkyCeilingsAndLonelySectors)
{
    WallsOf(1);
    for (auto &sector : map.sectors)
        sector.engine.ceilingPic = 7;
    Calc(7);
    EXPECT_FLOAT_EQ(Reverb(1)[SRD_VOLUME], 0.5f);  // space 0.07 is not above 0.5
    EXPECT_FLOAT_EQ(Reverb(1)[SRD_SPACE], 1);
    Calc(-1, true);
    const float lonely[4] = {0.2f, 0, 0.4f, 1};
    for (int32_t k = 0; k < 4; k++)
        EXPECT_FLOAT_EQ(Reverb(2)[k], lonely[k]) << k;
}

}  // namespace
