// The texture manager: the palette and its gamma rows, the 18-bit colour to
// palette table, pixel-format conversion, the uploaded size, rescaling and
// mipmaps, paletted mode, filters, the current-texture record and deletion.
#ifndef GL_TEX_H
#define GL_TEX_H

#include "qx_exports.h"  // GL_SetNoTexture, GL_TextureFilter

#include <cstddef>
#include <cstdint>

#define TEX_GAMMA_LEVELS 5
#define PAL18TO8_SIZE 262144
#define TEX_FILTER_COUNT 6
#define TEX_RATIO_LIMIT 8  // side ratio when the library's maximum is 256

struct SurfaceDetail;

// The texture last prepared, read by the world renderer.
typedef struct CurrentTextureInfo {
    float width, height;  // texels of the source image
    uint8_t masked;       // the texture has transparent texels
    const SurfaceDetail *detail;
} CurrentTextureInfo;

extern CurrentTextureInfo curTexInfo;
extern uint32_t boundTexture;    // 0 after GL_SetNoTexture
extern int32_t palettedMode;     // paletted textures are in use
extern int32_t glMaxTexSize;     // largest side the library takes
extern int32_t glRatioLimit;     // sides kept within 1:TEX_RATIO_LIMIT
extern int32_t glTexOutlines;    // -outlines: masked outlines are not filled
extern int32_t texOptBigMaskedTex, texOptNoHighTex, texOptNoHighPatches, texOptPwadTex;

extern const int32_t glFilterModes[TEX_FILTER_COUNT];

void GL_InitTextureManager(void);
void GL_ShutdownTextureManager(void);
int32_t GL_IsTextureManagerInited(void);
void GL_ClearTextures(void);
void GL_ClearRuntimeTextures(void);

// The palette again at the current rend-tex-gamma row; every runtime texture
// is rebuilt on next use.
void GL_UpdateTexGamma(void);

// The palette colours (PLAYPAL) and the gamma row of a level (held to 0-4).
const uint8_t *GL_GetPalette(void);
const uint8_t *GL_GammaRow(int32_t level);
const uint8_t *GL_GetPal18To8(void);

// The nearest palette index for every 6-bit colour, built from the palette.
void GL_BuildPal18To8(const uint8_t *palette, uint8_t *table);

// Makes, uploads and returns a texture; it stays bound. RGB data has 4 bytes
// per pixel with alpha, else 3; other data is 1 or 2 (planar index, alpha).
uint32_t GL_UploadTexture(const uint8_t *pixels, int32_t width, int32_t height, int32_t alpha,
                          int32_t mipmap, int32_t rgb, int32_t noStretch);

// Sizes as in Image: 1 index, 2 index plane then alpha plane, 3 RGB, 4 RGBA.
void GL_ConvertBuffer(int32_t width, int32_t height, int32_t sourceSize, int32_t targetSize,
                      const uint8_t *source, uint8_t *target, int32_t gamma);

// The upload size of a width x height image; returns noStretch, cleared
// when the image had to be scaled down to fit.
int32_t GL_OptimalSize(int32_t width, int32_t height, int32_t *outWidth, int32_t *outHeight,
                       int32_t noStretch);

// Resamples rows, then columns. Pixels of pixelSize (3 or 4) bytes.
void GL_ScaleBuffer32(const uint8_t *source, int32_t width, int32_t height, uint8_t *target,
                      int32_t newWidth, int32_t newHeight, int32_t pixelSize);

// One row or column: count pixels (1 to 4 bytes), stride pixels apart, into
// outCount.
void GL_ScaleLine(const uint8_t *in, int32_t inCount, int32_t inStride, uint8_t *out,
                  int32_t outCount, int32_t outStride, int32_t pixelSize);

// Halves the image in place (a side of 1 stays 1).
void GL_DownMipmap32(uint8_t *pixels, int32_t width, int32_t height, int32_t pixelSize);

// Copies rows of a rectangle between planar index (+ alpha) buffers; the
// part outside either buffer is left out.
void GL_CopyPixelRect(const uint8_t *source, int32_t sourceWidth, int32_t sourceHeight,
                      uint8_t *target, int32_t targetWidth, int32_t targetHeight,
                      int32_t withAlpha, int32_t sourceX, int32_t sourceY, int32_t targetX,
                      int32_t targetY, int32_t width, int32_t rows);

int32_t CeilPow2(int32_t n);
int32_t FloorPow2(int32_t n);
int32_t WeightPow2(int32_t n, float weight);

// The palette colour of an index through the current gamma row.
void GL_PalIdxToRGB(const uint8_t *palette, int32_t index, uint8_t *rgb);

void GL_BindTexture(uint32_t texture);

// Deletes the texture of the name (when it has one) and clears the name.
void GL_DeleteTextureName(uint32_t *texture);

// The filters of prepared game textures: minification from rend-tex-mipmap,
// magnification from rend-tex-filter-mag (both through the filter table).
int32_t GL_MipmapFilter(void);
int32_t GL_MagFilter(void);
// Both filters on the bound texture.
void GL_SetTextureFilters(int32_t minFilter, int32_t magFilter);

// Both filters on every prepared game texture and/or lump texture.
void GL_SetFilters(int32_t minFilter, int32_t magFilter, int32_t gameTextures,
                   int32_t lumpTextures);

// Exported, declared with their contracts in qx_render.h: GL_SetNoTexture,
//   GL_TextureFilter.

int32_t CCmdLowRes(int32_t argc, char **argv);
int32_t CCmdResetTextures(int32_t argc, char **argv);
int32_t CCmdMipMap(int32_t argc, char **argv);
int32_t CCmdSmoothRaw(int32_t argc, char **argv);

#endif
