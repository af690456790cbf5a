// Image files: TGA, PCX and PNG read through the virtual files into one
// record, the colour keying of "-ck" files, grey and alpha conversions, the
// TGA writers, and the external replacement images of the resource classes.
#ifndef GL_IMAGE_H
#define GL_IMAGE_H

#include "qx_exports.h"  // PCX_*, PNG_Load, TGA_GetSize, the TGA writers

#include "core/fs_vfile.h"
#include "qx_texture.h"

#include <stddef.h>
#include <stdint.h>

// A side longer than this (or of zero) is refused by every reader.
#define IMAGE_MAX_SIDE 8192

// One loaded image; the caller owns it and frees the pixels with
// GL_DestroyImage. Pixel sizes: 1 a palette index or luminance; 2 two
// planes (width x height of index or luminance, then as many of alpha);
// 3 R, G, B; 4 R, G, B, A. Rows top to bottom. Every loaded block holds
// width x height x 4 bytes.
typedef struct Image {
    char fileName[256];
    int32_t width;
    int32_t height;
    int32_t pixelSize;
    int32_t isMasked;  // pixel size 4 and an alpha other than 255
    int32_t fileBits;  // of the file; 32 after colour keying
    uint8_t *pixels;
} Image;

// 1 when both sides lie in 1..IMAGE_MAX_SIDE.
int32_t Image_SizeOK(int32_t width, int32_t height);

// Reads the file by its extension (pcx, tga, png), applies the colour key
// of a "-ck." name and sets isMasked. With useModelPath the name is first
// resolved as a model file. The pixels, also in the record, or null.
uint8_t *LoadImage(Image *image, const char *fileName, int32_t useModelPath);

// The name with "-ck" before its extension first, then the name itself.
uint8_t *GL_LoadImageCK(Image *image, const char *fileName, int32_t useModelPath);

void GL_DestroyImage(Image *image);

// Reads a true-colour TGA (type 2, 24 or 32 bits, bottom-up) into a buffer
// of width x height x 4 bytes as top-down RGB or RGBA. 2 RGB, 3 RGBA, 0 not
// read (an unknown format, a size other than width x height, a short file).
int32_t loadTGA32_rgba8888(VirtualFile *file, int32_t width, int32_t height, uint8_t *buffer);

// Decodes a PCX held in memory as RGB. With no buffer the size is set and
// a block of width x height x 4 is allocated (free it with Util_Free); with
// one, width and height are its size in, the image's out. Null on failure.
uint8_t *PCX_MemoryAllocLoad(const uint8_t *data, int32_t size, int32_t *width,
                             int32_t *height, uint8_t *buffer);

// 1 when the data begins with the header of an 8-bit run-length PCX.
int32_t PCX_IsPCX(const uint8_t *data, size_t size);

// The whole file through the virtual files, decoded as above.
uint8_t *PCX_Load(const char *fileName, int32_t *width, int32_t *height, uint8_t *buffer);

// Exported, declared with their contracts in qx_render.h: PCX_GetSize, PCX_AllocLoad,
//   PCX_MemoryLoad, PNG_Load, TGA_GetSize, saveTGA24_rgb565, saveTGA24_rgb888,
//   saveTGA24_rgba8888, saveTGA16_rgb888, GL_LoadGraphics.

// R, G, B (and A) become (R + G + B) / 3; two planes keep the first. Pixel
// size 1 after.
void GL_ConvertToLuminance(Image *image);

// Luminance, copied into a second plane as alpha; with makeWhite the
// luminance plane becomes 255. Pixel size 2 after.
void GL_ConvertToAlpha(Image *image, int32_t makeWhite);

// prefix + name looked for in the resource class (with "-ck" first when
// allowed) and loaded. The pixels or null.
uint8_t *GL_LoadHighRes(Image *image, const char *name, const char *prefix,
                        int32_t allowColorKey, int32_t resClass);
uint8_t *GL_LoadHighResTexture(Image *image, const char *name);

// The replacement of a wall texture by its name; null with -nohightex.
uint8_t *GL_LoadTextureImage(Image *image, const CompositeTexture *texture);

// Null with -nohightex; else the Flats class, then "Flat-" + name among the
// Textures.
uint8_t *GL_LoadHighResFlat(Image *image, const char *name);

// The image of a resource class found by name, held to the largest texture
// side, converted by kind (0 as stored, 1 grey, 2 grey with grey alpha, 3
// white with grey alpha) and uploaded with the mipmap mode; clamped at the
// edges. The new texture name, or 0 when the image is not found or cannot be
// read.
uint32_t GL_LoadTextureResource(int32_t resClass, const char *name, int32_t kind, int32_t mipmap);

#endif
