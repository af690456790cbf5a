// The world walk on generated maps with the recording rendering library:
// a wall of known texture at a known distance lands on the rows and columns
// the field of view and the height stretch predict, sky planes become sky
// masks, planes at eye height are skipped; vertex light colours (a seg of
// length 0 among them), the middle texture's place, sector light and the
// fog command.
#include "render/rend_world.h"

#include "console/con_var.h"
#include "core/m_fixed.h"
#include "core/qx_game.h"
#include "core/qx_loop.h"
#include "core/qx_state.h"
#include "defs/def_main.h"
#include "fixtures/fake_qrl.h"
#include "fixtures/map_builder.h"
#include "map/p_blockmap.h"
#include "map/p_links.h"
#include "render/gl_main.h"
#include "render/gl_tex.h"
#include "render/r_main.h"
#include "render/r_setup.h"
#include "world_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A window position of a map point (x, height, y) through the fake's matrices.
std::array<float, 2> Project(const float xyz[3])
{
    // The fake keeps its matrices column by column, so row r of column c is element c * 4 + r.
    // Both are read when Project is called, so it must run after Draw and before anything changes
    // them.
    const FakeQRLMatrix &p = FakeQRL_Matrix(QRL_PROJECTION), &m = FakeQRL_Matrix(QRL_MODELVIEW);
    float in[4] = {xyz[0], xyz[1], xyz[2], 1}, eye[4] = {}, clip[4] = {};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            eye[r] += m[c * 4 + r] * in[c];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            clip[r] += p[c * 4 + r] * eye[c];
    // The division by clip[3] brings x and y into -1 to 1. The y is flipped because window rows
    // count downwards: 1 becomes row 0 and -1 becomes screenHeight. The point must not lie in the
    // eye's own plane, where clip[3] is 0.
    return {(clip[0] / clip[3] + 1) / 2 * screenWidth, (1 - clip[1] / clip[3]) / 2 * screenHeight};
}

// A test calls BuildRoom, edits the sectors if it needs to, then SetUpLevel, then Draw, and reads
// the recorded frame through Fans. Edits to the map belong before SetUpLevel, which publishes it
// and prepares the level from it.
class WorldWalkTest : public WorldSession {
protected:
    void SetUp() override
    {
        StartWorld();
        viewResetState = VIEW_RESET_ASKED;
    }
    void TearDown() override { StopWorld(); }

    // A room of cols x 1 cells of the size: walls of WALL, flats FLOOR and CEIL.
    void BuildRoom(int32_t cols, int32_t cell)
    {
        TestMapLayout layout;
        layout.cols = cols;
        layout.rows = 1;
        layout.cellUnits = cell;
        MB_Build(&map, layout);
        for (auto &side : map.sides)
            side.engine.midTexture = side.engine.sector ? 1 : 0;
        // This pass must follow the one above, which gave a middle texture to the sides of
        // two-sided lines too. Left there, it would fill the opening between two cells. A negative
        // side number means the line has no such side.
        for (auto &line : map.lines) {
            if (line.engine.backSector)  // two-sided: no middle texture
                for (int16_t s : line.engine.sideNum)
                    if (s >= 0)
                        map.sides[(size_t)s].engine.midTexture = 0;
        }
        for (auto &sector : map.sectors) {
            sector.engine.floorPic = (int16_t)W_CheckNumForName("FLOOR");
            sector.engine.ceilingPic = (int16_t)W_CheckNumForName("CEIL");
        }
    }
    void SetUpLevel()
    {
        MB_Publish(&map);
        // The lump is a member so that the bytes handed to P_InitBlockMap outlive this function.
        blockmapLump = MB_BlockMapLump(&map);
        P_InitBlockMap(blockmapLump.data(), blockmapLump.size());
        testing::internal::CaptureStdout();
        // The map links are set up in a call of their own before the polygons and the sky fix.
        // What both calls print is captured and dropped, and the console's text is taken so that a
        // test starts with none.
        R_LevelSetup("MAP01", RSF_MAP_LINKS);
        R_LevelSetup("MAP01", RSF_POLYGONS | RSF_SKYFIX);
        testing::internal::GetCapturedStdout();
        TakeConsoleText();
    }
    // One frame from (x, y) facing the angle, the eye at z; the matrices
    // stay as they were while the lists were drawn.
    void Draw(double x, double y, double z, BinAngle angle, float pitch = 0)
    {
        mobj.x = (FixedPoint)(x * FRACUNIT);
        mobj.y = (FixedPoint)(y * FRACUNIT);
        // The floor and ceiling are put far out so that the eye heights the tests pass, 0 to 60,
        // lie well between them.
        mobj.floorZ = -1000 * FRACUNIT;
        mobj.ceilingZ = 1000 * FRACUNIT;
        player.mobj = &mobj;
        player.viewZ = (FixedPoint)(z * FRACUNIT);
        // A full turn is the whole 32-bit range: 0 faces +x and 0x80000000 faces -x.
        player.clientAngle = angle;
        player.clientLookDir = pitch;
        viewResetState = VIEW_RESET_ASKED;
        // The log is emptied before the frame is set up, so Fans and the log searches see the
        // commands of the latest Draw alone.
        fakeQrl.log.clear();
        R_SetupFrame(&player);
        GL_SwitchTo3DState(0);
        Rend_DrawWorld();
    }
    // The drawn fans whose every vertex satisfies the test.
    template <typename Test>
    std::vector<std::vector<uint32_t>> Fans(Test test)
    {
        // The log holds only indices, and the positions come from the fake's current vertex array.
        // Fans must therefore be called before the next Draw replaces the frame.
        std::vector<std::vector<uint32_t>> fans;
        for (const std::string &line : fakeQrl.log) {
            if (line.rfind("QR_DrawElements", 0) != 0)
                continue;
            std::vector<uint32_t> indices;
            size_t colon = line.find(':');
            // Numbers follow the colon, separated by spaces. A piece may begin with its space,
            // which stoul skips: in ": 4 5" the search for the next space starts one past the
            // first, giving " 4" and then " 5".
            for (size_t at = colon + 1; at < line.size();) {
                size_t next = line.find(' ', at + 1);
                indices.push_back((uint32_t)std::stoul(line.substr(at, next - at)));
                at = next == std::string::npos ? line.size() : next;
            }
            bool all = true;
            for (uint32_t index : indices)
                all = all && test(fakeQrl.vertexArray[index].xyz);
            if (all)
                fans.push_back(indices);
        }
        return fans;
    }

    std::vector<uint8_t> blockmapLump;
    Mobj mobj{};
    Player player{};
};

TEST_F(WorldWalkTest, AWallAheadCoversTheRowsAndColumnsTheViewPredicts)
{
    BuildRoom(1, 256);
    SetUpLevel();
    const double eyeX = 32, eyeY = 128, eyeHeight = 41;
    Draw(eyeX, eyeY, eyeHeight, 0);  // facing +x
    auto fans = Fans([](const float *v) { return v[0] == 256; });
    ASSERT_EQ(fans.size(), 1u);
    ASSERT_EQ(fans[0].size(), 4u);
    // The horizontal field of view is 95 degrees. With an aspect of 1.6 the vertical one is 95 /
    // 1.6 = 59.375 degrees, and f, about 1.754, is the cotangent of half of that.
    const double aspect = 320.0 / 200, vertical = 95 / aspect;
    const double f = 1 / std::tan(vertical / 2 * M_PI / 180), distance = 256 - eyeX;
    auto row = [&](double height) {
        return (1 - f * (height - eyeHeight) * HEIGHT_STRETCH / distance) / 2 * 200;
    };
    // Facing +x, a larger y lies further left, so the sign is negative. At distance 224, y = 256
    // gives a column near 59.8 and y = 0 one near 260.2.
    auto column = [&](double y) { return (1 - f / aspect * (y - eyeY) / distance) / 2 * 320; };
    float minRow = 1e9f, maxRow = -1e9f, minCol = 1e9f, maxCol = -1e9f;
    for (uint32_t index : fans[0]) {
        std::array<float, 2> at = Project(fakeQrl.vertexArray[index].xyz);
        minCol = std::min(minCol, at[0]);
        maxCol = std::max(maxCol, at[0]);
        minRow = std::min(minRow, at[1]);
        maxRow = std::max(maxRow, at[1]);
    }
    EXPECT_NEAR(minRow, row(128), 0.01);
    EXPECT_NEAR(maxRow, row(0), 0.01);
    EXPECT_NEAR(minCol, column(256), 0.01);
    EXPECT_NEAR(maxCol, column(0), 0.01);
    // The wall's texture covers it once: 64 x 128 texels over 256 x 128 units.
    const QRLTexCoord *st = rlCoords[TCA_MAIN];
    // Vertices 0 and 1 are the ends of a horizontal edge, 0 and 3 those of a vertical one. Across,
    // 256 / 64 = 4 repeats; down, 128 / 128 = 1. The absolute value leaves the direction of the
    // coordinates open.
    EXPECT_FLOAT_EQ(std::fabs(st[fans[0][1]].st[0] - st[fans[0][0]].st[0]), 4.0f);
    EXPECT_FLOAT_EQ(std::fabs(st[fans[0][3]].st[1] - st[fans[0][0]].st[1]), 1.0f);
}

TEST_F(WorldWalkTest, ASkyCeilingBecomesASkyMaskAndPlanesAtEyeHeightAreSkipped)
{
    BuildRoom(1, 256);
    // This has to come after BuildRoom, which writes CEIL into the sectors, and before the level
    // setup, which includes the sky fix.
    map.sectors[0].engine.ceilingPic = (int16_t)skyFlatNum;
    SetUpLevel();
    Draw(128, 128, 41, 0);
    EXPECT_EQ(skyRequest & 1, 1);
    EXPECT_GE(skyMaskList.last, 0);
    // The sky, SKY1 from the level setup, is drawn around the eye before
    // any list.
    const std::vector<std::string> &log = fakeQrl.log;
    // The position of the first log line equal to the text, or the log's size if there is none. A
    // missing line on the left of EXPECT_LT thus fails the check.
    auto at = [&](const std::string &line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    auto firstList = std::find_if(log.begin(), log.end(), [](const std::string &line) {
                         return line.rfind("QR_DrawElements", 0) == 0;
                     }) - log.begin();
    EXPECT_LT(at("QR_Translatef 128 41 128"), at("QR_Begin 0x3002"));  // the cap's fan
    ASSERT_NE(GL_GetTextureName(2), 0u);
    EXPECT_LT(at("QR_Bind " + std::to_string(GL_GetTextureName(2))), firstList);
    auto ceilings = Fans([](const float *v) { return v[1] == 128; });
    EXPECT_EQ(ceilings.size(), 1u);  // the sky mask, drawn once
    // Walls have vertices at both 0 and 128, so a test on one height picks out flat planes only.
    auto floors = Fans([](const float *v) { return v[1] == 0; });
    EXPECT_EQ(floors.size(), 1u);
    Draw(128, 128, 0, 0);  // the eye on the floor
    EXPECT_TRUE(Fans([](const float *v) { return v[1] == 0; }).empty());
}

TEST_F(WorldWalkTest, AStepBetweenSectorsShowsItsLowerSectionWithTheFloorFlat)
{
    BuildRoom(2, 128);
    map.sectors[1].engine.floorHeight = 24 * FRACUNIT;
    SetUpLevel();
    Draw(32, 64, 41, 0);
    // The two cells meet at x = 128. The height limit of 24 keeps only the face between the
    // floors, from 0 up to 24.
    auto steps = Fans([](const float *v) { return v[0] == 128 && v[1] <= 24; });
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(fakeQrl.vertexArray[steps[0][0]].xyz[1], 24);
    // No lower texture: the front floor's flat, 64 x 64.
    const QRLTexCoord *st = rlCoords[TCA_MAIN];
    EXPECT_FLOAT_EQ(std::fabs(st[steps[0][3]].st[1] - st[steps[0][0]].st[1]), 24 / 64.0f);
}

TEST_F(WorldWalkTest, FrozenListsAreDrawnAgainWhateverTheView)
{
    BuildRoom(2, 128);
    map.sectors[1].engine.floorHeight = 24 * FRACUNIT;
    SetUpLevel();
    // The recorded lines include the indices, so equal results mean the same fans in the same
    // order.
    auto draws = [] {
        std::vector<std::string> found;
        for (const std::string &line : fakeQrl.log)
            if (line.rfind("QR_DrawElements", 0) == 0)
                found.push_back(line);
        return found;
    };
    Draw(32, 64, 41, 0);
    std::vector<std::string> first = draws();
    std::vector<float> heights;
    for (int32_t i = 0; i < rlNumVertices; i++)
        heights.push_back(rlPositions[i].xyz[1]);
    Con_SetInteger("rend-dev-freeze", 1);
    // The eye moves and turns half round, so a new walk would give other lists. The same view is
    // drawn again below with the freeze off, which shows that the freeze made the difference.
    Draw(200, 100, 60, 0x80000000);
    EXPECT_EQ(draws(), first);
    EXPECT_EQ(rlNumVertices, (int32_t)heights.size());
    Con_SetInteger("rend-dev-freeze", 0);
    Draw(200, 100, 60, 0x80000000);
    EXPECT_NE(draws(), first);
}

//===========================================================================
// Light, middle textures, fog
//===========================================================================

class WorldLightTest : public testing::Test {
protected:
    // These globals feed the light calculation and outlive a test. The player pointer may also
    // point to a test's local variable.
    void TearDown() override
    {
        viewPlayer = nullptr;
        extraLight = 0;
        levelFullBright = 0;
    }
    // A seg from (0, 0) to (0, dy) with both ends at one depth. The length is passed separately
    // from dy, so a case can give a length of 0 to a wall that still has a direction.
    static RenderPolygon WallOf(float dy, float length, float depth)
    {
        RenderPolygon poly{};
        poly.numVertices = 2;
        poly.length = length;
        poly.vertices[0] = {{0, 0}, {}, depth};
        poly.vertices[1] = {{0, dy}, {}, depth};
        return poly;
    }
};

TEST_F(WorldLightTest, VertexColoursFollowLightDepthAndWallAngle)
{
    const uint8_t white[3] = {255, 255, 255}, red[3] = {200, 0, 0};
    const struct {
        int32_t level;
        float dy, length, depth;
        const uint8_t *rgb;
        uint8_t expected;
    } cases[] = {
        {255, 0, 64, 32, white, 255},   // full light near the eye
        {128, 0, 64, 32, white, 128},   // trunc(255 x 128/255)
        {128, 0, 64, 1056, white, 47},  // darker with depth, down to its floor
        {128, 64, 64, 32, white, 146},  // +18 along +y
        {128, 64, 0, 32, white, 128},   // a seg of length 0 adds nothing
        {0, 0, 64, 32, red, 0},
        {255, 0, 64, 32, red, 200},
    };
    for (const auto &c : cases) {
        RenderPolygon poly = WallOf(c.dy, c.length, c.depth);
        Rend_VertexColors(&poly, c.level, c.rgb);
        for (int end = 0; end < 2; end++) {
            // One step of tolerance allows for rounding. Both ends lie at the same depth and so
            // share one expected value.
            EXPECT_NEAR(poly.vertices[end].color[0], c.expected, 1)
                << c.level << " " << c.dy << "/" << c.length << " at " << c.depth;
            EXPECT_EQ(poly.lowerColors[end][0], poly.vertices[end].color[0]);
        }
    }
}

TEST_F(WorldLightTest, AFixedColourMapTurnsDarkVerticesGrey)
{
    Player viewer{};
    viewer.fixedColorMap = 1;
    viewPlayer = &viewer;
    const uint8_t red[3] = {255, 0, 0};
    RenderPolygon poly = WallOf(0, 64, 0);
    Rend_VertexColors(&poly, 0, red);
    // The light level is 0 and the colour pure red, so equal red and green can come only from the
    // fixed colour map.
    EXPECT_EQ(poly.vertices[0].color[0], poly.vertices[0].color[1]);  // grey
    EXPECT_EQ(poly.vertices[0].color[1], 255);  // (16 - 1) x 2 / 15 clamped to 1
    extraLight = 8;  // + one half
    viewPlayer = nullptr;
    Rend_VertexColors(&poly, 0, red);
    // The product is 135.47 and is truncated. With no view player the fixed colour map no longer
    // applies, and red keeps its own channel.
    EXPECT_EQ(poly.vertices[0].color[0], 135);  // 255 x (1/32 + 1/2)
}

TEST_F(WorldLightTest, SectorLightIsRaisedToTheAmbientAndFullBright)
{
    Sector sector{};
    sector.lightLevel = 40;
    EXPECT_EQ(Rend_SectorLight(&sector), 40);
    levelFullBright = 1;
    EXPECT_EQ(Rend_SectorLight(&sector), 255);
    levelFullBright = 0;
    // A level above the range is clamped: 300 gives 255.
    sector.lightLevel = 300;
    EXPECT_EQ(Rend_SectorLight(&sector), 255);
}

TEST_F(WorldLightTest, TheMiddleTextureIsPlacedInItsOpening)
{
    curTexInfo.height = 64;
    // Unpegged, the texture stands on the bottom plus the row; otherwise it hangs from the top
    // plus the row. In the case 128, 96, 8 the bottom is 96 + 8 = 104 and the top 104 + 64 = 168.
    // The 40 units above the opening are cut and become the offset.
    const struct {
        float top, bottom, row;
        int32_t unpegged;
        int32_t result;
        float newTop, newBottom, offset;
    } cases[] = {
        {128, 0, 0, 0, 1, 128, 64, 0},     // hangs from the top
        {128, 0, 0, 1, 1, 64, 0, 0},       // stands on the bottom
        {128, 0, 16, 0, 1, 128, 80, 16},   // raised past the top: cut
        {128, 96, 0, 0, 1, 128, 96, 0},    // taller than the opening
        {128, 96, 8, 1, 1, 128, 104, 40},  // both ends cut
        {50, 50, 0, 0, 0, 50, 50, 0},      // no opening
    };
    for (const auto &c : cases) {
        // The offset starts at -1, a value no case expects, so a call that leaves it unset is
        // noticed.
        float top = c.top, bottom = c.bottom, offset = -1;
        EXPECT_EQ(Rend_MidTexturePos(&top, &bottom, &offset, c.row, c.unpegged), c.result);
        if (!c.result)
            continue;
        EXPECT_EQ(top, c.newTop) << c.top << " " << c.row;
        EXPECT_EQ(bottom, c.newBottom) << c.top << " " << c.row;
        EXPECT_EQ(offset, c.offset) << c.top << " " << c.row;
    }
    // The texture info is global and TearDown does not reset it.
    curTexInfo = {};
}

using FogCommandTest = ConsoleSession;

TEST_F(FogCommandTest, SubcommandsSetTheFogAndWrongOnesFail)
{
    // The fog settings go to the recording fake, whose stored values are checked after the loop.
    FakeQRL_Install();
    const struct {
        const char *line;
        int32_t result;
        const char *reply;
    } cases[] = {
        {"fog", 1, "Usage: fog (cmd) (args)\n"},
        {"fog ON", 1, "Fog is now active.\n"},
        {"fog off", 1, "Fog is now disabled.\n"},
        {"fog mode exp2", 1, "Fog mode set to exp2.\n"},
        {"fog mode cubic", 0, ""},
        {"fog color 255 0x10 010", 1, "Fog color set.\n"},
        {"fog color 1 2", 0, ""},
        {"fog start 100", 1, "Fog start distance set.\n"},
        {"fog end", 0, ""},
        {"fog density 0.5", 1, "Fog density set.\n"},
        {"fog thick", 0, ""},
    };
    // The cases share one fog state and run in order. "fog mode cubic" fails after exp2 was set,
    // and the check below finds exp2 still in place.
    for (const auto &c : cases) {
        TakeConsoleText();
        EXPECT_EQ(Con_Execute(c.line, 0), c.result) << c.line;
        std::string text = TakeConsoleText();
        // Only the start of the text is compared. An empty reply matches any text, so for the
        // failing lines the result is what counts.
        EXPECT_EQ(text.rfind(c.reply, 0), 0u) << c.line << ": " << text;
    }
    EXPECT_EQ(fakeQrl.fog[QRL_FOG_MODE], (float)QRL_EXP2);
    EXPECT_EQ(fakeQrl.fog[QRL_FOG_START], 100);
    EXPECT_EQ(fakeQrl.fog[QRL_FOG_DENSITY], 0.5f);
    // The colour's numbers are read with their C prefixes: 0x10 is 16 and 010 is 8.
    EXPECT_EQ(glFogColor[1], 16);
    EXPECT_EQ(glFogColor[2], 8);  // octal
    EXPECT_EQ(glFogColor[3], 255);
    // The interface is emptied so that later tests do not go on calling the fake.
    qrl = QRLInterface{};
}

}  // namespace
