// Animation groups over runs of tics (smooth blending, first-only groups,
// random tics, pausing), groups from definitions and from the game, and
// the switch pairs.
#include "texture_session.h"

#include "core/qx_game.h"

#include <cstring>
#include <map>

namespace {

// Textures 1 to count, named T1 ...
std::vector<WadLump> NumberedTextures(const std::vector<std::string> &names)
{
    // The entry named "-" takes number 0, so the names passed in get the numbers from 1 upwards in
    // their order. The tests below write those numbers out.
    std::vector<TextureDef> defs = {{"-", 1, 1, {}}};
    for (const std::string &name : names)
        defs.push_back({name, 8, 8, {{0, 0, 0}}});
    return {{"PNAMES", Tex_PatchNames({"PA"})},
            {"PA", Tex_SolidPatch(8, 8, 1)},
            {"TEXTURE1", Tex_TextureLump(defs)},
            {"FLATA", Tex_Flat(1)},
            {"FLATB", Tex_Flat(2)}};
}

// Loads T1, T2 and T3 as textures 1 to 3 with two flats beside them. No group exists until a test
// creates one, so the first id handed out is 1.
class AnimGroupTest : public TextureSession {
protected:
    void SetUp() override
    {
        TextureSession::SetUp();
        LoadTextures(NumberedTextures({"T1", "T2", "T3"}));
    }
    void TearDown() override
    {
        // Clears the pause before the base class shuts down, so a test that leaves it set cannot
        // stop the tics of the next one.
        QX_SetInteger(EV_PAUSED, 0);
        TextureSession::TearDown();
    }

    // A group of textures 1, 2 and 3 of the tics each.
    int32_t ThreeFrames(int32_t flags, int32_t tics, int32_t randomTics = 0)
    {
        int32_t id = R_CreateAnimGroup(ANIM_GROUP_TEXTURES, flags);
        for (int32_t number = 1; number <= 3; number++)
            R_AddToAnimGroup(id, number, tics, randomTics);
        return id;
    }

    // Time moves only through these calls, one per tic, which lets a test count exactly; a count
    // of 0 or less does nothing.
    static void Tics(int32_t count)
    {
        for (int32_t i = 0; i < count; i++)
            R_AnimateAnimGroups();
    }
};

TEST_F(AnimGroupTest, ASmoothGroupBlendsEachTicAndMovesOnAfterItsTics)
{
    ThreeFrames(AGF_SMOOTH, 8);
    R_ResetAnimGroups();
    // After the reset frame 0 shows; tic k of a frame blends k / 8 towards the next.
    const struct {
        // The rows have to ascend, as the loop runs only the difference. Row 12 follows row 8 with
        // 4 more tics, a blend of 4 / 8 = 0.5; row 24 is 3 frames of 8 tics, a whole cycle, and
        // matches row 0.
        int32_t tics;  // since the reset
        int32_t current, next;
        float inter;
    } cases[] = {{0, 1, 2, 0},      {1, 1, 2, 0.125f}, {7, 1, 2, 0.875f}, {8, 2, 3, 0},
                 {12, 2, 3, 0.5f},  {16, 3, 1, 0},     {24, 1, 2, 0}};
    int32_t run = 0;
    for (const auto &c : cases) {
        Tics(c.tics - run);
        run = c.tics;
        const TextureTranslation *first = R_GetTranslation(1, 1);
        EXPECT_EQ(first->current, c.current) << c.tics;
        EXPECT_EQ(first->next, c.next) << c.tics;
        EXPECT_FLOAT_EQ(first->inter, c.inter) << c.tics;
        // Every member shows the frame one further on than the one before.
        const TextureTranslation *third = R_GetTranslation(1, 3);
        // Number 3 stands two frames on from number 1, wrapping after 3: for current 1 this is 2 %
        // 3 + 1 = 3, for current 2 it is 3 % 3 + 1 = 1.
        EXPECT_EQ(third->current, (c.current + 1) % 3 + 1) << c.tics;
        EXPECT_FLOAT_EQ(third->inter, c.inter) << c.tics;
    }
}

TEST_F(AnimGroupTest, WithoutSmoothingTheBlendStaysZero)
{
    ThreeFrames(0, 4);
    R_ResetAnimGroups();
    Tics(3);
    EXPECT_EQ(R_GetTranslation(1, 1)->current, 1);
    EXPECT_EQ(R_GetTranslation(1, 1)->inter, 0);
    Tics(1);
    EXPECT_EQ(R_GetTranslation(1, 1)->current, 2);
}

TEST_F(AnimGroupTest, AFirstOnlyGroupLeavesTheOtherMembersShowingThemselves)
{
    ThreeFrames(AGF_FIRST_ONLY | AGF_SMOOTH, 2);
    R_ResetAnimGroups();
    for (int32_t tic = 0; tic < 7; tic++) {
        // Read before the tic runs, so tic 0 is the state left by the reset. With 2 tics a frame,
        // tics 0 and 1 give 1, tics 2 and 3 give 2, tics 4 and 5 give 3 and tic 6 is back at 1.
        EXPECT_EQ(R_GetTranslation(1, 1)->current, tic / 2 % 3 + 1) << tic;
        for (int32_t number = 2; number <= 3; number++) {
            EXPECT_EQ(R_GetTranslation(1, number)->current, number);
            EXPECT_EQ(R_GetTranslation(1, number)->inter, 0);
        }
        Tics(1);
    }
}

TEST_F(AnimGroupTest, RandomTicsLengthenEachFrameWithinTheirRange)
{
    ThreeFrames(0, 2, 3);
    R_ResetAnimGroups();
    std::map<int32_t, int32_t> lengths;  // frame length in tics -> times seen
    int32_t shown = R_GetTranslation(1, 1)->current, length = 0;
    // A frame lasts 2 tics plus 0 to 3 random ones, at most 5, so 2000 tics hold at least 400
    // frame changes, plenty for all four lengths to turn up.
    for (int32_t tic = 0; tic < 2000; tic++) {
        Tics(1);
        length++;
        // Neighbouring frames have different numbers, so a changed number marks the end of a
        // frame. The frame still running when the loop ends is not counted.
        if (R_GetTranslation(1, 1)->current != shown) {
            lengths[length]++;
            shown = R_GetTranslation(1, 1)->current;
            length = 0;
        }
    }
    ASSERT_FALSE(lengths.empty());
    // The map is sorted by length, so its first key is the shortest frame and its last the
    // longest; four entries from 2 to 5 leave no gap.
    EXPECT_EQ(lengths.begin()->first, 2);
    EXPECT_EQ(lengths.rbegin()->first, 5);
    EXPECT_EQ(lengths.size(), 4u);
}

TEST_F(AnimGroupTest, NothingMovesWhileTheWorldIsPaused)
{
    ThreeFrames(0, 1);
    R_ResetAnimGroups();
    QX_SetInteger(EV_PAUSED, 1);
    // Five tics at one per frame would end on texture 3 if they counted; a multiple of three would
    // come round to 1 and prove nothing.
    Tics(5);
    EXPECT_EQ(R_GetTranslation(1, 1)->current, 1);
    QX_SetInteger(EV_PAUSED, 0);
    // A single step: the tics spent paused are not made up.
    Tics(1);
    EXPECT_EQ(R_GetTranslation(1, 1)->current, 2);
}

TEST_F(AnimGroupTest, FlatGroupsStepTheFlatsTranslations)
{
    // A flat goes by its lump number here, where a texture goes by its catalogue number.
    const int32_t a = W_CheckNumForName("FLATA"), b = W_CheckNumForName("FLATB");
    int32_t id = R_CreateAnimGroup(ANIM_GROUP_FLATS, 0);
    R_AddToAnimGroup(id, a, 3, 0);
    R_AddToAnimGroup(id, b, 3, 0);
    EXPECT_EQ(R_GetAnimGroup(id)->flags, (uint32_t)AGF_FLAT);
    EXPECT_EQ(R_FindFlat(a)->inAnimGroup, 1);
    R_ResetAnimGroups();
    EXPECT_EQ(R_FindFlat(a)->translation.current, a);
    EXPECT_EQ(R_FindFlat(b)->translation.current, b);
    Tics(3);
    EXPECT_EQ(R_FindFlat(a)->translation.current, b);
    EXPECT_EQ(R_FindFlat(b)->translation.current, a);
}

TEST_F(AnimGroupTest, MembershipIsByIdKindAndNumber)
{
    int32_t textures = ThreeFrames(0, 1);
    int32_t flats = R_CreateAnimGroup(ANIM_GROUP_FLATS, 0);
    // The texture group has a member 2 as well, so only the kind can tell the two apart in the
    // table below.
    R_AddToAnimGroup(flats, 2, 1, 0);
    R_AddToAnimGroup(99, 2, 1, 0);       // no such group
    R_AddToAnimGroup(textures, -1, 1, 0);  // no such member
    EXPECT_EQ(R_GetAnimGroup(textures)->count, 3);
    EXPECT_EQ(R_GetAnimGroup(0), nullptr);
    EXPECT_EQ(R_GetAnimGroup(3), nullptr);
    EXPECT_EQ(R_GetTexture(2)->inAnimGroup, 1);
    EXPECT_EQ(R_GetTexture(0)->inAnimGroup, 0);
    const struct {
        int32_t id, kind, number, in;
    } cases[] = {{textures, ANIM_GROUP_TEXTURES, 2, 1}, {textures, ANIM_GROUP_FLATS, 2, 0},
                 {flats, ANIM_GROUP_FLATS, 2, 1},       {flats, ANIM_GROUP_TEXTURES, 2, 0},
                 {textures, ANIM_GROUP_TEXTURES, 4, 0}, {7, ANIM_GROUP_TEXTURES, 2, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(R_IsInAnimGroup(c.id, c.kind, c.number), c.in) << c.id << " " << c.kind;
}

TEST_F(AnimGroupTest, DefinitionsMakeAGroupAtTheirFirstMemberFound)
{
    GroupDefinition def = {};
    def.isTexture = 1;
    def.flags = AGF_SMOOTH;
    const char *names[] = {"NOSUCH", "t2", "T3"};
    for (const char *name : names) {
        GroupMemberDefinition &member = def.members[def.count++];
        std::strcpy(member.name, name);
        // The fractions are cut off, not rounded: 4.9 becomes 4 tics and 1.5 becomes 1.
        member.tics = 4.9f;
        member.randomTics = 1.5f;
    }
    R_InitAnimGroup(&def);
    ASSERT_EQ(numAnimGroups, 1);
    const AnimGroup *group = R_GetAnimGroup(1);
    EXPECT_EQ(group->flags, (uint32_t)(AGF_SMOOTH | AGF_TEXTURE));
    ASSERT_EQ(group->count, 2);
    EXPECT_EQ(group->frames[0].number, 2);
    EXPECT_EQ(group->frames[0].tics, 4);
    EXPECT_EQ(group->frames[0].randomTics, 1);
    EXPECT_EQ(group->frames[1].number, 3);
    // A definition of flats none of which exists makes no group.
    GroupDefinition flats = {};
    flats.count = 1;
    std::strcpy(flats.members[0].name, "NOFLAT");
    R_InitAnimGroup(&flats);
    EXPECT_EQ(numAnimGroups, 1);
    // Only the name changes, so the missing flat alone stopped the first try. The new group gets
    // id 2, as that try used up none.
    std::strcpy(flats.members[0].name, "FLATB");
    R_InitAnimGroup(&flats);
    EXPECT_EQ(R_GetAnimGroup(2)->frames[0].number, W_CheckNumForName("FLATB"));
    EXPECT_EQ(R_GetAnimGroup(2)->flags, (uint32_t)AGF_FLAT);
}

using SwitchTest = TextureSession;

TEST_F(SwitchTest, SwitchTexturesPairWithTheirFirstPartner)
{
    // Loading makes the pairs by itself. The list has partners that do not stand side by side, one
    // in lower case with a second SW2STON1 after it, and a half without a partner of either kind,
    // SW1LONE and SW2STON2.
    LoadTextures(NumberedTextures({"SW1BRCOM", "SW2STON2", "SW1STON1", "SW2BRCOM", "sw2ston1",
                                   "SW1LONE", "SW2STON1"}));
    auto number = [](const char *name) { return R_CheckTextureNumForName(name); };
    ASSERT_EQ(numAnimGroups, 2);
    const struct {
        const char *off, *on;
    } pairs[] = {{"SW1BRCOM", "SW2BRCOM"}, {"SW1STON1", "sw2ston1"}};
    for (int32_t id = 1; id <= 2; id++) {
        const AnimGroup *group = R_GetAnimGroup(id);
        EXPECT_EQ(group->flags, (uint32_t)(AGF_SWITCH | AGF_TEXTURE));
        ASSERT_EQ(group->count, 2);
        EXPECT_EQ(group->frames[0].number, number(pairs[id - 1].off));
        EXPECT_EQ(group->frames[1].number, number(pairs[id - 1].on));
        EXPECT_EQ(group->frames[0].tics, 0);
    }
    EXPECT_EQ(R_GetTexture(number("SW1LONE"))->inAnimGroup, 0);
    EXPECT_EQ(R_GetTexture(number("SW2STON2"))->inAnimGroup, 0);
    // The game swaps a switch by showing its partner; the stepping never
    // touches a switch pair.
    const AnimGroup *brcom = R_GetAnimGroup(1);
    // The partner is shown before the reset and the step, so that both have a chance to undo it;
    // the check after them still finds it.
    R_SetTextureTranslation(brcom->frames[0].number, brcom->frames[1].number);
    R_ResetAnimGroups();
    R_AnimateAnimGroups();
    EXPECT_EQ(R_GetTranslation(1, brcom->frames[0].number)->current, brcom->frames[1].number);
    R_SetTextureTranslation(brcom->frames[0].number, brcom->frames[0].number);
    EXPECT_EQ(R_GetTranslation(1, brcom->frames[0].number)->current, brcom->frames[0].number);
}

}  // namespace
