// Reference images of the renderer plug-in driven through the interface:
// every primitive, textures with their filters, wrapping and matrices,
// blending and the alpha test, a perspective view with depth, culling and
// fog, and every texture-combine mode. Each scene's frame must match its
// image in Tests/render/golden/ and the triangle counter what was drawn;
// the fog modes are also checked against hand-computed colours.
//
// After an intended change of the drawing, QX_WRITE_GOLDEN=1 makes the
// scenes write their images instead of comparing them.
#include "fixtures/qrl_frame.h"

#include <cmath>
#include <cstdlib>

#define GOLDEN_DIR QX_SOURCE_DIR "/Tests/render/golden"

// The scenes are laid out in cells of 16 x 16 pixels.
#define CELL 16

class QrGolden : public QrlFrameTest {
protected:
    void TearDown() override
    {
        if (!qrl.QR_Disable)
            return;
        static const int32_t switches[] = {QRL_TEXTURING, QRL_BLENDING,  QRL_DEPTH_TEST,
                                           QRL_ALPHA_TEST, QRL_CULL_FACE, QRL_FOG,
                                           QRL_WIREFRAME,  QRL_TEXTURE_UNIT_0 + 1};
        for (int32_t capability : switches)
            qrl.QR_Disable(capability);
        qrl.QR_SetInteger(QRL_ACTIVE_TEXTURE, 0);
        qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, QRL_ENV_MODULATE);
        qrl.QR_Func(QRL_BLEND_OP, QRL_ADD, 0);
        qrl.QR_Func(QRL_BLENDING, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA);
        qrl.QR_Bind(0);
    }
};

struct GoldenVertex {
    float x, y;
    uint8_t r, g, b;
};

// A cleared frame, the triangle counter restarted and the frame's sequence
// begun.
static void BeginScene(int32_t r, int32_t g, int32_t b)
{
    qrl.QR_Color4ub(r, g, b, 255);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT | QRL_DEPTH_BUFFER_BIT);
    qrl.QR_GetInteger(QRL_POLY_COUNT);
    qrl.QR_Begin(QRL_SEQUENCE);
}

// Ends the sequence and returns the triangles drawn in it.
static int32_t EndScene(void)
{
    qrl.QR_End();
    return qrl.QR_GetInteger(QRL_POLY_COUNT);
}

static void MoveToCell(int column, int row)
{
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    qrl.QR_LoadIdentity();
    qrl.QR_Translatef(static_cast<float>(column * CELL), static_cast<float>(row * CELL), 0);
}

static void DrawVertices(int32_t primitive, const std::vector<GoldenVertex> &vertices)
{
    qrl.QR_Begin(primitive);
    for (const GoldenVertex &v : vertices) {
        qrl.QR_Color3ub(v.r, v.g, v.b);
        qrl.QR_Vertex2f(v.x, v.y);
    }
    qrl.QR_End();
}

// A quad at (x, y) in the current cell with texture coordinates s0..s1 and
// t0..t1 on unit 0.
static void TexturedQuad(float x, float y, float size, float s0, float t0, float s1, float t1)
{
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    qrl.QR_Begin(QRL_QUADS);
    for (const auto &c : corners) {
        qrl.QR_TexCoord2f(s0 + c[0] * (s1 - s0), t0 + c[1] * (t1 - t0));
        qrl.QR_Vertex2f(x + c[0] * size, y + c[1] * size);
    }
    qrl.QR_End();
}

// --- Primitives ------------------------------------------------------------

static const struct {
    int32_t primitive;
    std::vector<GoldenVertex> vertices;
    int32_t triangles;
} primitiveCells[] = {
    {QRL_LINES,
     {{1.5f, 1.5f, 255, 0, 0}, {14.5f, 1.5f, 255, 0, 0},
      {1.5f, 4.5f, 0, 255, 0}, {1.5f, 14.5f, 0, 255, 0},
      {4.5f, 4.5f, 255, 255, 0}, {14.5f, 14.5f, 0, 0, 255}},
     0},
    {QRL_TRIANGLES,
     {{1, 1, 255, 0, 0}, {15, 1, 0, 255, 0}, {1, 15, 0, 0, 255},
      {15, 4, 255, 255, 255}, {15, 15, 255, 255, 255}, {4, 15, 96, 96, 96}},
     2},
    {QRL_TRIANGLE_STRIP,
     {{1, 15, 255, 0, 0}, {1, 1, 255, 128, 0}, {6, 15, 255, 255, 0},
      {9, 1, 0, 255, 0}, {15, 15, 0, 0, 255}},
     3},
    {QRL_TRIANGLE_FAN,
     {{8, 8, 255, 255, 255}, {8, 1, 255, 0, 0}, {15, 5, 255, 255, 0}, {15, 12, 0, 255, 0},
      {8, 15, 0, 255, 255}, {1, 12, 0, 0, 255}, {1, 5, 255, 0, 255}, {8, 1, 255, 0, 0}},
     6},
    {QRL_QUADS,
     {{1, 1, 255, 0, 0}, {7, 1, 255, 0, 0}, {7, 7, 255, 0, 0}, {1, 7, 255, 0, 0},
      {9, 9, 0, 255, 0}, {15, 9, 0, 0, 255}, {15, 15, 255, 255, 255}, {9, 15, 0, 0, 0}},
     4},
    {QRL_QUAD_STRIP,
     {{1, 1, 255, 0, 0}, {1, 15, 255, 0, 0}, {6, 3, 0, 255, 0},
      {6, 13, 0, 255, 0}, {15, 6, 0, 0, 255}, {15, 10, 0, 0, 255}},
     4},
};

// The engine's arrays: a diamond drawn as a fan of elements.
static const QRLVertex diamondVertices[4] = {
    {{8, 1, 0}, 0}, {{15, 8, 0}, 0}, {{8, 15, 0}, 0}, {{1, 8, 0}, 0}};
static const QRLColor diamondColours[4] = {
    {{255, 0, 0, 255}}, {{0, 255, 0, 255}}, {{0, 0, 255, 255}}, {{255, 255, 0, 255}}};
static const uint32_t diamondIndices[4] = {0, 1, 2, 3};

TEST_F(QrGolden, EveryPrimitive)
{
    BeginScene(0, 0, 0);
    int32_t triangles = 0;
    int cell = 0;
    for (const auto &c : primitiveCells) {
        MoveToCell(cell % 4, cell / 4);
        DrawVertices(c.primitive, c.vertices);
        triangles += c.triangles;
        cell++;
    }
    MoveToCell(2, 1);
    qrl.QR_Arrays(diamondVertices, diamondColours, 0, nullptr, 0);
    qrl.QR_EnableArrays(1, 1, 0);
    qrl.QR_DrawElements(QRL_TRIANGLE_FAN, 4, diamondIndices);
    qrl.QR_DisableArrays(1, 1, -1);
    triangles += 2;
    // A square fan drawn as outlines.
    MoveToCell(3, 1);
    qrl.QR_Enable(QRL_WIREFRAME);
    DrawVertices(QRL_TRIANGLE_FAN,
                 {{1.5f, 1.5f, 255, 255, 255}, {14.5f, 1.5f, 255, 255, 255},
                  {14.5f, 14.5f, 255, 255, 255}, {1.5f, 14.5f, 255, 255, 255}});
    qrl.QR_Disable(QRL_WIREFRAME);
    triangles += 2;
    EXPECT_EQ(EndScene(), triangles);
    EXPECT_EQ(triangles, 23);  // the table as counted by hand
    Golden_Expect(GOLDEN_DIR, "primitives", QrlFrame_Image());
}

// --- Textures ---------------------------------------------------------------

// 4 x 4 texels, rows top first: four colours in 2 x 2 blocks, with one
// odd texel in each block.
static const uint8_t checker[4 * 4 * 3] = {
    255, 0,   0,   255, 0,   0,   0,   255, 0,   0,   255, 0,
    255, 0,   0,   255, 255, 255, 0,   255, 0,   0,   0,   0,
    0,   0,   255, 0,   0,   255, 255, 255, 0,   255, 255, 0,
    0,   0,   255, 255, 0,   255, 255, 255, 0,   0,   255, 255,
};

// 4 x 1 texels of white whose alpha grows from 0 to 255.
static const uint8_t alphaRamp[4 * 4] = {
    255, 255, 255, 0, 255, 255, 255, 85, 255, 255, 255, 170, 255, 255, 255, 255,
};

// 2 x 2 texels: opaque yellow and fully transparent, crosswise.
static const uint8_t cutout[2 * 2 * 4] = {
    255, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 255,
};

static void SolidQuad(float x, float y, float size, int32_t r, int32_t g, int32_t b)
{
    qrl.QR_Disable(QRL_TEXTURING);
    qrl.QR_Color3ub(r, g, b);
    TexturedQuad(x, y, size, 0, 0, 1, 1);
    qrl.QR_Enable(QRL_TEXTURING);
}

// Rotates the texture coordinates a quarter turn about the middle.
static void TurnTextureMatrix(void)
{
    qrl.QR_MatrixMode(QRL_TEXTURE_MATRIX);
    qrl.QR_LoadIdentity();
    qrl.QR_Translatef(0.5f, 0.5f, 0);
    qrl.QR_Rotatef(90, 0, 0, 1);
    qrl.QR_Translatef(-0.5f, -0.5f, 0);
    qrl.QR_MatrixMode(QRL_MODELVIEW);
}

static void ResetTextureMatrix(void)
{
    qrl.QR_MatrixMode(QRL_TEXTURE_MATRIX);
    qrl.QR_LoadIdentity();
    qrl.QR_MatrixMode(QRL_MODELVIEW);
}

TEST_F(QrGolden, TexturesFiltersWrappingMatricesAndBlending)
{
    qrl.QR_Enable(QRL_TEXTURING);
    uint32_t squares = QrlFrame_Texture(QRL_RGB, 4, 4, checker);
    uint32_t ramp = QrlFrame_Texture(QRL_RGBA, 4, 1, alphaRamp);
    uint32_t holes = QrlFrame_Texture(QRL_RGBA, 2, 2, cutout);
    BeginScene(40, 40, 40);
    qrl.QR_Color3ub(255, 255, 255);

    // Nearest, linear, repeated and clamped.
    qrl.QR_Bind(squares);
    MoveToCell(0, 0);
    TexturedQuad(0, 0, CELL, 0, 0, 1, 1);
    qrl.QR_TexParameter(QRL_MAG_FILTER, QRL_LINEAR);
    MoveToCell(1, 0);
    TexturedQuad(0, 0, CELL, 0, 0, 1, 1);
    qrl.QR_TexParameter(QRL_MAG_FILTER, QRL_NEAREST);
    MoveToCell(2, 0);
    TexturedQuad(0, 0, CELL, 0, 0, 2, 2);
    qrl.QR_TexParameter(QRL_WRAP_S, QRL_CLAMP);
    qrl.QR_TexParameter(QRL_WRAP_T, QRL_CLAMP);
    MoveToCell(3, 0);
    TexturedQuad(0, 0, CELL, -0.5f, -0.5f, 1.5f, 1.5f);
    qrl.QR_TexParameter(QRL_WRAP_S, QRL_REPEAT);
    qrl.QR_TexParameter(QRL_WRAP_T, QRL_REPEAT);

    // The texture matrix turns the squares; the model view turns the quad.
    TurnTextureMatrix();
    MoveToCell(0, 1);
    TexturedQuad(0, 0, CELL, 0, 0, 1, 1);
    ResetTextureMatrix();
    MoveToCell(1, 1);
    qrl.QR_PushMatrix();
    qrl.QR_Translatef(8, 8, 0);
    qrl.QR_Rotatef(30, 0, 0, 1);
    qrl.QR_Scalef(0.6f, 0.6f, 1);
    qrl.QR_Translatef(-8, -8, 0);
    TexturedQuad(0, 0, CELL, 0, 0, 1, 1);
    qrl.QR_PopMatrix();

    // Blending over red: the alpha ramp mixed in at the top left, added at
    // the bottom right.
    MoveToCell(2, 1);
    SolidQuad(0, 0, CELL, 160, 0, 0);
    qrl.QR_Bind(ramp);
    qrl.QR_Enable(QRL_BLENDING);
    qrl.QR_Func(QRL_BLENDING, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA);
    qrl.QR_Color3ub(0, 128, 255);
    TexturedQuad(0, 0, 8, 0, 0, 1, 1);
    qrl.QR_Func(QRL_BLENDING, QRL_SRC_ALPHA, QRL_ONE);
    TexturedQuad(8, 8, 8, 0, 0, 1, 1);
    qrl.QR_Disable(QRL_BLENDING);

    // The alpha test drops the transparent texels over blue.
    MoveToCell(3, 1);
    SolidQuad(0, 0, CELL, 0, 0, 160);
    qrl.QR_Bind(holes);
    qrl.QR_Color3ub(255, 255, 255);
    qrl.QR_Enable(QRL_ALPHA_TEST);
    qrl.QR_Func(QRL_ALPHA_TEST, QRL_GREATER, 0);
    TexturedQuad(0, 0, CELL, 0, 0, 1, 1);
    qrl.QR_Disable(QRL_ALPHA_TEST);

    EXPECT_EQ(EndScene(), 11 * 2);
    Golden_Expect(GOLDEN_DIR, "textures", QrlFrame_Image());
    const uint32_t names[] = {squares, ramp, holes};
    qrl.QR_DeleteTextures(3, names);
}

// --- Perspective, depth, culling and fog -----------------------------------

// The player view's projection over the whole frame, looking down -z.
static void PerspectiveView(void)
{
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_LoadIdentity();
    qrl.QR_Perspective(90, static_cast<float>(QRL_FRAME_WIDTH) / QRL_FRAME_HEIGHT, 1, 100);
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    qrl.QR_LoadIdentity();
}

static void UprightQuad(const float corners[4][2], float z, int32_t r, int32_t g, int32_t b)
{
    qrl.QR_Color3ub(r, g, b);
    qrl.QR_Begin(QRL_QUADS);
    for (int i = 0; i < 4; i++)
        qrl.QR_Vertex3f(corners[i][0], corners[i][1], z);
    qrl.QR_End();
}

// A checkered floor from 1 to 41 units ahead, in ten strips of quads, its
// texture mipmapped.
static uint32_t DrawFloor(void)
{
    uint32_t texture = qrl.QR_NewTexture();
    EXPECT_EQ(qrl.QR_TexImage(QRL_RGB, 4, 4, 1, checker), 1);
    qrl.QR_TexParameter(QRL_MIN_FILTER, QRL_LINEAR_MIPMAP_LINEAR);
    qrl.QR_TexParameter(QRL_MAG_FILTER, QRL_NEAREST);
    qrl.QR_Enable(QRL_TEXTURING);
    qrl.QR_Color3ub(255, 255, 255);
    qrl.QR_Begin(QRL_QUAD_STRIP);
    for (int step = 0; step <= 10; step++) {
        float z = -1 - 4.0f * step;
        qrl.QR_TexCoord2f(0, step * 0.5f);
        qrl.QR_Vertex3f(-24, -2, z);
        qrl.QR_TexCoord2f(6, step * 0.5f);
        qrl.QR_Vertex3f(24, -2, z);
    }
    qrl.QR_End();
    qrl.QR_Disable(QRL_TEXTURING);
    return texture;
}

TEST_F(QrGolden, PerspectiveWithDepthCullingAndFog)
{
    PerspectiveView();
    qrl.QR_Rotatef(-8, 0, 1, 0);
    static const uint8_t fogColour[4] = {100, 110, 130, 255};
    qrl.QR_Fog(QRL_FOG_MODE, static_cast<float>(QRL_LINEAR));
    qrl.QR_Fog(QRL_FOG_START, 1);
    qrl.QR_Fog(QRL_FOG_END, 20);
    qrl.QR_Fogv(QRL_FOG_COLOR, fogColour);
    BeginScene(100, 110, 130);
    qrl.QR_Enable(QRL_FOG);
    qrl.QR_Enable(QRL_DEPTH_TEST);
    qrl.QR_Func(QRL_DEPTH_TEST, QRL_LESS, 0);
    uint32_t floor = DrawFloor();

    // The nearer red wall is drawn first and stays in front of the green.
    static const float nearWall[4][2] = {{-3, -1.5f}, {-3, 1.5f}, {-0.5f, 1.5f}, {-0.5f, -1.5f}};
    static const float farWall[4][2] = {{-5, -1}, {-5, 3}, {3, 3}, {3, -1}};
    UprightQuad(nearWall, -4, 220, 30, 30);
    UprightQuad(farWall, -9, 30, 200, 30);
    // Front faces wind clockwise on the screen: with culling on, the
    // yellow quad is drawn and the blue one, wound the other way, is not.
    qrl.QR_Enable(QRL_CULL_FACE);
    static const float clockwise[4][2] = {{1, 0}, {1, 1.5f}, {2.5f, 1.5f}, {2.5f, 0}};
    static const float counter[4][2] = {{1, -0.2f}, {1, -1.5f}, {2.5f, -1.5f}, {2.5f, -0.2f}};
    UprightQuad(clockwise, -3, 255, 255, 0);
    UprightQuad(counter, -3, 0, 0, 255);
    qrl.QR_Disable(QRL_CULL_FACE);

    // Ten strips and four quads (the culled one counts: it was drawn).
    EXPECT_EQ(EndScene(), 10 * 2 + 4 * 2);
    Golden_Expect(GOLDEN_DIR, "depth", QrlFrame_Image());
    qrl.QR_DeleteTextures(1, &floor);
}

// A quad at depth d that fills the perspective view (90 degrees up and
// down, twice as wide), in (200, 100, 0) fogged towards (0, 0, 200).
static std::vector<uint8_t> FoggedAt(float depth)
{
    static const uint8_t fogColour[4] = {0, 0, 200, 255};
    qrl.QR_Fogv(QRL_FOG_COLOR, fogColour);
    qrl.QR_Color4ub(0, 0, 0, 255);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT);
    const float corners[4][2] = {
        {-2 * depth, -depth}, {-2 * depth, depth}, {2 * depth, depth}, {2 * depth, -depth}};
    qrl.QR_Enable(QRL_FOG);
    UprightQuad(corners, -depth, 200, 100, 0);
    qrl.QR_Disable(QRL_FOG);
    return QrlFrame_Pixel(QrlFrame_Grab(QRL_RGB), 3, QRL_FRAME_WIDTH / 2, QRL_FRAME_HEIGHT / 2);
}

TEST_F(QrGolden, FogModesGiveTheirFactors)
{
    // Factor f of the surface's colour: linear (end - d) / (end - start),
    // exp e^-(density d), exp2 e^-(density d)^2; densities chosen so that
    // f is 1/2 at d = 5.
    const float ln2 = std::log(2.0f);
    const struct {
        int32_t mode;
        float density, start, end, depth;
        std::vector<uint8_t> colour;
    } cases[] = {
        {QRL_LINEAR, 0, 0, 10, 5, {100, 50, 100}},               // f = 1/2
        {QRL_LINEAR, 0, 2, 10, 8, {50, 25, 150}},                // f = 1/4
        {QRL_LINEAR, 0, 2, 10, 12, {0, 0, 200}},                 // past the end: f = 0
        {QRL_EXP, ln2 / 5, 0, 0, 5, {100, 50, 100}},             // f = 1/2
        {QRL_EXP, ln2 / 5, 0, 0, 10, {50, 25, 150}},             // f = 1/4
        {QRL_EXP2, std::sqrt(ln2) / 5, 0, 0, 5, {100, 50, 100}}, // f = 1/2
        {QRL_EXP2, std::sqrt(ln2) / 5, 0, 0, 10, {13, 6, 188}},  // f = 1/16
    };
    PerspectiveView();
    for (const auto &c : cases) {
        qrl.QR_Fog(QRL_FOG_MODE, static_cast<float>(c.mode));
        qrl.QR_Fog(QRL_FOG_DENSITY, c.density);
        qrl.QR_Fog(QRL_FOG_START, c.start);
        qrl.QR_Fog(QRL_FOG_END, c.end);
        std::vector<uint8_t> pixel = FoggedAt(c.depth);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(pixel[i], c.colour[i], 2)
                << "mode " << std::hex << c.mode << std::dec << " depth " << c.depth;
        }
    }
}

// --- Texture-combine modes -------------------------------------------------

// Unit 0: 4 x 2 colours with falling alpha; unit 1: 4 x 2 light-like texels
// whose alpha carries the shape.
static const uint8_t combine0[4 * 2 * 4] = {
    255, 64,  0,   255, 200, 200, 0,   224, 0,   160, 64,  192, 0,   64,  255, 160,
    128, 0,   128, 128, 255, 255, 255, 96,  64,  64,  64,  64,  200, 100, 50,  32,
};
static const uint8_t combine1[4 * 2 * 4] = {
    255, 255, 255, 0,   255, 220, 180, 96,  255, 220, 180, 192, 255, 255, 255, 255,
    100, 200, 150, 255, 100, 200, 150, 192, 60,  60,  200, 96,  0,   0,   0,   0,
};

// Vertex colours of the corners: top left, top right, bottom right, bottom left.
static const uint8_t combineCorners[4][4] = {
    {255, 255, 255, 255}, {255, 128, 0, 255}, {0, 128, 255, 128}, {128, 255, 64, 192}};

// Whether the mode mixes in the texture of unit 1.
static const bool combineTwoUnits[QRL_ENV_MODE_COUNT] = {
    false, false, true, true, true, true, false, false, true, true, true, true};

static void CombineTile(float x, float y)
{
    static const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    qrl.QR_Begin(QRL_QUADS);
    for (int i = 0; i < 4; i++) {
        qrl.QR_Color4ubv(combineCorners[i]);
        qrl.QR_MultiTexCoord2fv(QRL_TEXTURE_UNIT_0, corners[i]);
        qrl.QR_MultiTexCoord2fv(QRL_TEXTURE_UNIT_0 + 1, corners[i]);
        qrl.QR_Vertex2f(x + corners[i][0] * 16, y + corners[i][1] * 10);
    }
    qrl.QR_End();
}

TEST_F(QrGolden, EveryCombineModeBlendedOverGrey)
{
    ASSERT_GE(qrl.QR_GetInteger(QRL_MAX_TEXTURE_UNITS), 2);
    ASSERT_EQ(qrl.QR_GetInteger(QRL_MODULATE_ADD_COMBINE), 1);
    uint32_t names[2];
    QrlFrame_CombineInputs(4, 2, combine0, combine1, names);
    BeginScene(128, 128, 128);
    qrl.QR_Enable(QRL_BLENDING);
    qrl.QR_Func(QRL_BLENDING, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA);
    for (int32_t mode = 0; mode < QRL_ENV_MODE_COUNT; mode++) {
        QrlFrame_BindUnit(1, combineTwoUnits[mode] ? names[1] : 0, combineTwoUnits[mode]);
        QrlFrame_BindUnit(0, names[0], true);
        qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, mode);
        CombineTile(static_cast<float>(mode % 4 * 16), static_cast<float>(1 + mode / 4 * 10));
    }
    QrlFrame_BindUnit(0, 0, false);
    EXPECT_EQ(EndScene(), QRL_ENV_MODE_COUNT * 2);
    Golden_Expect(GOLDEN_DIR, "combine", QrlFrame_Image());
    qrl.QR_DeleteTextures(2, names);
}
