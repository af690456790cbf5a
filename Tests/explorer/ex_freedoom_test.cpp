// Every map of the Freedoom WADs in the stand-in game, loaded into the test
// program as the engine loads it: each map loads, its player stands at its
// last player 1 start, and every thing inside a sector (not on one of its
// lines) lies inside the sector of the subsector that the engine's BSP walk
// gives for its point, unless that sector has no outline of its own.
#include "ex_mapread.h"
#include "ex_testgame.h"

#include "core/w_wad.h"
#include "fixtures/freedoom.h"
#include "fixtures/wad_builder.h"
#include "map/p_maps.h"
#include "map/p_think.h"
#include "render/r_geom.h"
#include "render/r_texture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ThingPoint {
    int16_t x, y, type;
};

int16_t LumpWord(const std::string &bytes, size_t at)
{
    return (int16_t)((uint8_t)bytes[at] | (uint8_t)bytes[at + 1] << 8);
}

// The things of a THINGS lump: 10 bytes each, x, y, angle, type, flags.
std::vector<ThingPoint> ReadThings(int32_t lump)
{
    std::string bytes((size_t)W_LumpLength(lump), '\0');
    if (!bytes.empty())
        W_ReadLump(lump, bytes.data());
    std::vector<ThingPoint> things;
    for (size_t at = 0; at + 10 <= bytes.size(); at += 10)
        things.push_back({LumpWord(bytes, at), LumpWord(bytes, at + 2), LumpWord(bytes, at + 6)});
    return things;
}

// On a line between two sectors a point belongs to both or to neither, as
// each test decides ties its own way.
int32_t IsOnALine(FixedPoint x, FixedPoint y)
{
    for (int32_t i = 0; i < P_MapCount(MAP_LINES); i++) {
        const Line *line = P_Line(i);
        const Vertex *a = line->v1;
        int64_t cross = (int64_t)line->dx * (y - a->y) - (int64_t)line->dy * (x - a->x);
        const FixedBox &box = line->bbox;
        if (!cross && x >= box.left && x <= box.right && y >= box.bottom && y <= box.top)
            return 1;
    }
    return 0;
}

// A sector drawn only with lines that have it on both sides (a mapping
// trick) has no outline for the crossing test.
int32_t HasOutline(const Sector *sector)
{
    for (int32_t i = 0; i < sector->lineCount; i++) {
        if (sector->lines[i]->frontSector != sector->lines[i]->backSector)
            return 1;
    }
    return 0;
}

int32_t IsInsideSomeSector(FixedPoint x, FixedPoint y)
{
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++) {
        if (R_IsPointInSector(x, y, P_Sector(i)))
            return 1;
    }
    return 0;
}

// Loads the map and checks its player and its things.
void CheckMap(const std::string &name)
{
    SCOPED_TRACE(name);
    std::string text;
    ASSERT_EQ(Ex_Run("explorer-map " + name, &text), 1) << text;
    std::vector<ThingPoint> things = ReadThings(W_CheckNumForName(name.c_str()) + 1);
    const ThingPoint *start = nullptr;
    int32_t checked = 0;
    for (const ThingPoint &thing : things) {
        if (thing.type == 1)
            start = &thing;
        FixedPoint x = thing.x * FRACUNIT, y = thing.y * FRACUNIT;
        const Sector *sector = R_SubsectorAtPoint(x, y)->sector;
        if (IsOnALine(x, y) || !HasOutline(sector) || !IsInsideSomeSector(x, y))
            continue;
        checked++;
        EXPECT_EQ(R_IsPointInSector(x, y, sector), 1)
            << "thing at (" << thing.x << ", " << thing.y << ") in sector "
            << P_MapElementIndex(MAP_SECTORS, sector);
    }
    EXPECT_GT(checked, (int32_t)things.size() / 2);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(players[0].mobj, nullptr);
    EXPECT_EQ(players[0].mobj->x, start->x * FRACUNIT);
    EXPECT_EQ(players[0].mobj->y, start->y * FRACUNIT);
    EXPECT_EQ(thinkerCap.next, &players[0].mobj->thinker);
}

class FreedoomMaps : public FreedoomMapTest, public testing::WithParamInterface<const char *> {};

TEST_P(FreedoomMaps, EveryMapLoadsAndItsThingsLieInTheSectorsOfTheirSubsectors)
{
    std::string path;
    if (!Freedoom_Path(GetParam(), path))
        GTEST_SKIP() << path << " is missing (Scripts/fetch-freedoom.sh)";
    ASSERT_EQ(Wad_AddQuietly(path), 1);
    Ex_ReadTextures();
    Ex_LoadTestGame();
    std::vector<std::string> maps = Freedoom_MapNames();
    EXPECT_GE(maps.size(), 32u);
    for (const std::string &name : maps)
        CheckMap(name);
}

// The name of a lump or texture field, eight bytes at most, with its case
// changed: the numbers must not depend on it.
std::string OtherCase(const char *name, size_t at)
{
    std::string text(name, strnlen(name, 8));
    for (size_t i = at; i < text.size(); i += 2) {
        unsigned char c = (unsigned char)text[i];
        text[i] = (char)(std::islower(c) ? std::toupper(c) : std::tolower(c));
    }
    return text;
}

// Every flat and texture number of every map is what a lookup of its name
// gives, whatever the case of the name.
TEST_P(FreedoomMaps, PictureNumbersAreThoseOfTheirNames)
{
    std::string path, text;
    if (!Freedoom_Path(GetParam(), path))
        GTEST_SKIP() << path << " is missing (Scripts/fetch-freedoom.sh)";
    ASSERT_EQ(Wad_AddQuietly(path, 1), 1);  // also read by the test before
    Ex_ReadTextures();
    Ex_LoadTestGame();
    int32_t found = 0;  // sides' textures that the data has
    for (const std::string &name : Freedoom_MapNames()) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Ex_Run("explorer-map " + name, &text), 1) << text;
        for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++) {
            const ExSector &sector = *(const ExSector *)P_Sector(i);
            EXPECT_EQ(sector.engine.floorPic,
                      W_CheckNumForName(OtherCase(sector.floorFlat, i % 2).c_str()))
                << i;
            EXPECT_EQ(sector.engine.ceilingPic,
                      W_CheckNumForName(OtherCase(sector.ceilingFlat, i % 2).c_str()))
                << i;
        }
        for (int32_t i = 0; i < P_MapCount(MAP_SIDES); i++) {
            const ExSide &side = *(const ExSide *)P_Side(i);
            const struct {
                int16_t number;
                const char *name;
            } textures[] = {{side.engine.topTexture, side.topTexture},
                            {side.engine.midTexture, side.midTexture},
                            {side.engine.bottomTexture, side.bottomTexture}};
            for (const auto &texture : textures) {
                EXPECT_EQ(texture.number,
                          R_CheckTextureNumForName(OtherCase(texture.name, i % 2).c_str()))
                    << i << " " << texture.name;
                found += texture.number > 0;
            }
        }
    }
    EXPECT_GT(found, 0) << "the textures were read";
}

INSTANTIATE_TEST_SUITE_P(Wads, FreedoomMaps,
                         testing::Values("freedoom1.wad", "freedoom2.wad", "freedm.wad"));

}  // namespace
