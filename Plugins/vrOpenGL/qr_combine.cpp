// The renderer plug-in's texture-combine modes: each mode is a pair of
// OpenGL combiner stages for texture units 0 and 1, and one environment
// colour is shared by both units.
#include "qr_local.h"

struct QRArg {
    GLenum source;
    GLenum operand;
};

struct QRStage {
    GLenum rgbFunction;
    QRArg rgb[3];
    GLenum alphaFunction;
    QRArg alpha[3];
    GLfloat rgbScale;
};

// Arguments: the stage's own texture, the textures of units 0 and 1 by name,
// the vertex colour, the environment colour and the previous stage; a
// trailing A takes the alpha.
#define T {GL_TEXTURE, GL_SRC_COLOR}
#define TA {GL_TEXTURE, GL_SRC_ALPHA}
#define T0 {GL_TEXTURE0, GL_SRC_COLOR}
#define T0A {GL_TEXTURE0, GL_SRC_ALPHA}
#define T1 {GL_TEXTURE1, GL_SRC_COLOR}
#define T1A {GL_TEXTURE1, GL_SRC_ALPHA}
#define P {GL_PRIMARY_COLOR, GL_SRC_COLOR}
#define PA {GL_PRIMARY_COLOR, GL_SRC_ALPHA}
#define C {GL_CONSTANT, GL_SRC_COLOR}
#define CA {GL_CONSTANT, GL_SRC_ALPHA}
#define R {GL_PREVIOUS, GL_SRC_COLOR}
#define RA {GL_PREVIOUS, GL_SRC_ALPHA}

#define MODULATE_ADD GL_MODULATE_ADD_ATI // arg 0 x arg 2 + arg 1

static const QRStage qrReplace = {GL_REPLACE, {T, R, R}, GL_REPLACE, {TA, RA, RA}, 1};
static const QRStage qrModulate = {GL_MODULATE, {T, P, R}, GL_MODULATE, {TA, PA, RA}, 1};
static const QRStage qrMultiply = {GL_MODULATE, {R, T, R}, GL_MODULATE, {RA, TA, RA}, 1};
static const QRStage qrPass = {GL_REPLACE, {R, R, R}, GL_REPLACE, {RA, RA, RA}, 1};
static const QRStage qrMix = {GL_INTERPOLATE, {T1, T0, CA}, GL_INTERPOLATE, {T1A, T0A, CA}, 1};
static const QRStage qrAddLight0 = {MODULATE_ADD, {TA, P, C}, GL_REPLACE, {PA, RA, RA}, 1};

// Indexed by QRLEnvMode.
static const QRStage qrModes[QRL_ENV_MODE_COUNT][2] = {
    {qrReplace, qrMultiply},
    {qrModulate, qrMultiply},
    {qrMix, {GL_MODULATE, {R, P, R}, GL_MODULATE, {RA, PA, RA}, 1}},
    {qrMix, qrPass},
    {qrAddLight0, qrMultiply},
    {{MODULATE_ADD, {T1A, P, C}, GL_REPLACE, {PA, RA, RA}, 1},
     {GL_MODULATE, {R, T0, R}, GL_MODULATE, {RA, T0A, RA}, 1}},
    {qrAddLight0, qrMultiply},
    {{GL_MODULATE, {C, TA, R}, GL_REPLACE, {TA, RA, RA}, 1}, qrMultiply},
    {{GL_MODULATE, {T, P, R}, GL_MODULATE, {PA, CA, RA}, 1},
     {GL_MODULATE, {R, T, R}, GL_MODULATE, {RA, TA, RA}, 2}},
    {qrReplace, {GL_MODULATE, {R, T, R}, GL_REPLACE, {RA, RA, RA}, 2}},
    {qrModulate, {MODULATE_ADD, {T, R, C}, GL_REPLACE, {RA, RA, RA}, 1}},
    {{GL_REPLACE, {P, R, R}, GL_MODULATE, {TA, PA, RA}, 1},
     {GL_MODULATE, {T, R, R}, GL_REPLACE, {RA, RA, RA}, 1}},
};

// Without the modulate-add combine its stages only add their first two
// arguments.
static GLenum QR_CombineFunction(GLenum function)
{
    return function == MODULATE_ADD && !qr.modulateAdd ? GL_ADD : function;
}

static void QR_ApplyStage(int32_t unit, const QRStage &stage)
{
    QR_SelectUnit(unit);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, QR_CombineFunction(stage.rgbFunction));
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, QR_CombineFunction(stage.alphaFunction));
    for (int i = 0; i < 3; i++) {
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB + i, stage.rgb[i].source);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + i, stage.rgb[i].operand);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA + i, stage.alpha[i].source);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + i, stage.alpha[i].operand);
    }
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, stage.rgbScale);
}

void QR_ApplyEnvMode(int32_t mode)
{
    for (int32_t unit = 0; unit < 2 && unit < qr.units; unit++)
        QR_ApplyStage(unit, qrModes[mode][unit]);
    QR_SelectUnit(qr.activeUnit);
    qr.envMode = mode;
}

void QR_ApplyEnvColor(void)
{
    for (int32_t unit = 0; unit < 2 && unit < qr.units; unit++) {
        QR_SelectUnit(unit);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, qr.envColor);
    }
    QR_SelectUnit(qr.activeUnit);
}
