// The sky with the recording rendering library: the sphere's vertices for
// a few sizes, the layer parameters and what they prepare, the fade colour
// against its limit, the hemispheres drawn for the request bits, the
// texture coordinates and colours of the fade, the fatal paths, the two
// commands and the sky models' tics.
#include "render/rend_sky.h"

#include "console/con_var.h"
#include "core/qx_state.h"
#include "core/z_zone.h"
#include "fixtures/fake_qrl.h"
#include "render/gl_tex.h"
#include "render/r_clipper.h"
#include "texture_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The values are positions in the TEXTURE1 list that SetUp loads, where entry 0 is the placeholder
// "-". Reordering that list changes what both constants select.
constexpr int32_t kSky1 = 1;  // 256 x 128: top row index 200, the rest 10
constexpr int32_t kSky2 = 2;  // 128 x 64, all index 10

// A vertex as the fake saw it, with the colour and coordinates then set.
struct LoggedVertex {
    // Positions are in the library's axis order, so pos[1] is the height, as the hemisphere checks
    // below rely on.
    float pos[3];
    float color[4];
    float st[2];
};

struct LoggedPrimitive {
    int32_t type;
    bool textured;
    uint32_t texture;  // bound then
    std::vector<LoggedVertex> vertices;
};

// The primitives drawn from the log line first on.
std::vector<LoggedPrimitive> Primitives(size_t first = 0)
{
    // Parsing starts at the given line with assumed state: white, textured, texture 0. Whatever
    // was set before that line is not seen, so a primitive drawn before its own state calls is
    // reported with these values.
    std::vector<LoggedPrimitive> found;
    float color[4] = {1, 1, 1, 1}, st[2] = {};
    bool textured = true;
    uint32_t texture = 0;
    for (size_t i = first; i < fakeQrl.log.size(); i++) {
        const char *line = fakeQrl.log[i].c_str();
        char name[32];
        float v[4] = {0, 0, 0, 1};
        // The name counts as a conversion too, so n is one more than the number of numeric
        // arguments read. Arguments left out keep their defaults, with the fourth at 1.
        int32_t n = std::sscanf(line, "%31s %f %f %f %f", name, &v[0], &v[1], &v[2], &v[3]);
        std::string call = name;
        unsigned number = 0;
        // Searching backwards from position 0 is a prefix test, so the three and four component
        // colour calls share this branch.
        if (call.rfind("QR_Color", 0) == 0) {
            std::copy(v, v + 4, color);
            // Four conversions are the name and three components, a colour without alpha, which
            // counts as opaque.
            if (n == 4)
                color[3] = 1;
        } else if (call == "QR_TexCoord2f") {
            st[0] = v[0], st[1] = v[1];
        } else if (call == "QR_Bind" && std::sscanf(line, "QR_Bind %u", &number) == 1) {
            texture = number;
        } else if ((call == "QR_Enable" || call == "QR_Disable") &&
                   std::sscanf(line, "%*s %x", &number) == 1 && number == QRL_TEXTURING) {
            textured = call == "QR_Enable";
        } else if (call == "QR_Begin" && std::sscanf(line, "QR_Begin %x", &number) == 1) {
            // A primitive takes the texture state at its begin call. The vertices that follow are
            // added to the newest entry, so no end call has to be tracked.
            found.push_back({(int32_t)number, textured, texture, {}});
        } else if (call == "QR_Vertex3f" && !found.empty()) {
            // As in immediate mode, a vertex captures the colour and coordinates current at that
            // moment; changes made later must not reach it.
            LoggedVertex vertex = {{v[0], v[1], v[2]}, {}, {st[0], st[1]}};
            std::copy(color, color + 4, vertex.color);
            found.back().vertices.push_back(vertex);
        }
    }
    return found;
}

// Each test starts with a zone, the fake library, three small textures and a built sphere of 24
// columns and 3 rows. The sky settings are globals, so SetUp assigns them all again before
// Rend_InitSky, or one test's changes would leak into the next.
class SkyTest : public TextureSession {
protected:
    void SetUp() override
    {
        // The zone has to exist before the session and the textures are set up, and TearDown
        // releases it last for the same reason.
        Z_Init(4 << 20);
        TextureSession::SetUp();
        FakeQRL_Install();
        // One post of 128 texels starts at row 0. Only its first texel differs, so a fade colour
        // taken from any other row would show up as index 10.
        PatchColumn column = {{0, std::vector<uint8_t>(128, 10)}};
        column[0].texels[0] = 200;
        // The last number of each patch entry selects from PNAMES: 0 is TOP for SKY1, 1 is FLAT
        // for SKY2. TOP repeats the same column 256 times, which makes its whole top row index
        // 200.
        LoadTextures({{"PLAYPAL", WallTestPalette()},
                      {"TOP", Tex_Patch(128, std::vector<PatchColumn>(256, column))},
                      {"FLAT", Tex_SolidPatch(128, 64, 10)},
                      {"PNAMES", Tex_PatchNames({"TOP", "FLAT"})},
                      {"TEXTURE1", Tex_TextureLump({{"-", 1, 1, {}},
                                                    {"SKY1", 256, 128, {{0, 0, 0}}},
                                                    {"SKY2", 128, 64, {{0, 0, 1}}}})}});
        GL_InitTextureManager();
        // A third of pi puts the top row 60 degrees above the horizon, the angle that the sphere
        // test computes its expected vertices from.
        skyHeight = (float)(M_PI / 3);
        skyHorizonOffset = 0;
        rendSkyDetail = 6;
        rendSkyRows = 3;
        rendSkyFull = rendSkySimple = 0;
        rendSkyDistance = 1600;
        eyeX = 10, eyeY = 20, eyeZ = 30;
        Rend_InitSky();
    }
    void TearDown() override
    {
        // The sky goes before the texture manager and the zone, in the reverse order of SetUp. The
        // model slots are cleared as well because tests point them at local variables.
        Rend_ShutdownSky();
        R_SetupSkyModels(nullptr);
        isDedicated = 0;
        GL_ShutdownTextureManager();
        qrl = QRLInterface{};
        TextureSession::TearDown();
        Z_Shutdown();
    }

    // Layer 0 (and 1 with two) active on the textures.
    static void Layers(int32_t texture0, int32_t texture1 = -1)
    {
        // The texture is set before the layer becomes active, because drawing an active layer
        // without one is fatal. With a single argument layer 1 is left as it was, not switched
        // off.
        R_SkyLayerParams(0, SKYP_TEXTURE, (float)texture0);
        R_SkyLayerParams(0, SKYP_ACTIVE, 0);
        if (texture1 < 0)
            return;
        R_SkyLayerParams(1, SKYP_TEXTURE, (float)texture1);
        R_SkyLayerParams(1, SKYP_ACTIVE, 0);
    }

    // Counts from the start of the log, so results can be compared only while the log has not been
    // cleared in between.
    static int32_t Uploads()
    {
        int32_t count = 0;
        for (const std::string &line : fakeQrl.log)
            count += line.rfind("QR_TexImage", 0) == 0;
        return count;
    }
};

//===========================================================================
// The sphere
//===========================================================================

TEST_F(SkyTest, TheSphereHasFourColumnsAQuadrantPerDetailAndRowsFromThePoleDown)
{
    // The built values can differ from the requested ones: both numbers are clamped, and the
    // console variables must then show the clamped values.
    const struct {
        int32_t detail, rows;
        int32_t builtDetail, builtRows;
    } cases[] = {
        {6, 3, 6, 3},   // the start: 24 columns, 96 vertices
        {3, 1, 3, 1},
        {7, 8, 7, 8},
        {1, 2, 1, 2},   // below the setting's range, as built
        {0, -4, 1, 1},  // at least 1
        {100, 1000, SKY_DETAIL_MAX, SKY_ROWS_MAX},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.detail) + " " + std::to_string(c.rows));
        Rend_BuildSkySphere(c.detail, c.rows);
        EXPECT_EQ(Con_GetInteger("rend-sky-detail"), c.builtDetail);
        EXPECT_EQ(Con_GetInteger("rend-sky-rows"), c.builtRows);
        ASSERT_EQ(skyColumns, c.builtDetail * 4);
        ASSERT_EQ(skyRows, c.builtRows);
        // The bands need one more ring of vertices than there are rows, hence the inclusive bound:
        // 3 rows give 4 rings.
        for (int32_t i = 0; i <= skyRows; i++) {
            // The elevation falls evenly from the sky height to zero. With 3 rows the rings lie at
            // 60, 40, 20 and 0 degrees.
            double e = (double)(skyRows - i) * M_PI / 3 / skyRows;
            for (int32_t j = 0; j < skyColumns; j++) {
                double a = 2 * M_PI * j / skyColumns;
                // Vertices are stored ring by ring from the top, so a ring starts at a multiple of
                // skyColumns. The sphere has radius 1; the distance is applied by the matrix when
                // drawing.
                const SkyVertex &v = skyVertices[i * skyColumns + j];
                EXPECT_NEAR(v.x, std::cos(e) * std::cos(a), 1e-5) << i << " " << j;
                EXPECT_NEAR(v.height, std::sin(e), 1e-5) << i << " " << j;
                EXPECT_NEAR(v.y, std::cos(e) * std::sin(a), 1e-5) << i << " " << j;
            }
        }
    }
    Rend_BuildSkySphere(6, 3);
    EXPECT_EQ(skyColumns * (skyRows + 1), 96);
    // Row 0 at the sky height, the last row on the horizon; a quadrant on.
    EXPECT_NEAR(skyVertices[0].height, std::sqrt(3) / 2, 1e-6);
    // Ring 3 is the horizon and column 6 of 24 is a quarter turn, so the vertex lies fully along
    // y.
    EXPECT_NEAR(skyVertices[3 * 24 + 6].y, 1, 1e-6);
}

TEST_F(SkyTest, StartHasNoActiveLayerAndBothWithoutTextureAtTheDefaultLimit)
{
    EXPECT_EQ(firstSkyLayer, 0);
    EXPECT_EQ(activeSkyLayers, 0);
    for (const SkyLayer &layer : skyLayers) {
        EXPECT_EQ(layer.texture, -1);
        EXPECT_FLOAT_EQ(layer.fadeoutLimit, 0.3f);
        EXPECT_EQ(layer.flags, 0);
    }
    EXPECT_EQ(skyColumns, 24);
    // Both hemispheres are requested, so the empty result comes from the lack of active layers and
    // not from the request.
    Rend_DrawSky(SKYHEMI_UPPER | SKYHEMI_LOWER);
    EXPECT_TRUE(Primitives().empty());  // nothing active, nothing drawn
}

//===========================================================================
// Parameters
//===========================================================================

TEST_F(SkyTest, SphereParametersRebuildAndLayerParametersReachTheirLayers)
{
    // The value is a fraction of 90 degrees, and layer -1 addresses the sphere itself for this
    // parameter.
    R_SkyLayerParams(-1, SKYP_HEIGHT, 0.5f);  // 45 degrees
    EXPECT_NEAR(skyVertices[0].height, std::sqrt(0.5), 1e-6);
    R_SkyLayerParams(-1, SKYP_HORIZON, -0.5f);  // the horizon 45 degrees down
    // The height is measured from the horizon: -45 degrees plus the 45 set before puts the top row
    // at zero. The earlier parameter therefore stays in force.
    EXPECT_NEAR(skyVertices[0].height, 0, 1e-6);
    EXPECT_NEAR(skyVertices[skyRows * skyColumns].height, -std::sqrt(0.5), 1e-6);
    R_SkyLayerParams(-1, SKYP_DETAIL, 4.9f);  // truncated
    EXPECT_EQ(skyColumns, 16);
    R_SkyLayerParams(-1, SKYP_ROWS, 2.7f);
    EXPECT_EQ(skyRows, 2);
    // The parameter also changes the setting, so a later rebuild from the settings keeps the new
    // detail.
    EXPECT_EQ(rendSkyDetail, 4);

    R_SkyLayerParams(-1, SKYP_OFFSET, 12);  // both
    EXPECT_EQ(skyLayers[0].offset, 12);
    EXPECT_EQ(skyLayers[1].offset, 12);
    R_SkyLayerParams(1, SKYP_OFFSET, 40);
    R_SkyLayerParams(2, SKYP_OFFSET, 99);  // no such layer
    R_SkyLayerParams(-2, SKYP_OFFSET, 99);
    EXPECT_EQ(skyLayers[0].offset, 12);
    EXPECT_EQ(skyLayers[1].offset, 40);

    R_SkyLayerParams(1, SKYP_ACTIVE, 0);
    // firstSkyLayer is the lowest active layer, so it skips layer 0 here and goes back to it once
    // both are active.
    EXPECT_EQ(firstSkyLayer, 1);
    EXPECT_EQ(activeSkyLayers, 1);
    R_SkyLayerParams(-1, SKYP_ACTIVE, 0);
    EXPECT_EQ(firstSkyLayer, 0);
    EXPECT_EQ(activeSkyLayers, 2);
    R_SkyLayerParams(0, SKYP_INACTIVE, 0);
    EXPECT_EQ(firstSkyLayer, 1);
    R_SkyLayerParams(1, SKYP_INACTIVE, 0);
    // Switching off the last layer gives -1, while the start value is 0. A first layer of 0 alone
    // does not prove that layer 0 is active; activeSkyLayers does.
    EXPECT_EQ(firstSkyLayer, -1);
    EXPECT_EQ(activeSkyLayers, 0);

    R_SkyLayerParams(0, SKYP_TEXTURE, 2.9f);
    EXPECT_EQ(skyLayers[0].texture, kSky2);
    EXPECT_NE(GL_GetTextureName(kSky2), 0u);  // prepared at once

    isDedicated = 1;  // nothing at all on a dedicated server
    R_SkyLayerParams(-1, SKYP_DETAIL, 7);
    R_SkyLayerParams(0, SKYP_OFFSET, 5);
    // This parameter is not one of the known ones, yet the call returns quietly: the dedicated
    // check comes before the parameter is looked at.
    R_SkyLayerParams(0, 99, 0);
    EXPECT_EQ(skyColumns, 16);
    EXPECT_EQ(skyLayers[0].offset, 12);
}

TEST_F(SkyTest, ALayerSwitchedToMaskedAndBackIsPreparedAgainEachTime)
{
    Layers(kSky1);
    int32_t uploads = Uploads();
    // Setting the texture uploads it at once, so the count is already 1 before anything has been
    // drawn.
    ASSERT_EQ(uploads, 1);
    uint32_t plain = GL_GetTextureName(kSky1);
    EXPECT_EQ(fakeQrl.textures[plain].format, QRL_RGB);  // not paletted here
    R_SkyLayerParams(0, SKYP_MASK, SKYP_YES);
    // Changing the mask only releases the texture. The upload waits for the next draw, which is
    // why each switch is followed by one before the count is checked.
    EXPECT_EQ(GL_GetTextureName(kSky1), 0u);  // released
    Rend_DrawSky(SKYHEMI_UPPER);
    EXPECT_EQ(Uploads(), 2);
    uint32_t masked = GL_GetTextureName(kSky1);
    // The masked texture needs an alpha channel to let the layer behind show through, so it cannot
    // share the plain upload.
    EXPECT_EQ(fakeQrl.textures[masked].format, QRL_RGBA);
    R_SkyLayerParams(0, SKYP_MASK, SKYP_YES);  // no change: kept
    EXPECT_EQ(GL_GetTextureName(kSky1), masked);
    R_SkyLayerParams(0, SKYP_MASK, 1);  // only 3 means yes
    EXPECT_EQ(GL_GetTextureName(kSky1), 0u);
    Rend_DrawSky(SKYHEMI_UPPER);
    EXPECT_EQ(Uploads(), 3);
    EXPECT_EQ(fakeQrl.textures[GL_GetTextureName(kSky1)].format, QRL_RGB);
}

TEST_F(SkyTest, TheFadeColourIsTheTopRowAndIsUsedWhenBrighterThanTheLimit)
{
    // Index 200 of the test palette: (200, 55, 100).
    const struct {
        // Red is the brightest component at 200 / 255 = 0.784, which lies above 0.78 and below
        // 0.79. Green and blue are under 0.4, so one component over the limit is enough.
        float limit;
        int16_t useFade;
    } cases[] = {{0.3f, 1}, {0.78f, 1}, {0.79f, 0}, {1, 0}};
    R_SkyLayerParams(0, SKYP_TEXTURE, kSky1);
    EXPECT_NEAR(skyLayers[0].fadeColor[0], 200 / 255.0f, 1e-6);
    EXPECT_NEAR(skyLayers[0].fadeColor[1], 55 / 255.0f, 1e-6);
    EXPECT_NEAR(skyLayers[0].fadeColor[2], 100 / 255.0f, 1e-6);
    for (const auto &c : cases) {
        // The limit is changed without setting the texture again, so useFade has to be worked out
        // anew from the stored colour.
        R_SkyLayerParams(0, SKYP_COLOR_LIMIT, c.limit);
        EXPECT_EQ(skyLayers[0].useFade, c.useFade) << c.limit;
    }
    R_SkyLayerParams(1, SKYP_TEXTURE, 77);  // no such texture: black, no fade
    EXPECT_EQ(skyLayers[1].fadeColor[0], 0);
    EXPECT_EQ(skyLayers[1].useFade, 0);
}

using SkyDeathTest = SkyTest;

// The suite name ends in DeathTest so that the framework runs it ahead of the other suites; the
// fixture is the same.
TEST_F(SkyDeathTest, AnUnknownParameterAndALayerWithoutTextureAreFatal)
{
    // The expected text is a regular expression, hence the escaped brackets and dots. The
    // statement runs in a child process, so this process keeps its state for the lines that
    // follow.
    EXPECT_DEATH(R_SkyLayerParams(0, 3, 0), "R_SkyParams: Bad parameter \\(3\\)\\.");
    EXPECT_DEATH(R_SkyLayerParams(-1, 4, 0), "R_SkyParams: Bad parameter \\(4\\)\\.");
    // Activating a layer without a texture is allowed, and so is the number beyond the table
    // below. Only drawing the layer is fatal.
    R_SkyLayerParams(0, SKYP_ACTIVE, 0);  // texture -1
    EXPECT_DEATH(Rend_DrawSky(SKYHEMI_UPPER),
                 "Rend_RenderSkyHemisphere: Sky layer without a texture!");
    R_SkyLayerParams(0, SKYP_TEXTURE, 500);  // beyond the table
    EXPECT_DEATH(Rend_DrawSky(SKYHEMI_UPPER),
                 "Rend_RenderSkyHemisphere: Sky layer without a texture!");
}

//===========================================================================
// Drawing
//===========================================================================

// Hemispheres drawn: +1 for each primitive of the upper, -1 of the lower.
std::vector<int> HemispheresDrawn(const std::vector<LoggedPrimitive> &primitives)
{
    // Runs of the same side are merged, so a cap, its fade and all the bands of one hemisphere
    // give a single entry. Lower then upper gives {-1, 1}.
    std::vector<int> order;
    for (const LoggedPrimitive &p : primitives) {
        // Vertices within a millionth of the horizon do not change the side, because the last band
        // of either hemisphere touches it.
        int side = 0;
        for (const LoggedVertex &v : p.vertices)
            side = v.pos[1] > 1e-6f ? 1 : v.pos[1] < -1e-6f ? -1 : side;
        if (order.empty() || order.back() != side)
            order.push_back(side);
    }
    return order;
}

TEST_F(SkyTest, TheRequestedHemispheresAreDrawnLowerFirstAroundTheEye)
{
    Layers(kSky1);
    const struct {
        int32_t bits, full;
        std::vector<int> drawn;
    } cases[] = {
        {SKYHEMI_UPPER, 0, {1}},  // only sky ceilings
        {SKYHEMI_LOWER, 0, {-1}},
        {SKYHEMI_UPPER | SKYHEMI_LOWER, 0, {-1, 1}},
        {SKYHEMI_UPPER, 1, {-1, 1}},
        {0, 1, {}},
    };
    // rendSkyFull adds the hemisphere that was not requested, but only when something was: no bits
    // with full set still draws nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " " + std::to_string(c.full));
        rendSkyFull = c.full;
        // The log size marks where this draw begins, so earlier cases need not be cleared away.
        size_t first = fakeQrl.log.size();
        Rend_DrawSky(c.bits);
        EXPECT_EQ(HemispheresDrawn(Primitives(first)), c.drawn);
    }
    // The state around the sphere: no depth, no culling, no arrays; the
    // matrix at the eye, scaled to the distance, and restored.
    rendSkyFull = 0;
    rendSkyDistance = 800;
    fakeQrl.log.clear();
    FakeQRLMatrix before = FakeQRL_Matrix(QRL_MODELVIEW);
    Rend_DrawSky(SKYHEMI_UPPER);
    const std::vector<std::string> &log = fakeQrl.log;
    // The first eight calls are compared exactly. This works because the layer's texture was
    // already prepared and puts no upload in front. The eye (10, 20, 30) appears as 10 30 20,
    // since the library has height second.
    std::vector<std::string> head(log.begin(), log.begin() + 8);
    char depthTest[32], depthWrite[32], cull[32];
    std::snprintf(depthTest, sizeof(depthTest), "QR_Disable %#x", QRL_DEPTH_TEST);
    std::snprintf(depthWrite, sizeof(depthWrite), "QR_Disable %#x", QRL_DEPTH_WRITE);
    std::snprintf(cull, sizeof(cull), "QR_Disable %#x", QRL_CULL_FACE);
    EXPECT_EQ(head, (std::vector<std::string>{depthTest, depthWrite, cull,
                                              "QR_DisableArrays 1 1 0xffffffff",
                                              "QR_MatrixMode 0x4000", "QR_PushMatrix",
                                              "QR_Translatef 10 30 20", "QR_Scalef 800 800 800"}));
    // The buffers are reused once the head has been compared. The tail expects the states switched
    // back on in reverse order, after the matrix is popped.
    std::snprintf(depthTest, sizeof(depthTest), "QR_Enable %#x", QRL_DEPTH_TEST);
    std::snprintf(depthWrite, sizeof(depthWrite), "QR_Enable %#x", QRL_DEPTH_WRITE);
    std::snprintf(cull, sizeof(cull), "QR_Enable %#x", QRL_CULL_FACE);
    std::vector<std::string> tail(log.end() - 4, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"QR_PopMatrix", cull, depthWrite, depthTest}));
    EXPECT_EQ(FakeQRL_Matrix(QRL_MODELVIEW), before);
    // After the graphics shut down the sphere is gone and nothing is drawn.
    Rend_ShutdownSky();
    // Cleared after the shutdown so that only the draw is judged. TearDown shuts the sky down
    // again, so that call must cope with a sphere already gone.
    fakeQrl.log.clear();
    Rend_DrawSky(SKYHEMI_UPPER);
    EXPECT_TRUE(fakeQrl.log.empty());
}

TEST_F(SkyTest, RowZeroFadesIntoTheCapOrToBlackAndCoordinatesFollowTheTexture)
{
    Rend_BuildSkySphere(1, 2);  // 4 columns, 2 rows
    Layers(kSky1);
    // The offset is in texels: 64 of the 256 wide SKY1 shifts s by 0.25.
    R_SkyLayerParams(0, SKYP_OFFSET, 64);
    for (int16_t fade : {1, 0}) {
        SCOPED_TRACE(fade);
        // A limit of 0.3 lets the red of 0.784 through. A limit of 1 cannot be exceeded, which
        // forces the black cap.
        R_SkyLayerParams(0, SKYP_COLOR_LIMIT, fade ? 0.3f : 1);
        size_t first = fakeQrl.log.size();
        Rend_DrawSky(SKYHEMI_UPPER);
        std::vector<LoggedPrimitive> drawn = Primitives(first);
        // The cap: a fan over row 0, with the fade a strip down to row 1,
        // both untextured in the cap's colour.
        ASSERT_EQ(drawn.size(), (size_t)(fade ? 4 : 3));
        EXPECT_EQ(drawn[0].type, QRL_TRIANGLE_FAN);
        ASSERT_EQ(drawn[0].vertices.size(), 4u);
        float cap[3] = {fade ? 200 / 255.0f : 0, fade ? 55 / 255.0f : 0,
                        fade ? 100 / 255.0f : 0};
        // With the fade both the fan and the strip below carry the cap colour; without it only the
        // fan does, and primitive 1 is already a textured band.
        for (int p = 0; p < (fade ? 2 : 1); p++) {
            EXPECT_FALSE(drawn[p].textured);
            for (const LoggedVertex &v : drawn[p].vertices) {
                EXPECT_NEAR(v.color[0], cap[0], 1e-5);
                EXPECT_NEAR(v.color[2], cap[2], 1e-5);
            }
        }
        if (fade) {
            EXPECT_EQ(drawn[1].type, QRL_TRIANGLE_STRIP);
            EXPECT_EQ(drawn[1].vertices.size(), 10u);
        }
        // The layer's bands: strips over columns 0..4, the last at column 0.
        const LoggedPrimitive &band = drawn[fade ? 2 : 1];
        EXPECT_TRUE(band.textured);
        EXPECT_EQ(band.texture, GL_GetTextureName(kSky1));
        EXPECT_EQ(band.type, QRL_TRIANGLE_STRIP);
        ASSERT_EQ(band.vertices.size(), 10u);
        for (int32_t j = 0; j <= 4; j++) {
            const LoggedVertex &top = band.vertices[2 * j], &below = band.vertices[2 * j + 1];
            // The full circle spans 1024 texels, so SKY1 repeats four times. Column 1 of 4 gets 1
            // + 0.25 = 1.25, and the closing column gets 4.25 instead of returning to 0.25, or the
            // last strip section would run backwards through the texture.
            float s = 1024.0f / 256 * j / 4 + 64.0f / 256;
            EXPECT_FLOAT_EQ(top.st[0], s) << j;
            EXPECT_FLOAT_EQ(top.st[1], 0) << j;
            EXPECT_FLOAT_EQ(below.st[1], 0.5f) << j;
            // With the fade the top edge is transparent and lets the coloured strip beneath show.
            // Without it the edge is opaque black and blends to white one row down.
            std::vector<float> color(top.color, top.color + 4);
            EXPECT_EQ(color, fade ? std::vector<float>({1, 1, 1, 0})
                                  : std::vector<float>({0, 0, 0, 1}))
                << j;
            EXPECT_EQ(std::vector<float>(below.color, below.color + 4),
                      std::vector<float>({1, 1, 1, 1}));
        }
        // The closing vertex returns to column 0, so the ring has no gap although its s value
        // differs.
        EXPECT_FLOAT_EQ(band.vertices[8].pos[0], band.vertices[0].pos[0]);
        EXPECT_FLOAT_EQ(band.vertices[8].pos[2], band.vertices[0].pos[2]);
    }
    // The lower hemisphere: heights mirrored, t running back up.
    size_t first = fakeQrl.log.size();
    // The loop ended with the limit at 1, so no fade strip is drawn and index 1 is the first band
    // after the cap.
    Rend_DrawSky(SKYHEMI_LOWER);
    std::vector<LoggedPrimitive> lower = Primitives(first);
    const LoggedVertex &pole = lower[1].vertices[0];
    EXPECT_NEAR(pole.pos[1], -skyVertices[0].height, 1e-5);
    EXPECT_FLOAT_EQ(pole.st[1], 1);
    EXPECT_FLOAT_EQ(lower[1].vertices[1].st[1], 0.5f);
}

TEST_F(SkyTest, EveryActiveLayerDrawsItsBandsAsStripsOrQuads)
{
    Rend_BuildSkySphere(2, 3);  // 8 columns
    Layers(kSky1, kSky2);
    R_SkyLayerParams(1, SKYP_MASK, SKYP_YES);
    for (int32_t simple : {0, 1}) {
        SCOPED_TRACE(simple);
        rendSkySimple = simple;
        size_t first = fakeQrl.log.size();
        Rend_DrawSky(SKYHEMI_UPPER);
        std::vector<LoggedPrimitive> drawn = Primitives(first);
        // The cap and fade come once, from the first active layer, not once for each layer: 2 + 2
        // * 3 = 8 primitives.
        ASSERT_EQ(drawn.size(), 2u + 2 * 3);  // the cap with its fade, three bands a layer
        for (size_t p = 2; p < drawn.size(); p++) {
            EXPECT_EQ(drawn[p].type, simple ? QRL_QUADS : QRL_TRIANGLE_STRIP);
            // With 8 columns, quads need 8 * 4 = 32 vertices, while a strip needs a pair for each
            // column and one closing pair, 9 * 2 = 18.
            EXPECT_EQ(drawn[p].vertices.size(), simple ? 32u : 18u);
            EXPECT_EQ(drawn[p].texture, GL_GetTextureName(p < 5 ? kSky1 : kSky2));
        }
        // SKY2 is 128 wide: s grows twice as fast as SKY1's.
        EXPECT_FLOAT_EQ(drawn[5].vertices[simple ? 1 : 2].st[0], 1024.0f / 128 / 8);
        // Column 1 is the second vertex of a quad but the third of a strip, which alternates top
        // and bottom. Its s is 4 / 8 = 0.5 here and 8 / 8 = 1 for SKY2.
        EXPECT_FLOAT_EQ(drawn[2].vertices[simple ? 1 : 2].st[0], 1024.0f / 256 / 8);
    }
    // Layer 0 off: layer 1 makes the cap.
    R_SkyLayerParams(0, SKYP_INACTIVE, 0);
    size_t first = fakeQrl.log.size();
    Rend_DrawSky(SKYHEMI_UPPER);
    std::vector<LoggedPrimitive> drawn = Primitives(first);
    EXPECT_EQ(drawn.size(), 2u + 3);
    // Green at 245 / 255 is above the default limit of 0.3, so layer 1 also brings a fade strip:
    // two cap primitives and three bands.
    EXPECT_NEAR(drawn[0].vertices[0].color[1], 245 / 255.0f, 1e-5);  // SKY2's index 10
}

//===========================================================================
// Commands and sky models
//===========================================================================

TEST_F(SkyTest, SkyDetailAndSkyRowsRebuildWithOneNumberAndShowTheirUsageOtherwise)
{
    // The cases build on each other: a command changes one number and keeps the other, so the 16
    // columns set by 0x4 stay through the skyrows lines.
    const struct {
        const char *line, *reply;
        int32_t columns, rows;
    } cases[] = {
        {"skydetail", "Usage: skydetail (num)\n"
                      "(num) is the number of sky sphere quadrant subdivisions.\n", 24, 3},
        {"skydetail 4 5", "Usage: skydetail (num)\n"
                          "(num) is the number of sky sphere quadrant subdivisions.\n", 24, 3},
        {"skyrows", "Usage: skyrows (num)\n(num) is the number of sky sphere rows.\n", 24, 3},
        {"skydetail 0x4", "", 16, 3},
        {"skyrows 010", "", 16, 8},  // octal
        {"skyrows 99999999999", "", 16, SKY_ROWS_MAX},
        {"skydetail -3", "", 4, 8},
    };
    for (const auto &c : cases) {
        // Text left over from setup or the previous case is thrown away, so the reply belongs to
        // this command alone.
        TakeConsoleText();
        // The command counts as executed even when it only prints its usage.
        EXPECT_EQ(Con_Execute(c.line, 0), 1) << c.line;
        EXPECT_EQ(TakeConsoleText(), c.reply) << c.line;
        EXPECT_EQ(skyColumns, c.columns) << c.line;
        EXPECT_EQ(skyRows, c.rows) << c.line;
    }
}

TEST_F(SkyTest, SkyModelSlotsAreClearedAndTheSphereFlagTakenFromTheMapInformation)
{
    MapInfoDefinition info = {};
    info.flags = MIF_DRAW_SPHERE;
    std::snprintf(info.skyModels[0].id, sizeof(info.skyModels[0].id), "moon");
    // A stale pointer is put in a slot to show that setup clears what an earlier map left there.
    skyModels[3].def = &info.skyModels[0];
    R_SetupSkyModels(&info);
    EXPECT_EQ(skyModels[3].def, nullptr);
    EXPECT_EQ(skyDrawSphere, 1);
    EXPECT_EQ(skyModelsInUse, 0);  // no model definitions to name yet
    // Null is accepted and stands for no map information: the sphere flag goes back to off.
    R_SetupSkyModels(nullptr);
    EXPECT_EQ(skyDrawSphere, 0);
}

TEST_F(SkyTest, SkyModelsTurnEveryTicAndStepTheirFrameAtTheInterval)
{
    SkyModelDefinition entry = {};
    // Tics run at 35 a second, so 70 degrees a second make 2 a tic.
    entry.yawSpeed = 70;  // 2 degrees a tic
    // A writable array, because the definition holds a non-const pointer. The command is run each
    // time the frame steps, not on every tic.
    char text[] = "mark frame";
    entry.execute = text;
    SkyModelDefinition still = {};
    // The slot starts at frame 5, timer 0, interval 3 and yaw 10. It points at local definitions,
    // so it must be cleared before another test runs, which TearDown does.
    skyModels[0] = {&entry, nullptr, 5, 0, 3, 10};
    skyModels[1] = {&still, nullptr, 0, 0, 0, 0};  // no interval: frame stays
    for (int32_t tic = 1; tic <= 7; tic++)
        R_AnimateSkyModels();
    // Seven tics of 2 degrees on top of 10 give 24. The frame steps twice, from 5 to 7, and the
    // timer restarts after tic 6, leaving 1.
    EXPECT_FLOAT_EQ(skyModels[0].yaw, 24);
    EXPECT_EQ(skyModels[0].frame, 7);  // at tics 3 and 6
    EXPECT_EQ(skyModels[0].timer, 1);
    EXPECT_EQ(marks, (std::vector<std::string>{"frame", "frame"}));
    EXPECT_EQ(skyModels[1].frame, 0);
    EXPECT_EQ(skyModels[1].timer, 0);
    // Slots without a definition are passed over by the tic and stay empty.
    EXPECT_EQ(skyModels[2].def, nullptr);
}

}  // namespace
