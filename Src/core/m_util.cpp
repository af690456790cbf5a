// General helpers: text formatting, heap wrappers, text scanning and
// escaping, whole-file reading (packed streams first) and safe whole-file
// writing, period timer.
#include "core/m_util.h"

#include "Platform/plat_packstream.h"
#include "core/fs_vfile.h"
#include "core/z_zone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Supplies text, file and timing helpers that share no state. Reading a file tries Util_ReadPacked
// first and falls back to Util_ReadPlain when the file does not open as packed; both routes end in
// a block from Util_AllocFileBuffer, on the heap or in the zone as the mode says, and the caller
// has to free it on that same side. Writing fills a temporary file and renames it over the target.
#define READ_PIECE 1024
#define TEMP_ATTEMPTS 100

enum ReadMode { READ_HEAP = 1, READ_ZONE = 2 };

std::string Util_FormatV(const char *format, va_list args)
{
    // The measuring pass uses up its argument list, so it works on a copy and args stays fresh for
    // the second pass. A negative length, which reports a formatting error, gives an empty text.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? length : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

void *Util_Malloc(size_t bytes)
{
    return std::malloc(bytes);
}

void *Util_Calloc(size_t bytes)
{
    return std::calloc(1, bytes);
}

void Util_Free(void *block)
{
    std::free(block);
}

static int Util_IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char *Util_SkipSpace(const char *text)
{
    while (Util_IsSpace(*text))
        text++;
    return text;
}

const char *Util_FindWordEnd(const char *text)
{
    while (*text && !Util_IsSpace(*text))
        text++;
    return text;
}

const char *Util_NextLine(const char *text)
{
    const char *newline = std::strchr(text, '\n');
    return newline ? newline + 1 : text + std::strlen(text);
}

int32_t Util_IsCommentLine(const char *line)
{
    return *Util_SkipSpace(line) == '#';
}

void Util_ReadFileLine(char *buffer, size_t size, VirtualFile *file)
{
    if (!size)
        return;
    std::memset(buffer, 0, size);
    size_t count = 0;
    // A line longer than the buffer is not drained: the next call goes on with its remainder. The
    // zero fill above provides the NUL for each way out.
    while (count + 1 < size) {
        int32_t c = F_GetC(file);  // 0 at the end
        if (!c || c == '\n')
            return;
        if (c != '\r')
            buffer[count++] = (char)c;
    }
}

void Util_AppendWord(const char *word, size_t maximum, char separator, char *dest,
                     size_t destSize)
{
    size_t length = strnlen(word, maximum);
    size_t destLength = strnlen(dest, destSize);
    size_t separators = separator && destLength > 0;
    // All or nothing: "a", a separator and "bc" make 4 characters and need a destSize of 5. A dest
    // without a NUL in its destSize bytes counts as full.
    if (destLength + separators + length >= destSize)
        return;
    char *end = dest + destLength;
    if (separators)
        *end++ = separator;
    std::memcpy(end, word, length);
    end[length] = 0;
}

// The characters that get a '\' in front inside double quotes.
static int Util_NeedsEscape(char c)
{
    return c == '"' || c == '\\';
}

int32_t Util_AppendQuoted(char *dest, size_t destSize, const char *text)
{
    size_t destLength = strnlen(dest, destSize);
    // The 2 stands for the enclosing quotes: the text a"b needs 2 + 1 + 2 + 1 = 6 characters, with
    // the NUL on top. Counting first leaves dest unchanged when the text does not fit.
    size_t needed = 2;
    for (const char *c = text; *c; c++)
        needed += Util_NeedsEscape(*c) ? 2 : 1;
    if (destLength + needed >= destSize)
        return 0;
    char *out = dest + destLength;
    *out++ = '"';
    for (const char *c = text; *c; c++) {
        if (Util_NeedsEscape(*c))
            *out++ = '\\';
        *out++ = *c;
    }
    *out++ = '"';
    *out = 0;
    return 1;
}

void Util_WriteEscaped(FILE *file, const char *text)
{
    for (const char *c = text; *c; c++) {
        if (Util_NeedsEscape(*c))
            std::fputc('\\', file);
        std::fputc(*c, file);
    }
}

void Util_WriteCommentLines(FILE *file, const char *text)
{
    while (*text) {
        size_t length = std::strcspn(text, "\n");
        if (length) {
            std::fputs("# ", file);
            std::fwrite(text, 1, length, file);
            std::fputc('\n', file);
        }
        text += length;
        if (*text)
            text++;
    }
}

// A block for a file of size bytes; at least one byte, so an empty file
// still gives a block to free.
static uint8_t *Util_AllocFileBuffer(size_t size, int mode, const char *path)
{
    size_t bytes = size ? size : 1;
    if (mode == READ_ZONE)
        return (uint8_t *)Z_Malloc(bytes, TAG_STATIC, nullptr);
    uint8_t *block = (uint8_t *)std::malloc(bytes);
    if (!block)
        Con_Error("Couldn't malloc buffer %d for file %s.\n", (int)size, path);
    return block;
}

// The most a packed file can unpack to: its size times the largest ratio
// of the packer's deflate data, and never more than a file read whole.
static size_t Util_PackedLimit(const char *path)
{
    struct stat info;
    if (stat(path, &info) != 0 || info.st_size < 0)
        return 0;
    uint64_t limit = (uint64_t)info.st_size * PACK_MAX_RATIO;
    return (size_t)std::min<uint64_t>(limit, UTIL_MAX_FILE_SIZE);
}

// Unpacks a packed stream whole; 0 when the file is not one.
static int Util_ReadPacked(const char *path, std::vector<uint8_t> &data)
{
    PackFile *pack = Pack_Open(path, "rp");
    if (!pack)
        return 0;
    size_t limit = Util_PackedLimit(path);
    uint8_t piece[READ_PIECE];
    int ok = 1;
    // Running out of memory becomes ok = 0, so the pack is still closed and the failure ends in
    // the same message as the others.
    try {
        while (ok && !Pack_Eof(pack)) {
            size_t got = Pack_Read(piece, sizeof(piece), pack);
            // data never grows past limit, so the subtraction cannot wrap; a piece that would pass
            // the limit ends the loop without being stored.
            ok = got <= limit - data.size();
            if (ok)
                data.insert(data.end(), piece, piece + got);
        }
    } catch (const std::bad_alloc &) {
        ok = 0;
    }
    // Pack_Close stands first because || would skip it when ok is already 0.
    if (!Pack_Close(pack) || !ok)
        Con_Error("Couldn't read file %s\n", path);
    return 1;
}

static int32_t Util_ReadPlain(const char *path, uint8_t **buffer, int mode)
{
    FILE *file = std::fopen(path, "rb");
    struct stat info;
    if (!file || fstat(fileno(file), &info) != 0 || info.st_size > UTIL_MAX_FILE_SIZE) {
        if (file)
            std::fclose(file);
        Con_Error("Couldn't read file %s\n", path);
    }
    size_t size = (size_t)info.st_size;
    uint8_t *data = Util_AllocFileBuffer(size, mode, path);
    size_t got = std::fread(data, 1, size, file);
    std::fclose(file);
    // The size was taken before the read, so a file that shrank in between is an error and not a
    // short result.
    if (got != size)
        Con_Error("Couldn't read file %s\n", path);
    *buffer = data;
    return (int32_t)size;
}

static int32_t Util_ReadWholeFile(const char *path, uint8_t **buffer, int mode)
{
    // The unpacked size is known only at the end, so the data gathers in a vector and is then
    // copied to a block of the requested kind.
    std::vector<uint8_t> unpacked;
    if (!Util_ReadPacked(path, unpacked))
        return Util_ReadPlain(path, buffer, mode);
    *buffer = Util_AllocFileBuffer(unpacked.size(), mode, path);
    if (!unpacked.empty())
        std::memcpy(*buffer, unpacked.data(), unpacked.size());
    return (int32_t)unpacked.size();
}

int32_t Util_ReadFileZone(const char *path, uint8_t **buffer)
{
    return Util_ReadWholeFile(path, buffer, READ_ZONE);
}

int32_t Util_ReadFileHeap(const char *path, uint8_t **buffer)
{
    return Util_ReadWholeFile(path, buffer, READ_HEAP);
}

// A new file beside the path, readable and writable for all (less the umask).
static int Util_CreateTempFile(const char *path, std::string &temp)
{
    // O_EXCL refuses a name that exists, and then the next number is tried: "a.cfg" in process 42
    // gives "a.cfg.tmp42-0", then "a.cfg.tmp42-1". Another error ends the search at once.
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; attempt++) {
        temp = std::string(path) + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

static int Util_WriteAll(int fd, const uint8_t *data, size_t length)
{
    while (length > 0) {
        // write may take just a part, and the loop goes on from there. EINTR is retried, while a
        // result of 0 counts as failure, since repeating it might never end.
        ssize_t done = write(fd, data, length);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return 0;
        data += done;
        length -= (size_t)done;
    }
    return 1;
}

// The data goes to a temporary file that replaces the old one only once it
// is complete, so a failed write never destroys the old file.
int32_t Util_WriteFile(const char *path, const void *data, size_t length)
{
    std::string temp;
    int fd = Util_CreateTempFile(path, temp);
    if (fd < 0)
        return 0;
    int ok = Util_WriteAll(fd, (const uint8_t *)data, length);
    // A delayed write error may show up only at close, so its result also decides whether the
    // rename may happen.
    if (close(fd) != 0)
        ok = 0;
    if (ok && std::rename(temp.c_str(), path) != 0)
        ok = 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

int32_t Util_CheckPeriod(PeriodTimer *timer, double elapsed)
{
    timer->accumulated += elapsed;
    if (timer->accumulated < timer->period)
        return 0;
    // Taking off one period instead of clearing keeps the surplus: a period of 1 with 3.25
    // accumulated returns 1 and leaves 2.25, so the next two calls return 1 even with nothing
    // elapsed.
    timer->accumulated -= timer->period;
    return 1;
}
