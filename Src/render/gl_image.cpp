// The image record: loading by file extension, the colour key of "-ck"
// files, the masked flag, grey and alpha conversions, and the external
// replacement images looked for in the resource classes.
#include "render/gl_image.h"

#include "console/con_print.h"
#include "core/fs_dir.h"
#include "core/m_args.h"
#include "core/m_path.h"
#include "core/m_util.h"
#include "core/qx_state.h"
#include "render/gl_tex.h"
#include "render/r_data.h"
#include "render/r_qrl.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

// Turns an image file into an Image record and prepares its pixels for upload as a texture.
// LoadImage picks a reader from imageReaders by extension, then keys and flags the result; the
// GL_LoadHighRes family finds a path in a resource class and hands it on to LoadImage. The
// conversions and GL_ImageRescale change the record in place, so pixelSize, width and height must
// keep describing the block in pixels. GL_LoadTextureResource runs the whole chain, from finding
// and loading through scaling and converting to uploading and freeing.
int32_t Image_SizeOK(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE;
}

// Clearing the pointer leaves the record marked as empty, so a failed load reads as null pixels to
// the caller.
void GL_DestroyImage(Image *image)
{
    Util_Free(image->pixels);
    image->pixels = nullptr;
}

static int GL_LoadPCX(Image *image)
{
    // The null buffer asks PCX_Load to allocate the block, which then belongs to the record. The
    // two sizes below are set even on failure, as LoadImage judges by the pixels.
    image->pixels = PCX_Load(image->fileName, &image->width, &image->height, nullptr);
    image->pixelSize = 3;
    image->fileBits = 8;
    return image->pixels != nullptr;
}

static int GL_LoadTGA(Image *image)
{
    if (!TGA_GetSize(image->fileName, &image->width, &image->height))
        return 0;
    // The header's size is checked before it decides how much memory is allocated.
    if (!Image_SizeOK(image->width, image->height)) {
        Con_Message("LoadImage: %s has the size %ix%i.\n", Util_DisplayPath(image->fileName),
                    image->width, image->height);
        return 0;
    }
    VirtualFile *file = F_Open(image->fileName, "rb");
    if (!file)
        return 0;
    // Four bytes per pixel are reserved before it is known whether the file holds RGB or RGBA. The
    // size_t cast makes the product wider than 32 bits where size_t is.
    image->pixels = (uint8_t *)Util_Calloc((size_t)image->width * image->height * 4);
    int32_t result = loadTGA32_rgba8888(file, image->width, image->height, image->pixels);
    // Closing comes before the result is tested, so success and failure both release the file.
    F_Close(file);
    if (!result) {
        GL_DestroyImage(image);
        return 0;
    }
    // The reader answers 3 for RGBA and 2 for RGB, which is not the pixel size itself: 3 becomes 4
    // bytes and 32 bits, 2 becomes 3 bytes and 24 bits.
    image->pixelSize = result == 3 ? 4 : 3;
    image->fileBits = result == 3 ? 32 : 24;
    return 1;
}

static int GL_LoadPNG(Image *image)
{
    image->pixels = PNG_Load(image->fileName, &image->width, &image->height, &image->pixelSize);
    // Computed after PNG_Load has filled in pixelSize; 4 bytes per pixel give 32 bits.
    image->fileBits = 8 * image->pixelSize;
    return image->pixels != nullptr;
}

static const struct ImageReader {
    const char *extension;
    int (*load)(Image *image);
} imageReaders[] = {
    {"pcx", GL_LoadPCX},
    {"tga", GL_LoadTGA},
    {"png", GL_LoadPNG},
};

// The keys are exactly (255, 0, 255) and (0, 255, 255). There is no tolerance, so (254, 0, 255)
// stays visible.
static int GL_IsKeyPixel(const uint8_t *rgb)
{
    return rgb[2] == 255 && ((rgb[0] == 255 && rgb[1] == 0) || (rgb[0] == 0 && rgb[1] == 255));
}

static int GL_IsColorKeyed(const char *fileName)
{
    char name[DIR_MAX_PATH];
    // Only the file name part is searched, so a directory with "-ck." in its name keys nothing.
    // Lower case lets "Wall-CK.png" match too.
    Dir_FileNamePart(fileName, name);
    for (char *c = name; *c; c++)
        *c = (char)std::tolower((unsigned char)*c);
    return std::strstr(name, "-ck.") != nullptr;
}

// Key pixels become transparent black; the image becomes RGBA.
static void GL_ApplyColorKey(Image *image)
{
    size_t count = (size_t)image->width * image->height;
    if (image->pixelSize == 3) {
        // The zeroed block already holds transparent black, so key pixels are simply skipped and
        // only the others are copied with alpha 255.
        uint8_t *rgba = (uint8_t *)Util_Calloc(count * 4);
        for (size_t i = 0; i < count; i++) {
            const uint8_t *in = image->pixels + i * 3;
            if (!GL_IsKeyPixel(in)) {
                std::memcpy(rgba + i * 4, in, 3);
                rgba[i * 4 + 3] = 255;
            }
        }
        GL_DestroyImage(image);
        image->pixels = rgba;
    } else if (image->pixelSize == 4) {
        for (size_t i = 0; i < count; i++) {
            if (GL_IsKeyPixel(image->pixels + i * 4))
                std::memset(image->pixels + i * 4, 0, 4);
        }
    } else {
        return;  // grey images have no key colours
    }
    image->pixelSize = 4;
    image->fileBits = 32;
}

// Stops at the first alpha below 255. The size test in the loop condition makes other pixel sizes
// answer 0 without reading a pixel.
static int GL_HasAlpha(const Image *image)
{
    size_t count = (size_t)image->width * image->height;
    for (size_t i = 0; image->pixelSize == 4 && i < count; i++) {
        if (image->pixels[i * 4 + 3] != 255)
            return 1;
    }
    return 0;
}

uint8_t *LoadImage(Image *image, const char *fileName, int32_t useModelPath)
{
    // Clearing first means that an early return leaves null pixels, and that a record still owning
    // pixels must be destroyed before it is reused here.
    std::memset(image, 0, sizeof(*image));
    if (!fileName || std::strlen(fileName) >= sizeof(image->fileName))
        return nullptr;
    if (useModelPath)  // Still to come: R_FindModelFile resolves the name among the model files.
        return nullptr;
    std::strcpy(image->fileName, fileName);

    char extension[16];
    const ImageReader *reader = nullptr;
    if (Util_FileExtension(fileName, extension)) {
        for (const ImageReader &r : imageReaders) {
            if (!std::strcmp(r.extension, extension))
                reader = &r;
        }
    }
    if (!reader || !reader->load(image)) {
        GL_DestroyImage(image);
        return nullptr;
    }
    if (verbose >= 1)
        Con_Message("LoadImage: %s (%ix%i)\n", Util_DisplayPath(fileName), image->width,
                    image->height);
    // Keying must precede the mask test, since it is what gives an RGB image its alpha.
    if (GL_IsColorKeyed(fileName))
        GL_ApplyColorKey(image);
    image->isMasked = GL_HasAlpha(image);
    return image->pixels;
}

uint8_t *GL_LoadImageCK(Image *image, const char *fileName, int32_t useModelPath)
{
    const char *dot = std::strrchr(fileName, '.');
    const char *slash = std::strrchr(fileName, '/');
    // A dot before the last slash belongs to a directory and does not count. "a/b.png" is tried as
    // "a/b-ck.png"; a name without an extension goes straight to the plain load.
    if (dot && (!slash || dot > slash)) {
        std::string keyed = std::string(fileName, dot) + "-ck" + dot;
        if (LoadImage(image, keyed.c_str(), useModelPath))
            return image->pixels;
    }
    return LoadImage(image, fileName, useModelPath);
}

// Works in place from the front: grey i is written at byte i, never beyond the pixel being read at
// i * pixelSize. (30, 60, 90) becomes 60.
void GL_ConvertToLuminance(Image *image)
{
    size_t count = (size_t)image->width * image->height;
    if (image->pixelSize == 3 || image->pixelSize == 4) {
        for (size_t i = 0; i < count; i++) {
            const uint8_t *in = image->pixels + i * image->pixelSize;
            image->pixels[i] = (uint8_t)((in[0] + in[1] + in[2]) / 3);
        }
    }
    image->pixelSize = 1;  // two planes keep their first
}

void GL_ConvertToAlpha(Image *image, int32_t makeWhite)
{
    GL_ConvertToLuminance(image);
    size_t count = (size_t)image->width * image->height;
    // The alpha plane starts right behind the grey one, so the block must hold two bytes per
    // pixel. The copy comes before whitening, which would otherwise destroy the grey values.
    std::memcpy(image->pixels + count, image->pixels, count);
    if (makeWhite)
        std::memset(image->pixels, 255, count);
    image->pixelSize = 2;
}

uint8_t *GL_LoadHighRes(Image *image, const char *name, const char *prefix,
                        int32_t allowColorKey, int32_t resClass)
{
    std::string wanted = std::string(prefix ? prefix : "") + name;
    char found[DIR_MAX_PATH];
    // The flag only affects the search. Whether keying happens is decided by LoadImage from the
    // name of the file found.
    if (!R_FindResource(resClass, wanted.c_str(), allowColorKey ? "-ck" : nullptr, found))
        return nullptr;
    return LoadImage(image, found, 0);
}

uint8_t *GL_LoadHighResTexture(Image *image, const char *name)
{
    return GL_LoadHighRes(image, name, "", 1, RC_TEXTURE);
}

uint8_t *GL_LoadHighResFlat(Image *image, const char *name)
{
    if (Arg_Present("-nohightex"))
        return nullptr;
    // A failed first load leaves null pixels, so the record can be filled again by the second
    // attempt.
    if (GL_LoadHighRes(image, name, "", 0, RC_FLAT))
        return image->pixels;
    return GL_LoadHighRes(image, name, "Flat-", 0, RC_TEXTURE);
}

uint8_t *GL_LoadTextureImage(Image *image, const CompositeTexture *texture)
{
    if (Arg_Present("-nohightex"))
        return nullptr;
    return GL_LoadHighResTexture(image, texture->name);
}

// Each plane scaled on its own: pixel size 2 is an index or luminance plane
// and an alpha plane.
static void GL_ImageRescale(Image *image, int32_t width, int32_t height)
{
    int32_t planes = image->pixelSize == 2 ? 2 : 1;
    int32_t size = image->pixelSize == 2 ? 1 : image->pixelSize;
    // A 512 x 256 image of pixel size 2 has planes of 131072 bytes, so its alpha is read from that
    // offset. Interleaved RGB or RGBA passes through as one plane with 3 or 4 bytes per pixel.
    size_t inPlane = (size_t)image->width * image->height * size;
    size_t outPlane = (size_t)width * height * size;
    uint8_t *scaled = (uint8_t *)Util_Calloc(outPlane * planes);
    for (int32_t p = 0; p < planes; p++)
        GL_ScaleBuffer32(image->pixels + p * inPlane, image->width, image->height,
                         scaled + p * outPlane, width, height, size);
    Util_Free(image->pixels);
    image->pixels = scaled;
    image->width = width;
    image->height = height;
}

uint32_t GL_LoadTextureResource(int32_t resClass, const char *name, int32_t kind, int32_t mipmap)
{
    // Indexed by pixelSize, 1 to 4; entry 0 is a filler.
    static const int32_t formats[5] = {0, QRL_LUMINANCE, QRL_LUMINANCE_A8, QRL_RGB, QRL_RGBA};
    char path[DIR_MAX_PATH];
    Image image;
    if (!R_FindResource(resClass, name, nullptr, path) || !LoadImage(&image, path, 0))
        return 0;
    // Each side is limited separately, so proportions can change: 4096 x 1024 with a limit of 2048
    // becomes 2048 x 1024.
    int32_t width = std::min(image.width, glMaxTexSize);
    int32_t height = std::min(image.height, glMaxTexSize);
    if (width != image.width || height != image.height)
        GL_ImageRescale(&image, width, height);
    if (kind == 1)
        GL_ConvertToLuminance(&image);
    else if (kind == 2 || kind == 3)
        GL_ConvertToAlpha(&image, kind == 3);
    uint32_t texture = qrl.QR_NewTexture();
    // The hint is switched off for this upload when both sides are below 128, and switched on
    // again afterwards in either case.
    if (image.width < 128 && image.height < 128)
        qrl.QR_Disable(QRL_UPLOAD_HINT);
    qrl.QR_TexImage(formats[image.pixelSize], image.width, image.height, mipmap, image.pixels);
    qrl.QR_Enable(QRL_UPLOAD_HINT);
    GL_SetTextureFilters(mipmap ? GL_MipmapFilter() : QRL_LINEAR, GL_MagFilter());
    qrl.QR_TexParameter(QRL_WRAP_S, QRL_CLAMP);
    qrl.QR_TexParameter(QRL_WRAP_T, QRL_CLAMP);
    // The record is local, so its pixels must be freed here once the upload is done.
    GL_DestroyImage(&image);
    return texture;
}

uint32_t GL_LoadGraphics(const char *name, int32_t kind)
{
    return GL_LoadTextureResource(RC_GRAPHICS, name, kind, 0);
}
