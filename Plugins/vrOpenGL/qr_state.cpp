// The renderer plug-in's switches and settings: queries, capabilities,
// blend, depth and alpha functions, and fog, each mapped to OpenGL.
#include "qr_local.h"

#include <cstdio>

// Translates the engine's settings into OpenGL state through small tables, and ignores or refuses
// numbers that a table lacks. Values that OpenGL does not need to be asked for, such as limits,
// the active unit and the triangle count, are answered from qr. QR_SetInteger accepts the window
// id before start-up because QR_Init depends on it; the OpenGL settings wait for qr.inited.
// Texture-unit calls keep OpenGL's selected unit equal to qr.activeUnit.
static const QREnumPair qrCapabilities[] = {
    {QRL_TEXTURING, GL_TEXTURE_2D}, {QRL_BLENDING, GL_BLEND},     {QRL_DEPTH_TEST, GL_DEPTH_TEST},
    {QRL_ALPHA_TEST, GL_ALPHA_TEST}, {QRL_CULL_FACE, GL_CULL_FACE}, {QRL_FOG, GL_FOG},
};

static const QREnumPair qrBlendFactors[] = {
    {QRL_ZERO, GL_ZERO},
    {QRL_ONE, GL_ONE},
    {QRL_DST_COLOR, GL_DST_COLOR},
    {QRL_SRC_COLOR, GL_SRC_COLOR},
    {QRL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
    {QRL_SRC_ALPHA, GL_SRC_ALPHA},
    {QRL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
};

static const QREnumPair qrBlendEquations[] = {
    {QRL_ADD, GL_FUNC_ADD},
    {QRL_SUBTRACT, GL_FUNC_SUBTRACT},
    {QRL_REVERSE_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT},
};

static const QREnumPair qrCompares[] = {
    {QRL_LESS, GL_LESS},
    {QRL_LEQUAL, GL_LEQUAL},
    {QRL_GREATER, GL_GREATER},
};

static const QREnumPair qrFogModes[] = {
    {QRL_LINEAR, GL_LINEAR},
    {QRL_EXP, GL_EXP},
    {QRL_EXP2, GL_EXP2},
};

static const QREnumPair qrFogValues[] = {
    {QRL_FOG_DENSITY, GL_FOG_DENSITY},
    {QRL_FOG_START, GL_FOG_START},
    {QRL_FOG_END, GL_FOG_END},
};

// Leaves *out untouched when nothing matches, so callers must test the result before using it.
bool QR_MapEnum(const QREnumPair *table, size_t count, int32_t value, GLenum *out)
{
    for (size_t i = 0; i < count; i++) {
        if (table[i].qrl == value) {
            *out = table[i].gl;
            return true;
        }
    }
    return false;
}

// Where several rows share an OpenGL value, the first one wins.
int32_t QR_UnmapEnum(const QREnumPair *table, size_t count, GLenum value)
{
    for (size_t i = 0; i < count; i++) {
        if (table[i].gl == value)
            return table[i].qrl;
    }
    return 0;
}

int32_t QR_GetInteger(int32_t name)
{
    switch (name) {
    case QRL_VERSION:
        return QRL_INTERFACE_VERSION;
    case QRL_WINDOW_HANDLE:
        return static_cast<int32_t>(qr.windowId);
    case QRL_MAX_TEXTURE_SIZE:
        return qr.maxTextureSize;
    // Reading the count also resets it, so a second read straight after gives 0. QR_GetIntegerv
    // comes through here and resets it too.
    case QRL_POLY_COUNT: {
        int32_t triangles = qr.triangles;
        qr.triangles = 0;
        return triangles;
    }
    case QRL_MAX_TEXTURE_UNITS:
        return qr.units;
    case QRL_ACTIVE_TEXTURE:
        return qr.activeUnit;
    case QRL_MODULATE_ADD_COMBINE:
        return qr.modulateAdd;
    case QRL_PALETTED_GENMIPS:
        return 1;
    case QRL_TEXTURE_ENV_MODE:
        return qr.envMode;
    }
    return 0; // paletted textures are never in use: indexes become colours
}

void QR_GetIntegerv(int32_t name, int32_t *values)
{
    if (values)
        values[0] = QR_GetInteger(name);
}

void QR_SetInteger(int32_t name, int32_t value)
{
    // These two are only stored, so they need no context and come before the check of qr.inited.
    if (name == QRL_WINDOW_HANDLE)
        qr.windowId = static_cast<uint32_t>(value);
    if (name == QRL_GREY_MIPMAP)
        qr.greyFade = QR_Clamp(value, 0, 255);
    if (!qr.inited)
        return;
    switch (name) {
    case QRL_ACTIVE_TEXTURE:
        // The value is a plain index from 0, unlike in QR_Switch and QR_MultiTexCoord2f, where
        // units are numbered from QRL_TEXTURE_UNIT_0.
        if (value >= 0 && value < qr.units) {
            qr.activeUnit = value;
            QR_SelectUnit(value);
        }
        return;
    case QRL_TEXTURE_ENV_MODE:
        if (value >= 0 && value < QRL_ENV_MODE_COUNT)
            QR_ApplyEnvMode(value);
        return;
    case QRL_CULL_FACE:
        if (value == QRL_CW || value == QRL_CCW)
            glFrontFace(value == QRL_CW ? GL_CW : GL_CCW);
        return;
    case QRL_ENV_ALPHA:
        // Replaces the alpha alone and keeps the colour from QR_SetFloatv: 51 becomes 51 / 255 =
        // 0.2.
        qr.envColor[3] = QR_Clamp(value, 0, 255) / 255.0f;
        QR_ApplyEnvColor();
        return;
    }
}

// Reads four floats, red to alpha, and limits each to 0..1 before storing it, so 1.5 is kept as 1.
void QR_SetFloatv(int32_t name, const float *values)
{
    if (!qr.inited || name != QRL_ENV_COLOR || !values)
        return;
    for (int i = 0; i < 4; i++)
        qr.envColor[i] = values[i] < 0 ? 0 : values[i] > 1 ? 1 : values[i];
    QR_ApplyEnvColor();
}

const char *QR_GetString(int32_t name)
{
    // The text lives in one static buffer: the pointer stays valid, but the next call rewrites
    // what it points to.
    static char description[256];
    if (name != QRL_VERSION)
        return "";
    int length = std::snprintf(description, sizeof(description),
                               "vrOpenGL %i: OpenGL 1.x renderer on SDL2", QRL_INTERFACE_VERSION);
    // The driver's details need a current context, so before start-up the text ends after the
    // first part. The second call writes over the first one's terminator.
    if (qr.inited && length > 0) {
        std::snprintf(description + length, sizeof(description) - length, " (%s, %s)",
                      glGetString(GL_VERSION), glGetString(GL_RENDERER));
    }
    return description;
}

// Returns 1 when the capability is known and 0 otherwise; QR_Enable passes this on, while
// QR_Disable drops it.
static int32_t QR_Switch(int32_t capability, bool on)
{
    if (!qr.inited)
        return 0;
    // Switches texturing on a named unit whichever one is active, then selects the active one
    // again. QRL_TEXTURING, by contrast, falls through to the table and acts on the active unit.
    if (capability >= QRL_TEXTURE_UNIT_0 && capability < QRL_TEXTURE_UNIT_0 + qr.units) {
        QR_SelectUnit(capability - QRL_TEXTURE_UNIT_0);
        on ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
        QR_SelectUnit(qr.activeUnit);
        return 1;
    }
    switch (capability) {
    case QRL_DEPTH_WRITE:
        glDepthMask(on ? GL_TRUE : GL_FALSE);
        return 1;
    case QRL_WIREFRAME:
        glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
        return 1;
    case QRL_UPLOAD_HINT:
        return 1; // every upload keeps full quality
    }
    GLenum cap;
    if (!QR_MAP(qrCapabilities, capability, &cap))
        return 0; // also paletted textures, which are not offered
    on ? glEnable(cap) : glDisable(cap);
    return 1;
}

int32_t QR_Enable(int32_t capability)
{
    return QR_Switch(capability, true);
}

void QR_Disable(int32_t capability)
{
    QR_Switch(capability, false);
}

void QR_Func(int32_t function, int32_t param1, int32_t param2)
{
    if (!qr.inited)
        return;
    GLenum a, b;
    switch (function) {
    case QRL_BLENDING:
        // Both factors must be known; if either is not, the earlier blend function stays whole.
        if (QR_MAP(qrBlendFactors, param1, &a) && QR_MAP(qrBlendFactors, param2, &b))
            glBlendFunc(a, b);
        return;
    case QRL_BLEND_OP:
        if (QR_MAP(qrBlendEquations, param1, &a))
            qrgl.BlendEquation(a);
        return;
    case QRL_DEPTH_TEST:
        if (QR_MAP(qrCompares, param1, &a))
            glDepthFunc(a);
        return;
    case QRL_ALPHA_TEST:
        // The reference arrives as 0..255 and OpenGL takes 0..1, so 128 becomes about 0.502.
        if (QR_MAP(qrCompares, param1, &a))
            glAlphaFunc(a, QR_Clamp(param2, 0, 255) / 255.0f);
        return;
    }
}

void QR_Fog(int32_t name, float value)
{
    if (!qr.inited)
        return;
    GLenum glName;
    if (name == QRL_FOG_MODE) {
        // The mode comes as a float. Converting one outside the integer's range is undefined in
        // C++, so negative, huge and NaN values become 0 instead.
        int32_t mode = value >= 0 && value < 1e9f ? static_cast<int32_t>(value) : 0;
        if (QR_MAP(qrFogModes, mode, &glName))
            glFogi(GL_FOG_MODE, static_cast<GLint>(glName));
        return;
    }
    if (QR_MAP(qrFogValues, name, &glName))
        glFogf(glName, value);
}

void QR_Fogv(int32_t name, const void *values)
{
    if (!qr.inited || name != QRL_FOG_COLOR || !values)
        return;
    // Four bytes are read, alpha included, even though the caller may care for three; each is
    // scaled so that 255 becomes 1.
    const uint8_t *bytes = static_cast<const uint8_t *>(values);
    GLfloat color[4];
    for (int i = 0; i < 4; i++)
        color[i] = bytes[i] / 255.0f;
    glFogfv(GL_FOG_COLOR, color);
}
