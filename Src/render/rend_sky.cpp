// The sky: a sphere of rows and columns of vertices around the eye, drawn
// before the world; sky surfaces of the map only write depth, so it shows
// through them. Two layers fade at the pole into a coloured cap.
#include "render/rend_sky.h"

#include "console/con_exec.h"
#include "console/con_print.h"
#include "core/qx_state.h"
#include "render/gl_tex.h"
#include "render/gl_walltex.h"
#include "render/r_clipper.h"  // eyeX, eyeY, eyeZ
#include "render/r_qrl.h"
#include "render/r_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Builds a unit sphere of sky vertices, keeps the settings of the texture layers, and draws both
// around the eye. Parameter calls and console commands rebuild the sphere or change a layer;
// Rend_DrawSky then sets the state and draws each wanted hemisphere as a cap followed by the
// active layers on top. firstSkyLayer and activeSkyLayers are derived from the layer flags and
// must be counted again whenever a flag changes. The sphere must exist before drawing, so
// Rend_InitSky comes first, and after Rend_ShutdownSky drawing returns at once.
SkyLayer skyLayers[SKY_NUM_LAYERS];
int32_t firstSkyLayer;
int32_t activeSkyLayers;
SkyModel skyModels[SKY_NUM_MODELS];
int32_t skyModelsInUse;
int32_t skyDrawSphere;

SkyVertex *skyVertices;
int32_t skyColumns, skyRows;
// In radians: the top row starts 60 degrees above the horizon.
float skyHeight = (float)(M_PI / 3);
float skyHorizonOffset;

int32_t rendSkyDetail = 6;
int32_t rendSkyRows = 3;
float rendSkyDistance = 1600;
int32_t rendSkyFull;
int32_t rendSkySimple;

// Owns the vertices; skyVertices only points into it and must be set again after each rebuild.
static std::vector<SkyVertex> sphere;

// A game's number truncated and held to 32 bits (NaN as 0).
static int32_t Rend_SkyInteger(float value)
{
    // NaN is the one value that differs from itself; converting it to an integer would be
    // undefined.
    if (!(value == value))
        return 0;
    // The limits are compared as doubles, which hold INT32_MAX exactly. As a float it would round
    // up to 2^31, and the cast would overflow.
    return (int32_t)std::clamp(std::trunc((double)value), (double)INT32_MIN, (double)INT32_MAX);
}

// ---------------------------------------------------------------------------
// The sphere

void Rend_BuildSkySphere(int32_t detail, int32_t rows)
{
    // The limited values are also stored back, so a later rebuild that changes only one of them
    // reuses a valid other.
    detail = std::clamp(detail, 1, SKY_DETAIL_MAX);
    rows = std::clamp(rows, 1, SKY_ROWS_MAX);
    rendSkyDetail = detail;
    rendSkyRows = rows;
    skyColumns = detail * 4;
    skyRows = rows;
    // One more ring than rows, but no extra column for the seam: detail 6 and 3 rows make 4 * 24 =
    // 96 vertices.
    sphere.assign((size_t)(rows + 1) * skyColumns, SkyVertex{});
    for (int32_t i = 0; i <= rows; i++) {
        // Row 0 is the highest ring and the last one lies at the horizon offset. With 3 rows, a
        // height of 60 degrees and no offset, the rings are at 60, 40, 20 and 0 degrees.
        double elevation = (double)(rows - i) * skyHeight / rows + skyHorizonOffset;
        for (int32_t j = 0; j < skyColumns; j++) {
            double azimuth = (double)j / skyColumns * 2 * M_PI;
            sphere[(size_t)i * skyColumns + j] = {
                (float)(std::cos(elevation) * std::cos(azimuth)), (float)std::sin(elevation),
                (float)(std::cos(elevation) * std::sin(azimuth))};
        }
    }
    // The assignment above may have moved the storage, which leaves the old pointer dangling.
    skyVertices = sphere.data();
}

void Rend_InitSky(void)
{
    firstSkyLayer = 0;
    activeSkyLayers = 0;
    Rend_BuildSkySphere(rendSkyDetail, rendSkyRows);
    for (SkyLayer &layer : skyLayers) {
        layer = SkyLayer{};
        layer.texture = -1;
        layer.fadeoutLimit = .3f;
    }
}

void Rend_ShutdownSky(void)
{
    sphere.clear();
    // clear alone would keep the memory allocated.
    sphere.shrink_to_fit();
    skyVertices = nullptr;
}

// ---------------------------------------------------------------------------
// Layers

static void Rend_CountSkyLayers(void)
{
    // Stays -1 when no layer is active. The drawing code uses it as an index, so it may run only
    // while activeSkyLayers is not 0.
    firstSkyLayer = -1;
    activeSkyLayers = 0;
    for (int32_t i = 0; i < SKY_NUM_LAYERS; i++) {
        if (!(skyLayers[i].flags & SLF_ACTIVE))
            continue;
        if (firstSkyLayer < 0)
            firstSkyLayer = i;
        activeSkyLayers++;
    }
}

// The average colour of the texture's top row; faded into when any part
// of it is brighter than the limit.
static void Rend_SkyFadeColor(SkyLayer *layer)
{
    uint8_t rgb[3];
    GL_GetSkyTopColor(layer->texture, rgb);
    layer->useFade = 0;
    for (int32_t i = 0; i < 3; i++) {
        layer->fadeColor[i] = rgb[i] / 255.0f;
        // A single bright channel is enough. At the starting limit of 0.3, a byte of 76 (0.298)
        // does not count and 77 (0.302) does.
        if (layer->fadeColor[i] > layer->fadeoutLimit)
            layer->useFade = 1;
    }
}

// Changes one layer and refreshes what depends on it. The index is used unchecked, so it must lie
// in the layer range, as R_SkyLayerParams makes sure.
void R_SkyParams(int32_t index, int32_t parameter, float value)
{
    SkyLayer *layer = &skyLayers[index];
    switch (parameter) {
    case SKYP_INACTIVE:
        layer->flags &= ~SLF_ACTIVE;
        Rend_CountSkyLayers();
        break;
    case SKYP_ACTIVE:
        layer->flags |= SLF_ACTIVE;
        Rend_CountSkyLayers();
        break;
    case SKYP_MASK: {
        int32_t masked = value == SKYP_YES ? SLF_MASKED : 0;
        // Compared before the flag is stored; a call that changes nothing keeps the texture.
        if ((layer->flags & SLF_MASKED) != masked)
            GL_DeleteTexture(layer->texture);  // prepared again, masked or not
        layer->flags = (layer->flags & ~SLF_MASKED) | masked;
        break;
    }
    case SKYP_TEXTURE:
        layer->texture = Rend_SkyInteger(value);
        // Prepared with the mask flag as it stands now, before its top colour is read.
        GL_PrepareSky(layer->texture, (layer->flags & SLF_MASKED) != 0);
        Rend_SkyFadeColor(layer);
        break;
    case SKYP_OFFSET:
        layer->offset = value;
        break;
    case SKYP_COLOR_LIMIT:
        layer->fadeoutLimit = value;
        // The same colour can fall on the other side of a new limit, so the choice is made again.
        Rend_SkyFadeColor(layer);
        break;
    default:
        Con_Error("R_SkyParams: Bad parameter (%d).\n", parameter);
    }
}

void R_SkyLayerParams(int32_t layer, int32_t parameter, float value)
{
    if (isDedicated)
        return;
    // Layer -1 addresses the sphere itself for the four parameters below; another parameter leaves
    // the switch and is applied to every layer.
    if (layer == -1) {
        switch (parameter) {
        case SKYP_HEIGHT:
            // The value is a share of a quarter circle: 2/3 gives 60 degrees. The vertices have
            // the height built in, hence the rebuild.
            skyHeight = (float)(value * M_PI / 2);
            Rend_BuildSkySphere(rendSkyDetail, rendSkyRows);
            return;
        case SKYP_DETAIL:
            Rend_BuildSkySphere(Rend_SkyInteger(value), rendSkyRows);
            return;
        case SKYP_ROWS:
            Rend_BuildSkySphere(rendSkyDetail, Rend_SkyInteger(value));
            return;
        case SKYP_HORIZON:
            skyHorizonOffset = (float)(value * M_PI / 2);
            Rend_BuildSkySphere(rendSkyDetail, rendSkyRows);
            return;
        }
        for (int32_t i = 0; i < SKY_NUM_LAYERS; i++)
            R_SkyParams(i, parameter, value);
        return;
    }
    // Other layer numbers out of range are ignored without an error.
    if (layer >= 0 && layer < SKY_NUM_LAYERS)
        R_SkyParams(layer, parameter, value);
}

// ---------------------------------------------------------------------------
// Drawing

// The vertex of the sphere at the row and column (wrapping), the lower
// hemisphere mirrored.
static void Rend_SkyVertex(int32_t hemisphere, int32_t row, int32_t column)
{
    // Column skyColumns wraps to column 0, which closes the ring without a stored duplicate.
    const SkyVertex &v = skyVertices[row * skyColumns + column % skyColumns];
    qrl.QR_Vertex3f(v.x, hemisphere == SKYHEMI_LOWER ? -v.height : v.height, v.y);
}

static void Rend_SkyCap(int32_t hemisphere)
{
    const SkyLayer &layer = skyLayers[firstSkyLayer];
    // The cap has a plain colour, that of the first active layer, or black when that layer does
    // not fade.
    qrl.QR_Disable(QRL_TEXTURING);
    if (layer.useFade)
        qrl.QR_Color3fv(layer.fadeColor);
    else
        qrl.QR_Color3f(0, 0, 0);
    qrl.QR_Begin(QRL_TRIANGLE_FAN);
    for (int32_t j = 0; j < skyColumns; j++)
        Rend_SkyVertex(hemisphere, 0, j);
    qrl.QR_End();
    // The band below the cap gets the same colour, because the layers' row 0 vertices are
    // transparent in this case and need it behind them.
    if (layer.useFade) {
        qrl.QR_Begin(QRL_TRIANGLE_STRIP);
        for (int32_t j = 0; j <= skyColumns; j++) {
            Rend_SkyVertex(hemisphere, 0, j);
            Rend_SkyVertex(hemisphere, 1, j);
        }
        qrl.QR_End();
    }
    qrl.QR_Enable(QRL_TEXTURING);
}

// A textured vertex of a layer of the width: row 0 fades into the cap.
static void Rend_SkyLayerVertex(int32_t hemisphere, int32_t row, int32_t column,
                                const SkyLayer &layer, float width)
{
    // Below the top ring the texture shows in full. At row 0 it either turns transparent over the
    // coloured band or darkens to meet the black cap.
    if (row > 0)
        qrl.QR_Color4f(1, 1, 1, 1);
    else if (skyLayers[firstSkyLayer].useFade)
        qrl.QR_Color4f(1, 1, 1, 0);
    else
        qrl.QR_Color4f(0, 0, 0, 1);
    // The full circle spans 1024 texture units, so a texture 256 wide repeats 4 times and an
    // offset of 64 shifts it by a quarter of its width.
    float s = 1024 / width * column / skyColumns + layer.offset / width;
    // The upper half runs from t = 0 at the top ring to 1 at the last ring; the lower half runs
    // the other way.
    float t = (float)(hemisphere == SKYHEMI_LOWER ? skyRows - row : row) / skyRows;
    qrl.QR_TexCoord2f(s, t);
    Rend_SkyVertex(hemisphere, row, column);
}

static void Rend_SkyBand(int32_t hemisphere, int32_t row, const SkyLayer &layer, float width)
{
    if (rendSkySimple) {
        qrl.QR_Begin(QRL_QUADS);
        for (int32_t j = 0; j < skyColumns; j++) {
            Rend_SkyLayerVertex(hemisphere, row, j, layer, width);
            Rend_SkyLayerVertex(hemisphere, row, j + 1, layer, width);
            Rend_SkyLayerVertex(hemisphere, row + 1, j + 1, layer, width);
            Rend_SkyLayerVertex(hemisphere, row + 1, j, layer, width);
        }
    } else {
        qrl.QR_Begin(QRL_TRIANGLE_STRIP);
        // The last step passes skyColumns itself: the position wraps to the first column while s
        // goes on rising, so the texture is not squeezed backwards across the seam.
        for (int32_t j = 0; j <= skyColumns; j++) {
            Rend_SkyLayerVertex(hemisphere, row, j, layer, width);
            Rend_SkyLayerVertex(hemisphere, row + 1, j, layer, width);
        }
    }
    qrl.QR_End();
}

void Rend_RenderSkyHemisphere(int32_t hemisphere)
{
    Rend_SkyCap(hemisphere);
    for (int32_t i = firstSkyLayer; i < SKY_NUM_LAYERS; i++) {
        SkyLayer &layer = skyLayers[i];
        if (!(layer.flags & SLF_ACTIVE))
            continue;
        if (!R_GetTexture(layer.texture))
            Con_Error("Rend_RenderSkyHemisphere: Sky layer without a texture!\n");
        // Asked before GL_PrepareSky, which would hide the answer. A texture that had to be
        // prepared again, for example after a mask change, gets its fade colour read anew.
        int32_t prepared = GL_GetTextureName(layer.texture) != 0;
        GL_BindTexture(GL_PrepareSky(layer.texture, (layer.flags & SLF_MASKED) != 0));
        if (!prepared)
            Rend_SkyFadeColor(&layer);
        // Read after the preparation above, and at least 1 because the texture coordinates divide
        // by it.
        float width = std::max(curTexInfo.width, 1.0f);
        for (int32_t row = 0; row < skyRows; row++)
            Rend_SkyBand(hemisphere, row, layer, width);
    }
}

void Rend_DrawSky(int32_t bits)
{
    // The layer count also guards against a firstSkyLayer of -1.
    if (!bits || !activeSkyLayers || !skyVertices)
        return;
    if (!skyModelsInUse || skyDrawSphere) {
        if (rendSkyFull)
            bits = SKYHEMI_UPPER | SKYHEMI_LOWER;
        // Without depth test and writes the sphere covers what is there and hides nothing drawn
        // later, whatever its radius.
        qrl.QR_Disable(QRL_DEPTH_TEST);
        qrl.QR_Disable(QRL_DEPTH_WRITE);
        // The lower hemisphere is a mirror image, which reverses its winding; culling would drop
        // one of the two.
        qrl.QR_Disable(QRL_CULL_FACE);
        qrl.QR_DisableArrays(1, 1, -1);
        qrl.QR_MatrixMode(QRL_MODELVIEW);
        qrl.QR_PushMatrix();
        // Centred on the eye, the sky keeps its distance however the player moves. Height is the
        // library's second axis.
        qrl.QR_Translatef(eyeX, eyeZ, eyeY);
        qrl.QR_Scalef(rendSkyDistance, rendSkyDistance, rendSkyDistance);
        if (bits & SKYHEMI_LOWER)
            Rend_RenderSkyHemisphere(SKYHEMI_LOWER);
        if (bits & SKYHEMI_UPPER)
            Rend_RenderSkyHemisphere(SKYHEMI_UPPER);
        qrl.QR_PopMatrix();
        qrl.QR_Enable(QRL_CULL_FACE);
        qrl.QR_Enable(QRL_DEPTH_WRITE);
        qrl.QR_Enable(QRL_DEPTH_TEST);
    }
    // Still to come: Rend_DrawSkyModels while sky models are in use, with
    // the model renderer.
}

// ---------------------------------------------------------------------------
// Sky models

void R_SetupSkyModels(const MapInfoDefinition *info)
{
    // Clears definitions, timers and frames of the previous setup; with no models in use,
    // Rend_DrawSky draws the sphere.
    std::memset(skyModels, 0, sizeof(skyModels));
    skyModelsInUse = 0;
    skyDrawSphere = info && (info->flags & MIF_DRAW_SPHERE);
    // Still to come: each sky-model entry whose ID names a model definition
    // (R_FindModelDefById) fills a slot and puts the sky models in use,
    // with the model definitions.
}

void R_AnimateSkyModels(void)
{
    for (SkyModel &sky : skyModels) {
        if (!sky.def)
            continue;
        // Each call adds a thirty-fifth of the definition's yaw speed.
        sky.yaw += sky.def->yawSpeed / 35;
        // A maxTimer of 0 or less never advances the frame. With 3, two calls only count and the
        // third resets the timer, steps the frame and runs the definition's command.
        if (sky.maxTimer <= 0 || ++sky.timer < sky.maxTimer)
            continue;
        sky.timer = 0;
        sky.frame++;
        if (sky.def->execute)
            Con_Execute(sky.def->execute, 1);
    }
}

// ---------------------------------------------------------------------------
// Commands

// With one argument, the sphere rebuilt with it; else the usage.
static int32_t Rend_SkySphereCommand(int32_t argc, char **argv, const char *meaning,
                                     int32_t isRows)
{
    if (argc != 2) {
        Con_Printf("Usage: %s (num)\n", argv[0]);
        Con_Printf("(num) is the number of %s.\n", meaning);
        return 1;
    }
    // Base 0 also accepts hexadecimal and octal, so 0x10 is 16. Text that is no number gives 0,
    // which the rebuild raises to 1.
    long number = std::strtol(argv[1], nullptr, 0);
    // A long can be wider than 32 bits; a plain cast could turn a huge number into an unrelated
    // one.
    int32_t value = (int32_t)std::clamp(number, (long)INT32_MIN, (long)INT32_MAX);
    if (isRows)
        Rend_BuildSkySphere(rendSkyDetail, value);
    else
        Rend_BuildSkySphere(value, rendSkyRows);
    return 1;
}

int32_t CCmdSkyDetail(int32_t argc, char **argv)
{
    return Rend_SkySphereCommand(argc, argv, "sky sphere quadrant subdivisions", 0);
}

int32_t CCmdSkyRows(int32_t argc, char **argv)
{
    return Rend_SkySphereCommand(argc, argv, "sky sphere rows", 1);
}
