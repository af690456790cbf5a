// The masked objects with the recording rendering library: the sprite quad
// (alpha and blending by flags, full bright, fitting into its sector, tilt,
// flip, glow), the light of luminous objects on a sprite's two edges, the
// masked wall with and without a dynamic light, masked walls taken from the
// lists, the far-to-near walk, and the weapon sprites.
#include "render/rend_masked.h"

#include "console/con_session.h"
#include "console/con_var.h"
#include "core/z_zone.h"
#include "fixtures/fake_qrl.h"
#include "qx_deftables.h"
#include "render/gl_main.h"
#include "render/gl_tex.h"
#include "render/r_clipper.h"
#include "render/r_main.h"
#include "render/r_things.h"
#include "render/rend_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A vertex given in an open primitive, with the state it was given in.
struct DrawnVertex {
    float pos[3];
    float rgba[4];
    float st[2][2];  // texture units 0 and 1
};

// The vertices of the log from the line first on.
std::vector<DrawnVertex> DrawnVertices(size_t first = 0)
{
    // Colour and texture coordinates stay current until they are set again, as in the rendering
    // library, so each vertex is stored with a copy of the latest values. A caller passes the log
    // size from before a draw as first to read that draw alone.
    std::vector<DrawnVertex> drawn;
    DrawnVertex current = {};
    for (size_t i = first; i < fakeQrl.log.size(); i++) {
        const char *line = fakeQrl.log[i].c_str();
        float a, b, c, d;
        int unit;
        // Byte colours are logged as fractions too, 100 as 0.392157, so both calls are read in the
        // same way.
        if (std::sscanf(line, "QR_Color4ubv %f %f %f %f", &a, &b, &c, &d) == 4 ||
            std::sscanf(line, "QR_Color4f %f %f %f %f", &a, &b, &c, &d) == 4) {
            current.rgba[0] = a, current.rgba[1] = b, current.rgba[2] = c, current.rgba[3] = d;
        } else if (std::sscanf(line, "QR_TexCoord2f %f %f", &a, &b) == 2) {
            // The call without a unit sets the coordinates of unit 0.
            current.st[0][0] = a, current.st[0][1] = b;
        } else if (std::sscanf(line, "QR_MultiTexCoord2f %x %f %f", &unit, &a, &b) == 3) {
            current.st[unit - QRL_TEXTURE_UNIT_0][0] = a;
            current.st[unit - QRL_TEXTURE_UNIT_0][1] = b;
        } else if (std::sscanf(line, "QR_Vertex3f %f %f %f", &a, &b, &c) == 3) {
            current.pos[0] = a, current.pos[1] = b, current.pos[2] = c;
            drawn.push_back(current);
        } else if (std::sscanf(line, "QR_Vertex2f %f %f", &a, &b) == 2) {
            current.pos[0] = a, current.pos[1] = b, current.pos[2] = 0;
            drawn.push_back(current);
        }
    }
    return drawn;
}

// Turns a logged fraction back into a byte. Rounding undoes the digits lost in the log: 0.392157 x
// 255 comes back as 100.
int Byte(float component)
{
    return (int)std::lround(component * 255);
}

bool Logged(const std::string &line)
{
    return std::find(fakeQrl.log.begin(), fakeQrl.log.end(), line) != fakeQrl.log.end();
}

// A line that was not logged gives the size of the log. It then compares as later than any logged
// line, so "index < begin" is false for a missing call.
size_t LogIndex(const std::string &line)
{
    return (size_t)(std::find(fakeQrl.log.begin(), fakeQrl.log.end(), line) - fakeQrl.log.begin());
}

// The angles of the logged rotations.
std::vector<std::array<float, 4>> Rotations()
{
    std::vector<std::array<float, 4>> found;
    for (const std::string &line : fakeQrl.log) {
        std::array<float, 4> r;
        if (std::sscanf(line.c_str(), "QR_Rotatef %f %f %f %f", &r[0], &r[1], &r[2], &r[3]) == 4)
            found.push_back(r);
    }
    return found;
}

#define SPRITE_HEIGHT 64
#define SPRITE_TEXTURE 77

// Draws masked objects with the recorder in place of the rendering library and reads the result
// back from its log. The eye stands at the origin, and two lump records of the same size replace
// the sprite tables.
class MaskedObjectsTest : public ConsoleSession {
protected:
    void SetUp() override
    {
        Z_Init(4 << 20);
        ConsoleSession::SetUp();
        FakeQRL_Install();
        RList_Init();
        RList_ClearLists();  // the library's units, read once a frame
        lumps.assign(2, SpriteLump{});
        for (SpriteLump &lump : lumps) {
            lump.lump = 1;
            lump.width = 32;
            lump.height = SPRITE_HEIGHT;
            // The patch fills only part of its texture: half its width and a quarter of its
            // height. Sprite quads therefore run to 0.5 and 0.25, not to 1, while the HUD variant
            // fills its own.
            lump.texCoord[SPRITE_NORMAL][0] = 0.5f;
            lump.texCoord[SPRITE_NORMAL][1] = 0.25f;
            lump.texCoord[SPRITE_HUD][0] = lump.texCoord[SPRITE_HUD][1] = 1;
            lump.texture = SPRITE_TEXTURE;
            lump.hudTexture = SPRITE_TEXTURE + 1;
        }
        lumps[1].offsetX = 5;
        lumps[1].offsetY = 20;
        // spriteLumps points into the vector, so the vector must keep its size during a test.
        // TearDown clears the pointer before the vector goes away.
        spriteLumps = lumps.data();
        numSpriteLumps = (int32_t)lumps.size();
        eyeX = eyeY = eyeZ = 0;
        viewPitchDegrees = 0;
        viewPlayer = nullptr;
        extraLight = 0;
        R_ClearVisSprites();
        Rend_ReadMaskedSettings();
    }
    void TearDown() override
    {
        spriteLumps = nullptr;
        numSpriteLumps = 0;
        viewPlayer = nullptr;
        RList_DeleteLists();
        GL_UseFog(0);
        qrl = QRLInterface{};
        ConsoleSession::TearDown();
        Z_Shutdown();
    }

    // The masked renderer works from settings it has read earlier, so a changed console variable
    // has no effect until Rend_ReadMaskedSettings runs again.
    void Set(const char *name, float value)
    {
        Con_SetFloat(name, value);
        Rend_ReadMaskedSettings();
    }

    // A full-bright sprite 100 units ahead of the eye on +x, facing it,
    // standing at z 0 in a tall sector.
    static VisSprite Sprite(float x = 100)
    {
        VisSprite spr = {};
        spr.type = VSPR_MAP_OBJECT;
        spr.depth = x;
        VisObject &obj = spr.data.object;
        // Object positions are fixed point with 16 fraction bits, so 100 units are 100 x 65536.
        // The ends x1 to y2 are plain floats.
        obj.x = (FixedPoint)(x * 65536);
        obj.topZ = SPRITE_HEIGHT * 65536;
        // Both ends have the same x, so the quad stands square to the view, 32 units wide, centred
        // on y 0.
        obj.x1 = obj.x2 = x;
        obj.y1 = -16;
        obj.y2 = 16;
        // Floor and ceiling are far enough away that the sprite is not moved to fit.
        obj.visibleFloor = -1000;
        obj.visibleCeiling = 1000;
        // A light level of -1 means full bright, and an alpha of -1 means that the object sets
        // none and the flags decide.
        obj.lightLevel = -1;
        obj.alpha = -1;
        obj.lightColor[0] = obj.lightColor[1] = obj.lightColor[2] = 255;
        return spr;
    }

    // A wall 64 long and 128 high along the x axis. Its texture spans exactly one repeat each way
    // from s0 and t0, and the two ends differ in colour so that they can be told apart.
    static VisSprite Wall(float s0 = 0.25f, float t0 = 0)
    {
        VisSprite spr = {};
        spr.type = VSPR_MASKED_WALL;
        VisMaskedWall &wall = spr.data.wall;
        wall.texture = 5;
        wall.masked = 1;
        wall.top = 128;
        wall.bottom = 0;
        wall.ends[0] = {0, 0, {200, 100, 50, 255}};
        wall.ends[1] = {64, 0, {100, 50, 25, 255}};
        wall.s0 = s0;
        wall.s1 = s0 + 1;
        wall.t0 = t0;
        wall.t1 = t0 + 1;
        return spr;
    }

    std::vector<SpriteLump> lumps;
};

// ---------------------------------------------------------------------------
// Sprites

TEST_F(MaskedObjectsTest, AlphaAndBlendingFollowTheFlagsTheSettingAndTheObjectsAlpha)
{
    // Flag 0x8 gives alpha 204 and additive blending, but only with the setting on; 0x2 gives 51
    // and 0x4 gives 160 in either case shown. The object's own alpha scales that value: 160 x 0.5
    // is 80, 204 x 0.5 is 102, and 255 x 0.5 is cut to 127.
    struct Case {
        uint32_t flags;
        int blend;
        float alpha;
        int expectAlpha;
        bool additive;
    } cases[] = {
        {0x8, 1, -1, 204, true},   {0x8, 0, -1, 255, false}, {0x2, 1, -1, 51, false},
        {0x4, 1, -1, 160, false},  {0xA, 0, -1, 51, false},  {0, 1, 0.5f, 127, false},
        {0x4, 1, 0.5f, 80, false}, {0x8, 1, 0.5f, 102, true}, {0, 1, -1, 255, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " blend " << c.blend
                                        << " alpha " << c.alpha);
        Set("rend-sprite-blend", (float)c.blend);
        VisSprite spr = Sprite();
        spr.data.object.mobjFlags = c.flags;
        spr.data.object.alpha = c.alpha;
        // LogIndex finds the first match, so lines of the previous case must be gone.
        fakeQrl.log.clear();
        Rend_DrawSprite(&spr);
        std::vector<DrawnVertex> drawn = DrawnVertices();
        ASSERT_EQ(drawn.size(), 4u);
        for (const DrawnVertex &v : drawn) {
            EXPECT_EQ(Byte(v.rgba[3]), c.expectAlpha);
            EXPECT_EQ(Byte(v.rgba[0]), 255);  // full bright
        }
        // The start of the quad. Blending and depth state have to be logged before it to affect
        // the sprite.
        size_t begin = LogIndex("QR_Begin 0x3004");
        EXPECT_EQ(LogIndex("QR_Func 0x5001 0x6008 24577") < begin, c.additive);
        EXPECT_EQ(Logged("QR_Func 0x5001 0x6008 24585"), c.additive);  // restored after
        // Additive or clearly translucent sprites must not hide what is drawn behind them later,
        // so depth writes are off while they are drawn and on again afterwards.
        bool noDepth = c.additive || c.expectAlpha < 250;
        EXPECT_EQ(LogIndex("QR_Disable 0x5007") < begin, noDepth);
        EXPECT_EQ(Logged("QR_Enable 0x5007"), noDepth);
        EXPECT_TRUE(Logged("QR_Bind " + std::to_string(SPRITE_TEXTURE)));
    }
}

TEST_F(MaskedObjectsTest, FullBrightIsWhiteAndALitSpriteTakesItsSectorsLight)
{
    VisSprite bright = Sprite(), dark = Sprite();
    dark.data.object.lightLevel = 128;
    // Red is below green and blue, so the sector's colour shows as a red that is darker than the
    // green.
    dark.data.object.lightColor[0] = 200;
    Rend_DrawSprite(&bright);
    for (const DrawnVertex &v : DrawnVertices())
        EXPECT_EQ(Byte(v.rgba[0]) + Byte(v.rgba[1]) + Byte(v.rgba[2]), 3 * 255);
    size_t first = fakeQrl.log.size();
    Rend_DrawSprite(&dark);
    for (const DrawnVertex &v : DrawnVertices(first)) {
        EXPECT_LT(Byte(v.rgba[1]), 255);  // dimmed
        EXPECT_LT(Byte(v.rgba[0]), Byte(v.rgba[1]));  // the sector's colour
    }
    // The ambient light lifts a dark sector.
    Set("rend-light-ambient", 255);
    // With the ambient light at its full 255 nothing is dimmed, and the red that comes out is the
    // sector's own 200.
    first = fakeQrl.log.size();
    Rend_DrawSprite(&dark);
    EXPECT_EQ(Byte(DrawnVertices(first)[0].rgba[0]), 200);
}

TEST_F(MaskedObjectsTest, SpritesAreFittedIntoSectorsTallerThanThem)
{
    // The sprite is 64 high. Under a ceiling of 80 a top of 100 comes down to 80, but a sector
    // only 60 high cannot hold the sprite and leaves it alone. A top of 40 puts the bottom at -24,
    // below floor 0, so the sprite is raised to 64. Flag 0x20 asks for the ceiling fit, 0x40
    // allows sinking, and the floor fit also needs floorFollows. A floor clip of 10 lowers 64 to
    // 54.
    struct Case {
        const char *what;
        float floor, ceiling, top, floorClip;
        uint32_t flags;
        int realFloor;
        float expectTop;
    } cases[] = {
        {"taller than its sector", 0, 60, 100, 0, 0x20, 1, 100},
        {"fitted to the ceiling", 0, 80, 100, 0, 0x20, 0, 80},
        {"above the ceiling without the flag", 0, 80, 100, 0, 0, 0, 100},
        {"fitted to the floor", 0, 200, 40, 0, 0, 1, 64},
        {"sinking allowed", 0, 200, 40, 0, 0x40, 1, 40},
        {"not on its own floor", 0, 200, 40, 0, 0, 0, 40},
        {"floor clip", 0, 200, 64, 10, 0, 1, 54},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VisSprite spr = Sprite();
        VisObject &obj = spr.data.object;
        obj.visibleFloor = c.floor;
        obj.visibleCeiling = c.ceiling;
        obj.topZ = (FixedPoint)(c.top * 65536);
        obj.floorClip = (FixedPoint)(c.floorClip * 65536);
        obj.mobjFlags = c.flags;
        obj.floorFollows = c.realFloor;
        size_t first = fakeQrl.log.size();
        Rend_DrawSprite(&spr);
        std::vector<DrawnVertex> drawn = DrawnVertices(first);
        ASSERT_EQ(drawn.size(), 4u);
        // Height is the second axis of the renderer. Vertex 1 is the top and vertex 0 the bottom
        // of the same end, which must stay 64 apart because the sprite is moved, not stretched.
        EXPECT_FLOAT_EQ(drawn[1].pos[1], c.expectTop);
        EXPECT_FLOAT_EQ(drawn[0].pos[1], c.expectTop - SPRITE_HEIGHT);
    }
}

TEST_F(MaskedObjectsTest, TheQuadRunsAlongThePlaneAndFlipSwapsItsTextureCoordinates)
{
    for (int flip = 0; flip < 2; flip++) {
        SCOPED_TRACE(flip);
        VisSprite spr = Sprite();
        spr.data.object.flip = flip;
        size_t first = fakeQrl.log.size();
        Rend_DrawSprite(&spr);
        std::vector<DrawnVertex> drawn = DrawnVertices(first);
        ASSERT_EQ(drawn.size(), 4u);
        // First end bottom, first end top, second end top, second end bottom.
        const float pos[4][3] = {{100, 0, -16}, {100, 64, -16}, {100, 64, 16}, {100, 0, 16}};
        const float s[4] = {0, 0, 0.5f, 0.5f}, t[4] = {0.25f, 0, 0, 0.25f};
        for (int i = 0; i < 4; i++) {
            for (int k = 0; k < 3; k++)
                EXPECT_FLOAT_EQ(drawn[i].pos[k], pos[i][k]) << i;
            // Flipping exchanges 0 and 0.5, the two sides of the used part of the texture, and
            // leaves the corners where they are.
            EXPECT_FLOAT_EQ(drawn[i].st[0][0], flip ? 0.5f - s[i] : s[i]) << i;
            EXPECT_FLOAT_EQ(drawn[i].st[0][1], t[i]) << i;
        }
    }
}

TEST_F(MaskedObjectsTest, TiltTowardsTheEye)
{
    // At 100 units away a centre about 274.7 above the eye is seen at 70 degrees.
    const float above70 = 100 * std::tan(70 * (float)M_PI / 180);  // centre height
    struct Case {
        // Mode 2 turns the sprite by what exceeds 60 degrees, so 70 gives 10, and -10 from below.
        // Mode 3 turns it by half the view pitch, 30 giving 15. The axis {0, 0, -32} runs from the
        // second end of the quad to the first. An aligned sprite takes the whole pitch about
        // viewSideVec, whatever the mode.
        const char *what;
        int align, aligned;
        float centre, pitch;
        int rotations;
        float angle;
        float axis[3];
    } cases[] = {
        {"70 degrees above with a free range of 60", 2, 0, above70, 0, 1, 10, {0, 0, -32}},
        {"70 degrees below", 2, 0, -above70, 0, 1, -10, {0, 0, -32}},
        {"inside the free range", 2, 0, 50, 0, 0, 0, {}},
        {"half the view pitch", 3, 0, 32, 30, 1, 15, {0, 0, -32}},
        {"no tilt", 0, 0, above70, 30, 0, 0, {}},
        {"aligned: the view pitch about the side axis", 0, 1, 32, 30, 1, 30, {0.5f, 0, 0.25f}},
    };
    // Unusual values, so that the aligned case can only get its axis from here.
    viewSideVec[0] = 0.5f, viewSideVec[1] = 0, viewSideVec[2] = 0.25f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Set("rend-sprite-align", (float)c.align);
        viewPitchDegrees = c.pitch;
        VisSprite spr = Sprite();
        spr.data.object.aligned = c.aligned;
        // The table gives the height of the centre, and the object stores its top, half the
        // sprite's height above it.
        spr.data.object.topZ = (FixedPoint)((c.centre + SPRITE_HEIGHT / 2) * 65536);
        fakeQrl.log.clear();
        Rend_DrawSprite(&spr);
        std::vector<std::array<float, 4>> rotations = Rotations();
        ASSERT_EQ((int)rotations.size(), c.rotations);
        if (c.rotations) {
            EXPECT_NEAR(rotations[0][0], c.angle, 1e-3);
            for (int k = 0; k < 3; k++)
                EXPECT_FLOAT_EQ(rotations[0][1 + k], c.axis[k]);
        }
        // The matrix is saved whenever a tilt is possible, even if the angle turns out to be zero,
        // as in the case inside the free range. The pop must match it.
        bool pushed = c.align >= 2 || c.aligned;
        EXPECT_EQ(Logged("QR_PushMatrix"), pushed);
        EXPECT_EQ(Logged("QR_PopMatrix"), pushed);
    }
}

TEST_F(MaskedObjectsTest, AVisualOffsetMovesTheSpriteInTheRenderersAxes)
{
    VisSprite spr = Sprite();
    // Three different values show the change of axes: the map's height, 3, is logged second and
    // its y, 2, third.
    spr.data.object.visualOffset[0] = 1;
    spr.data.object.visualOffset[1] = 2;
    spr.data.object.visualOffset[2] = 3;
    Rend_DrawSprite(&spr);
    size_t push = LogIndex("QR_PushMatrix"), move = LogIndex("QR_Translatef 1 3 2");
    EXPECT_LT(push, move);
    EXPECT_LT(move, LogIndex("QR_Begin 0x3004"));
    // The matrix may not be restored while the primitive is still open.
    EXPECT_GT(LogIndex("QR_PopMatrix"), LogIndex("QR_End"));
}

TEST_F(MaskedObjectsTest, GlowRaisesBothEdgesByTheDistanceFromThePlane)
{
    VisSprite spr = Sprite();
    VisObject &obj = spr.data.object;
    obj.lightLevel = 0;
    // Black to begin with, so that any colour in the result comes from the glow.
    obj.lightColor[0] = obj.lightColor[1] = obj.lightColor[2] = 0;
    obj.hasGlow = 1;
    // The glow fades to nothing over the glow height of 100. The floor is 50 below the sprite's
    // foot, so half of 200 is left, 100. The ceiling is 236 above the sprite's top and adds
    // nothing.
    obj.floorGlow[0] = 200;  // red floor 50 units below
    obj.visibleFloor = -50;
    obj.ceilingGlow[2] = 200;  // blue ceiling out of reach
    obj.visibleCeiling = 300;
    Rend_DrawSprite(&spr);
    std::vector<DrawnVertex> drawn = DrawnVertices();
    ASSERT_EQ(drawn.size(), 4u);
    for (const DrawnVertex &v : drawn) {
        EXPECT_EQ(Byte(v.rgba[0]), 100);
        EXPECT_EQ(Byte(v.rgba[2]), 0);
    }
    EXPECT_EQ(std::count(fakeQrl.log.begin(), fakeQrl.log.end(), "QR_Color4ubv 0.392157 0 0 1"),
              2);  // each edge its own colour
    // Without sprite lighting, or with no glow height, no glow.
    for (const char *setting : {"rend-sprite-lit", "rend-glow-height"}) {
        SCOPED_TRACE(setting);
        Set(setting, 0);
        size_t first = fakeQrl.log.size();
        Rend_DrawSprite(&spr);
        EXPECT_EQ(Byte(DrawnVertices(first)[0].rgba[0]), 0);
        // Puts the setting back, so that the second round shows the effect of the glow height
        // alone.
        Set(setting, std::string(setting) == "rend-sprite-lit" ? 1 : 100);
    }
}

TEST_F(MaskedObjectsTest, ASpriteWithoutALumpRecordDrawsNothing)
{
    VisSprite spr = Sprite();
    spr.data.object.spriteLump = 2;  // beyond the records
    Rend_DrawSprite(&spr);
    EXPECT_TRUE(DrawnVertices().empty());
}

// ---------------------------------------------------------------------------
// Luminous objects on a sprite

TEST_F(MaskedObjectsTest, LuminousObjectsLightTheEdgesThatFaceThem)
{
    // The eye at the origin looks along +x at a sprite 100 units away.
    const uint8_t colour[3] = {200, 100, 52};
    // The lights lie 50 units away on the ground and have radius 100. The red of 200 is scaled by
    // 0.75 to 150. From behind neither edge is lit, from the viewer's side both are, and from
    // beside just the near one. Starting from 250 the sum would be 400 and is held at 255.
    struct Case {
        const char *what;
        float light[3];
        uint8_t start;
        int first, second;  // red of each edge afterwards
    } cases[] = {
        {"straight behind the sprite", {150, 0, 32}, 0, 0, 0},
        {"at the viewer's side", {50, 0, 32}, 0, 150, 150},
        {"beside, to the right of the view", {100, 50, 32}, 0, 150, 0},
        {"beside, to the left of the view", {100, -50, 32}, 0, 0, 150},
        {"too far above (m > 1)", {50, 0, 32 + 300}, 0, 0, 0},
        {"channels limited to 255", {50, 0, 32}, 250, 255, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A sprite at (100, 0), the view direction along +x, its middle at height 32 and both
        // edges black.
        SpriteLight sprite = {{100, 0}, {1, 0}, 32, {}};
        std::memset(sprite.edge, c.start, sizeof(sprite.edge));
        // The distance is measured on the ground, without the height. The light 300 units above is
        // therefore still 50 away here, and its height alone rules it out.
        float dx = c.light[0] - 100, dy = c.light[1];
        float distance = std::sqrt(dx * dx + dy * dy);
        // The return value 1 tells the caller to go on with further lights, also when this one
        // added nothing.
        EXPECT_EQ(Rend_SpriteLight(&sprite, c.light, 100, colour, distance), 1);
        EXPECT_EQ(sprite.edge[0][0], c.first);
        EXPECT_EQ(sprite.edge[1][0], c.second);
    }
    // v = 0.75 at 50 units from a light of radius 100, truncated per channel.
    SpriteLight sprite = {{100, 0}, {1, 0}, 32, {}};
    const float side[3] = {50, 0, 32};
    Rend_SpriteLight(&sprite, side, 100, colour, 50);
    // Green is 100 x 0.75 = 75 and blue 52 x 0.75 = 39.
    EXPECT_EQ(sprite.edge[0][1], 75);
    EXPECT_EQ(sprite.edge[0][2], 39);
    // A light at the sprite adds nothing; two white edges stop the walk.
    SpriteLight at = {{100, 0}, {1, 0}, 32, {}};
    // A light in the same place has distance 0 and no direction, so there is no edge for it to
    // face.
    const float same[3] = {100, 0, 32};
    EXPECT_EQ(Rend_SpriteLight(&at, same, 100, colour, 0), 1);
    EXPECT_EQ(at.edge[0][0], 0);
    std::memset(at.edge, 255, sizeof(at.edge));
    EXPECT_EQ(Rend_SpriteLight(&at, side, 100, colour, 50), 0);
}

// ---------------------------------------------------------------------------
// Masked walls

TEST_F(MaskedObjectsTest, AMaskedWallIsOneQuadWithItsTextureClampedOrRepeated)
{
    // The start of the texture decides. From 1.5 or -0.5 it repeats, while 0.25 and exactly 1 are
    // clamped, although those quads end at 1.25 and 2.
    struct Case {
        float s0, t0;
        bool repeat;
    } cases[] = {{0.25f, 0, false}, {1.5f, 0, true}, {0.25f, -0.5f, true}, {0, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.s0 << " " << c.t0);
        VisSprite spr = Wall(c.s0, c.t0);
        fakeQrl.log.clear();
        Rend_DrawMaskedWall(&spr);
        EXPECT_TRUE(Logged("QR_SetInteger 0x500d 1"));
        EXPECT_TRUE(Logged("QR_Bind 5"));
        EXPECT_TRUE(Logged(c.repeat ? "QR_TexParameter 0xf008 0xf00b"
                                    : "QR_TexParameter 0xf008 0xf00a"));
        std::vector<DrawnVertex> drawn = DrawnVertices();
        ASSERT_EQ(drawn.size(), 4u);
        // Start bottom, start top, end top, end bottom.
        const float pos[4][3] = {{0, 0, 0}, {0, 128, 0}, {64, 128, 0}, {64, 0, 0}};
        const float s[4] = {c.s0, c.s0, c.s0 + 1, c.s0 + 1};
        // The t coordinate grows downwards: the top corners get t0 and the bottom ones t0 + 1.
        const float t[4] = {c.t0 + 1, c.t0, c.t0, c.t0 + 1};
        const int red[4] = {200, 200, 100, 100};
        for (int i = 0; i < 4; i++) {
            for (int k = 0; k < 3; k++)
                EXPECT_FLOAT_EQ(drawn[i].pos[k], pos[i][k]) << i;
            EXPECT_FLOAT_EQ(drawn[i].st[0][0], s[i]) << i;
            EXPECT_FLOAT_EQ(drawn[i].st[0][1], t[i]) << i;
            EXPECT_EQ(Byte(drawn[i].rgba[0]), red[i]) << i;
        }
    }
    // An opaque texture keeps its wrapping.
    VisSprite opaque = Wall(1.5f);
    // At 1.5 a masked texture would be set to repeat. With masked at 0 no such call is made.
    opaque.data.wall.masked = 0;
    fakeQrl.log.clear();
    Rend_DrawMaskedWall(&opaque);
    EXPECT_FALSE(Logged("QR_TexParameter 0xf008 0xf00b"));
}

TEST_F(MaskedObjectsTest, ADynamicLightIsMultitexturedOnTheWallInTheOrderTheSettingsChoose)
{
    DynLight light = {};
    // A number different from the wall's 5, so that the two binds can be told apart in the log.
    light.texture = 9;
    light.color[0] = 255;
    light.color[1] = 51;
    light.s[0] = 0.1f, light.s[1] = 0.9f;
    light.t[0] = 0.2f, light.t[1] = 0.8f;
    // With both settings off the light is on unit 0 and the wall on unit 1, in mode 4. Light
    // blending or fog turns this round: the wall takes unit 0 and the mode is 5.
    struct Case {
        int lightBlend, fog;
        int mode, wallUnit;
    } cases[] = {{0, 0, 4, 1}, {1, 0, 5, 0}, {0, 1, 5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << c.lightBlend << " fog " << c.fog);
        Set("rend-light-blend", (float)c.lightBlend);
        GL_UseFog(c.fog);
        VisSprite spr = Wall();
        spr.data.wall.light = &light;
        fakeQrl.log.clear();
        Rend_DrawMaskedWall(&spr);
        int lightUnit = 1 - c.wallUnit;
        EXPECT_TRUE(Logged("QR_SetInteger 0x500d " + std::to_string(c.mode)));
        size_t lightBind = LogIndex("QR_Bind 9"), wallBind = LogIndex("QR_Bind 5");
        // A bind that is missing would give the log's size as its index, so both are checked
        // before the log is read next to them.
        ASSERT_LT(lightBind, fakeQrl.log.size());
        ASSERT_LT(wallBind, fakeQrl.log.size());
        // The unit has to be selected directly before the bind, or the texture would land on the
        // other unit.
        EXPECT_EQ(fakeQrl.log[lightBind - 1], "QR_SetInteger 0x2008 " + std::to_string(lightUnit));
        EXPECT_EQ(fakeQrl.log[wallBind - 1], "QR_SetInteger 0x2008 " + std::to_string(c.wallUnit));
        // The light's colour 255, 51, 0 as fractions with alpha 1: 51 / 255 is 0.2.
        EXPECT_TRUE(Logged("QR_SetFloatv 0xf015 1 0.2 0 1"));
        std::vector<DrawnVertex> drawn = DrawnVertices();
        ASSERT_EQ(drawn.size(), 4u);
        // Same corner order as the wall: start bottom, start top, end top, end bottom. The light
        // has its own range of coordinates on the second unit.
        const float lightS[4] = {0.1f, 0.1f, 0.9f, 0.9f}, lightT[4] = {0.8f, 0.2f, 0.2f, 0.8f};
        const float wallT[4] = {1, 0, 0, 1};
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(drawn[i].st[lightUnit][0], lightS[i]) << i;
            EXPECT_FLOAT_EQ(drawn[i].st[lightUnit][1], lightT[i]) << i;
            EXPECT_FLOAT_EQ(drawn[i].st[c.wallUnit][1], wallT[i]) << i;
        }
        // Back to one unit, unit 0 active, modulation, arrays off.
        size_t end = LogIndex("QR_End");
        EXPECT_LT(end, LogIndex("QR_DisableArrays 1 1 0xffffffff"));
        EXPECT_EQ(fakeQrl.log.back(), "QR_DisableArrays 1 1 0xffffffff");
        EXPECT_EQ(fakeQrl.activeUnit, 0);
        EXPECT_EQ(fakeQrl.integers[QRL_TEXTURE_ENV_MODE], QRL_ENV_MODULATE);
        EXPECT_FALSE(fakeQrl.enabled.count(QRL_TEXTURE_UNIT_0 + 1));
    }
}

TEST_F(MaskedObjectsTest, AMaskedPolygonBecomesAMaskedWallVissprite)
{
    DynLight lights[3] = {};
    // Brightness is the sum of the channels: 300 for the first light, 200 + 100 = 300 for the
    // second and 255 for the third. Judged by the strongest channel, the third would win instead.
    lights[0].color[0] = lights[0].color[1] = lights[0].color[2] = 100;
    lights[1].color[0] = 200, lights[1].color[2] = 100;  // as bright: the first stays
    lights[2].color[2] = 255;
    lights[0].next = &lights[1];
    lights[1].next = &lights[2];
    RenderPolygon poly = {};
    poly.type = RP_QUAD;
    poly.flags = RPF_MASKED;
    poly.texture = 5;
    poly.texWidth = 64;
    poly.texHeight = 128;
    // Offsets over the texture size give the start: 16 / 64 and 32 / 128 are both 0.25. Adding the
    // 96 of length gives 112 / 64 = 1.75, and the 64 of height gives 96 / 128 = 0.75.
    poly.texOffset[0] = 16;
    poly.texOffset[1] = 32;
    poly.length = 96;
    poly.top = 100;
    poly.bottom = 36;
    poly.numVertices = 2;
    // The last value is the distance of the end from the eye. The vissprite is sorted by the mean
    // of the two, (10 + 30) / 2 = 20.
    poly.vertices[0] = {{0, 0}, {10, 20, 30, 0}, 10};
    poly.vertices[1] = {{96, 0}, {40, 50, 60, 0}, 30};
    poly.lights = lights;
    // Whether the wall counts as masked is read from this global when the polygon is added, so it
    // has to be set beforehand.
    curTexInfo.masked = 1;
    RList_AddPoly(&poly);  // not listed: a masked object
    ASSERT_EQ(numVisSprites, 1);
    const VisSprite &spr = visSprites[0];
    const VisMaskedWall &wall = spr.data.wall;
    EXPECT_EQ(spr.type, VSPR_MASKED_WALL);
    EXPECT_FLOAT_EQ(spr.depth, 20);
    EXPECT_EQ(wall.texture, 5u);
    EXPECT_EQ(wall.masked, 1);
    EXPECT_FLOAT_EQ(wall.top, 100);
    EXPECT_FLOAT_EQ(wall.bottom, 36);
    EXPECT_FLOAT_EQ(wall.ends[1].x, 96);
    EXPECT_EQ(wall.ends[0].color[0], 10);
    EXPECT_EQ(wall.ends[1].color[2], 60);
    // The polygon's vertices have alpha 0, and the wall's ends are made opaque.
    EXPECT_EQ(wall.ends[0].color[3], 255);
    EXPECT_FLOAT_EQ(wall.s0, 0.25f);
    EXPECT_FLOAT_EQ(wall.s1, 1.75f);
    EXPECT_FLOAT_EQ(wall.t0, 0.25f);
    EXPECT_FLOAT_EQ(wall.t1, 0.75f);
    EXPECT_EQ(wall.light, &lights[0]);
    // The light needs two units and the modulate-add combine.
    for (int units : {1, 2}) {
        // Each round lacks one of the two needs: first there is one unit with the combine, then
        // two units without it. Either way the wall is still added, just without a light.
        fakeQrl.caps.textureUnits = units;
        fakeQrl.caps.modulateAdd = units == 1;
        Rend_AddMaskedWall(&poly);
        EXPECT_EQ(visSprites[numVisSprites - 1].data.wall.light, nullptr) << units;
    }
}

// ---------------------------------------------------------------------------
// The walk

TEST_F(MaskedObjectsTest, ObjectsAreDrawnFarToNear)
{
    Rend_DrawMaskedObjects();  // none: nothing happens
    EXPECT_TRUE(DrawnVertices().empty());
    const float depths[] = {100, 300, 200};
    // The new entry is overwritten as a whole, so its depth comes from the sprite made here.
    for (float depth : depths)
        *R_NewVisSprite() = Sprite(depth);
    VisSprite *wall = R_NewVisSprite();
    *wall = Wall();
    // Between the sprites at 300 and 200. The place in the drawing order comes from this depth,
    // while the vertices of the wall still start at x 0.
    wall->depth = 250;
    VisSprite *hidden = R_NewVisSprite();  // no sprite lump: a halo's place
    *hidden = Sprite(400);
    // At 400 this would be drawn first. It adds no vertices, so 16 remain: four objects with four
    // each.
    hidden->data.object.spriteLump = -1;
    // With this setting even opaque sprites are drawn with depth writes off.
    Set("rend-sprite-noz", 1);
    fakeQrl.log.clear();
    Rend_DrawMaskedObjects();
    std::vector<DrawnVertex> drawn = DrawnVertices();
    // Must hold before the loop below reads the first vertex of each group of four.
    ASSERT_EQ(drawn.size(), 16u);
    // Sprites stand at x = depth; the wall's first vertex at x 0.
    const float order[] = {300, 0, 200, 100};
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(drawn[i * 4].pos[0], order[i]) << i;
    // Depth writes off around each sprite, not around the wall.
    EXPECT_EQ(std::count(fakeQrl.log.begin(), fakeQrl.log.end(), "QR_Disable 0x5007"), 3);
    EXPECT_EQ(std::count(fakeQrl.log.begin(), fakeQrl.log.end(), "QR_Enable 0x5007"), 3);
}

// ---------------------------------------------------------------------------
// Weapon sprites

class PlayerSpritesTest : public MaskedObjectsTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because it clears viewPlayer, which is set again below.
        MaskedObjectsTest::SetUp();
        frames[0].lump[0] = 1;  // offsets 5, 20
        frames[1].lump[0] = 0;
        // Only the second frame is flipped, which lets a test tell the two frames apart by their
        // texture coordinates.
        frames[1].flip[0] = 1;
        def.numFrames = 2;
        def.frames = frames;
        // The global points at members of the fixture, so TearDown has to clear it and the count.
        spriteDefs = &def;
        numSpriteDefs = 1;
        states[0].frame = 0;
        states[1].frame = 1;
        sector.rgb[0] = 200, sector.rgb[1] = 100, sector.rgb[2] = 50;
        subsector.sector = &sector;
        // The weapon's light is found by way of the player: its object, that object's subsector,
        // then the sector.
        mobj.subsector = &subsector;
        player.mobj = &mobj;
        player.sprites[0].state = &states[0];
        player.sprites[0].light = 0.5f;
        player.sprites[0].alpha = 0.75f;
        player.sprites[0].x = 10;
        player.sprites[0].y = 50;
        viewPlayer = &player;
        // Keeps sky light out, so that the colour comes from the sector's rgb alone.
        Con_SetInteger("rend-light-sky", 0);
        // Offsets count in sixteenths, so 32 moves the weapon by 2 and 16 by 1. The height scale
        // is in thousandths: 500 halves the height, and the 1000 restored by TearDown leaves it
        // unchanged.
        weaponOffsetX = 32;
        weaponOffsetY = 16;
        weaponHeightScale = 500;
    }
    void TearDown() override
    {
        spriteDefs = nullptr;
        numSpriteDefs = 0;
        weaponOffsetX = weaponOffsetY = 0;
        weaponHeightScale = 1000;
        levelFullBright = 0;
        MaskedObjectsTest::TearDown();
    }

    SpriteFrame frames[2] = {};
    SpriteDef def = {};
    State states[2] = {};
    Sector sector = {};
    Subsector subsector = {};
    Mobj mobj = {};
    Player player = {};
};

TEST_F(PlayerSpritesTest, TheWeaponIsPlacedByItsOffsetsAndLitByItsSector)
{
    Rend_DrawPlayerSprites();
    std::vector<DrawnVertex> drawn = DrawnVertices();
    ASSERT_EQ(drawn.size(), 4u);
    // x = 10 - 5 + 32 / 16; y = 0.5 x 50 + 0.5 x 32 - 20 + 16 / 16.
    EXPECT_FLOAT_EQ(drawn[0].pos[0], 7);
    EXPECT_FLOAT_EQ(drawn[0].pos[1], 22);
    // The other side is one patch width further on.
    EXPECT_FLOAT_EQ(drawn[1].pos[0], 7 + 32);
    // The sector's colour times the sprite's own light: 200 / 255 x 0.5 is about 0.392. Alpha is
    // passed on without that factor.
    EXPECT_NEAR(drawn[0].rgba[0], 200 / 255.0 * 0.5, 1e-6);
    EXPECT_NEAR(drawn[0].rgba[2], 50 / 255.0 * 0.5, 1e-6);
    EXPECT_FLOAT_EQ(drawn[0].rgba[3], 0.75f);
    EXPECT_TRUE(Logged("QR_Bind " + std::to_string(SPRITE_TEXTURE + 1)));  // the HUD variant
    EXPECT_TRUE(player.sprites[0].flags & PSF_DRAWN);
    // Drawn once a frame: the flag holds it until the weapon models clear it.
    fakeQrl.log.clear();
    Rend_DrawPlayerSprites();
    EXPECT_TRUE(DrawnVertices().empty());
}

TEST_F(PlayerSpritesTest, AFullBrightFrameOrTheFullBrightValueMakesEveryWeaponSpriteWhite)
{
    for (int byValue = 0; byValue < 2; byValue++) {
        SCOPED_TRACE(byValue);
        // The last round left PSF_DRAWN set, and with it nothing would be drawn.
        player.sprites[0].flags = 0;
        player.sprites[1] = player.sprites[0];
        player.sprites[1].state = &states[1];
        // In the first round only the second sprite's frame has the full-bright bit, yet both
        // sprites must come out white. In the second round no frame has it and levelFullBright
        // does the work.
        states[1].frame = byValue ? 1 : (1 | FRAME_FULL_BRIGHT);
        levelFullBright = byValue;
        fakeQrl.log.clear();
        Rend_DrawPlayerSprites();
        std::vector<DrawnVertex> drawn = DrawnVertices();
        ASSERT_EQ(drawn.size(), 8u);
        for (const DrawnVertex &v : drawn) {
            EXPECT_FLOAT_EQ(v.rgba[0], 1);
            EXPECT_FLOAT_EQ(v.rgba[3], 0.75f);
        }
        // Vertices 4 to 7 belong to the second sprite. Flipped, it starts near the right side of
        // its texture and ends at 0.
        EXPECT_GT(drawn[4].st[0][0], 0.9f);  // the second frame is flipped
        EXPECT_FLOAT_EQ(drawn[5].st[0][0], 0);
    }
}

TEST_F(PlayerSpritesTest, NothingForACameraASpriteWithoutAStateOrAFrameThatDoesNotExist)
{
    // The log is not cleared between the three calls, so the single check after them covers them
    // all.
    player.flags = PF_CAMERA;
    Rend_DrawPlayerSprites();
    player.flags = 0;
    player.sprites[0].state = nullptr;
    Rend_DrawPlayerSprites();
    player.sprites[0].state = &states[0];
    // The sprite has frames 0 and 1, so no frame is found and the weapon is left out.
    states[0].frame = 7;  // beyond the sprite's frames
    Rend_DrawPlayerSprites();
    EXPECT_TRUE(DrawnVertices().empty());
    // Without a view player the call has to return before it reads anything from one.
    viewPlayer = nullptr;
    Rend_DrawPlayerSprites();
}

} // namespace
