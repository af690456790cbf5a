// PCX files: 8-bit run-length images with a 256-colour palette at the end,
// decoded row by row into RGB.
#include "render/gl_image.h"

#include "console/con_print.h"
#include "core/m_util.h"
#include "core/z_zone.h"
#include "qx_bytes.h"

#include <cstring>

// Recognises, measures and decodes PCX images, from memory or through the virtual file system.
// Loading runs from PCX_Load, which reads a whole file, through PCX_MemoryAllocLoad, which checks
// header, size and buffer, to PCX_Decode, which relies on those checks. No state is kept between
// calls. A caller's buffer is filled in place and returned; without one the result is a new
// Util_Calloc block that passes to the caller.
#define PCX_HEADER_BYTES 128
#define PCX_PALETTE_BYTES 768
#define PCX_MAX_FILE (512 << 20)

struct PcxHeader {
    int32_t width;
    int32_t height;
    int32_t bytesPerLine;
};

// 1 for an 8-bit, one-plane, run-length version-5 PCX.
static int PCX_ParseHeader(const uint8_t *data, size_t size, PcxHeader &header)
{
    // The last field ends at byte 68, so a shorter input fails. The coordinates are inclusive, so
    // a maximum x of 319 gives a width of 320.
    ByteReader r = Bytes_Reader(data, size);
    const uint8_t *kind = Bytes_Take(&r, 4);
    Bytes_Skip(&r, 4);  // x and y minimum
    header.width = Bytes_U16(&r) + 1;
    header.height = Bytes_U16(&r) + 1;
    Bytes_Seek(&r, 65);
    int planes = Bytes_U8(&r);
    header.bytesPerLine = Bytes_U16(&r);
    return !r.failed && kind[0] == 10 && kind[1] == 5 && kind[2] == 1 && kind[3] == 8 &&
           planes == 1;
}

int32_t PCX_IsPCX(const uint8_t *data, size_t size)
{
    PcxHeader header;
    return data && PCX_ParseHeader(data, size, header);
}

int32_t PCX_GetSize(const char *fileName, int32_t *width, int32_t *height)
{
    VirtualFile *file = F_Open(fileName, "rb");
    if (!file)
        return 0;
    uint8_t bytes[PCX_HEADER_BYTES];
    size_t count = F_Read(bytes, sizeof(bytes), file);
    F_Close(file);
    PcxHeader header;
    if (!PCX_ParseHeader(bytes, count, header))
        return 0;
    if (width)
        *width = header.width;
    if (height)
        *height = header.height;
    return 1;
}

// Decodes the runs into palette indexes, then looks them up. A row holds
// bytesPerLine pixels when that is more than the width (the padding is
// dropped); run pixels past a row's end are dropped. 0 when the runs reach
// the palette.
static int PCX_Decode(const uint8_t *data, size_t size, const PcxHeader &header, uint8_t *out)
{
    // Both offsets need at least 896 bytes of input, which PCX_MemoryAllocLoad has checked; with
    // less, the subtraction would wrap to a huge length.
    ByteReader runs = Bytes_Reader(data + PCX_HEADER_BYTES,
                                   size - PCX_HEADER_BYTES - PCX_PALETTE_BYTES);
    const uint8_t *palette = data + size - PCX_PALETTE_BYTES;
    int32_t rowLength = header.bytesPerLine > header.width ? header.bytesPerLine : header.width;
    for (int32_t y = 0; y < header.height; y++) {
        uint8_t *row = out + (size_t)y * header.width * 3;
        for (int32_t x = 0; x < rowLength && !runs.failed;) {
            uint8_t value = Bytes_U8(&runs);
            int32_t count = 1;
            // Two top bits set mark a run: 197 followed by 7 writes colour 7 five times. A colour
            // of 192 or more therefore needs a run even for one pixel, such as 193, 200. A 192 has
            // count 0 and takes its two bytes without advancing x.
            if (value >= 192) {
                count = value & 63;
                value = Bytes_U8(&runs);
            }
            for (; count > 0 && x < rowLength; count--, x++) {
                if (x < header.width)
                    std::memcpy(row + (size_t)x * 3, palette + value * 3, 3);
            }
        }
        if (runs.failed)
            return 0;
    }
    return 1;
}

uint8_t *PCX_MemoryAllocLoad(const uint8_t *data, int32_t size, int32_t *width,
                             int32_t *height, uint8_t *buffer)
{
    PcxHeader header;
    if (!data || size < 0 || !PCX_ParseHeader(data, (size_t)size, header)) {
        Con_Message("PCX_Load: not an 8-bit run-length PCX.\n");
        return nullptr;
    }
    if (size < PCX_HEADER_BYTES + PCX_PALETTE_BYTES) {
        Con_Message("PCX_Load: corrupt image!\n");
        return nullptr;
    }
    if (!Image_SizeOK(header.width, header.height)) {
        Con_Message("PCX_Load: the size %ix%i is too large.\n", header.width, header.height);
        return nullptr;
    }
    // With a caller's buffer, width and height come in holding its limits and must be set; a
    // smaller image passes and its rows are packed at its own width.
    if (buffer && (header.width > *width || header.height > *height)) {
        Con_Message("PCX_Load: larger than expected.\n");
        return nullptr;
    }
    uint8_t *out = buffer;
    if (!out)
        out = (uint8_t *)Util_Calloc((size_t)header.width * header.height * 4);
    if (!PCX_Decode(data, (size_t)size, header, out)) {
        Con_Message("PCX_Load: corrupt image!\n");
        // Only a block made here is released; a caller's buffer stays its own, though it may hold
        // part of the picture.
        if (!buffer)
            Util_Free(out);
        return nullptr;
    }
    *width = header.width;
    *height = header.height;
    return out;
}

int32_t PCX_MemoryLoad(const uint8_t *data, int32_t size, int32_t width, int32_t height,
                       uint8_t *buffer)
{
    // The sizes are copies, so they act as limits and the caller does not learn the decoded size.
    return buffer && PCX_MemoryAllocLoad(data, size, &width, &height, buffer) != nullptr;
}

uint8_t *PCX_Load(const char *fileName, int32_t *width, int32_t *height, uint8_t *buffer)
{
    VirtualFile *file = F_Open(fileName, "rb");
    if (!file) {
        Con_Message("PCX_Load: can't find %s.\n", fileName);
        return nullptr;
    }
    int64_t size = F_Size(file);
    uint8_t *result = nullptr;
    // The limit, 536870912 bytes, keeps the size within int32_t for the cast below.
    if (size > 0 && size <= PCX_MAX_FILE) {
        uint8_t *data = (uint8_t *)Z_Malloc((size_t)size, TAG_STATIC, nullptr);
        if (F_Read(data, (size_t)size, file) == (size_t)size)
            result = PCX_MemoryAllocLoad(data, (int32_t)size, width, height, buffer);
        Z_Free(data);
    }
    F_Close(file);
    if (!result)
        Con_Message("PCX_Load: error loading %s.\n", fileName);
    return result;
}

uint8_t *PCX_AllocLoad(const char *fileName, int32_t *width, int32_t *height, uint8_t *buffer)
{
    return PCX_Load(fileName, width, height, buffer);
}
