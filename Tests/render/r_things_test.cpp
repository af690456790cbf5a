// The sprite tables: lump names to frames, directions and mirrored images,
// a table of damaged sprite ranges in a PWAD, the frame and patch queries,
// and every sprite of the Freedoom WADs.
#include "texture_session.h"

#include "core/z_zone.h"
#include "defs/def_tables.h"
#include "fixtures/freedoom.h"
#include "render/r_things.h"

#include <cstring>
#include <set>

namespace {

// The lumps in one sprite range; every patch 4 x 8 unless given.
std::vector<WadLump> SpriteRange(const std::vector<std::string> &names)
{
    // The markers take lump numbers too: in the first WAD loaded S_START is lump 0 and the first
    // name is lump 1.
    std::vector<WadLump> lumps = {{"S_START", ""}};
    for (const std::string &name : names)
        lumps.push_back({name, Tex_SolidPatch(4, 8, 1)});
    lumps.push_back({"S_END", ""});
    return lumps;
}

std::vector<std::string> Rotations(const std::string &prefix)
{
    std::vector<std::string> names;
    for (char d = '1'; d <= '8'; d++)
        names.push_back(prefix + d);
    return names;
}

// Swaps the global sprite name table for one the fixture owns and puts the old one back
// afterwards. A test loads its WADs first, then calls Build, then reads spriteDefs or the query
// functions.
class SpriteTables : public TextureSession {
protected:
    void SetUp() override
    {
        TextureSession::SetUp();
        savedNames = spriteNameTable;
    }
    void TearDown() override
    {
        // The tables go first, while spriteNameTable still points at the names they were built
        // from.
        R_ClearSpriteTables();
        spriteNameTable = savedNames;
        TextureSession::TearDown();
    }

    // spriteNameTable points into the names member, so that vector must stay unchanged until the
    // next call or TearDown. The address is taken after the loop because push_back can move the
    // storage.
    void SetNames(const std::vector<std::string> &list)
    {
        names.clear();
        for (const std::string &name : list) {
            SpriteName entry = {};
            std::snprintf(entry.name, sizeof(entry.name), "%s", name.c_str());
            names.push_back(entry);
        }
        spriteNameTable.names = names.data();
        spriteNameTable.count = spriteNameTable.capacity = (int32_t)names.size();
    }

    // Builds the tables for the sprite names; the messages of R_InitSprites.
    std::string Build(const std::vector<std::string> &list)
    {
        SetNames(list);
        // Lump records and TAG_SPRITES memory of an earlier build are dropped before R_InitSprites
        // runs, so the tables are built afresh.
        return Printed([] {
            R_ClearSpriteLumps();
            Z_FreeTags(TAG_SPRITES, TAG_SPRITES);
            R_InitSprites();
        });
    }

    // The lump number shown by a direction (1-8) of a frame, -1 when none.
    int32_t LumpOf(int32_t sprite, int32_t frame, int32_t direction)
    {
        // Two lookups: the frame holds an index into the sprite lump records, and the record holds
        // the WAD lump number. Direction 1 is array element 0.
        const SpriteFrame *shown = R_GetSpriteFrame(sprite, frame);
        const SpriteLump *lump = shown ? R_GetSpriteLump(shown->lump[direction - 1]) : nullptr;
        return lump ? lump->lump : -1;
    }

    SpriteNameTable savedNames;
    std::vector<SpriteName> names;
};

// TROO has eight separate lumps for frame A and a single one for B, POSS has mirrored pairs, and
// NONE has no lumps, which gives zero frames and no message.
TEST_F(SpriteTables, NamesGiveFramesDirectionsAndMirroredImages)
{
    std::vector<std::string> lumps = Rotations("TROOA");
    lumps.push_back("TROOB0");
    lumps.push_back("POSSA1");
    lumps.push_back("POSSA2A8");
    lumps.push_back("POSSA3A7");
    lumps.push_back("POSSA4A6");
    lumps.push_back("POSSA5");
    // Taken by mistake, this lump would give TROO a third frame and break the count of 2 below.
    std::vector<WadLump> wad = {{"TROOC0", Tex_SolidPatch(2, 2, 1)}};  // outside a range
    for (const WadLump &lump : SpriteRange(lumps))
        wad.push_back(lump);
    ASSERT_EQ(Load(wad), 1);
    EXPECT_EQ(Build({"troo", "POSS", "NONE"}), "");  // names compare ignoring case

    ASSERT_EQ(numSpriteDefs, 3);
    EXPECT_EQ(spriteDefs[0].numFrames, 2);
    EXPECT_EQ(spriteDefs[1].numFrames, 1);
    EXPECT_EQ(spriteDefs[2].numFrames, 0);
    const SpriteFrame *troopA = R_GetSpriteFrame(0, 0);
    const SpriteFrame *troopB = R_GetSpriteFrame(0, 1 | FRAME_FULL_BRIGHT);
    ASSERT_TRUE(troopA && troopB);
    EXPECT_EQ(troopA->rotate, 1);
    EXPECT_EQ(troopB->rotate, 0);
    for (int32_t d = 1; d <= 8; d++) {
        EXPECT_EQ(LumpOf(0, 0, d), W_CheckNumForName(("TROOA" + std::to_string(d)).c_str()));
        EXPECT_EQ(LumpOf(0, 1, d), W_CheckNumForName("TROOB0"));
    }
    // After the four-letter name come a frame letter and a direction, then optionally a second
    // pair that shows the same patch mirrored: POSSA2A8 is direction 2 as it stands and direction
    // 8 flipped.
    const struct {
        int32_t direction;
        const char *lump;
        uint8_t flip;
    } poss[] = {{1, "POSSA1", 0},   {2, "POSSA2A8", 0}, {8, "POSSA2A8", 1}, {3, "POSSA3A7", 0},
                {7, "POSSA3A7", 1}, {4, "POSSA4A6", 0}, {6, "POSSA4A6", 1}, {5, "POSSA5", 0}};
    for (const auto &c : poss) {
        SCOPED_TRACE(c.direction);
        EXPECT_EQ(LumpOf(1, 0, c.direction), W_CheckNumForName(c.lump));
        EXPECT_EQ(R_GetSpriteFrame(1, 0)->flip[c.direction - 1], c.flip);
    }
    // One record per distinct lump: POSSA2A8 serves two directions.
    EXPECT_EQ(numSpriteLumps, 8 + 1 + 5);
    EXPECT_EQ(R_GetSpriteFrame(0, 2), nullptr);
    EXPECT_EQ(R_GetSpriteFrame(3, 0), nullptr);
    EXPECT_EQ(R_GetSpriteFrame(-1, 0), nullptr);
}

TEST_F(SpriteTables, LaterLumpsReplaceEarlierOnesAcrossWads)
{
    // S_START is lump 0, TROOA0 is 1, the two TROOB0 are 2 and 3, and S_END is 4.
    ASSERT_EQ(Load(SpriteRange({"TROOA0", "TROOB0", "TROOB0"})), 1);
    ASSERT_EQ(Load(SpriteRange(Rotations("TROOA"))), 1);
    EXPECT_EQ(Build({"TROO"}), "");
    // The second range has no frame B, yet B is kept from the first: the ranges are merged, and
    // the eight rotations take the place of the older TROOA0.
    ASSERT_EQ(spriteDefs[0].numFrames, 2);
    EXPECT_EQ(R_GetSpriteFrame(0, 0)->rotate, 1);
    EXPECT_EQ(LumpOf(0, 0, 3), W_CheckNumForName("TROOA3"));
    // The second TROOB0 of the first WAD is the one shown.
    ASSERT_STREQ(W_GetLumpInfo(3)->name, "TROOB0");
    EXPECT_EQ(LumpOf(0, 1, 1), 3);
}

// Names that install nothing, and ranges that leave a frame incomplete; a
// refused sprite has no frames and the others are built as usual.
TEST_F(SpriteTables, DamagedRangesAreReportedAndRefuseOnlyThatSprite)
{
    std::vector<std::string> missingB = {"TROOA0", "TROOC0"};
    std::vector<std::string> sevenRotations = Rotations("TROOA");
    sevenRotations.pop_back();
    // '^' is 94 and 'A' is 65, so this is frame 29. The frames before it are empty, and A is the
    // first one reported.
    std::vector<std::string> lateFrame = {"TROO^0"};
    // Rows with an empty message pair a good TROOA0 with a second lump. The malformed names are
    // passed over silently, so the sprite keeps its one frame.
    const struct {
        const char *what;
        std::vector<std::string> lumps;
        const char *message;
        int32_t frames;
    } cases[] = {
        {"skipped letter", missingB, "R_InitSprites: No patches found for TROO frame B\n", 0},
        {"missing rotation", sevenRotations,
         "R_InitSprites: Sprite TROO frame A is missing rotations\n", 0},
        {"last letter alone", lateFrame, "R_InitSprites: No patches found for TROO frame A\n", 0},
        {"duplicate frame", {"TROOA0", "TROOA0"}, "", 1},
        {"letter past '^'", {"TROOA0", "TROO_0"}, "", 1},
        {"letter below 'A'", {"TROOA0", "TROO@0", "TROO0000"}, "", 1},
        {"direction 9", {"TROOA0", "TROOB9"}, "", 1},
        {"seventh character alone", {"TROOA0", "TROOB0C"}, "", 1},
        {"bad second direction", {"TROOA0", "TROOB0C9"}, "", 1},
        {"too short", {"TROOA0", "TROOB"}, "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lumps = c.lumps;
        lumps.push_back("POSSA0");
        ASSERT_EQ(Load(SpriteRange(lumps)), 1);
        EXPECT_EQ(Build({"TROO", "POSS"}), c.message);
        EXPECT_EQ(spriteDefs[0].numFrames, c.frames);
        EXPECT_EQ(spriteDefs[1].numFrames, 1);
        SpriteFrameInfo info;
        R_DescribeSpriteFrame(0, 0, &info);
        EXPECT_EQ(info.numFrames, c.frames);
        // Gives the next case an empty lump directory. The framework's own TearDown then pairs
        // with the last SetUp made here.
        TearDown();
        SetUp();
    }
}

TEST_F(SpriteTables, FrameAndPatchQueries)
{
    std::vector<WadLump> lumps = {{"S_START", ""},
                                  {"TROOA0", Tex_OffsetPatch(16, 24, 7, 8, -20)},
                                  {"TROOB1B8", Tex_OffsetPatch(10, 12, 7, -3, 5)},
                                  {"S_END", ""},
                                  {"SHORT", "abc"}};
    // end() - 2 is S_END, so directions 2 to 7 land inside the range. With TROOB1B8 they complete
    // the eight that frame B needs.
    for (char d = '2'; d <= '7'; d++)
        lumps.insert(lumps.end() - 2, {std::string("TROOB") + d, Tex_SolidPatch(4, 8, 1)});
    ASSERT_EQ(Load(lumps), 1);
    ASSERT_EQ(Build({"TROO"}), "");
    const int32_t a = W_CheckNumForName("TROOA0"), b = W_CheckNumForName("TROOB1B8");
    const SpriteFrameInfo none = {};
    const struct {
        int32_t sprite, frame;
        SpriteFrameInfo info;
    } frames[] = {
        {0, 0, {0, a, 0, 8, -20, 16, 24, 2}},
        {0, 0 | FRAME_FULL_BRIGHT, {0, a, 0, 8, -20, 16, 24, 2}},
        {0, 1, {1, b, 0, -3, 5, 10, 12, 2}},
        {0, 2, none},
        {1, 0, none},
        {-1, 0, none},
        {0x7FFFFFFF, 0, none},
    };
    for (const auto &c : frames) {
        SCOPED_TRACE(testing::Message() << c.sprite << " " << c.frame);
        SpriteFrameInfo info;
        // A field that the call leaves unwritten keeps its 0xAA bytes and fails the memcmp, also
        // where the expected answer is all zero.
        std::memset(&info, 0xAA, sizeof(info));
        R_DescribeSpriteFrame(c.sprite, c.frame, &info);
        EXPECT_EQ(std::memcmp(&info, &c.info, sizeof(info)), 0);
    }
    // Here the query takes a WAD lump number. SHORT and S_START are too small to hold a patch
    // header, and the last two numbers lie just outside the directory.
    const struct {
        int32_t lump;
        SpriteFrameInfo info;
    } patches[] = {
        {b, {b, b, 0, -3, 5, 10, 12, 0}},
        {W_CheckNumForName("SHORT"), none},
        {W_CheckNumForName("S_START"), none},
        {-1, none},
        {W_NumLumps(), none},
    };
    for (const auto &c : patches) {
        SCOPED_TRACE(c.lump);
        SpriteFrameInfo info;
        std::memset(&info, 0xAA, sizeof(info));
        R_DescribePatch(c.lump, &info);
        EXPECT_EQ(std::memcmp(&info, &c.info, sizeof(info)), 0);
    }
}

// The halving is in whole numbers: a width of 4 gives 2, and 17 gives 8. A frame or sprite that
// does not exist gives 0.
TEST_F(SpriteTables, VisualRadiusIsHalfTheFrameWidth)
{
    ASSERT_EQ(Load(SpriteRange({"TROOA0"})), 1);
    std::vector<WadLump> wide = {{"S_START", ""}, {"POSSA0", Tex_OffsetPatch(17, 4, 7, 0, 0)},
                                 {"S_END", ""}};
    ASSERT_EQ(Load(wide), 1);
    ASSERT_EQ(Build({"TROO", "POSS"}), "");
    const struct {
        int32_t sprite, frame, radius;
    } cases[] = {{0, 0, 2}, {1, 0 | FRAME_FULL_BRIGHT, 8}, {1, 1, 0}, {2, 0, 0}, {-1, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sprite << " " << c.frame);
        Mobj mobj = {};
        mobj.sprite = c.sprite;
        mobj.frame = c.frame;
        EXPECT_EQ(R_VisualRadius(&mobj), c.radius);
    }
}

// The sprite names of the loaded directory's sprite ranges.
std::vector<std::string> SpriteNamesInRanges()
{
    // The set drops duplicates, as a sprite has many lumps, and returns the names sorted. The
    // order becomes the sprite numbering, so list[i] names spriteDefs[i] in the test below.
    std::set<std::string> found;
    bool inRange = false;
    for (int32_t i = 0; i < W_NumLumps(); i++) {
        std::string name = W_GetLumpInfo(i)->name;
        if (!name.compare(0, 7, "S_START"))
            inRange = true;
        else if (!name.compare(0, 5, "S_END"))
            inRange = false;
        else if (inRange && name.size() >= 6)
            found.insert(name.substr(0, 4));
    }
    return {found.begin(), found.end()};
}

TEST_F(SpriteTables, EveryFreedoomSpriteIsBuilt)
{
    for (const char *wad : {"freedoom1.wad", "freedoom2.wad", "freedm.wad"}) {
        SCOPED_TRACE(wad);
        std::string path;
        // A WAD that is not found is skipped, not counted as a failure.
        if (!Freedoom_Path(wad, path))
            continue;
        ASSERT_EQ(Wad_AddQuietly(path), 1);
        TakeConsoleText();
        std::vector<std::string> list = SpriteNamesInRanges();
        // Without this an empty list would pass, since the loop over the sprites would have
        // nothing to check.
        ASSERT_GT(list.size(), 50u);
        SetNames(list);
        std::string printed = Printed([] { R_InitSpriteTables(); });
        // The whole text is compared, so a single complaint about a damaged sprite fails here too.
        EXPECT_EQ(printed, "R_Init: Initializing " + std::to_string(numSpriteLumps) +
                               " sprites...\n");
        for (int32_t i = 0; i < numSpriteDefs; i++)
            EXPECT_GT(spriteDefs[i].numFrames, 0) << list[i];
        TearDown();
        SetUp();
    }
}

}  // namespace
