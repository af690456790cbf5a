// Map objects becoming vissprites through the world walk on a generated
// room: hidden objects and missing frames give nothing, the direction slot
// and its mirrored lump follow the view, objects on a plane follow its
// interpolated height, aligned sprites and the clipper, smooth movement,
// glow, alpha from the selector or the translucency, light and
// translation, the bob, the first frame, the spare entry, the sky fix of a
// tall sprite, and the weapon-model entries cleared.
#include "render/r_project.h"

#include "core/m_fixed.h"
#include "core/qx_loop.h"
#include "core/qx_game.h"
#include "core/qx_state.h"
#include "defs/def_main.h"
#include "defs/def_tables.h"
#include "fixtures/fake_qrl.h"
#include "fixtures/map_builder.h"
#include "map/p_blockmap.h"
#include "map/p_links.h"
#include "map/p_think.h"
#include "render/gl_main.h"
#include "render/gl_tex.h"
#include "render/r_clipper.h"
#include "render/r_main.h"
#include "render/r_precache.h"
#include "render/r_setup.h"
#include "render/r_texture.h"
#include "render/r_things.h"
#include "render/r_vissprite.h"
#include "render/rend_world.h"
#include "world_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

// Frame A of TEST in eight directions, three of them mirrored pairs; frame
// B one tall image.
std::vector<WadLump> SpriteLumps()
{
    // Sprite lumps are recognised by lying between the S_START and S_END markers, so the order of
    // this list matters.
    std::vector<WadLump> lumps = {{"S_START", ""}};
    // A name with two frame and direction pairs serves both: TESTA2A8 is direction 2 as drawn and
    // direction 8 mirrored. Five lumps thus fill eight slots.
    for (const char *name : {"TESTA1", "TESTA2A8", "TESTA3A7", "TESTA4A6", "TESTA5"})
        lumps.push_back({name, Tex_OffsetPatch(16, 32, 3, 8, 30)});
    lumps.push_back({"TESTB0", Tex_OffsetPatch(20, 200, 4, 10, 200)});
    lumps.push_back({"S_END", ""});
    return lumps;
}

// A test spawns objects, calls Draw to run one whole frame of the world walk, and asks Entry for
// the vissprite that came of each. Settings changed through the console outlast a frame, so the
// tests that loop over them put them back at the end.
class SpriteProjection : public WorldSession {
protected:
    void SetUp() override
    {
        StartWorld(SpriteLumps());
        savedNames = spriteNameTable;
        spriteName = {"TEST"};
        // The table points at a member, so the name lives as long as the table is in use. It has
        // to be in place before the sprite tables are built from it.
        spriteNameTable = {&spriteName, 1, 1};
        Printed([] { R_InitSpriteTables(); });
        BuildRoom();
    }
    void TearDown() override
    {
        // The tables built from the test's name go first, and only then does the saved name table
        // return.
        R_ClearSpriteTables();
        spriteNameTable = savedNames;
        levelTime = 0;
        StopWorld();
    }

    // Two 128-unit cells side by side, floor 0, ceiling 128, light 160.
    void BuildRoom()
    {
        TestMapLayout layout;
        layout.cols = 2;
        layout.rows = 1;
        MB_Build(&map, layout);
        for (auto &sector : map.sectors) {
            sector.engine.floorHeight = 0;
            sector.engine.ceilingHeight = 128 * FRACUNIT;
            sector.engine.floorPic = (int16_t)W_CheckNumForName("FLOOR");
            sector.engine.ceilingPic = (int16_t)W_CheckNumForName("CEIL");
            sector.engine.lightLevel = 160;
        }
        MB_Publish(&map);
        // Kept in a member because the block map is given a pointer to these bytes, which have to
        // outlive this call.
        blockmapLump = MB_BlockMapLump(&map);
        P_InitBlockMap(blockmapLump.data(), blockmapLump.size());
        R_LevelSetup("MAP01", RSF_MAP_LINKS);
        // The second setup step prints to the standard output and to the console; both are emptied
        // so that no test finds this text in its own capture.
        testing::internal::CaptureStdout();
        R_LevelSetup("MAP01", RSF_POLYGONS);
        testing::internal::GetCapturedStdout();
        TakeConsoleText();
    }

    // An object of TEST at (x, y) on the floor, facing east.
    Mobj *Spawn(double x, double y, int32_t frame = 0)
    {
        mobjs.push_back({});
        Mobj *mobj = &mobjs.back().engine;
        // Ids begin at 1, so the viewer, whose id stays 0, cannot be mistaken for a spawned object
        // in Entry.
        mobj->thinker.id = (uint16_t)mobjs.size();
        mobj->x = (FixedPoint)(x * FRACUNIT);
        mobj->y = (FixedPoint)(y * FRACUNIT);
        mobj->radius = 16 * FRACUNIT;
        mobj->height = 56 * FRACUNIT;
        mobj->frame = frame;
        // Linking finds the subsector that the next line reads, so the height can only be set
        // afterwards. The sector's list is also how the world walk comes upon the object.
        P_SetThingPosition(mobj, PTL_SECTOR_LIST | PTL_BLOCK_RING);
        mobj->z = mobj->subsector->sector->floorHeight;
        return mobj;
    }

    // One frame from (16, 64), eye at 41, facing east; before runs once the
    // view is set and the planes' offsets are reset.
    template <typename Before>
    void Draw(Before before)
    {
        viewer.x = 16 * FRACUNIT;
        viewer.y = 64 * FRACUNIT;
        viewer.flags = MF_DONT_DRAW;  // never collected
        player.mobj = &viewer;
        player.viewZ = 41 * FRACUNIT;
        player.clientAngle = 0;
        // Makes the frame sharp, so the view stands exactly at the viewer without a tic having
        // been stored.
        viewResetState = VIEW_RESET_ASKED;
        // A sector gives its objects once for each frame number; without a new number a second
        // Draw would collect nothing.
        frameCount++;
        R_SetupFrame(&player);
        before();
        // Has to come before the walk, which adds the entries that the tests then look at.
        R_ClearVisSprites();
        GL_SwitchTo3DState(0);
        Rend_DrawWorld();
    }
    void Draw()
    {
        Draw([] {});
    }

    // The entry of the object, or null when it has none.
    const VisObject *Entry(const Mobj *mobj)
    {
        for (int32_t i = 0; i < numVisSprites; i++) {
            // The type is tested first because the data part holds an object only for that type.
            // The returned pointer leads into the shared pool, so the next Draw may change what it
            // shows.
            if (visSprites[i].type == VSPR_MAP_OBJECT && visSprites[i].data.object.id == mobj->thinker.id)
                return &visSprites[i].data.object;
        }
        return nullptr;
    }

    std::vector<uint8_t> blockmapLump;
    // A deque leaves its elements in place when it grows at the end; the sector lists hold
    // pointers to the objects, which a vector could move.
    std::deque<GameRecord<Mobj>> mobjs;
    Mobj viewer{};
    Player player{};
    SpriteName spriteName;
    SpriteNameTable savedNames;
};

TEST_F(SpriteProjection, HiddenObjectsAndMissingFramesGiveNothing)
{
    const struct {
        const char *what;
        uint32_t flags;
        uint8_t translucency;
        int32_t frame;
        bool drawn;
    } cases[] = {
        {"plain", 0, 0, 0, true},
        {"don't draw", MF_DONT_DRAW, 0, 0, false},
        {"translucency 255", 0, 255, 0, false},
        {"translucency 254", 0, 254, 0, true},
        {"frame B", 0, 0, 1, true},
        {"frame C beyond the last", 0, 0, 2, false},
        {"full bright frame B", 0, 0, 1 | FRAME_FULL_BRIGHT, true},
    };
    std::vector<Mobj *> spawned;
    for (const auto &c : cases) {
        // Four units apart, from y = 40 to y = 64, so all seven objects stand in the second cell
        // and within view.
        Mobj *mobj = Spawn(192, 40 + 4 * (double)spawned.size(), c.frame);
        mobj->flags = c.flags;
        mobj->translucency = c.translucency;
        spawned.push_back(mobj);
    }
    Draw();
    int32_t drawn = 0;
    for (size_t i = 0; i < spawned.size(); i++) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(Entry(spawned[i]) != nullptr, cases[i].drawn);
        drawn += cases[i].drawn;
    }
    // The total must agree as well, so that no entry comes from the viewer or twice from one
    // object.
    EXPECT_EQ(numVisSprites, drawn);
}

TEST_F(SpriteProjection, TheDirectionSlotFollowsTheViewAndMirroredSlotsFlip)
{
    // Straight east of the eye; facing west (180 degrees) shows direction 1.
    const struct {
        int32_t eighths;  // the object's angle in 45 degrees
        const char *lump;
        int32_t flip;
    } cases[] = {
        {4, "TESTA1", 0}, {3, "TESTA2A8", 0}, {2, "TESTA3A7", 0}, {1, "TESTA4A6", 0},
        {0, "TESTA5", 0}, {7, "TESTA4A6", 1}, {6, "TESTA3A7", 1}, {5, "TESTA2A8", 1},
    };
    Mobj *mobj = Spawn(192, 64);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.eighths);
        // An eighth of the 32-bit circle is 1 << 29, so 4 gives 0x80000000, which is 180 degrees.
        mobj->angle = (BinAngle)c.eighths << 29;
        Draw();
        const VisObject *entry = Entry(mobj);
        ASSERT_NE(entry, nullptr);
        // The entry holds an index into the sprite lump table; the lump number of the file is one
        // step further.
        const SpriteLump *lump = R_GetSpriteLump(entry->spriteLump);
        ASSERT_NE(lump, nullptr);
        EXPECT_EQ(lump->lump, W_CheckNumForName(c.lump));
        EXPECT_EQ(entry->flip, c.flip);
    }
    // The plane runs across the line of sight, left offset to the left.
    const VisObject *entry = Entry(mobj);
    EXPECT_NEAR(entry->x1, 192, 0.01);
    EXPECT_NEAR(entry->y1, 64 + 8, 0.01);
    EXPECT_NEAR(entry->x2, 192, 0.01);
    EXPECT_NEAR(entry->y2, 64 - 8, 0.01);
    // The object stands at 0 and the patch reaches 30 above its origin, so the top is at 30.
    EXPECT_EQ(entry->topZ, 30 * FRACUNIT);
    // Depth is measured from the eye at x = 16, not from the map's origin.
    EXPECT_NEAR(visSprites[0].depth, 192 - 16, 0.01);
}

TEST_F(SpriteProjection, ObjectsOnAPlaneFollowItsVisibleHeight)
{
    // Following and height are separate results. One unit above the floor still counts as
    // following, yet the object keeps its own height of 1. A gap of exactly 8 is followed, one of
    // 20 is not. At 72 the top touches the ceiling, 72 + 56 = 128, so the object sinks with it to
    // 68.
    const struct {
        const char *what;
        double above;       // the object's height over the floor (56 tall)
        float floorOffset;  // visible floor over the real one
        float ceilingOffset;
        int32_t follows;
        double z;
    } cases[] = {
        {"on the floor", 0, 4, 0, 1, 4},
        {"one unit above", 1, 4, 0, 1, 1},
        {"on the floor, far from the visible one", 0, 20, 0, 0, 0},
        {"on the floor, exactly 8 below", 0, 8, 0, 1, 8},
        {"its top at the ceiling", 72, 0, -4, 1, 68},
        {"its top one unit below the ceiling", 71, 0, -4, 1, 71},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mobjs.clear();
        // Clearing the deque destroyed the objects these lists point to, so the lists have to be
        // emptied before the next object is linked.
        for (auto &sector : map.sectors)
            sector.engine.thingList = nullptr;
        Mobj *mobj = Spawn(192, 64);
        mobj->z = (FixedPoint)(c.above * FRACUNIT);
        // The offsets are set after the frame setup, which would overwrite them. Both sectors get
        // them, so the result does not depend on the order of the walk.
        Draw([&] {
            for (int32_t i = 0; i < 2; i++) {
                R_SectorInfo(P_Sector(i))->floorOffset = c.floorOffset;
                R_SectorInfo(P_Sector(i))->ceilingOffset = c.ceilingOffset;
            }
        });
        const VisObject *entry = Entry(mobj);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->floorFollows, c.follows);
        EXPECT_EQ(entry->z, (FixedPoint)(c.z * FRACUNIT));
        EXPECT_FLOAT_EQ(entry->visibleFloor, c.floorOffset);
        EXPECT_FLOAT_EQ(entry->visibleCeiling, 128 + c.ceilingOffset);
    }
}

TEST_F(SpriteProjection, AlignedSpritesLieInTheViewPlaneAndSkipTheClipper)
{
    // North of the line of sight, so that facing the eye differs from
    // lying in the view plane (across east: (0, -1)).
    Mobj *mobj = Spawn(192, 100);
    // The object lies 36 north and 176 east of the eye, about 11.6 degrees off the axis, so the
    // direction across is near (0.2, -0.98) and can be told from (0, -1).
    const float d = std::atan2(100.0f - 64, 192.0f - 16);
    const float across[2] = {std::sin(d), -std::cos(d)};
    const float viewPlane[2] = {0, -1};
    // Each of the last four rows gets past the clipper, but only the flag and setting 1 mark the
    // entry as aligned. Setting 2 still turns the sprite to the eye, and setting 3 lays it in the
    // view plane without the mark.
    const struct {
        const char *what;
        uint32_t flags;
        int32_t align;
        const float *direction;
        int32_t aligned;
        bool drawnWhenHidden;
    } cases[] = {
        {"facing the eye", 0, 0, across, 0, false},
        {"flagged", MF_SPRITE_ALIGN, 0, viewPlane, 1, true},
        {"rend-sprite-align 1", 0, 1, viewPlane, 1, true},
        {"rend-sprite-align 2", 0, 2, across, 0, true},
        {"rend-sprite-align 3", 0, 3, viewPlane, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mobj->flags = c.flags;
        Con_SetInteger("rend-sprite-align", c.align);
        Draw();
        const VisObject *entry = Entry(mobj);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->aligned, c.aligned);
        EXPECT_NEAR(entry->x1, 192 - 8 * c.direction[0], 0.05);
        EXPECT_NEAR(entry->y1, 100 - 8 * c.direction[1], 0.05);
        EXPECT_NEAR(entry->x2 - entry->x1, 16 * c.direction[0], 0.05);
        EXPECT_NEAR(entry->y2 - entry->y1, 16 * c.direction[1], 0.05);
        // With every direction from -45 to 45 degrees hidden by walls.
        R_ClearVisSprites();
        // Angles have 16 bits here: 0xE000 is 315 degrees and 0x2000 is 45, so the range runs
        // through zero and covers the object at 11.6 degrees.
        Clip_SafeAddRange(0xE000, 0x2000);
        // Called directly, because a new walk would set up the clipper again. The view is still
        // that of the last Draw.
        R_ProjectSprite(mobj);
        EXPECT_EQ(numVisSprites == 1, c.drawnWhenHidden);
    }
    Con_SetInteger("rend-sprite-align", 0);
}

TEST_F(SpriteProjection, SmoothMovementSpreadsTheOffsetOverTheStateAndAddsMomentum)
{
    State state{};
    Mobj *mobj = Spawn(192, 64);
    mobj->state = &state;
    // With 5 tics left and half of one gone, 4.5 of the state's 10 remain. The offset of 8 shrinks
    // to 3.6, and half a tic of momentum 2 adds 1, giving 4.6; the height has no momentum and
    // gives -1.8.
    mobj->tics = 5;
    mobj->visualOffset[0] = 8;
    mobj->visualOffset[2] = -4;
    mobj->momX = 2 * FRACUNIT;
    const struct {
        const char *what;
        int32_t smoothMove, stateTics;
        float x, z;
    } cases[] = {
        {"sprites smoothed", 2, 10, 8 * 4.5f / 10 + 2 * 0.5f, -4 * 4.5f / 10},
        {"models only", 1, 10, 0, 0},
        {"off", 0, 10, 0, 0},
        {"a state of no tics: momentum only", 2, 0, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Con_SetInteger("rend-mobj-smooth-move", c.smoothMove);
        // A state of 0 tics leaves no length to divide by, so the visual offset is dropped and
        // only the momentum counts.
        state.tics = c.stateTics;
        ticFraction = 0.5f;
        Draw();
        const VisObject *entry = Entry(mobj);
        ASSERT_NE(entry, nullptr);
        EXPECT_FLOAT_EQ(entry->visualOffset[0], c.x);
        EXPECT_FLOAT_EQ(entry->visualOffset[1], 0);
        EXPECT_FLOAT_EQ(entry->visualOffset[2], c.z);
    }
    Con_SetInteger("rend-mobj-smooth-move", 2);
}

TEST_F(SpriteProjection, GlowingFlatsGiveTheirColourWithRendGlowWall)
{
    Mobj *mobj = Spawn(192, 64);
    const int32_t floor = W_CheckNumForName("FLOOR");
    R_SetGlowFlag(floor | 0x10000);
    // Half brightness makes the expected glow half the flat's colour, cut to a whole number.
    Con_SetFloat("rend-light-bright", 0.5f);
    for (int32_t glowWall : {1, 0}) {
        SCOPED_TRACE(glowWall);
        Con_SetInteger("rend-glow-wall", glowWall);
        Draw();
        const VisObject *entry = Entry(mobj);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->hasGlow, glowWall);
        // Read after Draw, since the flat has no colour of its own before the walk prepares it.
        const uint8_t *color = R_FindFlat(floor)->color;  // prepared by the walk
        for (int32_t i = 0; i < 3; i++) {
            EXPECT_EQ(entry->floorGlow[i], glowWall ? color[i] / 2 : 0) << i;
            EXPECT_EQ(entry->ceilingGlow[i], 0) << i;  // the ceiling does not glow
        }
    }
}

TEST_F(SpriteProjection, AlphaLightAndTranslationComeFromTheObject)
{
    // The selector's top three bits count the eighths taken away: 2 gives 1 - 2/8 = 0.75.
    // Translucency is a share of 255: 51 gives 1 - 51/255 = 0.8. An alpha of -1 means that neither
    // was set, and a light level of -1 means full bright.
    const struct {
        const char *what;
        int32_t selector;
        uint8_t translucency;
        uint32_t flags;
        int32_t frame;
        float alpha;
        int32_t lightLevel, translationClass;
    } cases[] = {
        {"opaque", 0, 0, 0, 0, -1, 160, 0},
        {"selector eighths", 2 << 29, 0, 0, 0, 0.75f, 160, 0},
        {"translucency", 0, 51, 0, 0, 0.8f, 160, 0},
        {"the selector wins", 7 << 29, 51, 0, 0, 0.125f, 160, 0},
        {"full bright", 0, 0, 0, 1 | FRAME_FULL_BRIGHT, -1, -1, 0},
        {"class without translation", 0, 0, 0x20000, 0, -1, 160, 0},
        {"translated class 2", 0, 0, 0x4000000 | 0x20000, 0, -1, 160, 2},
    };
    // The object at x = 192 stands in the second cell, so the light colour must come from this
    // sector.
    map.sectors[1].engine.rgb[0] = 200;
    map.sectors[1].engine.rgb[1] = 100;
    map.sectors[1].engine.rgb[2] = 50;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mobjs.clear();
        map.sectors[1].engine.thingList = nullptr;
        Mobj *mobj = Spawn(192, 64, c.frame);
        mobj->selector = c.selector;
        mobj->translucency = c.translucency;
        mobj->flags = c.flags;
        Draw();
        const VisObject *entry = Entry(mobj);
        ASSERT_NE(entry, nullptr);
        EXPECT_FLOAT_EQ(entry->alpha, c.alpha);
        EXPECT_EQ(entry->lightLevel, c.lightLevel);
        EXPECT_EQ(entry->translationClass, c.translationClass);
        EXPECT_EQ(entry->lightColor[0], 200);
        EXPECT_EQ(entry->lightColor[2], 50);
        EXPECT_EQ(entry->mobjFlags, c.flags);
    }
}

TEST_F(SpriteProjection, FloatingObjectsBobEightUnitsWithTheirPeriod)
{
    Mobj *mobj = Spawn(192, 64);
    EXPECT_EQ(R_GetBobOffset(mobj), 0);  // without the flag
    mobj->flags = MF_BOB;
    // The extremes start at the wrong ends, so the first step replaces both.
    FixedPoint highest = INT32_MIN, lowest = INT32_MAX;
    for (int32_t step = 0; step < 200; step++) {
        // 200 steps cover one whole period and come close enough to both peaks for the tolerance
        // of a fiftieth of a unit.
        levelTime = step * BOB_PERIOD / 200;
        FixedPoint bob = R_GetBobOffset(mobj);
        highest = std::max(highest, bob);
        lowest = std::min(lowest, bob);
        levelTime += BOB_PERIOD;
        EXPECT_NEAR(R_GetBobOffset(mobj), bob, 2) << step;  // one period on
    }
    EXPECT_NEAR(highest, 8 * FRACUNIT, FRACUNIT / 50);
    EXPECT_NEAR(lowest, -8 * FRACUNIT, FRACUNIT / 50);
    levelTime = 0.3;
    mobj->floorClip = 3 * FRACUNIT;
    // Taken before the frame at the same level time, so it equals the bob that the projection adds
    // to the floor clip.
    FixedPoint bob = R_GetBobOffset(mobj);
    Draw();
    ASSERT_NE(Entry(mobj), nullptr);
    EXPECT_EQ(Entry(mobj)->floorClip, 3 * FRACUNIT + bob);
}

TEST_F(SpriteProjection, TheFirstFrameAfterTheSetupCollectsToo)
{
    Mobj *mobj = Spawn(192, 64);
    // Draw raises this to 0. A sector whose mark for the last collected frame started out as 0
    // would be passed over as done already.
    frameCount = -1;  // the drawn-frame count of a fresh start: 0
    Draw();
    EXPECT_EQ(frameCount, 0);
    EXPECT_NE(Entry(mobj), nullptr);
}

TEST_F(SpriteProjection, ObjectsBeyondThePoolLandInTheSpareEntry)
{
    Mobj *mobj = Spawn(192, 64);
    Draw();
    ASSERT_EQ(numVisSprites, 1);
    // Pretends that the pool is full. The array has one entry beyond the counted ones, so a
    // further object is written there and the count stays; the next one would overwrite it.
    numVisSprites = MAX_VISSPRITES;
    R_ProjectSprite(mobj);
    EXPECT_EQ(numVisSprites, MAX_VISSPRITES);
    EXPECT_EQ(visSprites[MAX_VISSPRITES].type, VSPR_MAP_OBJECT);
    EXPECT_EQ(visSprites[MAX_VISSPRITES].data.object.id, mobj->thinker.id);
}

TEST_F(SpriteProjection, ATallSpriteUnderASkyRaisesTheSkyFixOncePerFrame)
{
    for (auto &sector : map.sectors)
        sector.engine.ceilingPic = (int16_t)skyFlatNum;
    Mobj *mobj = Spawn(192, 64, 1);  // 200 units tall
    mobj->z = 10 * FRACUNIT;
    Draw();
    // The sprite's top is at 10 + 200 = 210, which is 82 over the ceiling of 128; the 16 units of
    // margin make 98.
    EXPECT_EQ(P_Sector(1)->skyFix, 10 + 200 - 128 + 16);
    EXPECT_EQ(P_Sector(0)->skyFix, P_Sector(1)->skyFix);  // the adjoining sky matches
    // Cleared by hand, so that a second collection in this frame would show by raising it again.
    P_Sector(1)->skyFix = 0;
    R_AddSprites(P_Sector(1));  // the same frame: collected already
    EXPECT_EQ(P_Sector(1)->skyFix, 0);
    EXPECT_EQ(numVisSprites, 1);
    map.sectors[1].engine.ceilingPic = (int16_t)W_CheckNumForName("CEIL");
    // The first sector keeps its sky and its old fix, which would otherwise still be there for the
    // second to match.
    map.sectors[0].engine.skyFix = 0;
    Draw();
    EXPECT_EQ(P_Sector(1)->skyFix, 0);  // no sky above it
}

// Does nothing when run; its address is what marks a thinker as a map object.
void StillThinker(Thinker *) {}

TEST_F(SpriteProjection, ThePrecachePreparesTheObjectsSpritesWhileModelsAreOn)
{
    // The link has another parameter type, hence the cast. The object gets the same address below,
    // so that the two compare equal.
    gameLinks.mobjThinker = reinterpret_cast<void (*)(void *)>(StillThinker);
    P_InitThinkers();
    Mobj *mobj = Spawn(192, 64);
    mobj->thinker.function = StillThinker;
    // The precache finds objects through the thinker list, and Spawn links only into the sector
    // and the block map.
    P_AddThinker(&mobj->thinker);
    const struct {
        int32_t spritePrecache, model;
        bool prepared;
    } cases[] = {{1, 0, false}, {0, 1, false}, {1, 1, true}};
    // The row that prepares comes last, because a texture once made would spoil the rows that
    // expect none.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spritePrecache * 10 + c.model);
        Con_SetInteger("rend-sprite-precache", c.spritePrecache);
        Con_SetInteger("rend-model", c.model);
        R_PrecacheLevel();
        // Every lump is looked at, frame B as well, although the object shows only frame A.
        for (int32_t i = 0; i < numSpriteLumps; i++)
            EXPECT_EQ(R_GetSpriteLump(i)->texture != 0, c.prepared) << i;
    }
    Con_SetInteger("rend-sprite-precache", 0);
    Con_SetInteger("rend-model", 0);
    // Empties the list while the object still exists, so that no later walk meets a pointer into
    // the fixture.
    P_InitThinkers();
    gameLinks.mobjThinker = nullptr;
}

TEST_F(SpriteProjection, PlayerSpritesLoseTheirModelMarks)
{
    // The extra bit 0x4 must survive, which shows that only the drawn mark is taken away and the
    // flags are not simply zeroed.
    player.sprites[0].flags = PSF_DRAWN | 0x4;
    player.sprites[1].flags = PSF_DRAWN;
    visPlayerSprites[0].type = VSPR_HUD_MODEL;
    weaponModelsFound = 1;
    // The setup works on the player being viewed, so the pointer has to be set before the call.
    viewPlayer = &player;
    R_SetupPlayerSprites();
    EXPECT_EQ(player.sprites[0].flags, 0x4);
    EXPECT_EQ(player.sprites[1].flags, 0);
    EXPECT_EQ(visPlayerSprites[0].type, 0);
    EXPECT_EQ(weaponModelsFound, 0);
    player.flags = PF_CAMERA;  // a camera keeps them
    player.sprites[0].flags = PSF_DRAWN;
    R_SetupPlayerSprites();
    EXPECT_EQ(player.sprites[0].flags, PSF_DRAWN);
}

}  // namespace
