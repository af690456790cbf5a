// The texture manager: turns pixel data into rendering-library textures
// (palette and gamma rows, the 18-bit colour table, conversions, upload
// sizes, rescaling and mipmaps, paletted mode), keeps the filters of
// prepared textures and deletes them together.
#include "render/gl_tex.h"

#include "console/con_print.h"
#include "console/con_var.h"
#include "core/m_args.h"
#include "core/m_util.h"
#include "core/qx_state.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/gl_hq2x.h"
#include "render/gl_rawpatch.h"
#include "render/gl_fxtex.h"
#include "render/gl_sprite.h"
#include "render/gl_walltex.h"
#include "render/r_qrl.h"
#include "render/r_texture.h"
#include "render/rend_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Converts pixels to textures and looks after the state this depends on: the raw palette, the
// gamma rows, the table from colours back to palette indexes and the flag that says they are
// loaded. GL_UploadTexture is the centre: it brings the input to RGB or RGBA, lets GL_OptimalSize
// choose the target size, pads or rescales to it, and uploads either those pixels or, in paletted
// mode, indexes made from them. Initialisation has to come first, since the palette is zero and
// the table empty until then. Clearing sets stored names to 0, which their owners take as a
// request to prepare the texture again.
#define PALETTE_SIZE 768
#define PAL18TO8_FILE "Pal18to8.lmp"

CurrentTextureInfo curTexInfo;
// The name last passed to GL_BindTexture, or 0 after GL_SetNoTexture or a clear. It holds true
// only while binds go through these functions.
uint32_t boundTexture;
// Decides where gamma is applied: in the uploaded palette when set, in the converted texels when
// not.
int32_t palettedMode;
// The largest side GL_OptimalSize gives. GL_SetTexCoords compares against the same value, so the
// two agree on which images are stretched.
int32_t glMaxTexSize = 256;
// When not 0, GL_OptimalSize keeps the shorter side from falling too far below the longer one.
int32_t glRatioLimit;
int32_t glTexOutlines;
int32_t texOptBigMaskedTex, texOptNoHighTex, texOptNoHighPatches, texOptPwadTex;

// The position is the mode number that rend-tex-mipmap stores and CCmdMipMap lists, so the order
// must match the names printed there. The first two entries also serve as magnification filters.
const int32_t glFilterModes[TEX_FILTER_COUNT] = {
    QRL_NEAREST,
    QRL_LINEAR,
    QRL_NEAREST_MIPMAP_NEAREST,
    QRL_LINEAR_MIPMAP_NEAREST,
    QRL_NEAREST_MIPMAP_LINEAR,
    QRL_LINEAR_MIPMAP_LINEAR,
};

static int32_t texInited;
static int32_t playpalLump = -1;
// Kept without gamma, so a change of the gamma setting needs no new read of the lump.
static uint8_t palette[PALETTE_SIZE];
// Empty before initialisation and after shutdown; GL_TexNearestIndex tests its size for that
// reason.
static std::vector<uint8_t> pal18To8;
// Starts as zeros. Entry 0 of row 0 becomes 1 when the rows are built, which GL_GammaRow uses as
// its sign that they exist.
static uint8_t gammaTable[TEX_GAMMA_LEVELS][256];

// ---------------------------------------------------------------------------
// Settings

static int32_t GL_TexSetting(const char *name, int32_t low, int32_t high)
{
    // Clamped at every read, because the result is used as a table position and a console value
    // may lie outside the range.
    return std::clamp(Con_GetInteger(name), low, high);
}

static int32_t GL_TexGammaLevel(void)
{
    return GL_TexSetting("rend-tex-gamma", 0, TEX_GAMMA_LEVELS - 1);
}

// Row 0 only lifts the darkest half by one; the others are power curves
// (exponent 1 - level / 8) that all end at 255.
static void GL_TexBuildGammaTable(void)
{
    // 0 becomes 1 and 127 becomes 128, while 128 stays, so those two share one output.
    for (int32_t i = 0; i < 256; i++)
        gammaTable[0][i] = (uint8_t)(i < 128 ? i + 1 : i);
    for (int32_t level = 1; level < TEX_GAMMA_LEVELS; level++) {
        // A higher level means a smaller exponent and a lighter picture. With exponent 0.5 the
        // input 63 is 64 / 256 = 0.25, its root 0.5, and 127.5 rounds to 128.
        double exponent = 1 - level / 8.0;
        for (int32_t i = 0; i < 256; i++)
            gammaTable[level][i] = (uint8_t)std::lround(255 * std::pow((i + 1) / 256.0, exponent));
    }
}

const uint8_t *GL_GammaRow(int32_t level)
{
    // Built at the first request, so the rows can be used before the manager is started.
    if (!gammaTable[0][0])
        GL_TexBuildGammaTable();
    return gammaTable[std::clamp(level, 0, TEX_GAMMA_LEVELS - 1)];
}

const uint8_t *GL_GetPalette(void)
{
    return palette;
}

const uint8_t *GL_GetPal18To8(void)
{
    // The pointer holds until the table is loaded again or shut down; before initialisation there
    // is nothing to read behind it.
    return pal18To8.data();
}

// ---------------------------------------------------------------------------
// The palette and the 18-bit table

void GL_BuildPal18To8(const uint8_t *colours, uint8_t *table)
{
    // Every colour of 6 bits per component is compared with all 256 palette entries, 64 x 64 x 64
    // x 256 distances in all, which is why a ready-made lump is preferred at start.
    for (int32_t b = 0; b < 64; b++) {
        for (int32_t g = 0; g < 64; g++) {
            for (int32_t r = 0; r < 64; r++) {
                int32_t best = 0, bestDistance = INT32_MAX;
                for (int32_t i = 0; i < 256; i++) {
                    // A 6-bit step stands for four 8-bit ones, so 63 is compared as 252.
                    int32_t dr = colours[i * 3] - 4 * r, dg = colours[i * 3 + 1] - 4 * g,
                            db = colours[i * 3 + 2] - 4 * b;
                    int32_t distance = dr * dr + dg * dg + db * db;
                    // Strictly less, so of several equally near entries the one with the lowest
                    // index wins.
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
                // Red varies fastest, then green, then blue. GL_TexNearestIndex builds its
                // position the same way, and the two must change together.
                table[r + g * 64 + b * 4096] = (uint8_t)best;
            }
        }
    }
}

static void GL_TexReadPalette(void)
{
    playpalLump = W_GetNumForName("PLAYPAL");
    int32_t length = W_LumpLength(playpalLump);
    if (length < PALETTE_SIZE)
        Con_Error("GL_InitTextureManager: PLAYPAL is too short (%i bytes, %i needed).\n", length,
                  PALETTE_SIZE);
    // Takes the first 256 colours; whatever follows them in the lump is not read.
    W_ReadLumpSection(playpalLump, palette, 0, PALETTE_SIZE);
}

static void GL_TexUploadPalette(void)
{
    // The library gets gamma-corrected colours, so indexes uploaded in paletted mode need no gamma
    // of their own.
    const uint8_t *row = GL_GammaRow(GL_TexGammaLevel());
    uint8_t corrected[PALETTE_SIZE];
    for (int32_t i = 0; i < PALETTE_SIZE; i++)
        corrected[i] = row[palette[i]];
    qrl.QR_Palette(QRL_RGB, corrected);
}

static void GL_TexDumpPal18To8(void)
{
    // A failed write is only reported; the table in memory is complete and start-up goes on.
    if (!Util_WriteFile(PAL18TO8_FILE, pal18To8.data(), PAL18TO8_SIZE))
        Con_Message("GL_InitTextureManager: %s could not be written.\n", PAL18TO8_FILE);
}

// The PAL18TO8 lump when there is a whole one, else built from the palette.
static void GL_TexLoadPal18To8(int32_t dump)
{
    // Sized before either path, as both the lump read and the builder write straight into it.
    pal18To8.assign(PAL18TO8_SIZE, 0);
    // A dump passes over the lump, so the file written reflects the current palette and not an
    // earlier table.
    int32_t lump = dump ? -1 : W_CheckNumForName("PAL18TO8");
    if (lump >= 0 && W_LumpLength(lump) >= PAL18TO8_SIZE) {
        W_ReadLumpSection(lump, pal18To8.data(), 0, PAL18TO8_SIZE);
        return;
    }
    if (lump >= 0)
        Con_Message("GL_InitTextureManager: PAL18TO8 is too short (%i bytes).\n",
                    W_LumpLength(lump));
    GL_BuildPal18To8(palette, pal18To8.data());
    if (dump)
        GL_TexDumpPal18To8();
}

static void GL_TexStartPalettedMode(void)
{
    // Reset first, so each early return below leaves the mode off.
    palettedMode = 0;
    if (!Con_GetInteger("rend-tex-paletted") && !Arg_Present("-paltex"))
        return;
    qrl.QR_Enable(QRL_PALETTED_TEXTURES);
    // The state is read back after enabling, since the library may not support the mode; the
    // texels are then uploaded in true colour.
    if (!qrl.QR_GetInteger(QRL_PALETTED_TEXTURES)) {
        Con_Message("\nPaletted textures init failed!\n");
        return;
    }
    palettedMode = 1;
}

// ---------------------------------------------------------------------------
// Start and stop

void GL_InitTextureManager(void)
{
    // A second call does nothing until GL_ShutdownTextureManager has cleared the flag.
    if (noVideo || texInited)
        return;
    texOptBigMaskedTex = Arg_Present("-bigmtex");
    texOptNoHighTex = Arg_Present("-nohightex");
    texOptNoHighPatches = Arg_Present("-nohighpat");
    texOptPwadTex = Arg_Present("-pwadtex");
    GL_ForgetTranslatedSprites();
    GL_ForgetRawScreens();
    // Must come before the palette upload and the table, which both work from the colours read
    // here.
    GL_TexReadPalette();
    int32_t dump = Arg_Present("-dump_pal18to8");
    GL_TexStartPalettedMode();
    GL_TexUploadPalette();
    GL_TexLoadPal18To8(dump);
    texInited = 1;
    GL_Hq2xTable();
}

void GL_ShutdownTextureManager(void)
{
    if (!texInited)
        return;
    // Called while texInited is still set, because the clearing functions return at once without
    // it. The flag is therefore dropped last.
    GL_ClearTextures();
    GL_ClearTextureCaches();
    pal18To8.clear();
    // clear alone would keep the memory reserved; this asks for it to be given back.
    pal18To8.shrink_to_fit();
    texInited = 0;
}

int32_t GL_IsTextureManagerInited(void)
{
    return texInited;
}

void GL_ClearTextures(void)
{
    if (!texInited)
        return;
    GL_ClearRuntimeTextures();
    GL_ClearSystemTextures();
}

void GL_DeleteTextureName(uint32_t *texture)
{
    // The function pointer is tested as well, so names can be dropped while the library has none.
    // The name is zeroed in either case, which marks the texture as unprepared and makes a second
    // delete harmless.
    if (*texture && qrl.QR_DeleteTextures)
        qrl.QR_DeleteTextures(1, texture);
    *texture = 0;
}

void GL_ClearRuntimeTextures(void)
{
    if (!texInited)
        return;
    RList_DeleteLists();  // they hold texture names
    for (int32_t i = 0; i < numTextures; i++)
        GL_DeleteTexture(i);
    GL_DeleteSpriteTextures();
    GL_ClearRuntimeEffectTextures();  // skins, detail instances, reflections, flares
    GL_DeleteRawImages();
    for (int32_t lump = 0; lump < numLumpTexInfo; lump++) {
        // By reference, so the zero is written to the lump's own slot and not to a copy.
        for (uint32_t &texture : lumpTexInfo[lump].texture)
            GL_DeleteTextureName(&texture);
    }
    // The texture bound last may be among those just deleted.
    boundTexture = 0;
}

void GL_UpdateTexGamma(void)
{
    if (!texInited)
        return;
    // The new gamma reaches paletted textures through the palette. In true colour it is part of
    // the texels, so the runtime textures are deleted and converted again when next prepared;
    // system textures are left alone.
    GL_TexUploadPalette();
    GL_ClearRuntimeTextures();
}

// ---------------------------------------------------------------------------
// Conversions

void GL_PalIdxToRGB(const uint8_t *colours, int32_t index, uint8_t *rgb)
{
    const uint8_t *row = GL_GammaRow(GL_TexGammaLevel());
    // Gamma is always applied. The index wraps at 256, so 256 reads colour 0 and a negative index
    // stays inside the palette.
    for (int32_t i = 0; i < 3; i++)
        rgb[i] = row[colours[(index & 0xFF) * 3 + i]];
}

static uint8_t GL_TexNearestIndex(const uint8_t *rgb)
{
    // Without a loaded table every colour maps to index 0 and nothing is read out of range.
    if (pal18To8.size() < PAL18TO8_SIZE)
        return 0;
    // The low two bits of each component are dropped: (255, 128, 0) becomes (63, 32, 0) and reads
    // entry 63 + 32 x 64 = 2111.
    return pal18To8[(rgb[0] >> 2) + (rgb[1] >> 2) * 64 + (rgb[2] >> 2) * 4096];
}

// Sizes 1 and 2 are planar, all indexes first and then for size 2 all alpha values; sizes 3 and 4
// are interleaved RGB and RGBA. Gamma matters only on the way from indexes to colours. The target
// must hold width x height x targetSize bytes.
void GL_ConvertBuffer(int32_t width, int32_t height, int32_t sourceSize, int32_t targetSize,
                      const uint8_t *source, uint8_t *target, int32_t gamma)
{
    // A negative side counts as 0, so nothing is converted instead of a huge size_t count.
    size_t count = (size_t)std::max(width, 0) * std::max(height, 0);
    if (sourceSize == targetSize) {
        std::memcpy(target, source, count * sourceSize);
        return;
    }
    const uint8_t *row = GL_GammaRow(GL_TexGammaLevel());
    if (sourceSize <= 2 && targetSize >= 3) {
        for (size_t i = 0; i < count; i++) {
            uint8_t *out = target + i * targetSize;
            for (int32_t c = 0; c < 3; c++) {
                uint8_t value = palette[source[i] * 3 + c];
                out[c] = gamma ? row[value] : value;
            }
            if (targetSize == 4)
                out[3] = sourceSize == 2 ? source[count + i] : 0;
        }
    } else if (sourceSize == 3 && targetSize == 4) {
        for (size_t i = 0; i < count; i++) {
            std::memcpy(target + i * 4, source + i * 3, 3);
            // RGB has no alpha to carry over, so each texel becomes opaque.
            target[i * 4 + 3] = 255;
        }
    } else if (sourceSize >= 3 && targetSize <= 2) {
        for (size_t i = 0; i < count; i++) {
            // Each colour is replaced by its nearest palette index; for a target size of 2 the
            // alpha of an RGBA source goes to the second plane, count bytes further on.
            target[i] = GL_TexNearestIndex(source + i * sourceSize);
            if (targetSize == 2)
                target[count + i] = sourceSize == 4 ? source[i * 4 + 3] : 0;
        }
    }
    // 4 to 3 is not a conversion the manager makes: the target stays as it was.
}

// ---------------------------------------------------------------------------
// Sizes

int32_t CeilPow2(int32_t n)
{
    int32_t power = 1;
    // Stops at 2^30, as one more shift would overflow. 5 gives 8, 8 gives 8, and anything below 2
    // gives 1.
    while (power < n && power < (1 << 30))
        power <<= 1;
    return power;
}

int32_t FloorPow2(int32_t n)
{
    int32_t power = CeilPow2(n);
    // Halves only when the power went past n: 5 gives 4, 8 stays 8. The result is at least 1, even
    // for 0 or less, so WeightPow2 can divide by it.
    return power > n && power > 1 ? power >> 1 : power;
}

int32_t WeightPow2(int32_t n, float weight)
{
    int32_t floor = FloorPow2(n);
    // With weight 0.5, 90 is 26/64 = 0.41 above 64 and goes down to 64, while 100 is 0.56 above
    // and goes up to 128. An exact power stays as it is.
    return (float)(n - floor) / floor <= weight ? floor : floor * 2;
}

int32_t GL_OptimalSize(int32_t width, int32_t height, int32_t *outWidth, int32_t *outHeight,
                       int32_t noStretch)
{
    int32_t sides[2] = {width, height};
    int32_t quality = GL_TexSetting("rend-tex-quality", 0, 8);
    for (int32_t &side : sides) {
        // Without stretching, a side is rounded up so that the image fits inside. A side above the
        // maximum cannot be padded, so the flag is dropped; if that was the width, the height is
        // then chosen by quality.
        if (noStretch) {
            side = CeilPow2(side);
            if (side > glMaxTexSize) {
                side = glMaxTexSize;
                noStretch = 0;
            }
            continue;
        }
        // Quality 8 always rounds up and 0 always down. At 6 the weight is 0.25: 70, which is 6/64
        // above 64, becomes 64, and 90, which is 26/64 above, becomes 128.
        side = quality == 8   ? CeilPow2(side)
               : quality == 0 ? FloorPow2(side)
                              : WeightPow2(side, 1 - quality / 8.0f);
        side = std::min(side, glMaxTexSize);
    }
    if (glRatioLimit) {
        // A reference to the smaller entry, so raising it changes the output. The shorter side
        // grows and the longer is kept, which loses no detail.
        int32_t &shorter = sides[0] < sides[1] ? sides[0] : sides[1];
        shorter = std::max(shorter, std::max(sides[0], sides[1]) / TEX_RATIO_LIMIT);
    }
    *outWidth = sides[0];
    *outHeight = sides[1];
    // The flag as it stands after the size check; the caller needs it to choose between padding
    // and rescaling.
    return noStretch;
}

// ---------------------------------------------------------------------------
// Rescaling and mipmaps

static void GL_TexEnlargeLine(const uint8_t *in, int32_t n, int32_t inStride, uint8_t *out,
                              int32_t m, int32_t outStride, int32_t size)
{
    // A 16.16 fixed-point step that maps the last output pixel to the last input pixel. Two pixels
    // stretched to four give 65536 / 3 = 21845. Both counts must be above 1, which GL_ScaleLine
    // makes sure of.
    uint32_t step = (uint32_t)(((int64_t)(n - 1) << 16) / (m - 1));
    // The two ends are copied exactly. The loop leaves them out, since blending at the last pixel
    // would read one beyond the input.
    std::memcpy(out, in, size);
    std::memcpy(out + (size_t)(m - 1) * outStride * size, in + (size_t)(n - 1) * inStride * size,
                size);
    for (int32_t k = 1; k < m - 1; k++) {
        uint32_t position = k * step;
        const uint8_t *a = in + (size_t)(position >> 16) * inStride * size;
        const uint8_t *b = a + (size_t)inStride * size;
        // The fraction weighs the right neighbour: between 0 and 90, 21845 gives 29 and 43690
        // gives 59, as the shift rounds down.
        uint32_t f = position & 0xFFFF;
        for (int32_t c = 0; c < size; c++)
            out[(size_t)k * outStride * size + c] = (uint8_t)((a[c] * (65536 - f) + b[c] * f) >> 16);
    }
}

static void GL_TexShrinkLine(const uint8_t *in, int32_t n, int32_t inStride, uint8_t *out,
                             int32_t m, int32_t outStride, int32_t size)
{
    float ratio = (float)m / n;
    // Room for four components, the largest pixel size GL_ScaleLine lets through.
    uint32_t sums[4] = {};
    int32_t count = 0, current = 0;
    auto flush = [&]() {
        for (int32_t c = 0; c < size; c++) {
            out[(size_t)current * outStride * size + c] = (uint8_t)(count ? sums[c] / count : 0);
            sums[c] = 0;
        }
        count = 0;
    };
    for (int32_t k = 0; k < n; k++) {
        // Input pixels with the same target form one group and are averaged: 10, 20, 30, 50 shrunk
        // to two gives 15 and 40. The limit keeps float rounding from reaching past the last
        // output pixel.
        int32_t target = std::min((int32_t)(k * ratio), m - 1);
        if (target != current) {
            flush();
            current = target;
        }
        for (int32_t c = 0; c < size; c++)
            sums[c] += in[(size_t)k * inStride * size + c];
        count++;
    }
    // The loop writes a group only when the next one begins, so the last is still waiting here.
    flush();
}

void GL_ScaleLine(const uint8_t *in, int32_t inCount, int32_t inStride, uint8_t *out,
                  int32_t outCount, int32_t outStride, int32_t pixelSize)
{
    // Empty lines and unusual pixel sizes leave the output untouched. Strides count pixels, not
    // bytes, which lets one function handle rows and columns.
    if (inCount < 1 || outCount < 1 || pixelSize < 1 || pixelSize > 4)
        return;
    if (outCount == inCount) {
        for (int32_t k = 0; k < inCount; k++)
            std::memcpy(out + (size_t)k * outStride * pixelSize,
                        in + (size_t)k * inStride * pixelSize, pixelSize);
    } else if (outCount > inCount && outCount > 1 && inCount > 1) {
        // Interpolation needs two input pixels; a single one is repeated in the next branch.
        GL_TexEnlargeLine(in, inCount, inStride, out, outCount, outStride, pixelSize);
    } else if (outCount > inCount) {
        for (int32_t k = 0; k < outCount; k++)  // one pixel repeated
            std::memcpy(out + (size_t)k * outStride * pixelSize, in, pixelSize);
    } else {
        GL_TexShrinkLine(in, inCount, inStride, out, outCount, outStride, pixelSize);
    }
}

void GL_ScaleBuffer32(const uint8_t *source, int32_t width, int32_t height, uint8_t *target,
                      int32_t newWidth, int32_t newHeight, int32_t pixelSize)
{
    // Widths are scaled first into rows of newWidth x height, then each column of that buffer to
    // the new height. The second pass uses newWidth as its stride, as that is the distance between
    // pixels one below the other.
    std::vector<uint8_t> rows((size_t)newWidth * height * pixelSize);
    for (int32_t y = 0; y < height; y++)
        GL_ScaleLine(source + (size_t)y * width * pixelSize, width, 1,
                     rows.data() + (size_t)y * newWidth * pixelSize, newWidth, 1, pixelSize);
    for (int32_t x = 0; x < newWidth; x++)
        GL_ScaleLine(rows.data() + (size_t)x * pixelSize, height, newWidth,
                     target + (size_t)x * pixelSize, newHeight, newWidth, pixelSize);
}

void GL_DownMipmap32(uint8_t *pixels, int32_t width, int32_t height, int32_t pixelSize)
{
    if (width <= 1 && height <= 1)
        return;
    // Works in place: the output moves forward one pixel while the input moves two, so nothing is
    // overwritten before it is read. The caller has to halve its own sizes afterwards.
    uint8_t *out = pixels;
    // With one side at 1 there are no 2 x 2 blocks left, so neighbouring pairs are averaged along
    // the other side.
    if (width == 1 || height == 1) {
        int32_t pairs = std::max(width, height) / 2;
        for (int32_t k = 0; k < pairs; k++, out += pixelSize) {
            const uint8_t *a = pixels + (size_t)k * 2 * pixelSize;
            for (int32_t c = 0; c < pixelSize; c++)
                out[c] = (uint8_t)((a[c] + a[pixelSize + c]) >> 1);
        }
        return;
    }
    size_t row = (size_t)width * pixelSize;
    for (int32_t y = 0; y < height / 2; y++) {
        for (int32_t x = 0; x < width / 2; x++, out += pixelSize) {
            const uint8_t *a = pixels + y * 2 * row + (size_t)x * 2 * pixelSize;
            // The mean of a 2 x 2 block, rounded down: 10, 20, 30 and 41 give 101 >> 2 = 25. The
            // last column or row of an odd size is dropped.
            for (int32_t c = 0; c < pixelSize; c++)
                out[c] = (uint8_t)((a[c] + a[pixelSize + c] + a[row + c] + a[row + pixelSize + c]) >> 2);
        }
    }
}

void GL_CopyPixelRect(const uint8_t *source, int32_t sourceWidth, int32_t sourceHeight,
                      uint8_t *target, int32_t targetWidth, int32_t targetHeight,
                      int32_t withAlpha, int32_t sourceX, int32_t sourceY, int32_t targetX,
                      int32_t targetY, int32_t width, int32_t rows)
{
    // Clip the rectangle to both buffers.
    int32_t skipX = std::max({0, -sourceX, -targetX}), skipY = std::max({0, -sourceY, -targetY});
    // Both corners move by the same amount, so source and target stay aligned: sourceX -3, targetX
    // 0 and width 10 become 0, 3 and 7.
    sourceX += skipX, targetX += skipX, width -= skipX;
    sourceY += skipY, targetY += skipY, rows -= skipY;
    width = std::min({width, sourceWidth - sourceX, targetWidth - targetX});
    rows = std::min({rows, sourceHeight - sourceY, targetHeight - targetY});
    // Must come before the copies, where a negative width would turn into a huge size_t.
    if (width <= 0 || rows <= 0)
        return;
    size_t sourcePlane = (size_t)sourceWidth * sourceHeight;
    size_t targetPlane = (size_t)targetWidth * targetHeight;
    // The second pass repeats the copy in the alpha planes, which follow the index planes, so both
    // buffers need one when withAlpha is set.
    for (int32_t plane = 0; plane < (withAlpha ? 2 : 1); plane++) {
        for (int32_t y = 0; y < rows; y++)
            std::memcpy(target + plane * targetPlane + (size_t)(targetY + y) * targetWidth + targetX,
                        source + plane * sourcePlane + (size_t)(sourceY + y) * sourceWidth + sourceX,
                        width);
    }
}

// ---------------------------------------------------------------------------
// Uploads

// The image's pixels placed at the top left of a zeroed target, unscaled.
static void GL_TexPad(const uint8_t *image, int32_t width, int32_t height, uint8_t *target,
                      int32_t targetWidth, int32_t targetHeight, int32_t size)
{
    // The zeroes around the image are transparent in RGBA and black in RGB.
    std::memset(target, 0, (size_t)targetWidth * targetHeight * size);
    for (int32_t y = 0; y < std::min(height, targetHeight); y++)
        std::memcpy(target + (size_t)y * targetWidth * size, image + (size_t)y * width * size,
                    (size_t)std::min(width, targetWidth) * size);
}

static void GL_TexCheckUpload(int32_t result, const char *format, int32_t width, int32_t height,
                              int32_t alpha)
{
    // The library reports success as 1. The format has to take width, height and alpha in that
    // order.
    if (result != 1)
        Con_Error(format, width, height, alpha);
}

// Level 0 and, when the library makes none, the halved levels as indexes.
static void GL_TexUploadPaletted(std::vector<uint8_t> &image, int32_t width, int32_t height,
                                 int32_t size, int32_t mipmap)
{
    static const char failed[] = "GL_UploadTexture: TexImage failed (%i x %i) as 8-bit, alpha:%i\n";
    // Starts at 0, so the levels are made here if the query leaves the variable alone.
    int32_t generated = 0;
    qrl.QR_GetIntegerv(QRL_PALETTED_GENMIPS, &generated);
    int32_t alpha = size == 4;
    int32_t format = alpha ? QRL_COLOR_INDEX_8_A8 : QRL_COLOR_INDEX_8;
    std::vector<uint8_t> indexes((size_t)width * height * 2);
    // Gamma is off, as the palette uploaded by GL_TexUploadPalette already contains it.
    GL_ConvertBuffer(width, height, size, alpha ? 2 : 1, image.data(), indexes.data(), 0);
    GL_TexCheckUpload(qrl.QR_TexImage(format, width, height, mipmap && generated, indexes.data()),
                      failed, width, height, alpha);
    if (!mipmap || generated)
        return;
    // The colours are halved and then converted again, because the average of two indexes says
    // nothing about their colours. Level n is passed as -n, which tells it apart from the 1 that
    // asks the library for mipmaps.
    for (int32_t level = 1; width > 1 || height > 1; level++) {
        GL_DownMipmap32(image.data(), width, height, size);
        // Follows the halving, which needs the old sizes. A side stops at 1: 8 x 2 goes on as 4 x
        // 1, 2 x 1 and 1 x 1.
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
        GL_ConvertBuffer(width, height, size, alpha ? 2 : 1, image.data(), indexes.data(), 0);
        GL_TexCheckUpload(qrl.QR_TexImage(format, width, height, -level, indexes.data()), failed,
                          width, height, alpha);
    }
}

// hq2x doubling of the image (made RGBA first); the new size is chosen again.
static void GL_TexSmartFilter(std::vector<uint8_t> &image, int32_t &width, int32_t &height,
                              int32_t &size, int32_t &alpha, int32_t noStretch,
                              int32_t *targetWidth, int32_t *targetHeight)
{
    // The doubling works on four-byte pixels. Size and alpha are references, so the caller uploads
    // in the new layout.
    if (size == 3) {
        std::vector<uint8_t> rgba((size_t)width * height * 4);
        GL_ConvertBuffer(width, height, 3, 4, image.data(), rgba.data(), 0);
        image.swap(rgba);
        size = 4;
        alpha = 1;
    }
    // Twice the width, twice the height and 4 bytes each make 16 bytes per source pixel; one
    // output row is width x 8 bytes.
    std::vector<uint8_t> doubled((size_t)width * height * 16);
    GL_SmartFilter2x(image.data(), doubled.data(), width, height, width * 8);
    image.swap(doubled);
    width *= 2;
    height *= 2;
    GL_OptimalSize(width, height, targetWidth, targetHeight, noStretch);
}

// For rgb input the pixels must be RGBA when alpha is set and RGB when it is not; otherwise they
// are palette indexes, with an alpha plane behind them if alpha is set. Returns a new name that
// the caller owns, with filters and wrapping still to be set.
uint32_t GL_UploadTexture(const uint8_t *pixels, int32_t width, int32_t height, int32_t alpha,
                          int32_t mipmap, int32_t rgb, int32_t noStretch)
{
    if (width < 1 || height < 1)
        Con_Error("GL_UploadTexture: Bad size (%i x %i).\n", width, height);
    int32_t size = alpha ? 4 : 3;
    int32_t targetWidth, targetHeight;
    // From here on noStretch tells whether padding is possible, which may differ from what was
    // asked.
    noStretch = GL_OptimalSize(width, height, &targetWidth, &targetHeight, noStretch);
    std::vector<uint8_t> image((size_t)width * height * size);
    // RGB input is copied without gamma. Indexes take it during conversion, except in paletted
    // mode, where the palette would apply it a second time.
    if (rgb)
        std::memcpy(image.data(), pixels, image.size());
    else
        GL_ConvertBuffer(width, height, alpha ? 2 : 1, size, pixels, image.data(), !palettedMode);
    if (Con_GetInteger("rend-tex-filter-smart"))
        GL_TexSmartFilter(image, width, height, size, alpha, noStretch, &targetWidth,
                          &targetHeight);
    if (width != targetWidth || height != targetHeight) {
        std::vector<uint8_t> scaled((size_t)targetWidth * targetHeight * size);
        // Padding keeps the texels unchanged and leaves part of the texture unused, so the caller
        // needs the coordinates from GL_SetTexCoords; scaling fills the whole texture.
        if (noStretch)
            GL_TexPad(image.data(), width, height, scaled.data(), targetWidth, targetHeight, size);
        else
            GL_ScaleBuffer32(image.data(), width, height, scaled.data(), targetWidth,
                             targetHeight, size);
        image.swap(scaled);
    }
    uint32_t texture = qrl.QR_NewTexture();
    if (palettedMode) {
        GL_TexUploadPaletted(image, targetWidth, targetHeight, size, mipmap);
    } else {
        int32_t result = qrl.QR_TexImage(size == 4 ? QRL_RGBA : QRL_RGB, targetWidth, targetHeight,
                                         mipmap ? 1 : 0, image.data());
        GL_TexCheckUpload(result, "GL_UploadTexture: TexImage failed (%i x %i), alpha:%i\n",
                          targetWidth, targetHeight, alpha);
    }
    return texture;
}

// ---------------------------------------------------------------------------
// Binding and filters

void GL_BindTexture(uint32_t texture)
{
    qrl.QR_Bind(texture);
    boundTexture = texture;
}

void GL_SetNoTexture(void)
{
    qrl.QR_Bind(0);
    boundTexture = 0;
}

int32_t GL_MipmapFilter(void)
{
    // Read at each call, so textures prepared after a change of the setting take the new filter.
    return glFilterModes[GL_TexSetting("rend-tex-mipmap", 0, TEX_FILTER_COUNT - 1)];
}

int32_t GL_MagFilter(void)
{
    // Limited to the first two modes, since magnification does not use mipmaps.
    return glFilterModes[GL_TexSetting("rend-tex-filter-mag", 0, 1)];
}

void GL_SetTextureFilters(int32_t minFilter, int32_t magFilter)
{
    // Applies to the texture bound at the moment; the callers bind or upload the one they mean
    // first.
    qrl.QR_TexParameter(QRL_MIN_FILTER, minFilter);
    qrl.QR_TexParameter(QRL_MAG_FILTER, magFilter);
}

static void GL_TexRefilter(uint32_t texture, int32_t minFilter, int32_t magFilter)
{
    // Unprepared textures are passed over; they receive their filters when they are made.
    if (!texture)
        return;
    GL_BindTexture(texture);
    GL_SetTextureFilters(minFilter, magFilter);
}

static void GL_TexRefilterGame(int32_t minFilter, int32_t magFilter)
{
    for (int32_t i = 0; i < numTextures; i++)
        GL_TexRefilter(GL_GetTextureName(i), minFilter, magFilter);
    Flat **flats = R_CollectFlats(nullptr);
    // The list ends with a null pointer and is freed below; the flats themselves are not.
    for (Flat **flat = flats; *flat; flat++) {
        // A flat's lump is checked against the table's bounds before it is used as a position.
        if ((*flat)->lump >= 0 && (*flat)->lump < numLumpTexInfo)
            GL_TexRefilter(lumpTexInfo[(*flat)->lump].texture[0], minFilter, magFilter);
    }
    Z_Free(flats);
    GL_SetSpriteFilters(minFilter, magFilter);
}

void GL_SetFilters(int32_t minFilter, int32_t magFilter, int32_t gameTextures,
                   int32_t lumpTextures)
{
    if (gameTextures)
        GL_TexRefilterGame(minFilter, magFilter);
    if (!lumpTextures)
        return;
    for (int32_t lump = 0; lump < numLumpTexInfo; lump++) {
        // Covers every slot of each lump, where the pass over the flats touches only the first.
        for (uint32_t texture : lumpTexInfo[lump].texture)
            GL_TexRefilter(texture, minFilter, magFilter);
    }
}

static int32_t GL_TexParseNumber(const char *text)
{
    // Base 0 also accepts hexadecimal, so 0x3 is 3, and text without a number gives 0. Clamping
    // before the cast keeps a huge value at the end of the range instead of wrapping.
    long long value = std::strtoll(text, nullptr, 0);
    return (int32_t)std::clamp<long long>(value, INT32_MIN, INT32_MAX);
}

static void GL_TexSetMipmap(int32_t mode)
{
    mode = std::clamp(mode, 0, TEX_FILTER_COUNT - 1);
    // Stored for textures prepared later; the call below changes those that exist already.
    Con_SetInteger("rend-tex-mipmap", mode);
    GL_SetFilters(glFilterModes[mode], GL_MagFilter(), 1, 0);
}

static void GL_TexSetRawFilter(int32_t smooth)
{
    Con_SetInteger("rend-tex-filter-raw", smooth ? 1 : 0);
    GL_SetRawFilters(smooth);
}

void GL_TextureFilter(int32_t kind, int32_t value)
{
    // Kind 0 sets the mipmap mode, kind 1 the filter of raw screens; another kind is ignored.
    if (kind == 0)
        GL_TexSetMipmap(value);
    else if (kind == 1)
        GL_TexSetRawFilter(value);
}

int32_t CCmdLowRes(int32_t argc, char **argv)
{
    // Changes existing textures without touching the settings, so those prepared afterwards take
    // the configured filters again.
    GL_SetFilters(QRL_NEAREST, QRL_NEAREST, 1, 1);
    return 1;
}

int32_t CCmdResetTextures(int32_t argc, char **argv)
{
    GL_ClearTextures();
    // System textures are loaded again at once, since GL_ClearTextures removes them too; the
    // runtime ones return as they are next prepared.
    GL_LoadSystemTextures(1);
    Con_Printf("All QRL textures deleted.\n");
    return 1;
}

int32_t CCmdMipMap(int32_t argc, char **argv)
{
    if (argc != 2) {
        Con_Printf("Usage: %s (0-5)\n", argv[0]);
        static const char *const names[TEX_FILTER_COUNT] = {
            "GL_NEAREST",         "GL_LINEAR",         "GL_NEAREST_MIPMAP_NEAREST",
            "GL_LINEAR_MIPMAP_NEAREST", "GL_NEAREST_MIPMAP_LINEAR", "GL_LINEAR_MIPMAP_LINEAR"};
        for (int32_t i = 0; i < TEX_FILTER_COUNT; i++)
            Con_Printf("%i = %s\n", i, names[i]);
        return 1;
    }
    // A number outside 0 to 5 is not refused but clamped, so 9 selects mode 5.
    GL_TexSetMipmap(GL_TexParseNumber(argv[1]));
    return 1;
}

int32_t CCmdSmoothRaw(int32_t argc, char **argv)
{
    if (argc != 2) {
        Con_Printf("Usage: %s (0-1)\n", argv[0]);
        Con_Printf("Set the rendering mode of fullscreen images.\n");
        Con_Printf("0 = GL_NEAREST\n");
        Con_Printf("1 = GL_LINEAR\n");
        return 1;
    }
    // Any number other than 0 switches smoothing on and is stored as 1.
    GL_TexSetRawFilter(GL_TexParseNumber(argv[1]));
    return 1;
}
