// The engine's view of the game's map arrays: the declared record sizes,
// stepping by them, and finding an element's index from its address.
#include "map/p_maps.h"

#include "fixtures/map_builder.h"

#include <gtest/gtest.h>

namespace {

// Builds a small map whose sector records are larger than the engine's own struct, publishes it,
// and checks how the engine reads it through mapArrays. Each test starts with the arrays published
// by SetUp, and TearDown withdraws them before the map is destroyed. The sizes here are the
// smallest accepted, in the order of the element kinds that index them.
const int32_t kEngineSizes[NUM_MAP_ELEMENT_KINDS] = {
    sizeof(Vertex), sizeof(Seg),  sizeof(Sector), sizeof(Subsector),
    sizeof(Node),   sizeof(Line), sizeof(Side),   sizeof(Polyobj)};

class MapArrays : public testing::Test {
protected:
    void SetUp() override
    {
        TestMapLayout layout;
        layout.cols = 3;
        layout.polyobjs = {{64, 64, 16}};
        MB_Build(&map, layout);
        MB_Publish(&map);
    }
    void TearDown() override { MB_Unpublish(); }
    TestMap map;
};

TEST_F(MapArrays, SizesBelowAnEnginePartAreRefused)
{
    for (int32_t kind = 0; kind < NUM_MAP_ELEMENT_KINDS; kind++) {
        int32_t sizes[NUM_MAP_ELEMENT_KINDS];
        std::copy(kEngineSizes, kEngineSizes + NUM_MAP_ELEMENT_KINDS, sizes);
        sizes[kind]--;
        EXPECT_EQ(P_SetMapElementSizes(sizes), 0) << kind;
        // The size published in SetUp must survive: one entry a byte short rejects the whole set.
        EXPECT_EQ(mapArrays[MAP_SECTORS].size, (int32_t)sizeof(GameRecord<Sector>)) << kind;
    }
    EXPECT_EQ(P_SetMapElementSizes(kEngineSizes), 1);
    EXPECT_EQ(mapArrays[MAP_POLYOBJS].size, (int32_t)sizeof(Polyobj));
}

TEST_F(MapArrays, ElementsAreSteppedByTheGameSize)
{
    // With equal sizes, stepping by sizeof(Sector) would pass too.
    ASSERT_GT(sizeof(GameRecord<Sector>), sizeof(Sector));
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++)
        EXPECT_EQ(P_Sector(i), &map.sectors[i].engine);
    EXPECT_EQ(P_Line(5), &map.lines[5].engine);
    EXPECT_EQ(P_Seg(7), &map.segs[7].engine);
    EXPECT_EQ(P_Node(1), &map.nodes[1].engine);
    EXPECT_EQ(P_Polyobj(0), &map.polyobjs[0].engine);
}

TEST_F(MapArrays, IndexOfAnAddress)
{
    const uint8_t *first = (const uint8_t *)&map.sectors[0];
    // One whole record before or after the array is still a multiple of the record size away, so
    // only a range check gives -1 there; addresses inside a record need the remainder checked.
    const struct {
        const void *address;
        int32_t index;
    } cases[] = {
        {&map.sectors[0].engine, 0},
        {&map.sectors[2].engine, 2},
        {first + 4, -1},                           // inside a record
        {&map.sectors[1].engine.soundOrigin, -1},  // inside, at a field
        {first - sizeof(map.sectors[0]), -1},      // before the array
        {first + map.sectors.size() * sizeof(map.sectors[0]), -1},  // just past it
        {nullptr, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(P_MapElementIndex(MAP_SECTORS, c.address), c.index) << c.address;

    // The address is still valid memory; only the published array is gone.
    MB_Unpublish();
    EXPECT_EQ(P_MapElementIndex(MAP_SECTORS, &map.sectors[0].engine), -1);
}

}  // namespace
