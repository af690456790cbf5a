// Runtime tables: duplicate IDs filling the oldest entry, the fields of
// states, things and sounds, state owners, lights and generators hung on
// states, texts and their escapes, the logged counts, the fatal cases and
// the second pass (details, decorations, reflections, light maps).
#include "def_runtime.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

using TablesTest = RuntimeTest;

// Each kind gets A (first), B, then A again with other content.
struct DuplicateCase {
    const char *kind;
    std::function<void(RuntimeTest &, int32_t value)> add;  // adds A or B with the value
    // Called after Build, as the runtime tables it reads are made there.
    std::function<int32_t(int32_t entry)> content;          // the runtime content of entry
    // 3 for music, whose merge leaves the later definition as it was; 0 for the kinds whose
    // duplicate entry stays empty in the runtime table.
    int32_t newestOwn;  // what the newest A's own entry holds
};

// Each case adds A with 1, B with 2 and A with 3. The value also picks the ID (2 means B), so
// entry 0 must end with 3, entry 1 with 2, and entry 2 with what the kind leaves in a duplicate.
TEST_F(TablesTest, ALaterIdFillsTheOldestEntryAndLeavesItsOwnEmpty)
{
    const DuplicateCase cases[] = {
        {"states",
         [](RuntimeTest &t, int32_t v) { t.AddState(v == 2 ? "B" : "A", "", v); },
         [](int32_t e) { return stateTable.items[e].tics; }, 0},
        {"things",
         [](RuntimeTest &t, int32_t v) { t.AddThing(v == 2 ? "B" : "A").spawnHealth = v; },
         [](int32_t e) { return mobjInfoTable.items[e].spawnHealth; }, 0},
        {"sounds",
         [](RuntimeTest &t, int32_t v) { t.AddSound(v == 2 ? "B" : "A").priority = v; },
         [](int32_t e) { return soundInfoTable.items[e].priority; }, 0},
        {"music",  // merged into the oldest definition itself
         [](RuntimeTest &, int32_t v) {
             Added(qxDefs.music, QEF_AddMusic(&qxDefs, v == 2 ? "B" : "A")).cdTrack = v;
         },
         [](int32_t e) { return qxDefs.music[e].cdTrack; }, 3},
        {"texts",
         [](RuntimeTest &, int32_t v) {
             TextDefinition &text = Added(qxDefs.texts, QEF_AddText(&qxDefs, v == 2 ? "B" : "A"));
             // The number's string is a temporary that dies with this statement, so the definition
             // gets a duplicate of it.
             text.text = QEF_DupText(std::to_string(v).c_str());
         },
         [](int32_t e) { return textTable.texts[e] ? std::atoi(textTable.texts[e]) : 0; }, 0},
    };
    for (const DuplicateCase &c : cases) {
        SCOPED_TRACE(c.kind);
        // Drops the definitions of the case before, so that A is entry 0 again in each kind.
        Def_Destroy();
        c.add(*this, 1);
        c.add(*this, 2);
        c.add(*this, 3);
        // The build is fatal without a state and a thing. Whichever kind the case did not add
        // itself gets one filler, which leaves the numbers of the kind under test alone.
        if (qxDefs.counts[DK_STATES].count == 0)
            AddState("S_X");
        if (qxDefs.counts[DK_THINGS].count == 0)
            AddThing("T_X");
        Build();
        EXPECT_EQ(c.content(0), 3);  // A's number, the newest A's content
        EXPECT_EQ(c.content(1), 2);
        EXPECT_EQ(c.content(2), c.newestOwn);  // empty in the runtime tables
        TakeConsoleText();
    }
}

// An empty thing, sound or music ID finds nothing: such a definition fills
// its own entry, never the one before the table.
TEST_F(TablesTest, EmptyIdsFillTheirOwnEntry)
{
    // Were the empty ID treated as a duplicate, entry 0 would end with 8 and entry 1 with 0; both
    // values must stay where they were added.
    AddThing("").spawnHealth = 7;
    AddThing("").spawnHealth = 8;
    AddSound("", "").priority = 5;
    // The same pair for music, which merges inside the definitions: a merge would show as 9 in
    // entry 0.
    Added(qxDefs.music, QEF_AddMusic(&qxDefs, "")).cdTrack = 4;
    Added(qxDefs.music, QEF_AddMusic(&qxDefs, "")).cdTrack = 9;
    AddState("S_NULL");
    Build();
    EXPECT_EQ(mobjInfoTable.items[0].spawnHealth, 7);
    EXPECT_EQ(mobjInfoTable.items[1].spawnHealth, 8);
    EXPECT_EQ(soundInfoTable.items[0].priority, 5);
    EXPECT_EQ(qxDefs.music[0].cdTrack, 4);  // not merged
    EXPECT_EQ(qxDefs.music[1].cdTrack, 9);
}

TEST_F(TablesTest, StatesResolveTheirNames)
{
    // TROO comes second, so that its number 1 cannot be mistaken for a field left at zero. The
    // state names it in lower case: sprite names are matched without regard to case.
    QEF_AddSprite(&qxDefs, "PLAY");
    QEF_AddSprite(&qxDefs, "TROO");
    AddState("S_NULL");
    // The reference points into the states array, which the next AddState may move: all fields of
    // look are set before S_ODD is added.
    StateDefinition &look = AddState("S_LOOK", "S_NULL", 10);
    std::strcpy(look.sprite, "troo");
    std::strcpy(look.action, "A_Look");
    look.frame = 3;
    look.flags = 0x80;
    look.misc[2] = -5;
    // Each name here misses: the next state and the action differ from existing names in case
    // alone, and no sprite NONE was added. A miss gives -1 for the sprite and the next state, and
    // null for the action.
    StateDefinition &odd = AddState("S_ODD", "s_null");
    std::strcpy(odd.sprite, "NONE");
    std::strcpy(odd.action, "a_look");
    AddThing("T");
    Build();

    const State &s = stateTable.items[1];
    EXPECT_EQ(s.sprite, 1);
    EXPECT_EQ(s.frame, 3);
    EXPECT_EQ(s.tics, 10);
    EXPECT_EQ(s.flags, 0x80u);
    EXPECT_EQ(s.misc[2], -5);
    EXPECT_EQ(s.nextState, 0);
    EXPECT_EQ(s.action, RuntimeLook);  // the first row of the name
    const State &o = stateTable.items[2];
    EXPECT_EQ(o.sprite, -1);
    EXPECT_EQ(o.nextState, -1);  // IDs compare exactly
    EXPECT_EQ(o.action, nullptr);
    EXPECT_EQ(stateTable.items[0].action, nullptr);  // no action named
}

TEST_F(TablesTest, TheExecuteTextGoesToTheOldestState)
{
    // Both states have the ID S, so the second is a duplicate of the first.
    AddState("S").execute = QEF_DupText("first");
    AddState("S").execute = QEF_DupText("second");
    AddThing("T");
    Build();
    // The text moves within the definitions and is not copied: the duplicate's pointer becomes
    // null, so one buffer never hangs on two states.
    EXPECT_STREQ(qxDefs.states[0].execute, "second");
    EXPECT_EQ(qxDefs.states[1].execute, nullptr);
}

TEST_F(TablesTest, ThingsResolveStatesSoundsAndFixedPoint)
{
    AddState("S_NULL");
    AddState("S_RUN");
    // The empty sound takes number 0, which is also the result for an undefined sound. "see" then
    // gets 1, and a found sound differs from a missing one.
    AddSound("", "");
    AddSound("see");
    ThingDefinition &t = AddThing("T", "S_RUN");
    std::strcpy(t.deathState, "S_NULL");
    std::strcpy(t.painState, "S_MISSING");
    std::strcpy(t.seeSound, "see");
    std::strcpy(t.activeSound, "missing");
    t.editorNumber = 3001;
    t.flags3 = 0x80000000u;
    t.misc[3] = 9;
    // Fixed point has 16 fraction bits: 1.5 * 65536 = 98304 = 0x18000, and the negative radius
    // mirrors it.
    t.speed = 1.5f;
    t.radius = -1.5f;
    // Times 65536 this is about -0.66: truncation gives 0 where rounding down would give -1.
    t.height = -0.00001f;
    ThingDefinition &big = AddThing("BIG");
    // 40000 * 65536 = 2621440000 is above INT32_MAX (2147483647), so the speed stops at the limit,
    // as the radius does at the lower one. The NaN height becomes 0.
    big.speed = 40000.0f;
    big.radius = -40000.0f;
    big.height = std::numeric_limits<float>::quiet_NaN();
    Build();

    const MobjInfo &info = mobjInfoTable.items[0];
    EXPECT_EQ(info.editorNumber, 3001);
    EXPECT_EQ(info.spawnState, 1);
    EXPECT_EQ(info.deathState, 0);
    EXPECT_EQ(info.painState, 0);  // undefined states and sounds are 0
    EXPECT_EQ(info.seeSound, 1);
    EXPECT_EQ(info.activeSound, 0);
    EXPECT_EQ(info.flags3, 0x80000000u);
    EXPECT_EQ(info.misc[3], 9);
    EXPECT_EQ(info.speed, 0x18000);
    EXPECT_EQ(info.radius, -0x18000);
    EXPECT_EQ(info.height, 0);  // truncated towards zero
    const MobjInfo &saturated = mobjInfoTable.items[1];
    EXPECT_EQ(saturated.speed, INT32_MAX);
    EXPECT_EQ(saturated.radius, INT32_MIN);
    EXPECT_EQ(saturated.height, 0);
}

// A chain S1 -> S2 -> ... -> S20 after the null state.
class OwnerTest : public TablesTest {
protected:
    // S_NULL takes number 0, so state "Si" has number i. The last state names no next one.
    void Chain(int32_t length)
    {
        AddState("S_NULL");
        // Each state names one that is not added yet. This works because names are resolved in the
        // build, not when the state is added.
        for (int32_t i = 1; i <= length; i++)
            AddState(Name(i).c_str(), i < length ? Name(i + 1).c_str() : "");
    }
    static std::string Name(int32_t i) { return "S" + std::to_string(i); }
    // The thing number owning each state, -1 for none.
    std::vector<int32_t> Owners()
    {
        // Valid after Build alone: the table holds pointers into mobjInfoTable, and the distance
        // from its start is the thing's number.
        std::vector<int32_t> owners;
        for (int32_t i = 0; i < stateOwnerTable.count; i++) {
            MobjInfo *owner = stateOwnerTable.items[i];
            owners.push_back(owner ? (int32_t)(owner - mobjInfoTable.items) : -1);
        }
        return owners;
    }
};

TEST_F(OwnerTest, AThingOwnsItsStateAndSixteenFollowers)
{
    Chain(20);
    AddThing("LONG", "S1");
    Build();
    // 21 states with the null state. The thing takes S1 and its 16 followers, thus S1 to S17;
    // states 0 and 18 to 20 stay without an owner.
    std::vector<int32_t> expected(21, 0);
    expected[0] = expected[18] = expected[19] = expected[20] = -1;
    EXPECT_EQ(Owners(), expected);
}

TEST_F(OwnerTest, TheWalkStopsAtAStateOwnedAlready)
{
    // B's walk from S1 takes S2 and stops at S3, which A has. S4 is named by B itself, so it
    // passes from A to B, but the walk from there stops at once at S5. Being owned already stops
    // the followers, not a state that a thing names.
    Chain(6);
    AddThing("A", "S3");                    // S3 .. S6
    std::strcpy(AddThing("B", "S1").deathState, "S4");  // S1, S2, then S4 named
    AddThing("C", "S_NULL");                // state 0 is never owned
    Build();
    EXPECT_EQ(Owners(), (std::vector<int32_t>{-1, 1, 1, 0, 1, 0, 0}));
    // The thing still resolves its spawn state to 0; it just gets no ownership of it.
    EXPECT_EQ(mobjInfoTable.items[2].spawnState, 0);
}

// The walk from A takes B, comes back to A, finds it owned and ends.
TEST_F(OwnerTest, ACycleOfStatesIsOwnedOnce)
{
    AddState("S_NULL");
    AddState("A", "B");
    AddState("B", "A");
    AddThing("T", "A");
    Build();
    EXPECT_EQ(Owners(), (std::vector<int32_t>{-1, 0, 0}));
}

TEST_F(TablesTest, LightsHangOnTheirStates)
{
    AddState("S_NULL");
    AddState("S_LIT");
    AddThing("T");
    QEF_AddLight(&qxDefs, "S_LIT");
    QEF_AddLight(&qxDefs, "S_LIT");  // the later one wins
    QEF_AddLight(&qxDefs, "S_GONE");
    std::strcpy(Added(qxDefs.lights, QEF_AddLight(&qxDefs, "S_GONE")).uniqueMapId, "MAP01 12");
    Build();
    // The runtime state points at the definition itself, not at a copy, so adding lights after a
    // build could leave this pointer stale when the array moves.
    EXPECT_EQ(stateTable.items[1].light, &qxDefs.lights[1]);
    EXPECT_EQ(stateTable.items[0].light, nullptr);
    // Once: the light with a map ID is quiet.
    EXPECT_EQ(log.find("Def_Read: Lights: Undefined state 'S_GONE'.\n"),
              log.rfind("Def_Read: Lights: Undefined state"));
    // Without the message both searches above give npos and compare equal, so its presence needs a
    // check of its own.
    EXPECT_NE(log.find("Def_Read: Lights: Undefined state 'S_GONE'.\n"), std::string::npos) << log;
}

TEST_F(TablesTest, GeneratorsJoinOrReplaceTheStatesChain)
{
    // Generators 0 and 1 carry 0x10000 in both cases. With it the third also joins, at the head,
    // giving 2, 1, 0; without it the third replaces the chain and stands alone.
    const struct {
        uint32_t flags;           // of the third generator
        std::vector<int32_t> chain;
    } cases[] = {
        {0, {2}},
        {0x10000, {2, 1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        Def_Destroy();
        AddState("S_NULL");
        AddState("S_FIRE");
        AddThing("T");
        for (uint32_t flags : {0x10000u, 0x10000u, c.flags})
            Added(qxDefs.generators, QEF_AddGenerator(&qxDefs, "S_FIRE")).flags = flags;
        QEF_AddGenerator(&qxDefs, "S_NULL");  // state 0 takes none
        Build();
        std::vector<int32_t> chain;
        // Follows the links through the definitions and notes each generator's index in their
        // array, from the newest on.
        for (GeneratorDefinition *gen = stateTable.items[1].generators; gen; gen = gen->next)
            chain.push_back((int32_t)(gen - qxDefs.generators));
        EXPECT_EQ(chain, c.chain);
        EXPECT_EQ(stateTable.items[0].generators, nullptr);
        if (c.chain.size() == 1) {  // the replaced ones are unlinked
            EXPECT_EQ(qxDefs.generators[1].next, nullptr);
            EXPECT_EQ(qxDefs.generators[0].next, nullptr);
        }
    }
}

TEST_F(TablesTest, GeneratorsResolveTheirNames)
{
    LoadLumps({"FLAT1"});
    AddState("S_NULL");
    AddThing("PUFF");
    AddThing("BLOOD");
    AddSound("", "");
    AddSound("hiss");
    // Both are added before the references below are taken, as an add may move the array. Their
    // IDs are empty: a generator that hangs on no state still gets its names resolved.
    QEF_AddGenerator(&qxDefs, "");
    QEF_AddGenerator(&qxDefs, "");
    GeneratorDefinition &gen = qxDefs.generators[0], &plain = qxDefs.generators[1];
    std::strcpy(gen.flat, "flat1");
    std::strcpy(gen.typeId, "BLOOD");
    std::strcpy(gen.damageTypeId, "nothing");
    QEF_AddGeneratorStage(&plain);
    QEF_AddGeneratorStage(&plain);
    std::strcpy(plain.stages[0].sound.id, "hiss");
    // An undefined stage sound gives -1, unlike a thing's undefined sound, which gives 0.
    std::strcpy(plain.stages[0].hitSound.id, "gone");
    Build();
    EXPECT_EQ(gen.flatLump, W_CheckNumForName("FLAT1"));
    EXPECT_EQ(gen.type, 1);
    EXPECT_EQ(gen.altType, -1);
    EXPECT_EQ(gen.damageType, -1);
    EXPECT_EQ(plain.flatLump, -1);  // no flat named
    EXPECT_EQ(plain.stages[0].sound.number, 1);
    EXPECT_EQ(plain.stages[0].hitSound.number, -1);
    EXPECT_EQ(plain.stages[1].sound.number, 0);  // not named: left alone
}

TEST_F(TablesTest, SoundsResolveLumpsAndLinks)
{
    LoadLumps({"DSPISTOL", "DSSHOTGN"});
    SoundDefinition &pistol = AddSound("pistol", "dspistol");
    std::strcpy(pistol.name, "Pistol");
    std::strcpy(pistol.externalFile, "Sfx/pistol.wav");
    pistol.flags = 0x8;
    pistol.group = 2;
    pistol.channels = 3;
    // Only the first eight characters are kept, the length of a lump name, and the lump is looked
    // up by the cut name: "DSSHOTGN" is found.
    SoundDefinition &shot = AddSound("shot", "DSSHOTGN_TOO_LONG");
    std::strcpy(shot.link, "pistol");
    shot.linkPitch = 128;
    shot.linkVolume = -1;
    // A lump that no file holds gives -1 and an undefined link gives null; neither stops the
    // build.
    std::strcpy(AddSound("lone", "DSNONE").link, "nothing");
    Minimal();
    Build();

    const SoundInfo &p = soundInfoTable.items[0];
    EXPECT_STREQ(p.id, "pistol");
    EXPECT_STREQ(p.lumpName, "dspistol");
    EXPECT_EQ(p.lump, W_CheckNumForName("DSPISTOL"));
    EXPECT_STREQ(p.name, "Pistol");
    EXPECT_STREQ(p.externalFile, "Sfx/pistol.wav");
    EXPECT_EQ(p.flags, 0x8u);
    EXPECT_EQ(p.group, 2);
    EXPECT_EQ(p.channels, 3);
    EXPECT_EQ(p.link, nullptr);
    const SoundInfo &s = soundInfoTable.items[1];
    EXPECT_STREQ(s.lumpName, "DSSHOTGN");  // cut to a lump name
    EXPECT_EQ(s.lump, W_CheckNumForName("DSSHOTGN"));
    EXPECT_EQ(s.link, &soundInfoTable.items[0]);
    EXPECT_EQ(s.linkPitch, 128);
    EXPECT_EQ(s.linkVolume, -1);
    EXPECT_EQ(soundInfoTable.items[2].lump, -1);
    EXPECT_EQ(soundInfoTable.items[2].link, nullptr);
}

TEST_F(TablesTest, EachTextIdKeepsItsLastTextAtItsFirstNumber)
{
    // T has the numbers 0, 2 and 4, and "last" ends at 0 while 2 and 4 become null. "t" is another
    // ID, as case counts here, and keeps its own number 1.
    const char *texts[][2] = {
        {"T", "first"}, {"t", "lower\\ncase"}, {"T", "second"}, {"U", nullptr}, {"T", "last"},
    };
    for (const auto &text : texts)
        Added(qxDefs.texts, QEF_AddText(&qxDefs, text[0])).text = QEF_DupText(text[1]);
    Minimal();
    Build();
    ASSERT_EQ(textTable.count, 5);
    EXPECT_STREQ(textTable.texts[0], "last");
    EXPECT_STREQ(textTable.texts[1], "lower\ncase");
    EXPECT_EQ(textTable.texts[2], nullptr);
    EXPECT_STREQ(textTable.texts[3], "");  // no text counts as empty
    EXPECT_EQ(textTable.texts[4], nullptr);
    // Moving and unescaping work on the runtime table's own strings, so the definition's first
    // text is still there.
    EXPECT_STREQ(qxDefs.texts[0].text, "first");  // the definitions keep theirs
}

TEST(UnescapeText, EscapesBecomeTheirCharacters)
{
    // The C++ literals double each backslash: "\\n" is a backslash and an n. An unknown escape
    // loses its backslash and keeps the character, and a lone backslash at the end is dropped.
    const struct {
        const char *text;
        const char *result;
    } cases[] = {
        {"a\\_b", "a b"},       {"a\\sb", "a b"},  {"\\n\\r\\t", "\n\r\t"}, {"\\x", "x"},
        {"\\\\", "\\"},         {"\\\"", "\""},    {"end\\", "end"},        {"", ""},
        {"plain text", "plain text"},
    };
    for (const auto &c : cases) {
        char *out = nullptr;
        // The result is allocated for the caller, who frees it; a null text also gives an
        // allocated, empty string.
        Def_UnescapeText(&out, c.text);
        EXPECT_STREQ(out, c.result) << c.text;
        std::free(out);
    }
    char *out = nullptr;
    Def_UnescapeText(&out, nullptr);
    EXPECT_STREQ(out, "");
    std::free(out);
}

TEST_F(TablesTest, CountsAreLoggedWhenNotZeroOrWhenVerbose)
{
    Minimal();
    QEF_AddSprite(&qxDefs, "PLAY");
    QEF_AddModel(&qxDefs, "");
    QEF_AddModel(&qxDefs, "");
    Build();
    // The whole log is compared, so a line for a kind with count 0 would fail here.
    EXPECT_EQ(log, "    1 sprite names\n    1 states\n    1 things\n    2 models\n");

    // Frees the runtime tables but keeps the definitions; the second build would be fatal without
    // its state and thing.
    Def_FreeTables();
    verbose = 1;
    Build();
    // Reset before the checks, since a failed ASSERT leaves the test at once and would let the
    // global leak into later tests.
    verbose = 0;
    const char *names[] = {"sprite names", "states", "things", "models", "lights",
                           "sound effects", "songs", "text strings", "particle generators",
                           "detail textures", "animation groups", "surface decorations",
                           "surface reflections", "map infos", "finales", "line types",
                           "sector types"};
    size_t at = 0;
    for (const char *name : names) {
        // Each search starts at the match before it, so a name printed out of order is not found.
        at = log.find(name, at);
        ASSERT_NE(at, std::string::npos) << name << " in order in\n" << log;
    }
    EXPECT_NE(log.find("    0 sector types\n"), std::string::npos);
}

TEST_F(TablesTest, WithoutStatesOrThingsTheBuildIsFatal)
{
    AddState("S_NULL");
    // The death test runs the build in a child process, so this process goes on. A state alone is
    // not enough, and after Def_Destroy neither is a thing alone.
    EXPECT_DEATH(Def_BuildRuntimeTables(), "QX_ReadDefs: No state or mobj definitions found!");
    Def_Destroy();
    AddThing("T");
    EXPECT_DEATH(Def_BuildRuntimeTables(), "QX_ReadDefs: No state or mobj definitions found!");
}

TEST_F(TablesTest, AGameWithoutActionTableIsFatal)
{
    Minimal();
    // Every value asked of the game is now 0, so the action table is null. The build ends although
    // no state names an action. TearDown restores the links.
    gameLinks.getGameValue = [](int32_t) -> intptr_t { return 0; };
    EXPECT_DEATH(Def_BuildRuntimeTables(),
                 "GetActionPtr: Game DLL doesn't have an action function link table.");
}

//
// The second pass
//

TEST_F(TablesTest, DetailsFindTheirFlatsAndLumps)
{
    LoadLumps({"FLOOR1", "DTLROCK"});
    Minimal();
    Build();
    // Details are added after the build, because Def_PostInit is what makes their table. An index
    // is kept rather than a reference, as it stays valid when the array moves.
    int32_t rock = QEF_AddDetail(&qxDefs, "dtlrock");
    std::strcpy(qxDefs.details[rock].flat, "floor1");
    QEF_AddDetail(&qxDefs, "detail.png");
    Def_PostInit();
    ASSERT_EQ(detailInfoTable.count, 2);
    EXPECT_EQ(detailInfoTable.items[0].flatLump, W_CheckNumForName("FLOOR1"));
    EXPECT_EQ(detailInfoTable.items[0].detailLump, W_CheckNumForName("DTLROCK"));
    EXPECT_EQ(detailInfoTable.items[1].flatLump, -1);
    EXPECT_EQ(detailInfoTable.items[1].detailLump, -1);
    EXPECT_EQ(detailInfoTable.items[1].texture, 0u);

    // The ID repeats the first detail's, yet the count grows to 3: details are not merged.
    QEF_AddDetail(&qxDefs, "DTLROCK");
    Def_PostInit();  // rebuilt
    EXPECT_EQ(detailInfoTable.count, 3);
}

TEST_F(TablesTest, ReflectionsShareTheirMapsWithTheFirstThatNamesThem)
{
    LoadLumps({"NUKAGE1"});
    Minimal();
    Build();
    const struct {
        const char *flat;
        const char *shiny;
        const char *mask;
    } reflections[] = {
        {"NUKAGE1", "Shiny", ""}, {"NUKAGE1", "shiny", "Mask"}, {"NONE", "other", "MASK"}};
    for (const auto &r : reflections) {
        ReflectionDefinition &ref = Added(qxDefs.reflections, QEF_AddReflection(&qxDefs));
        std::strcpy(ref.name, r.flat);
        std::strcpy(ref.shinyMap, r.shiny);
        std::strcpy(ref.maskMap, r.mask);
        // A value other than 0, to show that the second pass resets both textures.
        ref.shinyTexture = ref.maskTexture = 7;
    }
    Def_PostInit();
    ReflectionDefinition *refs = qxDefs.reflections;
    EXPECT_EQ(refs[0].surfaceIndex, W_CheckNumForName("NUKAGE1"));
    EXPECT_EQ(refs[2].surfaceIndex, -1);
    // The first reflection to name a map owns it, itself included. The second shares "Shiny" with
    // the first; the mask belongs to the second, as the first names none and has a null owner.
    EXPECT_EQ(refs[0].shinyOwner, &refs[0]);
    EXPECT_EQ(refs[1].shinyOwner, &refs[0]);  // case-blind
    EXPECT_EQ(refs[2].shinyOwner, &refs[2]);
    EXPECT_EQ(refs[0].maskOwner, nullptr);
    EXPECT_EQ(refs[2].maskOwner, &refs[1]);
    EXPECT_EQ(refs[1].shinyTexture, 0u);
    EXPECT_EQ(refs[1].maskTexture, 0u);
}

TEST_F(TablesTest, LightMapsReachLightsAndTheDecorationLightsInUse)
{
    Minimal();
    LightDefinition &light = Added(qxDefs.lights, QEF_AddLight(&qxDefs, ""));
    std::strcpy(light.topMap.name, "Glow");
    std::strcpy(light.sideMap.name, "other");
    DecorationDefinition &decor = Added(qxDefs.decorations, QEF_AddDecoration(&qxDefs));
    // One colour component above 0 marks a decoration light as in use. Light 1 has none and ends
    // the list, so light 2 gets no texture despite its colour and matching name.
    decor.lights[0].color[2] = 1;
    std::strcpy(decor.lights[0].bottomMap.name, "GLOW");
    std::strcpy(decor.lights[2].topMap.name, "glow");  // after the first light without colour
    decor.lights[2].color[0] = 1;
    // No build is needed: the texture goes straight into the definitions, to each map of that name
    // whatever its case. "other" keeps 0.
    Def_LightMapLoaded("glow", 42);
    EXPECT_EQ(light.topMap.texture, 42u);
    EXPECT_EQ(light.sideMap.texture, 0u);
    EXPECT_EQ(decor.lights[0].bottomMap.texture, 42u);
    EXPECT_EQ(decor.lights[2].topMap.texture, 0u);
}

}  // namespace
