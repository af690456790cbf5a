// Lookups: each kind's compare, order and empty ID as a table of cases, the
// game's action table, decorations and reflections by surface, and the
// state sequence test with its chains and cycles.
#include "def_runtime.h"

#include <functional>

namespace {

int32_t Index(const MapInfoDefinition *map)
{
    return map ? (int32_t)(map - qxDefs.mapInfos) : -1;
}

class LookupTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        LoadLumps({"DSPISTOL"});
        for (const char *sprite : {"PLAY", "TROO", "", "troo"})
            QEF_AddSprite(&qxDefs, sprite);
        for (const char *state : {"S_NULL", "S_RUN", "", "s_run", "S_RUN"})
            AddState(state);
        for (const char *thing : {"", "IMP", "imp", "IMP"})
            AddThing(thing);
        AddSound("", "DSNOISE");
        AddSound("pistol", "DSPISTOL");
        AddSound("Pistol", "dspistol");
        for (const char *music : {"", "runnin", "runnin"})
            QEF_AddMusic(&qxDefs, music);
        for (const char *map : {"MAP01", "", "map01", "E1M1"})
            QEF_AddMapInfo(&qxDefs, map);
        Build();
    }
};

TEST_F(LookupTest, EachKindHasItsOwnRule)
{
    const struct {
        const char *what;
        std::function<int32_t(const char *)> lookup;
        const char *id;
        int32_t found;
    } cases[] = {
        // Sprite names: case-blind, the first; an empty name like any other.
        {"sprite", Def_GetSpriteNum, "TROO", 1},
        {"sprite", Def_GetSpriteNum, "troo", 1},
        {"sprite", Def_GetSpriteNum, "", 2},
        {"sprite", Def_GetSpriteNum, "TROOP", -1},
        {"sprite", Def_GetSpriteNum, nullptr, 2},
        // Things, sounds, music: exact case, the oldest; empty finds nothing.
        {"thing", Def_GetMobjNum, "IMP", 1},
        {"thing", Def_GetMobjNum, "imp", 2},
        {"thing", Def_GetMobjNum, "Imp", -1},
        {"thing", Def_GetMobjNum, "", -1},
        {"thing", Def_GetMobjNum, nullptr, -1},
        {"sound", Def_GetSoundNum, "pistol", 1},
        {"sound", Def_GetSoundNum, "PISTOL", -1},
        {"sound", Def_GetSoundNum, "", -1},
        {"music", Def_GetMusicNum, "runnin", 1},
        {"music", Def_GetMusicNum, "", -1},
        // States: exact case, the oldest; an empty ID finds a state without one.
        {"state", Def_GetStateNum, "S_RUN", 1},
        {"state", Def_GetStateNum, "s_run", 3},
        {"state", Def_GetStateNum, "", 2},
        {"state", Def_GetStateNum, "S_WALK", -1},
        // Sound lumps: case-blind, the first; none is 0.
        {"lump", Def_GetSoundNumForLump, "dspistol", 1},
        {"lump", Def_GetSoundNumForLump, "DSPistol", 1},
        {"lump", Def_GetSoundNumForLump, "DSNONE", 0},
        // Map infos: case-blind, the newest; an empty ID like any other.
        {"map", [](const char *id) { return Index(Def_GetMapInfo(id)); }, "MAP01", 2},
        {"map", [](const char *id) { return Index(Def_GetMapInfo(id)); }, "e1m1", 3},
        {"map", [](const char *id) { return Index(Def_GetMapInfo(id)); }, "", 1},
        {"map", [](const char *id) { return Index(Def_GetMapInfo(id)); }, "MAP02", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.lookup(c.id), c.found) << c.what << " " << (c.id ? c.id : "(null)");
}

// The indexes of a table build answer every lookup as the scans do: case,
// order, empty and missing IDs, and IDs longer than the fields.
TEST_F(LookupTest, IndexedLookupsFindWhatTheScansFind)
{
    const std::string longId(31, 'L');
    AddState(longId.c_str());
    AddThing(longId.c_str());
    AddSound(longId.c_str());
    const std::string longer = longId + "MORE";
    const char *ids[] = {"TROO", "troo", "PLAY", "TROOP", "", nullptr, "S_RUN", "s_run",
                         "S_NULL", "S_WALK", "IMP", "imp", "Imp", "pistol", "Pistol",
                         "runnin", "A_Look", "A_Scream", "a_look", longId.c_str(),
                         longer.c_str()};
    const std::function<intptr_t(const char *)> lookups[] = {
        Def_GetSpriteNum, Def_GetStateNum, Def_GetMobjNum, Def_GetSoundNum, Def_GetMusicNum,
        [](const char *name) { return (intptr_t)GetActionPtr(name); }};
    std::vector<intptr_t> scanned;
    for (const auto &lookup : lookups) {
        for (const char *id : ids)
            scanned.push_back(lookup(id));
    }
    Def_BeginLookupIndex();
    size_t at = 0;
    for (const auto &lookup : lookups) {
        for (const char *id : ids)
            EXPECT_EQ(lookup(id), scanned[at++]) << "lookup " << at / std::size(ids) << " of "
                                                 << (id ? id : "(null)");
    }
    Def_EndLookupIndex();
    EXPECT_EQ(Def_GetStateNum(longId.c_str()), qxDefs.counts[DK_STATES].count - 1);
}

TEST_F(LookupTest, ActionsAreTheGamesByExactName)
{
    EXPECT_EQ(GetActionPtr("A_Look"), RuntimeLook);
    EXPECT_EQ(GetActionPtr("A_Scream"), RuntimeScream);
    EXPECT_EQ(GetActionPtr("a_look"), nullptr);
    EXPECT_EQ(GetActionPtr(""), nullptr);
    EXPECT_EQ(GetActionPtr(nullptr), nullptr);
}

TEST_F(LookupTest, SurfacesAreFoundByNumberAndKindNewestFirst)
{
    const struct {
        const char *name;
        int32_t isTexture;
    } surfaces[] = {{"DSPISTOL", 0}, {"DSPISTOL", 0}, {"DSPISTOL", 1}};
    for (const auto &s : surfaces) {
        DecorationDefinition &decor = Added(qxDefs.decorations, QEF_AddDecoration(&qxDefs));
        std::strcpy(decor.name, s.name);
        decor.isTexture = s.isTexture;
        decor.flags = 0x2;  // allowed on surfaces from a PWAD, as these are
        decor.surface = &decor;
        ReflectionDefinition &ref = Added(qxDefs.reflections, QEF_AddReflection(&qxDefs));
        std::strcpy(ref.name, s.name);
        ref.isTexture = s.isTexture;
    }
    Def_PostInit();
    int32_t flat = W_CheckNumForName("DSPISTOL");
    EXPECT_EQ(qxDefs.decorations[0].surfaceIndex, flat);
    EXPECT_EQ(qxDefs.decorations[0].surface, nullptr);
    EXPECT_EQ(Def_GetDecoration(flat, 0, 0), &qxDefs.decorations[1]);
    EXPECT_EQ(Def_GetReflection(flat, 0), &qxDefs.reflections[1]);
    EXPECT_EQ(Def_GetReflection(flat, 5), nullptr);  // any non-zero is a texture
    EXPECT_EQ(Def_GetDecoration(flat + 1, 0, 0), nullptr);
    // No wall textures are loaded: a texture's number is -1.
    EXPECT_EQ(qxDefs.decorations[2].surfaceIndex, -1);
    EXPECT_EQ(Def_GetDecoration(-1, 1, 0), &qxDefs.decorations[2]);
}

// 1 A->2, 2 B->3, 3 C->1 (a cycle through A); 4 D->4; 5 E->6, 6 F->7,
// 7 G->6 (a cycle that leaves E); 8 H->none; 9 X->10, 10 Y->10.
class SequenceTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        const char *links[][2] = {{"S_NULL", ""}, {"A", "B"}, {"B", "C"}, {"C", "A"},
                                  {"D", "D"},     {"E", "F"}, {"F", "G"}, {"G", "F"},
                                  {"H", ""},      {"X", "Y"}, {"Y", "Y"}};
        for (const auto &link : links)
            AddState(link[0], link[1]);
        AddThing("T");
        Build();
    }
    static int32_t Same(int32_t a, int32_t b)
    {
        return Def_SameStateSequence(&stateTable.items[a], &stateTable.items[b]);
    }
};

TEST_F(SequenceTest, FollowsNextStatesAndEndsOnCycles)
{
    const struct {
        int32_t a, b, same;
    } cases[] = {
        {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {1, 3, 1},  // in the cycle A, B, C
        {4, 1, 0},                                   // B's own number met again
        {1, 4, 0},                                   // D links to itself
        {7, 5, 1}, {8, 5, 0},                        // a cycle without H: 16 steps
        {1, 8, 0},                                   // H links to nothing
        {1, 9, 0},                                   // Y links to itself
        {10, 9, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Same(c.a, c.b), c.same) << c.a << " after " << c.b;
    EXPECT_EQ(Def_SameStateSequence(nullptr, &stateTable.items[1]), 0);
    EXPECT_EQ(Def_SameStateSequence(&stateTable.items[1], nullptr), 0);
    stateTable.items[8].nextState = stateTable.count + 5;  // a link out of the table
    EXPECT_EQ(Same(1, 8), 0);
}

TEST_F(RuntimeTest, SequencesFollowAtMostSixteenLinks)
{
    AddState("S_NULL");
    for (int32_t i = 1; i <= 20; i++)
        AddState(("S" + std::to_string(i)).c_str(), ("S" + std::to_string(i + 1)).c_str());
    AddThing("T");
    Build();
    auto same = [](int32_t a, int32_t b) {
        return Def_SameStateSequence(&stateTable.items[a], &stateTable.items[b]);
    };
    EXPECT_EQ(same(17, 1), 1);
    EXPECT_EQ(same(18, 1), 0);
}

}  // namespace
