// Wall textures, flats and sky textures as rendering-library textures:
// composition of a wall texture from its patches into a paletted buffer
// with an alpha plane, flats from their 64x64 lumps, sky buffers, average
// colours, and the current-texture record the world renderer reads.
#ifndef GL_WALLTEX_H
#define GL_WALLTEX_H

#include "qx_exports.h"
#include "qx_texture.h"
#include "render/gl_tex.h"  // curTexInfo

#include <vector>

#define FLAT_SIDE 64
#define FLAT_BYTES (FLAT_SIDE * FLAT_SIDE)
#define SKY_MAX_ROWS 200

// A composed image: pixelSize 2 is planar (indexes, then alpha), 1 is
// indexes only.
struct TextureImage {
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    int32_t pixelSize = 0;
    int32_t masked = 0;
    int32_t rgb = 0;  // an external image: pixel size 3 or 4
};

// 1 when every column of the patch lump and each of its posts lies inside
// the lump; a patch that is not is never drawn. The reason goes to error
// when it is given.
int32_t GL_ValidPatch(const uint8_t *patch, size_t size, char *error = nullptr,
                      size_t errorSize = 0);

// The header of a patch lump.
struct PatchHeader {
    int16_t width, height;
    int16_t leftOffset, topOffset;
};

// 1 when the lump is long enough for a header.
int32_t GL_ReadPatchHeader(const uint8_t *patch, size_t size, PatchHeader *header);

// Whether the outlines of masked images are filled (no -outlines at start).
int32_t GL_OutlinesFilled(void);

// Draws patch columns 0 .. width - 1 at buffer columns x ... into a buffer
// of width x height indexes followed by as many alphas; with zeroMask index
// 0 is transparent; table (or null) recolours every index. With lastPatch
// returns the masked result of the whole buffer, else 0. An invalid patch
// draws nothing.
int32_t GL_BufferTexture(uint8_t *buffer, int32_t width, int32_t height, const uint8_t *patch,
                         size_t patchSize, int32_t x, int32_t y, int32_t zeroMask,
                         const uint8_t *table, int32_t lastPatch);

// Zeroes the buffer and draws every patch of the texture; the masked result
// of the last patch (0 without patches). tallest (or null) gets the tallest
// patch height above the texture's height, else 0. A damaged patch lump is
// skipped with a message naming the texture.
int32_t GL_ComposeTexture(const CompositeTexture *texture, uint8_t *buffer, int32_t width,
                          int32_t height, int32_t *tallest);

// A patch lump drawn alone at (0, 0) into a zero-filled image of its own
// size (pixel size 2), every index through table (or null), index 0 opaque;
// masked as the last patch. 0, with a message from caller naming the lump
// once, for a damaged lump or a side outside 1..TEXTURE_MAX_SIDE.
int32_t GL_BuildPatchImage(int32_t lump, const uint8_t *table, TextureImage *image,
                           const char *caller);

// An external image taken into the record as RGB(A) and freed; 0 for a
// pixel size other than 3 or 4.
struct Image;
int32_t GL_TakeExternal(Image *external, TextureImage *image);

// Copies the index of each opaque texel into its transparent neighbours.
void GL_ColorOutlines(uint8_t *buffer, int32_t width, int32_t height);

// The image of a wall texture from its patches (-bigmtex grows a masked
// texture to its tallest patch); 0 for a number without a record.
int32_t GL_BuildWallTexture(int32_t number, TextureImage *image);

// The 64x64 indexes of a flat lump; 0 (with a message, once per lump) for
// a lump outside the directory, the sky flat or a lump shorter than 4096.
int32_t GL_BuildFlat(int32_t lump, TextureImage *image);

// The sky buffer of a texture: a single patch alone at (0, 0), as tall as
// the taller of texture and patch but at most 200 rows; several patches
// composed at the texture's size. 0 for a number without a record.
int32_t GL_BuildSkyTexture(int32_t number, int32_t zeroMask, TextureImage *image);

// Wall textures: the prepared texture name (0 for number 0), preparing on
// first use; sets curTexInfo.
uint32_t GL_PrepareTexture(int32_t number, int32_t translate);
uint32_t GL_PrepareAnimTexture(int32_t number);
uint32_t GL_GetTextureInfo(int32_t number, int32_t translate);
uint32_t GL_GetAnimTextureInfo(int32_t number);
// Exported, declared with their contracts in qx_render.h: GL_SetTexture, GL_SetFlat.

// Flats: the prepared texture name of the lump; current size 64 x 64.
uint32_t GL_PrepareFlat(int32_t lump, int32_t translate);
uint32_t GL_PrepareAnimFlat(int32_t lump);
// The flat's average colour, white until prepared.
void GL_GetFlatColor(int32_t lump, uint8_t *rgb);

// Sky layers: through the translation; 0 for a number beyond the table.
uint32_t GL_PrepareSky(int32_t number, int32_t zeroMask);
// The average colour of the top row, cached; black for an invalid number.
void GL_GetSkyTopColor(int32_t number, uint8_t *rgb);

// Forgets the sky colours and which short flats and bad patches were
// reported.
void GL_ClearTextureCaches(void);

// The prepared name of a wall texture (0 when not prepared or out of
// range); GL_DeleteTexture deletes it and forgets it.
uint32_t GL_GetTextureName(int32_t number);
void GL_DeleteTexture(int32_t number);

// Scales so that the largest component becomes 255; returns the old largest.
int32_t AmplifyColor(uint8_t *rgb);
// Averages of palette colours (only texels with alpha when alphaCheck) or
// of RGB pixels, amplified; LineAverageRGB averages one row, unamplified,
// and returns 0 when no texel counted.
void AverageColorIdx(uint8_t *rgb, const uint8_t *buffer, int32_t width, int32_t height,
                     const uint8_t *palette, int32_t alphaCheck);
void AverageColorRGB(uint8_t *rgb, const uint8_t *pixels, int32_t width, int32_t height,
                     int32_t pixelSize);
int32_t LineAverageRGB(const uint8_t *buffer, int32_t width, int32_t height, int32_t row,
                       uint8_t *rgb, const uint8_t *palette, int32_t alphaCheck);

#endif
