// PNG files through libpng: 8-bit paletted, grey, grey with alpha, RGB and
// RGBA images. libpng's errors return to a recovery point, so the decoding
// function holds no objects with destructors.
#include "render/gl_image.h"

#include "console/con_print.h"
#include "core/m_util.h"
#include "core/qx_main.h"

#include <png.h>

#include <cstring>

// Decodes 8-bit PNG files into a new zeroed pixel block. PNG_Load opens and closes the file,
// PNG_Decode drives libpng and owns the temporary buffers, and PNG_Convert lays out the finished
// rows. Bytes come in through PNG_ReadData. A failure in libpng or in that reader goes to this
// handler, which must not return: it jumps to the setjmp in PNG_Decode, where the buffers are
// freed, so PNG_Load still closes its file.
static void PNG_Error(png_structp png, png_const_charp message)
{
    Con_Message("PNG-Error: %s\n", message);
    png_longjmp(png, 1);
}

static void PNG_Warning(png_structp png, png_const_charp message)
{
    if (verbose >= 1)
        Con_Message("PNG-Warning: %s\n", message);
}

static void PNG_ReadData(png_structp png, png_bytep out, size_t length)
{
    // libpng gets no return value from this callback, so a short read has to be raised as an
    // error, which leaves through PNG_Error.
    if (F_Read(out, length, (VirtualFile *)png_get_io_ptr(png)) != length)
        png_error(png, "the file ends too soon");
}

// The decoded rows (rowBytes each) into the image block at the pixel size.
static void PNG_Convert(png_structp png, png_infop info, const uint8_t *rows, size_t rowBytes,
                        uint8_t *out)
{
    uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    int colorType = png_get_color_type(png, info);
    size_t planeBytes = (size_t)width * height;
    png_colorp palette = nullptr;
    int paletteCount = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_get_PLTE(png, info, &palette, &paletteCount);
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t *in = rows + y * rowBytes;
        size_t at = (size_t)y * width;
        switch (colorType) {
        case PNG_COLOR_TYPE_PALETTE:
            for (uint32_t x = 0; x < width; x++) {
                // An index past the palette's end becomes black instead of reading beyond the
                // table.
                png_color c = in[x] < paletteCount ? palette[in[x]] : png_color{0, 0, 0};
                uint8_t *rgb = out + (at + x) * 3;
                rgb[0] = c.red;
                rgb[1] = c.green;
                rgb[2] = c.blue;
            }
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:  // luminance plane, then alpha plane
            for (uint32_t x = 0; x < width; x++) {
                // Two pixels stored as g0 a0 g1 a1 come out as g0 g1 a0 a1 when they are the whole
                // image; GL_WidenGrey in the skin code reads this plane order.
                out[at + x] = in[2 * x];
                out[planeBytes + at + x] = in[2 * x + 1];
            }
            break;
        default:  // grey, RGB and RGBA as they are
            std::memcpy(out + at * png_get_channels(png, info), in, rowBytes);
            break;
        }
    }
}

static int PNG_PixelSize(int colorType)
{
    // Must agree with the layout PNG_Convert writes; a palette counts 3 because its colours are
    // already looked up.
    switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE: return 3;
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
    }
}

static uint8_t *PNG_Decode(VirtualFile *file, int32_t *width, int32_t *height,
                           int32_t *pixelSize)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNG_Error,
                                             PNG_Warning);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    // Volatile because they change between setjmp and a possible longjmp; otherwise their values
    // would be indeterminate in the recovery branch and the wrong blocks could be freed.
    uint8_t *volatile rows = nullptr;
    png_bytep *volatile rowPointers = nullptr;
    uint8_t *volatile pixels = nullptr;
    if (!info || !endInfo || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endInfo);
        Util_Free(rows);
        Util_Free(rowPointers);
        Util_Free(pixels);
        return nullptr;
    }
    png_set_read_fn(png, file, PNG_ReadData);
    // Has to precede png_read_info so that an oversized image is refused while its header is read,
    // before the row buffers are sized.
    png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    png_read_info(png, info);
    uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (png_get_bit_depth(png, info) != 8)
        Con_Message("PNG_Load: Bit depth must be 8.\n");
    else if (!w || !h)
        Con_Message("PNG_Load: Bad file? Size is zero.\n");
    else {
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        size_t rowBytes = png_get_rowbytes(png, info);
        rows = (uint8_t *)Util_Malloc(rowBytes * h);
        rowPointers = (png_bytep *)Util_Malloc(sizeof(png_bytep) * h);
        for (uint32_t y = 0; y < h; y++)
            rowPointers[y] = rows + y * rowBytes;
        png_read_image(png, rowPointers);
        png_read_end(png, endInfo);
        pixels = (uint8_t *)Util_Calloc((size_t)w * h * 4);
        PNG_Convert(png, info, rows, rowBytes, pixels);
        *width = (int32_t)w;
        *height = (int32_t)h;
        *pixelSize = PNG_PixelSize(png_get_color_type(png, info));
    }
    // Still null after a depth or size message, so both refusals share the cleanup and return
    // null.
    uint8_t *result = pixels;
    png_destroy_read_struct(&png, &info, &endInfo);
    Util_Free(rows);
    Util_Free(rowPointers);
    return result;
}

uint8_t *PNG_Load(const char *fileName, int32_t *width, int32_t *height, int32_t *pixelSize)
{
    VirtualFile *file = F_Open(fileName, "rb");
    if (!file)
        return nullptr;
    int32_t w = 0, h = 0, size = 0;
    uint8_t *pixels = PNG_Decode(file, &w, &h, &size);
    F_Close(file);
    // After a failed decode the sizes are set to 0; when the file did not open they are left
    // alone.
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (pixelSize)
        *pixelSize = size;
    return pixels;
}
