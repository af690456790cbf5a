// The stand-in game loading maps, loaded into the test program as the
// engine loads it: a generated map published to the engine with its
// blockmap, reject matrix and player, the thinkers run each tic, and maps
// that cannot be read refused while the current one stays.
#include "ex_local.h"
#include "ex_mapread.h"
#include "ex_testgame.h"

#include "core/w_wad.h"
#include "fixtures/map_builder.h"
#include "fixtures/wad_builder.h"
#include "map/p_blockmap.h"
#include "map/p_maps.h"
#include "map/p_think.h"
#include "render/r_geom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The thinkers in the ring, in order.
std::vector<Thinker *> Thinkers()
{
    // The ring closes on thinkerCap, which is no thinker itself, so the walk stops on coming back
    // to it. In an empty ring thinkerCap.next is thinkerCap and the list stays empty.
    std::vector<Thinker *> list;
    for (Thinker *t = thinkerCap.next; t != &thinkerCap; t = t->next)
        list.push_back(t);
    return list;
}

// Puts one sound map and four special ones into a single WAD, so that a test can go from one to
// another by command alone. The generated map stays in built as the source of the expected values.
class ExplorerMaps : public testing::Test {
protected:
    void SetUp() override
    {
        sandbox.Begin(temp.path);
        Con_SetInitialized();
        Ex_BuildTestMap(&built);
        Ex_LoadTestGameWith(temp, MapsWad());
    }
    void TearDown() override
    {
        Ex_ClearMapTest();
        sandbox.End();
    }

    // MAP01 with player start 1 at (-200, 180) facing north; EMPTY without
    // things; BROKEN whose first line has no front side; SHORT without its
    // last five lumps, followed by another lump; LAST, whose THINGS and
    // LINEDEFS end the directory.
    std::vector<WadLump> MapsWad()
    {
        // Type 1 is the player's start. The thing of type 3004 is read and counted among the map's
        // 2 things, but gets no map object, which is why OnlyMobj can expect a single thinker.
        const std::vector<MapThing> things = {{-200, 180, 90, 1, 7}, {100, 300, 0, 3004, 7}};
        std::vector<WadLump> wad = MB_MapLumps(&built, "MAP01", things);
        std::vector<WadLump> empty = MB_MapLumps(&built, "EMPTY", {});
        std::vector<WadLump> broken = MB_MapLumps(&built, "BROKEN", things);
        // Bytes 10 and 11 of a line record hold its front side number, and 0xFFFF there means no
        // side.
        broken[1 + EXL_LINEDEFS].data[10] = broken[1 + EXL_LINEDEFS].data[11] = '\xFF';
        std::vector<WadLump> shortMap = MB_MapLumps(&built, "SHORT", things);
        // Keeps the marker and the five lumps THINGS to SEGS. ENDMAP then stands sixth after the
        // marker, where SSECTORS belongs, so the loader has to check the lump's name and not just
        // that a lump is there.
        shortMap.resize(1 + EXL_SSECTORS);
        shortMap.push_back({"ENDMAP", ""});
        std::vector<WadLump> last = MB_MapLumps(&built, "LAST", things);
        last.resize(1 + EXL_SIDEDEFS);
        // LAST has to be appended last: with another map behind it, its missing SIDEDEFS would be
        // a wrongly named lump and not the end of the directory.
        for (const auto *more : {&empty, &broken, &shortMap, &last})
            wad.insert(wad.end(), more->begin(), more->end());
        return wad;
    }

    // Runs a console command, checks its result (1 for success, 0 for failure) and hands back the
    // printed text for further checks.
    std::string Run(const std::string &command, int32_t expected)
    {
        std::string text;
        EXPECT_EQ(Ex_Run(command, &text), expected) << command << "\n" << text;
        return text;
    }

    // The cast relies on the thinker being the first member of a map object. With an empty ring it
    // returns null after recording the failure, so callers that use the object assert on it first.
    Mobj *OnlyMobj()
    {
        std::vector<Thinker *> thinkers = Thinkers();
        EXPECT_EQ(thinkers.size(), 1u);
        return thinkers.empty() ? nullptr : (Mobj *)thinkers[0];
    }

    TempDir temp;
    FileLayerSandbox sandbox;
    TestMap built;
};

TEST_F(ExplorerMaps, AMapIsPublishedWithItsBlockmapRejectAndPlayer)
{
    std::string text = Run("explorer-map MAP01", 1);
    EXPECT_NE(text.find("explorer-map: MAP01: 12 vertexes, 17 lines, 6 sectors, 2 things.\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("explorer-map: The player starts at (-200, 180) as map object 1.\n"),
              std::string::npos) << text;

    // Gives the expected count and record size for each kind. The sizes are those of the game's
    // own records, which begin with the engine's part, so the engine must step by them and not by
    // its own structs.
    const struct {
        MapElementKind kind;
        size_t count, size;
    } arrays[] = {
        {MAP_VERTEXES, built.vertexes.size(), sizeof(ExVertex)},
        {MAP_SEGS, built.segs.size(), sizeof(ExSeg)},
        {MAP_SECTORS, built.sectors.size(), sizeof(ExSector)},
        {MAP_SUBSECTORS, built.subsectors.size(), sizeof(ExSubsector)},
        {MAP_NODES, built.nodes.size(), sizeof(ExNode)},
        {MAP_LINES, built.lines.size(), sizeof(ExLine)},
        {MAP_SIDES, built.sides.size(), sizeof(ExSide)},
        {MAP_POLYOBJS, 0, sizeof(Polyobj)},
    };
    for (const auto &array : arrays) {
        EXPECT_EQ(P_MapCount(array.kind), (int32_t)array.count) << array.kind;
        EXPECT_EQ(mapArrays[array.kind].size, (int32_t)array.size) << array.kind;
        // An array has no base exactly when it is empty, which here is the case for the polyobjs
        // alone.
        EXPECT_EQ(mapArrays[array.kind].base == nullptr, array.count == 0) << array.kind;
    }
    // Stepped by the game's sizes, the records are the generated ones.
    EXPECT_EQ(P_Vertex(11)->x, built.vertexes[11].engine.x);
    EXPECT_EQ(P_Sector(5)->lightLevel, 160);
    EXPECT_EQ(P_Line(16)->v2->y, built.lines[16].engine.v2->y);
    EXPECT_GE(P_MapElementIndex(MAP_LINES, P_Seg(23)->line), 0);  // into the published lines

    // The grid of 3 x 2 cells starts at (-256, 128), and the blockmap has one block for each cell.
    EXPECT_EQ(blockmapWidth, 3);
    EXPECT_EQ(blockmapHeight, 2);
    EXPECT_EQ(blockmapOriginX, -256 * FRACUNIT);
    EXPECT_EQ(blockmapOriginY, 128 * FRACUNIT);
    EXPECT_NE(rejectMatrix, nullptr);

    Mobj *mobj = OnlyMobj();
    ASSERT_NE(mobj, nullptr);
    EXPECT_EQ(mobj->thinker.id, 1);
    EXPECT_EQ(P_IsMobjThinker(mobj->thinker.function), 1);
    EXPECT_EQ(mobj->x, -200 * FRACUNIT);
    EXPECT_EQ(mobj->y, 180 * FRACUNIT);
    // Angles divide the full circle into 2^32 steps, so the start's 90 degrees are a quarter of
    // that, 0x40000000.
    EXPECT_EQ(mobj->angle, 0x40000000u);
    // The start at (-200, 180) is 56 units right of and 52 above the grid's corner, so it lies in
    // the first cell. The object's stored subsector must also agree with the engine's own BSP
    // walk.
    EXPECT_EQ(mobj->subsector, P_Subsector(0));
    EXPECT_EQ(mobj->subsector, R_SubsectorAtPoint(mobj->x, mobj->y));
    EXPECT_EQ(mobj->z, P_Sector(0)->floorHeight);
    EXPECT_EQ(mobj->ceilingZ, P_Sector(0)->ceilingHeight);
    // The link between player and map object has to hold in both directions.
    EXPECT_EQ(players[0].mobj, mobj);
    EXPECT_EQ(mobj->player, &players[0]);
}

TEST_F(ExplorerMaps, EachTicRunsTheThinkersAndANewMapStartsAfresh)
{
    Run("explorer-map MAP01", 1);
    // Calls the game's tic entry directly, without the engine's loop, so the age of the player's
    // object counts exactly these three calls.
    for (int32_t i = 0; i < 3; i++)
        gameLinks.runTic();
    ExMobj *player = (ExMobj *)OnlyMobj();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->age, 3);

    // Loads the same map again, by a lower-case name. The object is then fetched anew from the
    // ring, since the earlier pointer belongs to the load before.
    Run("explorer-map map01", 1);
    player = (ExMobj *)OnlyMobj();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->age, 0);
    EXPECT_EQ(player->engine.thinker.id, 1);  // the IDs start again
    EXPECT_EQ(players[0].mobj, &player->engine);
    gameLinks.runTic();
    EXPECT_EQ(player->age, 1);
}

TEST_F(ExplorerMaps, AMapWithoutAPlayerStartHasNobody)
{
    std::string text = Run("explorer-map EMPTY", 1);
    EXPECT_NE(text.find("explorer-map: EMPTY has no player 1 start; nobody is spawned.\n"),
              std::string::npos) << text;
    // Nobody spawned means an empty ring and a null player object, while the map's geometry is
    // published all the same.
    EXPECT_TRUE(Thinkers().empty());
    EXPECT_EQ(players[0].mobj, nullptr);
    EXPECT_EQ(P_MapCount(MAP_SECTORS), 6);
}

TEST_F(ExplorerMaps, MapsThatCannotBeReadAreRefusedAndTheCurrentOneStays)
{
    Run("explorer-map MAP01", 1);
    // The object and the sector array are remembered by address. A refused map that was reloaded
    // or respawned halfway would show as a different pointer, even if its contents looked the
    // same.
    Mobj *player = OnlyMobj();
    const void *sectors = mapArrays[MAP_SECTORS].base;
    const struct {
        const char *command;
        const char *text;
    } cases[] = {
        {"explorer-map MAP09", "explorer-map: There is no map MAP09.\n"},
        {"explorer-map BROKEN",
         "explorer-map: BROKEN is refused: LINEDEFS: record 0 has no front side.\n"},
        {"explorer-map SHORT",
         "explorer-map: SHORT: lump 6 after the marker is ENDMAP, not SSECTORS.\n"},
        {"explorer-map LAST", "explorer-map: LAST: lump 3 after the marker is missing, not "
                              "SIDEDEFS.\n"},
        {"explorer-map", "Usage: explorer-map (map)\n"},
        {"explorer-map MAP01 MAP02", "Usage: explorer-map (map)\n"},
    };
    for (const auto &c : cases) {
        // The console adds its own line for a command that fails.
        EXPECT_EQ(Run(c.command, 0), std::string(c.text) + "Error: 'explorer-map' failed.\n")
            << c.command;
        // Checked after every refused command, so one that disturbs the current map is named by
        // its own case.
        EXPECT_EQ(OnlyMobj(), player) << c.command;
        EXPECT_EQ(mapArrays[MAP_SECTORS].base, sectors) << c.command;
        EXPECT_EQ(P_MapCount(MAP_LINES), 17) << c.command;
    }
}

}  // namespace
