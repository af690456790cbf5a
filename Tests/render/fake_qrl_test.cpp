// The recording stand-in for the rendering library: calls through qrl land in
// its log, and it keeps textures, matrices, switches and set capabilities.
#include "fixtures/fake_qrl.h"

#include <gtest/gtest.h>

// Installing fills the qrl function table with the recording versions, and the shutdown empties it
// again, so each test starts with its own log and state.
class FakeQrl : public testing::Test {
protected:
    void SetUp() override { FakeQRL_Install(); }
    void TearDown() override { QX_ShutdownQRL(); }
};

TEST_F(FakeQrl, LogsEveryCallInOrder)
{
    // A textured rectangle as the 2D drawing code emits it.
    qrl.QR_Bind(7);
    qrl.QR_Color4f(1, 0.5f, 0, 1);
    qrl.QR_Begin(QRL_QUADS);
    qrl.QR_TexCoord2f(0, 0);
    qrl.QR_Vertex2f(10, 20);
    qrl.QR_TexCoord2f(1, 1);
    qrl.QR_Vertex2f(30, 40);
    qrl.QR_End();
    static const uint32_t fan[3] = {4, 5, 6};
    qrl.QR_DrawElements(QRL_TRIANGLE_FAN, 3, fan);
    // Each call is one line, its name followed by its arguments: enums in hex, floats in their
    // shortest form, and for QR_DrawElements the indices after the count. There is no newline
    // after the last line.
    EXPECT_EQ(FakeQRL_LogFrom(0), "QR_Bind 7\n"
                                  "QR_Color4f 1 0.5 0 1\n"
                                  "QR_Begin 0x3004\n"
                                  "QR_TexCoord2f 0 0\n"
                                  "QR_Vertex2f 10 20\n"
                                  "QR_TexCoord2f 1 1\n"
                                  "QR_Vertex2f 30 40\n"
                                  "QR_End\n"
                                  "QR_DrawElements 0x3002 3: 4 5 6");
    EXPECT_EQ(fakeQrl.bound[0], 7u);
    EXPECT_FLOAT_EQ(fakeQrl.color[1], 0.5f);
    // Only the two QR_Vertex2f calls count; the three indices of the fan do not.
    EXPECT_EQ(fakeQrl.vertices, 2);
}

TEST_F(FakeQrl, TracksTexturesPerUnit)
{
    // A new texture is bound to the active unit at once, so the upload and the parameter below
    // reach it without a QR_Bind.
    uint32_t first = qrl.QR_NewTexture();
    EXPECT_EQ(qrl.QR_TexImage(QRL_RGBA, 64, 32, 1, nullptr), 1);
    qrl.QR_TexParameter(QRL_MIN_FILTER, QRL_LINEAR_MIPMAP_NEAREST);
    // Switching units leaves unit 0 bound to the first texture, as the bound checks below show.
    qrl.QR_SetInteger(QRL_ACTIVE_TEXTURE, 1);
    uint32_t second = qrl.QR_NewTexture();
    qrl.QR_TexImage(QRL_COLOR_INDEX_8, 8, 8, 0, nullptr);
    // The level argument of each upload is kept in order, giving {0, -1}, but the size stays that
    // of the first upload: 8, not 4.
    qrl.QR_TexImage(QRL_COLOR_INDEX_8, 4, 4, -1, nullptr);

    ASSERT_EQ(fakeQrl.textures.size(), 2u);
    const FakeQRLTexture &a = fakeQrl.textures[first];
    EXPECT_EQ(a.format, QRL_RGBA);
    EXPECT_EQ(a.width, 64);
    EXPECT_EQ(a.height, 32);
    EXPECT_EQ(a.parameters.at(QRL_MIN_FILTER), QRL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(fakeQrl.textures[second].mipmaps, (std::vector<int32_t>{0, -1}));
    EXPECT_EQ(fakeQrl.textures[second].width, 8);
    EXPECT_EQ(fakeQrl.bound[0], first);
    EXPECT_EQ(fakeQrl.bound[1], second);

    // Name 0 in the list is harmless. A deleted texture is also unbound from every unit that held
    // it, not only from the active one.
    const uint32_t names[3] = {0, first, second};
    qrl.QR_DeleteTextures(3, names);
    EXPECT_TRUE(fakeQrl.textures.empty());
    EXPECT_EQ(fakeQrl.bound[0], 0u);
    EXPECT_EQ(fakeQrl.bound[1], 0u);
}

TEST_F(FakeQrl, TracksMatrixStacks)
{
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_LoadIdentity();
    qrl.QR_Ortho(0, 0, 320, 200, -1, 1);
    const FakeQRLMatrix &ortho = FakeQRL_Matrix(QRL_PROJECTION);
    // Matrices are stored by columns, with the translation in elements 12 to 14. Here x = 0 maps
    // to -1 and x = 320 to 2 - 1 = 1, while y = 0 maps to 1 and y = 200 to -2 + 1 = -1.
    EXPECT_FLOAT_EQ(ortho[0], 2.0f / 320);
    EXPECT_FLOAT_EQ(ortho[5], -2.0f / 200); // y grows downwards
    EXPECT_FLOAT_EQ(ortho[12], -1);
    EXPECT_FLOAT_EQ(ortho[13], 1);

    qrl.QR_MatrixMode(QRL_MODELVIEW);
    // Each call multiplies from the right, so the translation, coming first, is not scaled and
    // stays 5 rather than 10. The push keeps the identity below for the pop to bring back.
    qrl.QR_PushMatrix();
    qrl.QR_Translatef(5, 6, 7);
    qrl.QR_Scalef(2, 2, 2);
    qrl.QR_Rotatef(90, 0, 0, 1);
    const FakeQRLMatrix &moved = FakeQRL_Matrix(QRL_MODELVIEW);
    EXPECT_FLOAT_EQ(moved[12], 5);
    EXPECT_FLOAT_EQ(moved[14], 7);
    // Compared with a tolerance because the cosine of 90 degrees is not exactly 0 in floating
    // point.
    EXPECT_NEAR(moved[0], 0, 1e-6);  // x axis turned onto y, twice as long
    EXPECT_FLOAT_EQ(moved[1], 2);
    qrl.QR_PopMatrix();
    const FakeQRLMatrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(FakeQRL_Matrix(QRL_MODELVIEW), identity);
}

TEST_F(FakeQrl, AnswersFromSettableCapabilities)
{
    EXPECT_EQ(qrl.QR_GetInteger(QRL_VERSION), QRL_INTERFACE_VERSION);
    fakeQrl.caps.textureUnits = 1;
    fakeQrl.caps.modulateAdd = 0;
    fakeQrl.caps.texImageResult = 0;
    fakeQrl.caps.triangles = 12;
    EXPECT_EQ(qrl.QR_GetInteger(QRL_MAX_TEXTURE_UNITS), 1);
    EXPECT_EQ(qrl.QR_GetInteger(QRL_MODULATE_ADD_COMBINE), 0);
    EXPECT_EQ(qrl.QR_TexImage(QRL_RGB, 4, 4, 0, nullptr), 0);
    // Reading the polygon count resets it, so the second read gives 0.
    EXPECT_EQ(qrl.QR_GetInteger(QRL_POLY_COUNT), 12);
    EXPECT_EQ(qrl.QR_GetInteger(QRL_POLY_COUNT), 0);
    // With the capability set to a single unit, the second one cannot be switched on, and
    // QR_Enable reports that with 0.
    EXPECT_EQ(qrl.QR_Enable(QRL_TEXTURE_UNIT_0 + 1), 0);

    // Paletted textures are confirmed only where offered.
    EXPECT_EQ(qrl.QR_Enable(QRL_PALETTED_TEXTURES), 0);
    EXPECT_EQ(qrl.QR_GetInteger(QRL_PALETTED_TEXTURES), 0);
    fakeQrl.caps.paletted = 1;
    EXPECT_EQ(qrl.QR_Enable(QRL_PALETTED_TEXTURES), 1);
    EXPECT_EQ(qrl.QR_GetInteger(QRL_PALETTED_TEXTURES), 1);

    qrl.QR_Func(QRL_ALPHA_TEST, QRL_GREATER, 1);
    EXPECT_EQ(fakeQrl.functions[QRL_ALPHA_TEST], (std::array<int32_t, 2>{QRL_GREATER, 1}));
    // Starts at 0 so that 2048 can only come from the call.
    int32_t size = 0;
    qrl.QR_GetIntegerv(QRL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(size, 2048);
}
