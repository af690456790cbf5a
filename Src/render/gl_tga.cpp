// TGA files: the true-colour reader (bottom-up B, G, R(, A) into top-down
// R, G, B(, A)), the size query, and the four writers of 24- and 16-bit files.
#include "render/gl_image.h"

#include "core/m_util.h"
#include "core/qx_main.h"
#include "qx_bytes.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Converts between TGA files and pixel rows in memory. One header parser serves both the size
// query and the loader, and the loader turns down a layout its copy loop cannot handle before it
// writes to the caller's buffer. The writers differ only in a small record of input size, file
// depth, row order and put function; a single save routine follows that record and builds the
// complete file in memory before storing it.
#define TGA_HEADER_BYTES 18
#define TGA_TYPE_TRUECOLOR 2
#define TGA_TOP_LEFT 0x20

struct TgaHeader {
    uint8_t idLength;
    uint8_t colorMapType;
    uint8_t imageType;
    uint16_t colorMapLength;
    uint8_t colorMapBits;
    int32_t width;
    int32_t height;
    uint8_t pixelBits;
    uint8_t descriptor;
};

static int TGA_ParseHeader(const uint8_t *bytes, size_t size, TgaHeader &header)
{
    // Fields are taken in file order, so the unused 16-bit values must still be read to keep the
    // later ones aligned. One test of the failed flag at the end stands for all the reads.
    ByteReader r = Bytes_Reader(bytes, size);
    header.idLength = Bytes_U8(&r);
    header.colorMapType = Bytes_U8(&r);
    header.imageType = Bytes_U8(&r);
    Bytes_U16(&r);  // first colour-map entry
    header.colorMapLength = Bytes_U16(&r);
    header.colorMapBits = Bytes_U8(&r);
    Bytes_U16(&r);  // x origin
    Bytes_U16(&r);  // y origin
    header.width = Bytes_U16(&r);
    header.height = Bytes_U16(&r);
    header.pixelBits = Bytes_U8(&r);
    header.descriptor = Bytes_U8(&r);
    return !r.failed;
}

static int TGA_ReadHeader(VirtualFile *file, TgaHeader &header)
{
    uint8_t bytes[TGA_HEADER_BYTES];
    // The count actually read is passed on, so the parser fails on a short file instead of using
    // unset bytes of the array.
    size_t count = F_Read(bytes, sizeof(bytes), file);
    return TGA_ParseHeader(bytes, count, header);
}

// Returns 1 once the file opens, whatever its image type or depth; either output pointer may be
// null.
int32_t TGA_GetSize(const char *fileName, int32_t *width, int32_t *height)
{
    VirtualFile *file = F_Open(fileName, "rb");
    if (!file)
        return 0;
    TgaHeader header{};
    TGA_ReadHeader(file, header);  // a short header gives what it holds
    F_Close(file);
    if (width)
        *width = header.width;
    if (height)
        *height = header.height;
    return 1;
}

// The ID field and a colour map stand between the header and the pixels.
static size_t TGA_PixelOffset(const TgaHeader &header)
{
    // Map entries take whole bytes, so 15 bits round up to 2. With no ID and 256 entries of 24
    // bits the pixels begin at 18 + 0 + 768 = 786.
    size_t mapBytes = header.colorMapType ? (size_t)header.colorMapLength *
                                                ((header.colorMapBits + 7) / 8)
                                          : 0;
    return TGA_HEADER_BYTES + header.idLength + mapBytes;
}

// The file must stand at its start, since the header is read from the current position. The buffer
// needs width * height * 3 bytes for a 24-bit file and * 4 for a 32-bit one. On failure it is left
// untouched, because the pixels are first read into a separate vector.
int32_t loadTGA32_rgba8888(VirtualFile *file, int32_t width, int32_t height, uint8_t *buffer)
{
    TgaHeader header{};
    if (!TGA_ReadHeader(file, header)) {
        std::printf("loadTGA32_rgba8888: the header is cut short.\n");
        return 0;
    }
    int alphaBits = header.descriptor & 0x0F;
    // Files with the top-left bit are refused because the copy loop below takes the first stored
    // row as the bottom one.
    if (header.imageType != TGA_TYPE_TRUECOLOR ||
        (header.pixelBits != 24 && header.pixelBits != 32) ||
        (alphaBits != 0 && alphaBits != 8) || (header.descriptor & TGA_TOP_LEFT)) {
        std::printf("loadTGA32_rgba8888: I don't know this format!\n");
        std::printf("  (type=%i pxsize=%i abits=%i)\n", header.imageType, header.pixelBits,
                    alphaBits);
        return 0;
    }
    if (verbose >= 1)
        std::printf("(TGA: type=%i pxsize=%i abits=%i)\n", header.imageType, header.pixelBits,
                    alphaBits);
    // Tested before the allocation, so the header cannot make the vector larger than the size the
    // caller expects.
    if (header.width != width || header.height != height || !Image_SizeOK(width, height)) {
        std::printf("loadTGA32_rgba8888: the size %ix%i is not the expected %ix%i.\n",
                    header.width, header.height, width, height);
        return 0;
    }
    int channels = header.pixelBits / 8;
    size_t rowBytes = (size_t)width * channels;
    std::vector<uint8_t> data(rowBytes * height);
    F_Seek(file, (int64_t)TGA_PixelOffset(header), 0);
    if (F_Read(data.data(), data.size(), file) != data.size()) {
        std::printf("loadTGA32_rgba8888: the pixels are cut short.\n");
        return 0;
    }
    ByteReader r = Bytes_Reader(data.data(), data.size());
    // The reader runs forward through the file while y runs from the last row up, which puts the
    // first stored row at the end of the buffer.
    for (int32_t y = height - 1; y >= 0; y--) {
        uint8_t *out = buffer + (size_t)y * rowBytes;
        for (int32_t x = 0; x < width; x++, out += channels) {
            const uint8_t *bgra = Bytes_Take(&r, channels);
            out[0] = bgra[2];
            out[1] = bgra[1];
            out[2] = bgra[0];
            if (channels == 4)
                out[3] = bgra[3];
        }
    }
    return channels == 4 ? 3 : 2;
}

// How a writer turns one pixel of its input into the file's bytes.
struct TgaWriterKind {
    int inBytes;    // per input pixel
    int fileBits;   // 24 or 16
    bool flipRows;  // input rows top to bottom
    void (*put)(ByteWriter *w, const uint8_t *pixel);
};

static void TGA_Put565(ByteWriter *w, const uint8_t *pixel)
{
    uint16_t c;
    std::memcpy(&c, pixel, sizeof(c));  // the caller's 16-bit pixel
    // The lowest five bits go out first, as blue. Shifting leaves the low bits zero, so 0xF800
    // becomes the bytes 0, 0, 248 and full red is 248, not 255.
    Bytes_PutU8(w, (uint8_t)((c & 0x1F) << 3));
    Bytes_PutU8(w, (uint8_t)(((c >> 5) & 0x3F) << 2));
    Bytes_PutU8(w, (uint8_t)(((c >> 11) & 0x1F) << 3));
}

static void TGA_PutBGR(ByteWriter *w, const uint8_t *pixel)
{
    uint8_t bgr[3] = {pixel[2], pixel[1], pixel[0]};
    Bytes_Put(w, bgr, 3);
}

static void TGA_Put555(ByteWriter *w, const uint8_t *pixel)
{
    // Each channel keeps its top five bits. The input 255, 128, 0 gives 31 << 10 | 16 << 5 | 0 =
    // 0x7E00, stored as one 16-bit value.
    Bytes_PutU16(w, (uint16_t)((pixel[2] >> 3) | (pixel[1] >> 3) << 5 | (pixel[0] >> 3) << 10));
}

static const TgaWriterKind tga565 = {2, 24, true, TGA_Put565};
static const TgaWriterKind tgaRGB = {3, 24, false, TGA_PutBGR};
static const TgaWriterKind tgaRGBA = {4, 24, false, TGA_PutBGR};
static const TgaWriterKind tga16 = {3, 16, false, TGA_Put555};

// The header and data built whole, then written in one go: no half file.
static int32_t TGA_Save(const TgaWriterKind &kind, const char *fileName, int32_t width,
                        int32_t height, const uint8_t *pixels)
{
    // Width and height are 16-bit fields in the header, so a larger side could not be stored.
    if (!fileName || !pixels || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return 0;
    size_t pixelCount = (size_t)width * height;
    std::vector<uint8_t> file(TGA_HEADER_BYTES + pixelCount * (kind.fileBits / 8));
    ByteWriter w = Bytes_Writer(file.data(), file.size());
    // Two zero bytes, the type, then nine more cover the ID length, the colour map fields and the
    // origin; with sizes, depth and descriptor that makes 18.
    uint8_t zeros[10] = {};
    Bytes_Put(&w, zeros, 2);
    Bytes_PutU8(&w, TGA_TYPE_TRUECOLOR);
    Bytes_Put(&w, zeros, 9);
    Bytes_PutU16(&w, (uint16_t)width);
    Bytes_PutU16(&w, (uint16_t)height);
    Bytes_PutU8(&w, (uint8_t)kind.fileBits);
    Bytes_PutU8(&w, 0);  // bottom-left origin, no alpha bits
    for (int32_t row = 0; row < height; row++) {
        // The file starts with the bottom row. Top-down input is therefore read from its last row,
        // and other input is taken as bottom-up already.
        int32_t from = kind.flipRows ? height - 1 - row : row;
        const uint8_t *pixel = pixels + (size_t)from * width * kind.inBytes;
        for (int32_t x = 0; x < width; x++, pixel += kind.inBytes)
            kind.put(&w, pixel);
    }
    return !w.failed && Util_WriteFile(fileName, file.data(), file.size());
}

int32_t saveTGA24_rgb565(const char *fileName, int32_t width, int32_t height,
                         const uint16_t *pixels)
{
    return TGA_Save(tga565, fileName, width, height, (const uint8_t *)pixels);
}

int32_t saveTGA24_rgb888(const char *fileName, int32_t width, int32_t height,
                         const uint8_t *pixels)
{
    return TGA_Save(tgaRGB, fileName, width, height, pixels);
}

int32_t saveTGA24_rgba8888(const char *fileName, int32_t width, int32_t height,
                           const uint8_t *pixels)
{
    return TGA_Save(tgaRGBA, fileName, width, height, pixels);
}

int32_t saveTGA16_rgb888(const char *fileName, int32_t width, int32_t height,
                         const uint8_t *pixels)
{
    return TGA_Save(tga16, fileName, width, height, pixels);
}
