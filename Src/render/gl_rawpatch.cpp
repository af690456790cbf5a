// Raw screens and patches as textures: a raw lump read as a PCX or as rows
// of palette indexes and copied into its two parts, patches composed alone
// and split at the largest texture side, replacements uploaded whole.
#include "render/gl_rawpatch.h"

#include "console/con_print.h"
#include "console/con_var.h"
#include "core/m_args.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/gl_image.h"
#include "render/gl_tex.h"
#include "render/gl_walltex.h"
#include "render/r_data.h"
#include "render/r_qrl.h"
#include "render/r_texture.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

// Turns raw screens and patches into textures on first use and records names and drawing sizes in
// lumpTexInfo. GL_SetRawImage and GL_SetPatch both test texture[0]; while it is 0 they try a
// replacement image first and otherwise use the lump itself, then bind the result. Uploads are
// followed by filter and clamp calls that act on the bound texture, so upload and parameters have
// to stay together. rawScreens lists the two-part screens for later deletion and filter changes.
#define RAW_SECOND_WIDTH (RAW_WIDTH - RAW_PART_WIDTH)

int32_t monochromePatches;

static std::vector<int32_t> rawScreens;  // lumps with a second part
static std::set<int32_t> refusedRaws;    // short raw lumps already reported

static int32_t GL_ValidLump(int32_t lump)
{
    return lump >= 0 && lump < numLumpTexInfo && lump < W_NumLumps();
}

static void GL_SetClamp(void)
{
    qrl.QR_TexParameter(QRL_WRAP_S, QRL_CLAMP);
    qrl.QR_TexParameter(QRL_WRAP_T, QRL_CLAMP);
}

// The replacement of the lump in the Patches class, or 0.
static int32_t GL_LoadPatchReplacement(int32_t lump, int32_t allowColorKey, TextureImage *image)
{
    Image external;
    return GL_LoadHighRes(&external, W_GetLumpInfo(lump)->name, "", allowColorKey, RC_PATCH) &&
           GL_TakeExternal(&external, image);
}

// A replacement uploaded at its own size, without mipmaps; bound.
static uint32_t GL_UploadReplacement(const TextureImage &image)
{
    return GL_UploadTexture(image.pixels.data(), image.width, image.height, image.pixelSize == 4,
                            0, 1, 0);
}

// ---------------------------------------------------------------------------
// Raw screens

void GL_SetRawImageParams(void)
{
    qrl.QR_TexParameter(QRL_MIN_FILTER, QRL_NEAREST);
    qrl.QR_TexParameter(QRL_MAG_FILTER,
                        Con_GetInteger("rend-tex-filter-raw") ? QRL_LINEAR : QRL_NEAREST);
    GL_SetClamp();
}

// A raw lump's pixels: size 3 from a PCX (320 x 200, a smaller one placed
// at the top left), else size 1 indexes, rows of rowLength.
struct RawImage {
    std::vector<uint8_t> pixels;
    int32_t rows = 0, rowLength = 0, size = 1;
};

// The decoder packs rows at the image's own width, so the picture is decoded apart and then spread
// over 320-pixel rows. For a 160 x 100 file, row 1 moves from byte 480 to byte 960, and the rest
// stays black.
static int32_t GL_ReadRawPcx(const uint8_t *data, int32_t length, RawImage *raw)
{
    const size_t row = RAW_WIDTH * 3;
    std::vector<uint8_t> decoded(row * RAW_HEIGHT, 0);  // rows of the image's own width
    // Passed in as the largest size decoded can hold; a bigger PCX is refused and 0 is returned
    // without trying the lump as indexes.
    int32_t width = RAW_WIDTH, height = RAW_HEIGHT;
    if (!PCX_MemoryAllocLoad(data, length, &width, &height, decoded.data()))
        return 0;
    raw->pixels.assign(row * RAW_HEIGHT, 0);
    for (int32_t y = 0; y < height; y++)
        std::memcpy(&raw->pixels[y * row], &decoded[(size_t)y * width * 3], (size_t)width * 3);
    raw->rows = RAW_HEIGHT;
    raw->rowLength = RAW_WIDTH;
    raw->size = 3;
    return 1;
}

static int32_t GL_ReadRawScreen(int32_t lump, RawImage *raw)
{
    const uint8_t *data = (const uint8_t *)W_CacheLumpNum(lump, TAG_CACHE);
    const int32_t length = data ? W_LumpLength(lump) : 0;
    if (PCX_IsPCX(data, (size_t)length))
        return GL_ReadRawPcx(data, length, raw);
    // A partial last row is dropped. 64000 bytes give 200 rows of 320; 32000 bytes give 100 rows,
    // of which 100 * 256 = 25600 bytes are then used. A missing lump has length 0 and ends in the
    // refusal below.
    raw->rows = std::min(length / RAW_WIDTH, RAW_HEIGHT);
    if (raw->rows < 1) {
        // insert reports true only the first time, so a lump asked for again and again prints one
        // message.
        if (refusedRaws.insert(lump).second)
            Con_Message("GL_PrepareRawScreen: Raw screen %s is only %i bytes long.\n",
                        W_GetLumpInfo(lump)->name, length);
        return 0;
    }
    raw->rowLength = raw->rows >= RAW_HEIGHT ? RAW_WIDTH : RAW_PART_WIDTH;
    raw->pixels.assign(data, data + (size_t)raw->rows * raw->rowLength);
    return 1;
}

static void GL_ListRawScreen(int32_t lump)
{
    if (std::find(rawScreens.begin(), rawScreens.end(), lump) == rawScreens.end())
        rawScreens.push_back(lump);
}

uint32_t GL_PrepareRawScreen(int32_t lump, int32_t part)
{
    RawImage raw;
    if (!GL_ValidLump(lump) || !GL_ReadRawScreen(lump, &raw) ||
        (raw.rows < RAW_HEIGHT && part == 2) || !GL_IsTextureManagerInited())
        return 0;
    const int32_t size = raw.size;
    // Both parts are 256 rows tall and start as zeros, so the 56 rows below a full screen hold
    // index 0, or black for a PCX.
    std::vector<uint8_t> first((size_t)RAW_PART_WIDTH * RAW_PART_ROWS * size, 0);
    std::vector<uint8_t> second((size_t)RAW_SECOND_WIDTH * RAW_PART_ROWS * size, 0);
    for (int32_t y = 0; y < raw.rows; y++) {
        const uint8_t *row = &raw.pixels[(size_t)y * raw.rowLength * size];
        std::memcpy(&first[(size_t)y * RAW_PART_WIDTH * size], row, (size_t)RAW_PART_WIDTH * size);
        if (part && raw.rowLength == RAW_WIDTH)  // shorter rows have no columns 256-319
            std::memcpy(&second[(size_t)y * RAW_SECOND_WIDTH * size], row + RAW_PART_WIDTH * size,
                        (size_t)RAW_SECOND_WIDTH * size);
    }
    LumpTexInfo &info = lumpTexInfo[lump];
    const int32_t rows = raw.rows < RAW_HEIGHT ? raw.rows : RAW_PART_ROWS;
    info.texture[0] = GL_UploadTexture(first.data(), RAW_PART_WIDTH, rows, 0, 0, size == 3, 0);
    GL_SetRawImageParams();
    if (part) {
        info.texture[1] =
            GL_UploadTexture(second.data(), RAW_SECOND_WIDTH, RAW_PART_ROWS, 0, 0, size == 3, 0);
        GL_SetRawImageParams();
        GL_ListRawScreen(lump);
    }
    info.width[0] = RAW_PART_WIDTH;
    info.width[1] = RAW_SECOND_WIDTH;
    info.height = (uint16_t)raw.rows;
    return info.texture[0];
}

// A replacement of the whole screen as texture[0]; 0 when there is none.
static int32_t GL_PrepareRawReplacement(int32_t lump)
{
    TextureImage image;
    if (!GL_IsTextureManagerInited() || !GL_LoadPatchReplacement(lump, 0, &image))
        return 0;
    LumpTexInfo &info = lumpTexInfo[lump];
    info.texture[0] = GL_UploadReplacement(image);
    GL_SetRawImageParams();
    info.texture[1] = 0;
    // Recorded in screen units whatever the image measures: a 1280 x 800 replacement still counts
    // as 320 x 200, in one part.
    info.width[0] = RAW_WIDTH;
    info.width[1] = 0;
    info.height = RAW_HEIGHT;
    return 1;
}

uint32_t GL_SetRawImage(int32_t lump, int32_t part)
{
    if (part < 0 || part > 2 || !GL_ValidLump(lump))
        return 0;
    if (!lumpTexInfo[lump].texture[0] && !GL_PrepareRawReplacement(lump))
        GL_PrepareRawScreen(lump, part);
    const LumpTexInfo &info = lumpTexInfo[lump];
    // A replacement has no second part and covers the whole screen, so part 2 then gets
    // texture[0].
    uint32_t texture = part == 2 && info.texture[1] ? info.texture[1] : info.texture[0];
    // Needed even right after preparing, since the second part was uploaded last. If nothing could
    // be made, this binds 0.
    qrl.QR_Bind(texture);
    // The bind above bypasses GL_BindTexture, so boundTexture is cleared rather than left with
    // whatever it held before.
    boundTexture = 0;
    return texture;
}

void GL_DeleteRawImages(void)
{
    for (int32_t lump : rawScreens) {
        if (lump < numLumpTexInfo) {
            GL_DeleteTextureName(&lumpTexInfo[lump].texture[0]);
            GL_DeleteTextureName(&lumpTexInfo[lump].texture[1]);
        }
    }
    rawScreens.clear();
}

void GL_ForgetRawScreens(void)
{
    rawScreens.clear();
    refusedRaws.clear();
}

void GL_SetRawFilters(int32_t smooth)
{
    for (int32_t lump : rawScreens) {
        for (int32_t part = 0; part < 2 && lump < numLumpTexInfo; part++) {
            if (!lumpTexInfo[lump].texture[part])
                continue;
            GL_BindTexture(lumpTexInfo[lump].texture[part]);
            qrl.QR_TexParameter(QRL_MAG_FILTER, smooth ? QRL_LINEAR : QRL_NEAREST);
        }
    }
}

// ---------------------------------------------------------------------------
// Patches

void GL_DeSaturatePatch(uint8_t *buffer, int32_t width, int32_t height)
{
    const uint8_t *palette = GL_GetPalette();
    const uint8_t *nearest = GL_GetPal18To8();
    const size_t count = (size_t)width * height;
    if (!nearest || !count)
        return;
    // Two passes are needed, because the stretch depends on the brightest grey of the whole patch.
    // The colour 200, 100, 50 gives (400 + 400 + 150) / 9 = 105; if the brightest is 210, it
    // becomes 105 * 255 / 210 = 127.
    std::vector<int32_t> greys(count);
    int32_t brightest = 0;
    for (size_t i = 0; i < count; i++) {
        const uint8_t *rgb = palette + buffer[i] * 3;
        greys[i] = (2 * rgb[0] + 4 * rgb[1] + 3 * rgb[2]) / 9;
        brightest = std::max(brightest, greys[i]);
    }
    for (size_t i = 0; i < count; i++) {
        // An all-black patch has brightest 0 and must skip the division.
        int32_t grey = brightest ? greys[i] * 255 / brightest : greys[i];
        int32_t level = grey >> 2;
        // The table is indexed by 6 bits per channel. A grey of 127 has level 31, so the index is
        // 31 + 1984 + 126976 = 128991.
        buffer[i] = nearest[level + level * 64 + level * 4096];
    }
}

// Uploads one part of a composed patch without mipmaps; clamped, nearest
// minification.
static uint32_t GL_UploadPatchPart(const uint8_t *pixels, int32_t width, int32_t height,
                                   int32_t masked, int32_t magFilter)
{
    uint32_t texture = GL_UploadTexture(pixels, width, height, masked, 0, 0, 0);
    GL_SetTextureFilters(QRL_NEAREST, magFilter);
    GL_SetClamp();
    return texture;
}

uint32_t GL_PreparePatch(int32_t lump)
{
    if (!GL_ValidLump(lump))
        return 0;
    PatchHeader header;
    const uint8_t *data = (const uint8_t *)W_CacheLumpNum(lump, TAG_CACHE);
    // Only a readable header with a zero side ends here; a damaged one goes on to
    // GL_BuildPatchImage, which can refuse it.
    if (GL_ReadPatchHeader(data, data ? (size_t)W_LumpLength(lump) : 0, &header) &&
        (!header.width || !header.height))
        return 0;  // nothing to draw
    TextureImage image;
    if (!GL_BuildPatchImage(lump, nullptr, &image, "GL_PreparePatch"))
        return 0;
    // Outlines come before the greying, so whatever GL_ColorOutlines writes is made grey too.
    if (GL_OutlinesFilled())
        GL_ColorOutlines(image.pixels.data(), image.width, image.height);
    if (monochromePatches)
        GL_DeSaturatePatch(image.pixels.data(), image.width, image.height);
    if (!GL_IsTextureManagerInited())
        return 0;
    LumpTexInfo &info = lumpTexInfo[lump];
    if (image.width <= glMaxTexSize) {
        info.texture[0] = GL_UploadPatchPart(image.pixels.data(), image.width, image.height,
                                             image.masked, GL_MagFilter());
        info.width[0] = (uint16_t)image.width;
        info.width[1] = 0;
        return info.texture[0];
    }
    // With glMaxTexSize 256 a patch 320 wide becomes parts of 256 and 64.
    const int32_t widths[2] = {glMaxTexSize, image.width - glMaxTexSize};
    const int32_t magFilters[2] = {QRL_LINEAR, GL_MagFilter()};
    for (int32_t part = 0; part < 2; part++) {
        // Twice the pixel count leaves room for an alpha plane after the index plane.
        std::vector<uint8_t> piece((size_t)widths[part] * image.height * 2);
        GL_CopyPixelRect(image.pixels.data(), image.width, image.height, piece.data(),
                         widths[part], image.height, 1, part * glMaxTexSize, 0, 0, 0,
                         widths[part], image.height);
        info.texture[part] = GL_UploadPatchPart(piece.data(), widths[part], image.height,
                                                image.masked, magFilters[part]);
        info.width[part] = (uint16_t)widths[part];
    }
    // The right part was uploaded last; binding the left one again leaves the returned texture
    // current.
    GL_BindTexture(info.texture[0]);
    return info.texture[0];
}

// A replacement of the patch when allowed; 0 when there is none.
static int32_t GL_PreparePatchReplacement(int32_t lump, const PatchHeader &header)
{
    TextureImage image;
    // The load stands last so that no replacement is looked for when none is allowed. Lumps from
    // the IWAD qualify by themselves; others need rend-tex-external-always or -pwadtex.
    if (Arg_Present("-nohighpat") || !GL_IsTextureManagerInited() ||
        !(Con_GetInteger("rend-tex-external-always") || Arg_Present("-pwadtex") ||
          W_LumpFromIWAD(lump)) ||
        !GL_LoadPatchReplacement(lump, 1, &image))
        return 0;
    LumpTexInfo &info = lumpTexInfo[lump];
    info.texture[0] = GL_UploadReplacement(image);
    GL_SetTextureFilters(QRL_NEAREST, GL_MagFilter());
    GL_SetClamp();
    info.texture[1] = 0;
    // The patch's own width, not the image's, so a larger replacement keeps the drawing size. A
    // negative width becomes 0, as -1 would turn into 65535 in the cast.
    info.width[0] = (uint16_t)std::max<int16_t>(header.width, 0);
    info.width[1] = 0;
    return 1;
}

uint32_t GL_SetPatch(int32_t lump)
{
    if (!GL_ValidLump(lump))
        return 0;
    LumpTexInfo &info = lumpTexInfo[lump];
    // A patch that could not be made leaves texture[0] at 0, so the next call tries again.
    if (!info.texture[0]) {
        PatchHeader header = {0, 0, 0, 0};
        const uint8_t *data = (const uint8_t *)W_CacheLumpNum(lump, TAG_CACHE);
        GL_ReadPatchHeader(data, data ? (size_t)W_LumpLength(lump) : 0, &header);
        if (!GL_PreparePatchReplacement(lump, header))
            GL_PreparePatch(lump);
        info.height = (uint16_t)std::max<int16_t>(header.height, 0);
        info.offsetX = (int16_t)-header.leftOffset;
        info.offsetY = (int16_t)-header.topOffset;
    }
    GL_BindTexture(info.texture[0]);
    return info.texture[0];
}

uint32_t GL_GetOtherPart(int32_t lump)
{
    // Prepares nothing, so GL_SetPatch has to have run for the lump first.
    return GL_ValidLump(lump) ? lumpTexInfo[lump].texture[1] : 0;
}
