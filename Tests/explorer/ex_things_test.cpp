// The stand-in game's things: on a generated map, the medium-skill things
// of defined types are spawned in their spawn state and starts,
// multiplayer and other skills are not; every thing type of the Freedoom
// maps has a definition whose sprite frame the data holds; and freedoom2.wad
// MAP01 spawns its things and a view of it collects them silently.
#include "ex_local.h"
#include "ex_mapread.h"
#include "ex_testgame.h"

#include "qx_bytes.h"

#include "core/m_fixed.h"
#include "core/qx_loop.h"
#include "core/qx_state.h"
#include "core/z_zone.h"
#include "defs/def_main.h"
#include "defs/def_tables.h"
#include "fixtures/fake_qrl.h"
#include "render/gl_main.h"
#include "render/gl_tex.h"
#include "render/r_main.h"
#include "render/r_sprite.h"
#include "render/r_texture.h"
#include "render/r_things.h"
#include "render/r_vissprite.h"
#include "render/rend_list.h"
#include "render/rend_world.h"
#include "render/texture_session.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads the definitions file and builds the runtime tables from it.
void ReadDefinitions(const std::string &path)
{
    // Def_Init comes before the file is read and the runtime tables are built from the result
    // last. What the console printed meanwhile is taken here, so that a later check of its text
    // sees nothing of the definitions.
    Def_Init();
    testing::internal::CaptureStdout();
    Def_ReadQEFFile(path.c_str(), 0, nullptr);
    Def_BuildRuntimeTables();
    testing::internal::GetCapturedStdout();
    TakeConsoleText();
}

// The things of the THINGS lump after the map's marker.
std::vector<ExThing> MapThings(const std::string &map)
{
    // The marker is an empty-named place in the directory; the THINGS lump is expected directly
    // after it, hence the + 1.
    int32_t lump = W_CheckNumForName(map.c_str()) + 1;
    std::vector<uint8_t> bytes((size_t)W_LumpLength(lump));
    // An empty vector may give a null data pointer, so a lump of no bytes is not read at all.
    if (!bytes.empty())
        W_ReadLump(lump, bytes.data());
    ByteReader reader = Bytes_Reader(bytes.data(), bytes.size());
    std::vector<ExThing> things;
    // A thing is five 16-bit words, 10 bytes. A rest shorter than that ends the loop: 25 bytes
    // give two things.
    while (Bytes_Left(&reader) >= 10) {
        ExThing thing;
        thing.x = Bytes_S16(&reader);
        thing.y = Bytes_S16(&reader);
        thing.angle = Bytes_S16(&reader);
        thing.type = Bytes_S16(&reader);
        thing.flags = Bytes_S16(&reader);
        things.push_back(thing);
    }
    return things;
}

// The player starts 1 to 4 and the deathmatch start 11. The tests leave them out of their counts,
// since the game places nothing there even when the type has a definition, as START2 and DMSTART
// do below.
bool IsStartSpot(int16_t type)
{
    return (type >= 1 && type <= 4) || type == 11;
}

// The thing number of the editor number, -1 without a definition.
int32_t ThingOfEditorNumber(int32_t editorNumber)
{
    // The first match wins. Asking for -1 would find a definition such as PLAYER, whose editor
    // number is -1, so callers pass numbers of placed things.
    for (int32_t i = 0; i < mobjInfoTable.count; i++) {
        if (mobjInfoTable.items[i].editorNumber == editorNumber)
            return i;
    }
    return -1;
}

// The map objects of the thinker ring, in order.
std::vector<Mobj *> MapObjects()
{
    std::vector<Mobj *> list;
    // The ring closes on thinkerCap, which is its head and no thinker itself; the walk begins
    // after it and ends on coming back. The cast below needs the thinker to be at the start of
    // Mobj.
    for (Thinker *t = thinkerCap.next; t != &thinkerCap; t = t->next) {
        if (P_IsMobjThinker(t->function))
            list.push_back((Mobj *)t);
    }
    return list;
}

bool InSectorList(const Mobj *mobj)
{
    // Objects are compared by address, so another object with the same values does not count. The
    // subsector must be set already.
    for (const Mobj *m = mobj->subsector->sector->thingList; m; m = m->sectorNext) {
        if (m == mobj)
            return true;
    }
    return false;
}

//===========================================================================
// A generated map
//===========================================================================

const char *const testDefinitions = R"(
Flag { ID = "mf_hidden"; Value = 0x1 }
Sprite { ID = "PLAY" }
Sprite { ID = "POSS" }
Sprite { ID = "COLU" }
State { ID = "S_NULL"; Sprite = "PLAY"; Tics = -1 }
State { ID = "S_PLAY"; Sprite = "PLAY"; Tics = -1 }
State { ID = "S_POSS"; Sprite = "POSS"; Frame = 1; Tics = 10 }
State { ID = "S_COLU"; Sprite = "COLU"; Frame = 32768; Tics = -1 }
Thing { ID = "PLAYER"; Editor number = -1; Spawn state = "S_PLAY"; Radius = 16; Height = 56 }
Thing { ID = "ZOMBIE"; Editor number = 3004; Spawn state = "S_POSS"; Radius = 20; Height = 56 }
Thing { ID = "LAMP"; Editor number = 2028; Spawn state = "S_COLU"; Radius = 16; Height = 48; Flags = hidden }
Thing { ID = "START2"; Editor number = 2; Spawn state = "S_POSS" }
Thing { ID = "DMSTART"; Editor number = 11; Spawn state = "S_POSS" }
)";

// Builds a WAD of one generated map with nine things and reads a small set of definitions. The map
// itself is started by the test, through the console command.
class ExplorerThings : public testing::Test {
protected:
    void SetUp() override
    {
        sandbox.Begin(temp.path);
        Con_SetInitialized();
        Ex_BuildTestMap(&built);
        // Skill bits 1, 2, 4 (easy, medium, hard), 0x10 multiplayer only.
        const std::vector<MapThing> things = {
            {-200, 180, 90, 1, 7},       // the player
            {-100, 200, 90, 3004, 7},    // spawned
            {60, 300, 180, 3004, 2},     // spawned: medium only
            {-100, 160, 0, 3004, 5},     // easy and hard only
            {-100, 220, 0, 3004, 0x17},  // multiplayer
            {50, 200, 45, 2, 7},         // player start 2
            {50, 200, 0, 11, 7},         // deathmatch start
            {50, 200, 0, 9999, 7},       // not defined
            {200, 300, 270, 2028, 7},    // spawned, full bright and hidden
        };
        // A thing is spawned when its flags hold 2 and not 0x10, and its type is defined and no
        // start. Flags 5 lack the 2, 0x17 has the 0x10, and 9999 has no definition; that leaves
        // two things of type 3004 and the one of type 2028.
        Ex_LoadTestGameWith(temp, MB_MapLumps(&built, "MAP01", things));
        Wad_WriteText(temp.File("things.qef"), testDefinitions);
        // The definitions must be in place before the map is started, since spawning finds a
        // thing's type by its editor number.
        ReadDefinitions(temp.File("things.qef"));
    }
    void TearDown() override
    {
        // The map goes before the definitions, because its objects point into the state table that
        // belongs to them.
        Ex_ClearMapTest();
        Def_Destroy();
        sandbox.End();
    }
    TempDir temp;
    FileLayerSandbox sandbox;
    TestMap built;
};

TEST_F(ExplorerThings, MediumSkillThingsOfDefinedTypesStandInTheirSpawnState)
{
    std::string text;
    ASSERT_EQ(Ex_Run("explorer-map MAP01", &text), 1) << text;
    // The message counts the things of the lump; the player's own object is not among the three,
    // which is why the ring holds four.
    EXPECT_NE(text.find("explorer-map: MAP01: 3 things are spawned.\n"), std::string::npos) << text;
    std::vector<Mobj *> mobjs = MapObjects();
    ASSERT_EQ(mobjs.size(), 4u);
    EXPECT_EQ(mobjs[0], players[0].mobj);  // the player comes first

    const int32_t possState = Def_Get(DEFQ_STATE, "S_POSS", nullptr);
    const int32_t coluState = Def_Get(DEFQ_STATE, "S_COLU", nullptr);
    // Angles are fractions of a full turn of 2^32: 90 degrees is 0x40000000, 270 is 0xC0000000.
    // The lamp's frame 32768 is 0x8000, the full bright bit with frame 0, and its flag "hidden"
    // gives the 1 defined for mf_hidden.
    const struct {
        int16_t x, y;
        BinAngle angle;
        const char *thing;
        int32_t state, frame, tics;
        FixedPoint radius, height;
        uint32_t flags;
    } expected[] = {
        {-100, 200, 0x40000000, "ZOMBIE", possState, 1, 10, 20 * FRACUNIT, 56 * FRACUNIT, 0},
        {60, 300, 0x80000000, "ZOMBIE", possState, 1, 10, 20 * FRACUNIT, 56 * FRACUNIT, 0},
        {200, 300, 0xC0000000, "LAMP", coluState, 0x8000, -1, 16 * FRACUNIT, 48 * FRACUNIT, 1},
    };
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // Past the player, the objects stand in the ring in the order of the THINGS lump, so the
        // table follows that order too.
        const Mobj *mobj = mobjs[i + 1];
        const auto &e = expected[i];
        EXPECT_EQ(mobj->x, e.x * FRACUNIT);
        EXPECT_EQ(mobj->y, e.y * FRACUNIT);
        EXPECT_EQ(mobj->angle, e.angle);
        EXPECT_EQ(mobj->type, Def_Get(DEFQ_THING, e.thing, nullptr));
        // The object must point at the entry in the table itself, not at an equal state.
        EXPECT_EQ(mobj->state, &stateTable.items[e.state]);
        EXPECT_EQ(mobj->sprite, stateTable.items[e.state].sprite);
        EXPECT_EQ(mobj->frame, e.frame);
        EXPECT_EQ(mobj->tics, e.tics);
        EXPECT_EQ(mobj->radius, e.radius);
        EXPECT_EQ(mobj->height, e.height);
        EXPECT_EQ(mobj->flags, e.flags);
        EXPECT_EQ(mobj->subsector, R_SubsectorAtPoint(mobj->x, mobj->y));
        EXPECT_EQ(mobj->z, mobj->subsector->sector->floorHeight);
        EXPECT_EQ(mobj->player, nullptr);
        EXPECT_TRUE(InSectorList(mobj));
    }
    // They stand still: a tic moves nothing.
    gameLinks.runTic();
    EXPECT_EQ(mobjs[1]->x, -100 * FRACUNIT);
    // The age shows that the tic did reach the object; without it, an unchanged position would
    // prove nothing.
    EXPECT_EQ(((ExMobj *)mobjs[1])->age, 1);
}

//===========================================================================
// The Freedoom maps
//===========================================================================

const std::string explorerDefinitions = QX_SOURCE_DIR "/Defs/Explorer.qef";

// The parameter is the name of a WAD, so a missing one skips its own test and not the others.
class FreedoomThings : public FreedoomMapTest, public testing::WithParamInterface<const char *> {
protected:
    void TearDown() override
    {
        R_ClearSpriteTables();
        Def_Destroy();
        FreedoomMapTest::TearDown();
    }
};

// No map is started here. The types come straight from the THINGS lumps, and each is followed from
// its editor number to the definition, the spawn state and the sprite frame.
TEST_P(FreedoomThings, EveryThingTypeOfTheMapsIsDefinedWithASpriteFrameOfTheData)
{
    std::string path;
    if (!Freedoom_Path(GetParam(), path))
        GTEST_SKIP() << path << " is missing (Scripts/fetch-freedoom.sh)";
    ASSERT_EQ(Wad_AddQuietly(path, 1), 1);
    Ex_LoadTestGame();
    ReadDefinitions(explorerDefinitions);
    testing::internal::CaptureStdout();
    // The sprites are looked up under the names the definitions gave, so this has to follow
    // ReadDefinitions.
    R_InitSprites();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TakeConsoleText(), "");  // every sprite named is whole

    // Things of no skill at all (an editor's leftover) are never placed.
    std::map<int16_t, std::string> types;  // a map where each appears
    for (const std::string &name : Freedoom_MapNames()) {
        for (const ExThing &thing : MapThings(name)) {
            // The low three bits are the skills; flags of 0x10 alone give 0 here. emplace keeps
            // the first map met for a type, and that name goes into the failure message.
            if (thing.flags & 7)
                types.emplace(thing.type, name);
        }
    }
    // Guards against passing on an empty list, as when no lump was read.
    EXPECT_GT(types.size(), 20u);
    for (const auto &[type, map] : types) {
        if (IsStartSpot(type))
            continue;
        SCOPED_TRACE("type " + std::to_string(type) + " of " + map);
        int32_t thing = ThingOfEditorNumber(type);
        // An expectation and a continue instead of an assertion, so that one run names all
        // undefined types.
        EXPECT_GE(thing, 0);
        if (thing < 0)
            continue;
        const State &state = stateTable.items[mobjInfoTable.items[thing].spawnState];
        // The sprite number is an index into the name table in the message below, so a negative
        // one must end the test here.
        ASSERT_GE(state.sprite, 0);
        EXPECT_NE(R_GetSpriteFrame(state.sprite, state.frame), nullptr)
            << spriteNameTable.names[state.sprite].name << " frame " << (state.frame & 0x7FFF);
    }
}

INSTANTIATE_TEST_SUITE_P(Wads, FreedoomThings,
                         testing::Values("freedoom1.wad", "freedoom2.wad", "freedm.wad"));

// freedoom2.wad MAP01 drawn through the recording rendering library.
class FreedoomView : public FreedoomMapTest {
protected:
    void SetUp() override
    {
        FreedoomMapTest::SetUp();
        // The recording library has to be in place before StartRenderer makes its first rendering
        // call.
        FakeQRL_Install();
        Util_InitAtanTable();
    }
    void TearDown() override
    {
        // The lists and the texture manager are shut down while the recording library is still
        // installed; the interface is emptied after them.
        RList_DeleteLists();
        GL_ShutdownTextureManager();
        Tex_ForgetCatalogue();
        R_ClearSpriteTables();
        Def_Destroy();
        viewPlayer = nullptr;
        qrl = QRLInterface{};
        FreedoomMapTest::TearDown();
    }
    // The data's textures, flats and sprites ready for drawing.
    void StartRenderer()
    {
        // Call this after the WAD is added and the definitions are read: the texture catalogue
        // comes from the lumps, the sprite tables from the names defined.
        testing::internal::CaptureStdout();
        R_InitData();
        GL_InitTextureManager();
        R_InitSpriteTables();
        Rend_Init();
        testing::internal::GetCapturedStdout();
        TakeConsoleText();
        skyFlatNum = W_CheckNumForName("F_SKY1");
        screenWidth = 320;
        screenHeight = 200;
        R_SetViewWindow(0, 0, 320, 200);
    }
};

TEST_F(FreedoomView, Map01SpawnsItsThingsAndAViewCollectsThemSilently)
{
    std::string path, text;
    if (!Freedoom_Path("freedoom2.wad", path))
        GTEST_SKIP() << path << " is missing (Scripts/fetch-freedoom.sh)";
    // LoadMap of the base class is not used, as it would start the map before the definitions and
    // the renderer are ready.
    ASSERT_EQ(Wad_AddQuietly(path, 1), 1);
    Ex_LoadTestGame();
    ReadDefinitions(explorerDefinitions);
    StartRenderer();
    ASSERT_EQ(Ex_Run("explorer-map MAP01", &text), 1) << text;

    int32_t expected = 0;
    // The rule of spawning worked out again from the raw lump: flags 7 count, 5 (no medium) and
    // 0x17 (multiplayer) do not.
    for (const ExThing &thing : MapThings("MAP01")) {
        if (!IsStartSpot(thing.type) && (thing.flags & 2) && !(thing.flags & 0x10) &&
            ThingOfEditorNumber(thing.type) >= 0)
            expected++;
    }
    EXPECT_GT(expected, 50);
    EXPECT_EQ((int32_t)MapObjects().size(), expected + 1);  // and the player
    EXPECT_NE(text.find("explorer-map: MAP01: " + std::to_string(expected) + " things are spawned."),
              std::string::npos) << text;

    // Turned four ways at the start, the view sees things and says nothing.
    int32_t collected = 0;
    for (int32_t quarter = 0; quarter < 4; quarter++) {
        SCOPED_TRACE(quarter);
        // The shift by 30 makes quarter turns: 0, 0x40000000, 0x80000000 and 0xC0000000, that is
        // east, north, west and south.
        players[0].clientAngle = (BinAngle)quarter << 30;
        frameCount++;
        viewResetState = VIEW_RESET_ASKED;
        // Emptied before each view, so that text found afterwards was printed by the drawing.
        Con_ClearBuffer();
        R_DrawPlayerView(&players[0]);
        EXPECT_EQ(TakeConsoleText(), "");
        for (int32_t i = 0; i < numVisSprites; i++) {
            // The object data below belongs to entries of this type alone, so the type is checked
            // before it is read.
            if (visSprites[i].type != VSPR_MAP_OBJECT)
                continue;  // a masked wall
            const VisObject &object = visSprites[i].data.object;
            collected++;
            EXPECT_NE(object.id, players[0].mobj->thinker.id);  // not the viewer's body
            EXPECT_NE(R_GetSpriteLump(object.spriteLump), nullptr);
        }
    }
    // Without a single object collected, the checks inside the loop would have passed unrun.
    EXPECT_GT(collected, 0);
}

}  // namespace
