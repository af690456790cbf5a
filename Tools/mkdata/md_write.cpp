// Writing the engine's data files: the WAD through the bounded byte writer,
// PNG images through libpng, each to a temporary name first.
#include "md_write.h"

#include "qx_bytes.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Both public writers build the whole file in memory and hand it to MD_Replace, the one place that
// touches the disk. The WAD is laid out in a buffer sized beforehand, while a PNG grows as libpng
// calls back with encoded bytes. Failures come back as 0, so a failed layout or encoding leaves
// the target untouched.
#define WAD_HEADER_BYTES 12
#define WAD_ENTRY_BYTES 16

static int MD_Fail(const std::string &path, const char *what)
{
    std::fprintf(stderr, "mkdata: %s: %s\n", path.c_str(), what);
    return 0;
}

// Puts the bytes at the path through a temporary file and a rename.
static int MD_Replace(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::string temporary = path + ".tmp";
    FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return MD_Fail(temporary, "cannot be created");
    int written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the condition so the file is closed even after a short write;
    // buffered bytes may also fail only here.
    written = (std::fclose(file) == 0) && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return MD_Fail(path, "cannot be written");
    }
    return 1;
}

// The layout is header, lump data, then directory. Four lumps of 4096, 4096, 4096 and 16384 bytes
// put the directory at 12 + 28672 = 28684 and end the file at 28748.
int MD_WriteWad(const std::string &path, const std::vector<LumpOut> &lumps)
{
    size_t dataBytes = 0;
    for (const LumpOut &lump : lumps)
        dataBytes += lump.data->size();
    std::vector<uint8_t> bytes(WAD_HEADER_BYTES + dataBytes + lumps.size() * WAD_ENTRY_BYTES);
    ByteWriter out = Bytes_Writer(bytes.data(), bytes.size());
    Bytes_Put(&out, "PWAD", 4);
    Bytes_PutU32(&out, (uint32_t)lumps.size());
    Bytes_PutU32(&out, (uint32_t)(WAD_HEADER_BYTES + dataBytes));
    for (const LumpOut &lump : lumps)
        Bytes_Put(&out, lump.data->data(), lump.data->size());
    // Positions are recomputed, so this loop must visit the lumps in the order their data was put:
    // 12, then 4108 after a 4096-byte lump.
    uint32_t position = WAD_HEADER_BYTES;
    for (const LumpOut &lump : lumps) {
        // Zero padded; a name of eight characters fills the field with no terminator.
        char name[8] = {};
        std::memcpy(name, lump.name, std::min(std::strlen(lump.name), sizeof(name)));
        Bytes_PutU32(&out, position);
        Bytes_PutU32(&out, (uint32_t)lump.data->size());
        Bytes_Put(&out, name, sizeof(name));
        position += (uint32_t)lump.data->size();
    }
    if (out.failed || out.pos != bytes.size())
        return MD_Fail(path, "the directory does not add up");
    return MD_Replace(path, bytes);
}

static void MD_PngAppend(png_structp png, png_bytep data, size_t length)
{
    auto *bytes = (std::vector<uint8_t> *)png_get_io_ptr(png);
    bytes->insert(bytes->end(), data, data + length);
}

// The bytes stay in memory. Passing null instead would select libpng's default flush, which takes
// the pointer for a FILE.
static void MD_PngFlush(png_structp)
{
}

// libpng requires that an error handler never returns, hence the jump to MD_EncodePng.
static void MD_PngError(png_structp png, png_const_charp message)
{
    std::fprintf(stderr, "mkdata: libpng: %s\n", message);
    png_longjmp(png, 1);
}

// The PNG of the picture into bytes; libpng's errors jump back here, so the
// function keeps no objects with destructors of its own.
static int MD_EncodePng(const Picture &picture, std::vector<uint8_t> *bytes)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, MD_PngError,
                                              nullptr);
    if (!png)
        return 0;
    png_infop info = png_create_info_struct(png);
    // Set before the first libpng call that may jump; a failed info allocation shares this
    // cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    int colorType = picture.channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGBA;
    png_set_write_fn(png, bytes, MD_PngAppend, MD_PngFlush);
    png_set_IHDR(png, info, (png_uint_32)picture.width, (png_uint_32)picture.height, 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    size_t rowBytes = (size_t)picture.width * picture.channels;
    for (int y = 0; y < picture.height; y++)
        png_write_row(png, picture.pixels.data() + y * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 1;
}

int MD_WritePng(const std::string &path, const Picture &picture)
{
    // MD_EncodePng treats anything but one channel as RGBA, so three channels would make libpng
    // read past each row.
    if (picture.channels != 1 && picture.channels != 4)
        return MD_Fail(path, "only grey and RGBA pictures are written");
    std::vector<uint8_t> bytes;
    if (!MD_EncodePng(picture, &bytes))
        return MD_Fail(path, "cannot be encoded");
    return MD_Replace(path, bytes);
}
