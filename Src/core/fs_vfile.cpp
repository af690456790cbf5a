// Virtual files: the handle table, F_Open's order (package entry, lump
// redirection, real file, mapped real file), reads and seeks over C streams
// and in-memory contents.
#include "core/fs_vfile.h"

#include "core/fs_dir.h"
#include "core/fs_vmap.h"
#include "core/fs_zip.h"
#include "core/z_zone.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Gives callers one handle type for two kinds of content: C streams on real files, and copies in
// memory of package entries and lumps. F_Open makes the path full, picks the source and fills a
// handle recorded in this table. Reads, seeks and F_Close then branch on VF_REAL. F_Exists and
// F_ModTime are short openings through the same path, so they see the same file that F_Open would.
// F_Shutdown uses the table to close what callers left open.
static std::vector<VirtualFile *> fileHandles;  // null slots are free

static int F_HasMode(const char *mode, char letter)
{
    return std::strchr(mode, letter) != nullptr;
}

static VirtualFile *F_NewHandle(void)
{
    VirtualFile *file = new VirtualFile{};
    // A slot emptied by a closed file is used again first, so the table grows only when more files
    // are open at once than before.
    for (VirtualFile *&slot : fileHandles) {
        if (!slot) {
            slot = file;
            return file;
        }
    }
    fileHandles.push_back(file);
    return file;
}

static void F_ReleaseHandle(VirtualFile *file)
{
    for (VirtualFile *&slot : fileHandles) {
        // The slot is emptied and not erased, so the table keeps its length and F_NewHandle can
        // fill the gap.
        if (slot == file)
            slot = nullptr;
    }
    delete file;
}

// The one opening of real files: case-blind lookup, directories refused.
static FILE *F_OpenStream(const char *path, const char *cmode)
{
    char real[DIR_MAX_PATH];
    if (!Dir_FindRealPath(path, real))
        return nullptr;
    FILE *stream = std::fopen(real, cmode);
    struct stat info;
    // On Linux, fopen in read mode succeeds on a directory and only the later reads fail, so the
    // kind is checked on the open stream.
    if (stream && (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode))) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

// The stream of the path itself or, unless only the own path may be
// used, of the first directory mapping that has it.
static FILE *F_OpenMappedStream(const char *path, const char *mode, const char *cmode)
{
    FILE *stream = F_OpenStream(path, cmode);
    // With 'f' the path itself is the only candidate. Otherwise the mappings are tried in index
    // order, and the loop ends at the first stream that opens.
    if (stream || F_HasMode(mode, 'f'))
        return stream;
    char mapped[DIR_MAX_PATH];
    for (int32_t i = 0; i < F_NumMappings() && !stream; i++) {
        if (!F_MapPath(i, path, mapped))
            continue;
        stream = F_OpenStream(mapped, cmode);
        if (stream && verbose >= 1)
            Con_Message("F_OpenFile: %s opened as %s.\n", mapped, path);
    }
    return stream;
}

static VirtualFile *F_OpenFile(const char *path, const char *mode)
{
    // Four bytes are exactly enough for "rtb" and its NUL, the longest mode built here. A further
    // letter would need a larger array.
    char cmode[4] = "r";
    if (F_HasMode(mode, 't'))
        std::strcat(cmode, "t");
    if (F_HasMode(mode, 'b'))
        std::strcat(cmode, "b");
    FILE *stream = F_OpenMappedStream(path, mode, cmode);
    if (!stream)
        return nullptr;
    VirtualFile *file = F_NewHandle();
    file->flags = VF_OPEN | VF_REAL;
    file->stream = stream;
    // The time of the file actually opened, also when it came through a mapping.
    struct stat info;
    if (fstat(fileno(stream), &info) == 0)
        file->lastModified = info.st_mtime;
    return file;
}

// An open handle for contents in memory, which the caller fills.
static VirtualFile *F_NewMemoryFile(time_t lastModified)
{
    VirtualFile *file = F_NewHandle();
    file->flags = VF_OPEN;
    file->lastModified = lastModified;
    return file;
}

// A copy of the lump in memory; null when the lump is missing.
static VirtualFile *F_OpenLump(const char *lumpName, const char *mode)
{
    int32_t lump = W_CheckNumForName(lumpName);
    if (lump < 0)
        return nullptr;
    // A lump opened this way has no file time of its own, so the handle carries the time of
    // opening.
    VirtualFile *file = F_NewMemoryFile(time(nullptr));
    // With 'x' the caller wants only the handle and its time. The data stays null and the size 0,
    // so nothing is loaded.
    if (F_HasMode(mode, 'x'))
        return file;
    int32_t size = W_LumpLength(lump);
    // malloc(0) may return null, which would look like a failure, so an empty lump gets one byte.
    file->data = (uint8_t *)std::malloc(size ? (size_t)size : 1);
    if (!file->data)
        Con_Error("F_Open: no memory for the %i bytes of lump %s.\n", size, lumpName);
    // The handle keeps its own copy, so it does not depend on how long the cached lump stays in
    // memory.
    if (size)
        std::memcpy(file->data, W_CacheLumpNum(lump, TAG_CACHE), (size_t)size);
    file->size = size;
    return file;
}

// A copy of the package entry in memory; null when it cannot be read.
static VirtualFile *F_OpenPackageEntry(int32_t entry, const char *mode)
{
    VirtualFile *file = F_NewMemoryFile(Zip_EntryTime(entry));
    if (F_HasMode(mode, 'x'))
        return file;
    int32_t size = Zip_EntrySize(entry);
    file->data = (uint8_t *)std::malloc(size ? (size_t)size : 1);
    // A short read counts as a failure. F_Close can clean up here because VF_OPEN is already set
    // and free accepts a null pointer.
    if (!file->data || Zip_Read(entry, file->data) != size) {
        F_Close(file);
        return nullptr;
    }
    file->size = size;
    return file;
}

VirtualFile *F_Open(const char *path, const char *mode)
{
    char full[DIR_MAX_PATH];
    if (!mode)
        mode = "";
    if (!path || !Dir_MakeFullPath(path, full))
        return nullptr;
    // 'f' skips packages and redirections, and F_OpenMappedStream also skips the mappings for it.
    if (!F_HasMode(mode, 'f')) {
        int32_t entry = Zip_Find(full);
        // A package hit is final: when the entry cannot be read the result is null, and no lump or
        // real file is tried in its place. The same holds for a redirection whose lump is missing.
        if (entry)
            return F_OpenPackageEntry(entry, mode);
        const char *lumpName = F_DirecLumpName(full);
        if (lumpName)
            return F_OpenLump(lumpName, mode);
    }
    if (F_HasMode(mode, 'w'))
        return nullptr;
    return F_OpenFile(full, mode);
}

void F_Close(VirtualFile *file)
{
    if (!file || !(file->flags & VF_OPEN))
        return;
    // VF_REAL tells which resource the handle owns, so this must come before the flags are
    // cleared.
    if (file->flags & VF_REAL)
        std::fclose(file->stream);
    else
        std::free(file->data);
    *file = VirtualFile{};
    // The handle itself is deleted, so the caller's pointer must not be used afterwards, not even
    // for a second F_Close.
    F_ReleaseHandle(file);
}

static int F_IsOpen(const VirtualFile *file)
{
    return file && (file->flags & VF_OPEN);
}

// Bytes of the contents from the read position on.
static size_t F_BytesLeft(const VirtualFile *file)
{
    // F_Seek does not clamp, so the position can lie before the start or past the end. Without
    // this test the subtraction could turn into a huge unsigned count.
    if (file->position < 0 || file->position >= file->size)
        return 0;
    return (size_t)(file->size - file->position);
}

size_t F_Read(void *dest, size_t count, VirtualFile *file)
{
    if (!F_IsOpen(file))
        return 0;
    if (file->flags & VF_REAL) {
        size_t got = std::fread(dest, 1, count, file->stream);
        // The end is flagged when a read asks for more than there is, not when it takes exactly
        // the last byte. The memory branch below acts alike: at position 8 of 10, asking for 2
        // leaves the flag clear, and asking for 4 gives 2 bytes and sets it.
        if (std::feof(file->stream))
            file->flags |= VF_END;
        return got;
    }
    size_t left = F_BytesLeft(file);
    size_t got = count < left ? count : left;
    if (got < count)
        file->flags |= VF_END;
    // A handle opened with 'x' has null data, so memcpy is called only when there are bytes to
    // copy.
    if (got)
        std::memcpy(dest, file->data + file->position, got);
    file->position += (int64_t)got;
    return got;
}

int32_t F_GetC(VirtualFile *file)
{
    // At the end of the file this stays 0, the same as a real zero byte. VF_END tells the two
    // apart.
    uint8_t byte = 0;
    F_Read(&byte, 1, file);
    return byte;
}

int64_t F_Tell(VirtualFile *file)
{
    if (!F_IsOpen(file))
        return 0;
    if (file->flags & VF_REAL)
        return (int64_t)ftello(file->stream);
    return file->position;
}

int64_t F_Seek(VirtualFile *file, int64_t offset, int32_t whence)
{
    if (!F_IsOpen(file))
        return 0;
    int64_t before = F_Tell(file);
    // Cleared for both kinds, so the next read decides afresh whether the end has been reached.
    file->flags &= ~VF_END;
    if (file->flags & VF_REAL) {
        fseeko(file->stream, (off_t)offset, whence);
        return before;
    }
    // Indexed by whence: start, current position, end. With a size of 100, offset -10 and whence 2
    // give position 90. Another whence leaves the position alone.
    int64_t origin[3] = {0, file->position, file->size};
    if (whence >= 0 && whence <= 2)
        file->position = origin[whence] + offset;
    return before;
}

void F_Rewind(VirtualFile *file)
{
    F_Seek(file, 0, 0);
}

int64_t F_Size(VirtualFile *file)
{
    if (!file)
        return 0;
    // The size is measured by seeking to the end and back, which works for both kinds. The read
    // position is kept, but VF_END is cleared on the way.
    int64_t position = F_Tell(file);
    F_Seek(file, 0, 2);
    int64_t size = F_Tell(file);
    F_Seek(file, position, 0);
    return size;
}

int32_t F_Exists(const char *path)
{
    // The 'x' spares loading a lump or package entry just to learn that it is there. A directory
    // counts as missing, since F_OpenStream refuses it.
    VirtualFile *file = F_Open(path, "rx");
    if (!file)
        return 0;
    F_Close(file);
    return 1;
}

time_t F_ModTime(const char *path)
{
    VirtualFile *file = F_Open(path, "rx");
    if (!file)
        return 0;
    // Read before F_Close, which deletes the handle.
    time_t modified = file->lastModified;
    F_Close(file);
    return modified;
}

void F_Shutdown(void)
{
    F_ClearMappings();
    F_ClearDirecs();
    // The loop runs over a copy because F_Close changes the table's slots. Free slots are null,
    // and F_Close ignores those.
    for (VirtualFile *file : std::vector<VirtualFile *>(fileHandles))
        F_Close(file);
    fileHandles.clear();
    fileHandles.shrink_to_fit();
}
