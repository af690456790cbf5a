// The renderer plug-in's textures: names, uploads with the pixel formats
// turned into OpenGL's, mip levels made here (also the grey-fading ones),
// filters and wrapping, and the palette of index formats.
#include "qr_local.h"

#include <cmath>
#include <cstring>
#include <vector>

// Loads textures and sets their parameters, acting on whichever texture is bound to the active
// unit. QR_TexImage checks its arguments, QR_ConvertPixels turns planes and palette indexes into
// interleaved bytes, and the result goes up either as one explicit level or as a chain that
// QR_HalveImage shrinks step by step. The palette in qr is applied during conversion, so
// QR_Palette must come before the uploads that use it and does not alter textures already loaded.
struct QRPixelFormat {
    int32_t format;
    GLenum glFormat;
    GLint internalFormat;
    int bytes;    // per pixel once converted
    int planar;   // an alpha plane follows the first plane
    int paletted; // the first plane holds palette indexes
};

static const QRPixelFormat qrPixelFormats[] = {
    {QRL_RGB, GL_RGB, GL_RGB8, 3, 0, 0},
    {QRL_RGBA, GL_RGBA, GL_RGBA8, 4, 0, 0},
    {QRL_LUMINANCE, GL_LUMINANCE, GL_LUMINANCE8, 1, 0, 0},
    {QRL_LUMINANCE_A8, GL_LUMINANCE_ALPHA, GL_LUMINANCE8_ALPHA8, 2, 1, 0},
    {QRL_COLOR_INDEX_8, GL_RGB, GL_RGB8, 3, 0, 1},
    {QRL_COLOR_INDEX_8_A8, GL_RGBA, GL_RGBA8, 4, 1, 1},
};

static const QREnumPair qrTexParams[] = {
    {QRL_MIN_FILTER, GL_TEXTURE_MIN_FILTER},
    {QRL_MAG_FILTER, GL_TEXTURE_MAG_FILTER},
    {QRL_WRAP_S, GL_TEXTURE_WRAP_S},
    {QRL_WRAP_T, GL_TEXTURE_WRAP_T},
};

// Also read backwards by QR_GetTexParameterv, so each OpenGL value should stand here once.
static const QREnumPair qrTexValues[] = {
    {QRL_NEAREST, GL_NEAREST},
    {QRL_LINEAR, GL_LINEAR},
    {QRL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
    {QRL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
    {QRL_NEAREST_MIPMAP_LINEAR, GL_NEAREST_MIPMAP_LINEAR},
    {QRL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
    {QRL_CLAMP, GL_CLAMP_TO_EDGE},
    {QRL_REPEAT, GL_REPEAT},
};

// Deepest explicit level of a mipmap argument -n.
#define QR_MAX_LEVEL 30

// Interleaved pixels as OpenGL takes them.
struct QRImage {
    int32_t width, height;
    int bytes;
    std::vector<uint8_t> pixels;
};

static const QRPixelFormat *QR_FindPixelFormat(int32_t format)
{
    for (const QRPixelFormat &entry : qrPixelFormats) {
        if (entry.format == format)
            return &entry;
    }
    return nullptr;
}

static bool QR_PowerOfTwo(int32_t n)
{
    // A power of two has a single bit set: 64 & 63 is 0, but 96 & 95 is 64. Zero would pass the
    // bit test, hence the first condition.
    return n > 0 && (n & (n - 1)) == 0;
}

// The source must hold width * height bytes per plane, or that many whole pixels for interleaved
// formats. Nothing here can check its length.
static QRImage QR_ConvertPixels(const QRPixelFormat &format, int32_t width, int32_t height,
                                const uint8_t *source)
{
    // Widened before multiplying, so that large sides do not overflow 32 bits.
    size_t count = static_cast<size_t>(width) * height;
    QRImage image = {width, height, format.bytes, std::vector<uint8_t>(count * format.bytes)};
    if (!format.planar && !format.paletted) {
        std::memcpy(image.pixels.data(), source, image.pixels.size());
        return image;
    }
    for (size_t i = 0; i < count; i++) {
        uint8_t *out = &image.pixels[i * format.bytes];
        // Each index picks three bytes, so index 10 copies palette bytes 30 to 32. A byte index
        // cannot leave the 256 entries.
        if (format.paletted)
            std::memcpy(out, &qr.palette[source[i] * 3], 3);
        else
            out[0] = source[i];
        // The alpha plane starts after all pixels of the first: in a 4 x 4 image, pixel 5 takes
        // its alpha from byte 16 + 5 = 21, and it goes last in the output pixel.
        if (format.planar)
            out[format.bytes - 1] = source[count + i];
    }
    return image;
}

// Box-filters the image to half its size; a side of 1 stays 1.
static void QR_HalveImage(QRImage &image)
{
    int32_t width = image.width > 1 ? image.width / 2 : 1;
    int32_t height = image.height > 1 ? image.height / 2 : 1;
    std::vector<uint8_t> half(static_cast<size_t>(width) * height * image.bytes);
    for (int32_t y = 0; y < height; y++) {
        int32_t y0 = 2 * y < image.height ? 2 * y : image.height - 1;
        // On a side of 1 both samples are the same row, so the average still has four terms and
        // the divisor holds. The columns below work alike.
        int32_t y1 = y0 + 1 < image.height ? y0 + 1 : y0;
        for (int32_t x = 0; x < width; x++) {
            int32_t x0 = 2 * x < image.width ? 2 * x : image.width - 1;
            int32_t x1 = x0 + 1 < image.width ? x0 + 1 : x0;
            for (int c = 0; c < image.bytes; c++) {
                auto at = [&](int32_t px, int32_t py) {
                    return image.pixels[(static_cast<size_t>(py) * image.width + px) * image.bytes +
                                        c];
                };
                int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                // Adding 2 rounds to nearest: 10, 11, 11 and 11 sum to 43, and 45 / 4 gives 11
                // where plain division would give 10.
                half[(static_cast<size_t>(y) * width + x) * image.bytes + c] =
                    static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    // The size changes only now, because the sampling above indexes the old pixels by the old
    // width.
    image.width = width;
    image.height = height;
    image.pixels.swap(half);
}

// Moves the colour channels towards mid grey: factor 1 keeps them, 0 makes
// them grey. Alpha stays.
static QRImage QR_FadeToGrey(const QRImage &image, float factor)
{
    QRImage faded = image;
    // Two- and four-byte pixels end in alpha, which is left out; one- and three-byte pixels are
    // all colour.
    int colours = image.bytes == 2 || image.bytes == 4 ? image.bytes - 1 : image.bytes;
    for (size_t i = 0; i < faded.pixels.size(); i++) {
        if (static_cast<int>(i % image.bytes) >= colours)
            continue;
        // With factor 0.5, 228 becomes 128 + 100 * 0.5 = 178. A factor within 0..1 cannot push a
        // byte out of range, so no clamp is needed.
        float value = 128 + (faded.pixels[i] - 128) * factor;
        faded.pixels[i] = static_cast<uint8_t>(std::lround(value));
    }
    return faded;
}

static void QR_UploadLevel(const QRPixelFormat &format, int32_t level, const QRImage &image)
{
    glTexImage2D(GL_TEXTURE_2D, level, format.internalFormat, image.width, image.height, 0,
                 format.glFormat, GL_UNSIGNED_BYTE, image.pixels.data());
}

// Uploads level 0 and, with mipmap 1 or QRL_GREY_MIPMAP, every smaller
// level; returns the last level.
static int32_t QR_UploadChain(const QRPixelFormat &format, QRImage image, int32_t mipmap)
{
    float fade = mipmap == QRL_GREY_MIPMAP ? qr.greyFade / 255.0f : 1.0f;
    float factor = 1.0f;
    int32_t level = 0;
    for (;;) {
        // Fades a copy, so each smaller level is halved from unfaded pixels and the fading is not
        // applied twice. The factor builds up by multiplication: a greyFade of 51 gives 1, 0.2,
        // then 0.04.
        QR_UploadLevel(format, level, factor == 1.0f ? image : QR_FadeToGrey(image, factor));
        if (mipmap == 0 || (image.width == 1 && image.height == 1))
            return level;
        QR_HalveImage(image);
        factor *= fade;
        level++;
    }
}

// Leaves the new texture bound, so QR_TexImage can follow directly. Returns 0 when no texture can
// be made.
uint32_t QR_NewTexture(void)
{
    if (!qr.inited || qr.primitive)
        return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    return name;
}

void QR_DeleteTextures(int32_t count, const uint32_t *names)
{
    if (!qr.inited || !names)
        return;
    for (int32_t i = 0; i < count; i++) {
        GLuint name = names[i];
        if (name)
            glDeleteTextures(1, &name);
    }
}

static bool QR_ValidUpload(int32_t width, int32_t height, int32_t mipmap)
{
    if (!QR_PowerOfTwo(width) || !QR_PowerOfTwo(height))
        return false;
    if (width > qr.maxTextureSize || height > qr.maxTextureSize)
        return false;
    // 0 uploads the base level alone, 1 and QRL_GREY_MIPMAP build the chain, and -n supplies level
    // n itself. The lower limit also keeps the later negation from overflowing.
    return mipmap == 0 || mipmap == 1 || mipmap == QRL_GREY_MIPMAP ||
           (mipmap < 0 && mipmap >= -QR_MAX_LEVEL);
}

// Returns 1 only if OpenGL reported no error from the upload. The bound texture is the target, and
// level sizes given with a negative mipmap are the caller's to keep consistent.
int32_t QR_TexImage(int32_t format, int32_t width, int32_t height, int32_t mipmap,
                    const void *pixels)
{
    const QRPixelFormat *pixelFormat = QR_FindPixelFormat(format);
    if (!qr.inited || qr.primitive || !pixelFormat || !pixels)
        return 0;
    if (!QR_ValidUpload(width, height, mipmap))
        return 0;
    // Earlier errors are not this upload's (a lost context keeps reporting).
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; i++) {
    }
    QRImage image =
        QR_ConvertPixels(*pixelFormat, width, height, static_cast<const uint8_t *>(pixels));
    // A mipmap of -3 means level 3. The last call sets GL_TEXTURE_MAX_LEVEL, so explicit levels
    // should be sent in rising order, ending with the deepest.
    int32_t lastLevel = -mipmap;
    if (mipmap < 0)
        QR_UploadLevel(*pixelFormat, lastLevel, image);
    else
        lastLevel = QR_UploadChain(*pixelFormat, image, mipmap);
    // The texture is complete with the levels it has been given.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, lastLevel);
    return glGetError() == GL_NO_ERROR ? 1 : 0;
}

// Keeps filter values out of the wrap parameters and mipmap filters out of magnification, which
// OpenGL would reject. The caller has already checked the name, so the last line is about
// wrapping.
static bool QR_TexValueFits(int32_t name, int32_t value)
{
    if (name == QRL_MAG_FILTER)
        return value == QRL_NEAREST || value == QRL_LINEAR;
    // Relies on the interface's minifying filters being numbered without other meanings between
    // the first and the last.
    if (name == QRL_MIN_FILTER)
        return value >= QRL_NEAREST && value <= QRL_LINEAR_MIPMAP_LINEAR;
    return value == QRL_CLAMP || value == QRL_REPEAT;
}

void QR_TexParameter(int32_t name, int32_t value)
{
    GLenum glName, glValue;
    if (!qr.inited || !QR_MAP(qrTexParams, name, &glName) || !QR_TexValueFits(name, value))
        return;
    if (QR_MAP(qrTexValues, value, &glValue))
        glTexParameteri(GL_TEXTURE_2D, glName, static_cast<GLint>(glValue));
}

void QR_GetTexParameterv(int32_t name, int32_t *values)
{
    GLenum glName;
    if (!qr.inited || !values || !QR_MAP(qrTexParams, name, &glName))
        return;
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, glName, &value);
    // Gives 0 if the texture holds a value that the table does not list.
    values[0] = QR_UNMAP(qrTexValues, static_cast<GLenum>(value));
}

void QR_Palette(int32_t format, const void *colours)
{
    // Expects a full palette of 256 RGB entries, 768 bytes; other formats are ignored. It works
    // without a context, but QR_ReleaseFrame wipes the palette.
    if (format == QRL_RGB && colours)
        std::memcpy(qr.palette, colours, sizeof(qr.palette));
}

void QR_Bind(uint32_t texture)
{
    // Name 0 selects OpenGL's default texture. Binding is refused while a primitive is open, as
    // glBindTexture is an error there.
    if (qr.inited && !qr.primitive)
        glBindTexture(GL_TEXTURE_2D, texture);
}
