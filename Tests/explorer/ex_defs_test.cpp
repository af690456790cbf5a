// The stand-in game asking the definitions: its player's thing type, the
// song and information of the map it loads and the lines and sectors whose
// types the definitions give.
#include "ex_local.h"
#include "ex_mapread.h"
#include "ex_testgame.h"

#include "core/qx_state.h"
#include "defs/def_main.h"
#include "fixtures/map_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads a 2 x 2 map with one player 1 start at (32, 32) and line and sector types written straight
// into its lumps. SetUp adds no definitions itself, so each test adds those it needs and only then
// calls LoadMap, which is when the game looks them up.
class ExplorerDefs : public testing::Test {
protected:
    void SetUp() override
    {
        sandbox.Begin(temp.path);
        Con_SetInitialized();
        QEF_Init(&qxDefs);
        TestMapLayout layout;
        layout.cols = 2;
        layout.rows = 2;
        MB_Build(&built, layout);
        std::vector<WadLump> lumps = MB_MapLumps(&built, "MAP01", {{32, 32, 0, 1, 7}});
        // Index 0 of the lumps is the map's marker, hence the 1 + before the lump number. The type
        // is the word at byte 6 of a 14-byte line record and at byte 22 of a 26-byte sector
        // record.
        SetSpecial(&lumps[1 + EXL_LINEDEFS].data, 14, 0, 6, 7);  // a defined type
        SetSpecial(&lumps[1 + EXL_LINEDEFS].data, 14, 1, 6, 8);  // one not defined
        SetSpecial(&lumps[1 + EXL_SECTORS].data, 26, 0, 22, 9);
        Ex_LoadTestGameWith(temp, lumps);
    }
    void TearDown() override
    {
        Ex_ClearMapTest();
        QEF_Destroy(&qxDefs);
        sandbox.End();
    }
    // Stores the value low byte first, as WAD lumps do: 7 becomes the bytes 07 00.
    static void SetSpecial(std::string *lump, size_t size, size_t record, size_t at, int16_t value)
    {
        (*lump)[record * size + at] = (char)(value & 0xFF);
        (*lump)[record * size + at + 1] = (char)(value >> 8);
    }
    std::string LoadMap()
    {
        std::string text;
        EXPECT_EQ(Ex_Run("explorer-map MAP01", &text), 1) << text;
        return text;
    }

    TempDir temp;
    FileLayerSandbox sandbox;
    TestMap built;
};

TEST_F(ExplorerDefs, TheMapAndItsTypesComeFromTheDefinitions)
{
    // PLAYER goes in second, so its index is 1 and the type checked below can't be mistaken for a
    // default of 0.
    QEF_AddThing(&qxDefs, "IMP");
    QEF_AddThing(&qxDefs, "PLAYER");
    // The lower-case id must still match the map loaded as MAP01.
    const int32_t index = QEF_AddMapInfo(&qxDefs, "map01");
    MapInfoDefinition &map = qxDefs.mapInfos[index];
    std::strcpy(map.name, "Entryway");
    std::strcpy(map.author, "Someone");
    QEF_AddLineType(&qxDefs, 7);
    QEF_AddSectorType(&qxDefs, 9);
    const std::string text = LoadMap();
    EXPECT_NE(text.find("explorer-map: MAP01 is \"Entryway\" by Someone.\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("explorer-map: MAP01 has 1 lines and 1 sectors of defined types.\n"),
              std::string::npos)
        << text;
    ASSERT_NE(players[0].mobj, nullptr);
    EXPECT_EQ(players[0].mobj->type, 1);
}

// The engine names the song it starts from verbose level 1.
TEST_F(ExplorerDefs, TheMapsSongIsTheOneItsInformationNames)
{
    QEF_AddMusic(&qxDefs, "MAP01");
    QEF_AddMusic(&qxDefs, "theme");
    const int32_t index = QEF_AddMapInfo(&qxDefs, "MAP01");
    std::strcpy(qxDefs.mapInfos[index].music, "theme");
    // The level is global to the program, so it is put back at the end for the tests that follow.
    // The checks between are EXPECTs, which don't leave the test early.
    const int32_t savedVerbose = verbose;
    verbose = 1;
    std::string text = LoadMap();
    EXPECT_NE(text.find("S_StartMusic: theme.\n"), std::string::npos) << text;
    std::strcpy(qxDefs.mapInfos[index].music, "nosuch");  // falls back to the map's name
    text = LoadMap();
    EXPECT_NE(text.find("S_StartMusic: MAP01.\n"), std::string::npos) << text;
    verbose = savedVerbose;
}

TEST_F(ExplorerDefs, WithoutDefinitionsTheMapStillLoads)
{
    const std::string text = LoadMap();
    EXPECT_EQ(text.find(" is \""), std::string::npos) << text;
    EXPECT_EQ(text.find("of defined types"), std::string::npos) << text;
    ASSERT_NE(players[0].mobj, nullptr);
    // With no thing definitions to search, the player is still spawned, but with type -1.
    EXPECT_EQ(players[0].mobj->type, -1);
    EXPECT_NE(text.find("S_StartMusic: song MAP01 not defined.\n"), std::string::npos) << text;
}

}  // namespace
