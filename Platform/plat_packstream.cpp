// Packed streams over zlib: a small header, then deflate data read and
// written through a fixed buffer. The format is described in the header.
#include "Platform/plat_packstream.h"

#define ZLIB_CONST
#include <zlib.h>

#include <cstdio>
#include <cstring>

// Keeps one zlib stream per open file, in the one direction that the mode fixes at opening.
// Reading fills the buffer from the file and inflates straight into the caller's memory; writing
// deflates straight from the caller's memory into the buffer, which goes to the file each time it
// is full. An error is never cleared: it stops later reads and writes and makes Pack_Close return
// 0. A written file is complete only after Pack_Close, which ends the zlib stream and writes out
// the last part of the buffer.
#define PACK_MAGIC "QXPK"
#define PACK_MAGIC_SIZE 4
#define PACK_VERSION 1
#define PACK_BUFFER_SIZE 16384

struct PackFile {
    FILE *file;
    z_stream zs;
    int writing;
    int ended;  // reading: the zlib stream is complete
    int eof;
    int error;
    unsigned char buffer[PACK_BUFFER_SIZE];  // compressed bytes
};

static int Pack_ReadHeader(FILE *file)
{
    unsigned char header[PACK_MAGIC_SIZE + 1];
    if (std::fread(header, 1, sizeof(header), file) != sizeof(header))
        return 0;
    return !std::memcmp(header, PACK_MAGIC, PACK_MAGIC_SIZE) && header[PACK_MAGIC_SIZE] == PACK_VERSION;
}

static int Pack_WriteHeader(FILE *file)
{
    unsigned char header[PACK_MAGIC_SIZE + 1];
    std::memcpy(header, PACK_MAGIC, PACK_MAGIC_SIZE);
    header[PACK_MAGIC_SIZE] = PACK_VERSION;
    return std::fwrite(header, 1, sizeof(header), file) == sizeof(header);
}

static PackFile *Pack_OpenRead(FILE *file)
{
    if (!Pack_ReadHeader(file))
        return nullptr;
    // The zeroed z_stream matters: null allocator fields select zlib's own, and avail_in 0 makes
    // the first read fill the buffer.
    PackFile *pack = new PackFile{};
    if (inflateInit(&pack->zs) != Z_OK) {
        delete pack;
        return nullptr;
    }
    return pack;
}

static PackFile *Pack_OpenWrite(FILE *file)
{
    if (!Pack_WriteHeader(file))
        return nullptr;
    PackFile *pack = new PackFile{};
    if (deflateInit(&pack->zs, Z_DEFAULT_COMPRESSION) != Z_OK) {
        delete pack;
        return nullptr;
    }
    pack->writing = 1;
    pack->zs.next_out = pack->buffer;
    pack->zs.avail_out = PACK_BUFFER_SIZE;
    return pack;
}

PackFile *Pack_Open(const char *path, const char *mode)
{
    if (!path || !mode)
        return nullptr;
    int writing = !std::strcmp(mode, "wp");
    if (!writing && std::strcmp(mode, "rp"))
        return nullptr;
    FILE *file = std::fopen(path, writing ? "wb" : "rb");
    if (!file)
        return nullptr;
    PackFile *pack = writing ? Pack_OpenWrite(file) : Pack_OpenRead(file);
    // The open helpers leave the file open when they fail, so it is closed here.
    if (!pack) {
        std::fclose(file);
        return nullptr;
    }
    pack->file = file;
    return pack;
}

// Refills the input buffer; 0 when the file has nothing more.
static int Pack_Fill(PackFile *pack)
{
    size_t got = std::fread(pack->buffer, 1, PACK_BUFFER_SIZE, pack->file);
    pack->zs.next_in = pack->buffer;
    pack->zs.avail_in = (uInt)got;
    return got > 0;
}

// Anything after the end of the zlib stream makes the file corrupt.
static int Pack_HasTrailingBytes(PackFile *pack)
{
    return pack->zs.avail_in > 0 || std::fgetc(pack->file) != EOF;
}

// Runs until the caller's space is full, the stream ends or an error is set. Bytes unpacked before
// an error still count in Pack_Read.
static void Pack_Inflate(PackFile *pack)
{
    while (pack->zs.avail_out > 0) {
        if (pack->zs.avail_in == 0 && !Pack_Fill(pack)) {
            pack->error = 1;  // the file ends inside the stream, or cannot be read
            return;
        }
        // Input and output space are both non-empty here, so inflate can make progress and any
        // result other than Z_OK or Z_STREAM_END is a failure.
        int result = inflate(&pack->zs, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            pack->ended = 1;
            pack->error = Pack_HasTrailingBytes(pack);
            return;
        }
        if (result != Z_OK) {
            pack->error = 1;
            return;
        }
    }
}

// zlib counts in uInt: larger requests go in slices.
static uInt Pack_Slice(size_t left)
{
    // A request of 5368709120 bytes becomes slices of 4294967295 and 1073741825.
    return left < (size_t)UINT32_MAX ? (uInt)left : (uInt)UINT32_MAX;
}

size_t Pack_Read(void *buffer, size_t count, PackFile *file)
{
    if (!file || file->writing)
        return 0;
    size_t done = 0;
    while (done < count && !file->ended && !file->error) {
        uInt slice = Pack_Slice(count - done);
        file->zs.next_out = (Bytef *)buffer + done;
        file->zs.avail_out = slice;
        Pack_Inflate(file);
        done += slice - file->zs.avail_out;
    }
    // Only a short read sets eof. Reading exactly the 10 bytes of a 10-byte stream leaves it 0;
    // the next read returns 0 and sets it.
    if (done < count)
        file->eof = 1;
    return done;
}

int32_t Pack_GetC(PackFile *file)
{
    unsigned char byte;
    return Pack_Read(&byte, 1, file) == 1 ? byte : -1;
}

// Writes out the full output buffer and makes it empty again.
static int Pack_Flush(PackFile *pack)
{
    // At closing the buffer may be partly full: with avail_out 16000, 384 bytes are written.
    size_t used = PACK_BUFFER_SIZE - pack->zs.avail_out;
    if (std::fwrite(pack->buffer, 1, used, pack->file) != used) {
        pack->error = 1;
        return 0;
    }
    pack->zs.next_out = pack->buffer;
    pack->zs.avail_out = PACK_BUFFER_SIZE;
    return 1;
}

// Deflates the pending input; with Z_FINISH also ends the stream.
static int Pack_Deflate(PackFile *pack, int flush)
{
    for (;;) {
        // Z_BUF_ERROR is not a failure: it comes when a call after a flush finds nothing left to
        // do, and the checks below then end the loop.
        int result = deflate(&pack->zs, flush);
        if (result == Z_STREAM_ERROR) {
            pack->error = 1;
            return 0;
        }
        if (flush == Z_FINISH && result == Z_STREAM_END)
            return 1;
        // A full buffer may mean that deflate holds more output, so it is called again even with
        // no input left.
        if (pack->zs.avail_out == 0) {
            if (!Pack_Flush(pack))
                return 0;
            continue;
        }
        if (flush != Z_FINISH && pack->zs.avail_in == 0)
            return 1;
    }
}

size_t Pack_Write(const void *buffer, size_t count, PackFile *file)
{
    if (!file || !file->writing || file->error)
        return 0;
    size_t done = 0;
    while (done < count) {
        uInt slice = Pack_Slice(count - done);
        file->zs.next_in = (const Bytef *)buffer + done;
        file->zs.avail_in = slice;
        // Success means the whole slice was consumed, so zlib needs nothing more from the caller's
        // memory.
        if (!Pack_Deflate(file, Z_NO_FLUSH))
            return 0;
        done += slice;
    }
    return count;
}

int32_t Pack_PutC(int32_t byte, PackFile *file)
{
    unsigned char value = (unsigned char)byte;
    return Pack_Write(&value, 1, file) == 1;
}

int32_t Pack_Eof(PackFile *file)
{
    return file ? file->eof : 1;
}

int32_t Pack_Error(PackFile *file)
{
    return file ? file->error : 1;
}

static void Pack_FinishWrite(PackFile *pack)
{
    // Z_FINISH leaves its last bytes in the buffer, hence the extra flush.
    if (!pack->error && Pack_Deflate(pack, Z_FINISH))
        Pack_Flush(pack);
    deflateEnd(&pack->zs);
}

int32_t Pack_Close(PackFile *file)
{
    if (!file)
        return 0;
    if (file->writing)
        Pack_FinishWrite(file);
    else
        inflateEnd(&file->zs);
    int ok = !file->error;
    // Buffered bytes may reach the disk only in fclose, so its failure counts too.
    if (std::fclose(file->file) != 0)
        ok = 0;
    delete file;
    return ok;
}
