// The renderer plug-in's texture-combine modes: each of the twelve draws the
// colour its formula gives for fixed textures, vertex colour and
// environment colour.
#include "fixtures/qrl_frame.h"

#include <cstdlib>

class QrCombine : public QrlFrameTest {};

// T0, T1: one texel on units 0 and 1; P: the vertex colour; C: the
// environment colour (64, 128, 255) with alpha A 128.
static const uint8_t texel0[4] = {200, 100, 50, 128};
static const uint8_t texel1[4] = {100, 200, 150, 192};
static const uint8_t vertexColour[4] = {128, 255, 64, 255};

static const struct {
    int32_t mode;
    int units;
    uint8_t rgba[4];
} combineCases[] = {
    {QRL_ENV_REPLACE, 1, {200, 100, 50, 128}},
    {QRL_ENV_MODULATE, 1, {100, 100, 13, 128}},
    {QRL_ENV_BLEND_MODULATE, 2, {75, 150, 25, 160}},
    {QRL_ENV_BLEND, 2, {150, 150, 100, 160}},
    {QRL_ENV_LIGHT_TEXTURE, 2, {63, 200, 113, 192}},
    {QRL_ENV_TEXTURE_LIGHT, 2, {138, 100, 50, 128}},
    {QRL_ENV_ADD_LIGHT, 1, {160, 255, 192, 255}},
    {QRL_ENV_LIGHT, 1, {32, 64, 128, 128}},
    {QRL_ENV_DETAIL_MODULATE, 2, {79, 157, 15, 96}},
    {QRL_ENV_DETAIL, 2, {157, 157, 59, 128}},
    {QRL_ENV_SHINY_ADD, 2, {125, 200, 162, 128}},
    {QRL_ENV_SHINY_MASK, 2, {50, 200, 38, 128}},
};

TEST_F(QrCombine, EachModeGivesItsFormula)
{
    ASSERT_GE(qrl.QR_GetInteger(QRL_MAX_TEXTURE_UNITS), 2);
    ASSERT_EQ(qrl.QR_GetInteger(QRL_MODULATE_ADD_COMBINE), 1);
    uint32_t names[2];
    QrlFrame_CombineInputs(1, 1, texel0, texel1, names);

    for (const auto &c : combineCases) {
        QrlFrame_BindUnit(1, names[1], c.units == 2);
        QrlFrame_BindUnit(0, names[0], true);
        qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, c.mode);
        EXPECT_EQ(qrl.QR_GetInteger(QRL_TEXTURE_ENV_MODE), c.mode);
        qrl.QR_Color4ubv(vertexColour);
        QrlFrame_Quad(0, 0, 8, 8);
        std::vector<uint8_t> pixel = QrlFrame_Pixel(QrlFrame_Grab(QRL_RGBA), 4, 4, 4);
        for (int i = 0; i < 4; i++)
            EXPECT_LE(std::abs(pixel[i] - c.rgba[i]), 3) << "mode " << c.mode << " channel " << i;
    }
    QrlFrame_BindUnit(1, 0, false);
    QrlFrame_BindUnit(0, 0, false);
    qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, QRL_ENV_MODULATE);
}
