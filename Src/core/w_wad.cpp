// The lump directory: reading and checking WAD directories, adding files
// with their flat and sprite groups merged, removing them, the start-up
// load order and the auxiliary WAD.
#include "core/w_wad.h"

#include "core/fs_dir.h"
#include "core/fs_vfile.h"
#include "core/fs_zip.h"
#include "core/w_local.h"
#include "core/z_zone.h"
#include "render/r_data.h"
#include "qx_bytes.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#define WAD_HEADER_SIZE 12
#define WAD_ENTRY_SIZE 16
#define NO_OWNER ((void *)2)  // a zone block in use without an owner

LumpDirectory wadPrimary;
LumpDirectory wadAuxiliary;
LumpDirectory *wadSelected = &wadPrimary;
std::vector<std::unique_ptr<WadFile>> wadFiles;  // records stay put while loaded

static VirtualFile *auxiliaryFile;
static bool auxiliaryOpen;
static bool iwadLoaded;
static bool loadingStartup;

struct WadHeader {
    char id[5];
    int32_t numLumps;
    int32_t directoryOffset;
};

struct WadEntry {
    int32_t position;
    int32_t size;
    char name[9];
};

struct MarkerGroup {
    const char *start, *end;
};

static const MarkerGroup markerGroups[] = {
    {nullptr, nullptr},
    {"F_START", "F_END"},  // LUMP_GROUP_FLATS
    {"S_START", "S_END"},  // LUMP_GROUP_SPRITES
};

#define W_PROBLEM_SIZE 160  // what is wrong with a file, for its message

static int32_t W_ReadHeader(VirtualFile *file, WadHeader &header, char *problem)
{
    uint8_t bytes[WAD_HEADER_SIZE];
    F_Seek(file, 0, 0);
    if (F_Read(bytes, sizeof(bytes), file) != sizeof(bytes))
        return Bytes_Fail(problem, W_PROBLEM_SIZE, "the file is shorter than a WAD header");
    ByteReader reader = Bytes_Reader(bytes, sizeof(bytes));
    Bytes_Name(&reader, header.id, 4);
    header.numLumps = Bytes_S32(&reader);
    header.directoryOffset = Bytes_S32(&reader);
    return 1;
}

// Every entry checked: the directory and each lump with data lie inside the
// file. Lumps of size 0 are never read, so their position does not matter.
static int32_t W_ReadEntries(VirtualFile *file, const WadHeader &header, int32_t roomLeft,
                             std::vector<WadEntry> &entries, char *problem)
{
    int64_t fileSize = F_Size(file);
    int64_t count = header.numLumps, offset = header.directoryOffset;
    if (count < 0 || count >= roomLeft)
        return Bytes_Fail(problem, W_PROBLEM_SIZE, "the lump count %lld is invalid", (long long)count);
    if (offset < 0 || offset + count * WAD_ENTRY_SIZE > fileSize)
        return Bytes_Fail(problem, W_PROBLEM_SIZE, "the directory of %lld lumps at %lld lies outside the file",
                          (long long)count, (long long)offset);
    std::vector<uint8_t> raw;
    try {
        raw.resize((size_t)(count * WAD_ENTRY_SIZE));
        entries.resize((size_t)count);
    } catch (const std::bad_alloc &) {
        Con_Error("W_AddFile: fileinfo malloc failed\n");
    }
    F_Seek(file, offset, 0);
    if (F_Read(raw.data(), raw.size(), file) != raw.size())
        return Bytes_Fail(problem, W_PROBLEM_SIZE, "the directory cannot be read");
    ByteReader reader = Bytes_Reader(raw.data(), raw.size());
    for (int64_t i = 0; i < count; i++) {
        WadEntry &entry = entries[(size_t)i];
        entry.position = Bytes_S32(&reader);
        entry.size = Bytes_S32(&reader);
        Bytes_Name(&reader, entry.name, 8);
        if (entry.size < 0)
            return Bytes_Fail(problem, W_PROBLEM_SIZE, "lump %lld has the negative size %d", (long long)i,
                              entry.size);
        if (entry.size > 0 && (entry.position < 0 || (int64_t)entry.position + entry.size > fileSize))
            return Bytes_Fail(problem, W_PROBLEM_SIZE, "lump %lld at %d lies outside the file", (long long)i,
                              entry.position);
    }
    return 1;
}

static int W_IsWadId(const WadHeader &header, const char *id)
{
    return !std::strcmp(header.id, id);
}

// ---- Directory arrays ---------------------------------------------------

// Both arrays get room for slots lumps; the cache moves, so every cached
// block is told its new slot. Every change of a directory ends with this.
static void W_ResizeArrays(LumpDirectory &dir, int32_t slots)
{
    dir.lumps = (LumpInfo *)Z_Realloc(dir.lumps, (size_t)slots * sizeof(LumpInfo), TAG_STATIC);
    dir.cache = (void **)Z_Recalloc(dir.cache, (size_t)slots * sizeof(void *), TAG_STATIC);
    for (int32_t i = 0; i < slots && i < dir.count; i++) {
        if (dir.cache[i])
            Z_ChangeUser(dir.cache[i], &dir.cache[i]);
    }
}

// The block's owner is set by the resize that ends the change; nothing
// allocates (so nothing is purged) in between.
static void W_MoveLump(LumpDirectory &dir, int32_t from, int32_t to)
{
    dir.lumps[to] = dir.lumps[from];
    dir.cache[to] = dir.cache[from];
    dir.cache[from] = nullptr;
}

// Inserts lumps at a position; later lumps move up with their cache slots.
static void W_InsertLumps(LumpDirectory &dir, int32_t at, const LumpInfo *lumps, int32_t count)
{
    for (int32_t i = dir.count - 1; i >= at; i--)
        W_MoveLump(dir, i, i + count);
    for (int32_t i = 0; i < count; i++) {
        dir.lumps[at + i] = lumps[i];
        dir.cache[at + i] = nullptr;
    }
    dir.count += count;
}

static void W_FreeDirectory(LumpDirectory &dir)
{
    for (int32_t i = 0; i < dir.count; i++)
        Z_Free(dir.cache[i]);
    Z_Free(dir.lumps);
    Z_Free(dir.cache);
    dir = LumpDirectory{};
}

static LumpInfo W_MakeLump(const WadEntry &entry, VirtualFile *handle, int32_t group)
{
    LumpInfo lump{};
    std::memcpy(lump.name, entry.name, sizeof(lump.name));
    lump.handle = handle;
    lump.position = entry.position;
    lump.size = entry.size;
    lump.group = group;
    return lump;
}

// ---- Marker groups ------------------------------------------------------

// The whole name, or the name after its first character (FF_START, SS_END).
static int W_MatchesMarker(const char *name, const char *marker)
{
    return !strncasecmp(name, marker, 8) || !strncasecmp(name + 1, marker, 7);
}

static int32_t W_StartedGroup(const char *name)
{
    for (int32_t group = LUMP_GROUP_FLATS; group <= LUMP_GROUP_SPRITES; group++) {
        if (W_MatchesMarker(name, markerGroups[group].start))
            return group;
    }
    return LUMP_GROUP_NONE;
}

// The first lump stored exactly under the group's end marker name, or -1.
static int32_t W_FindGroupEnd(const LumpDirectory &dir, int32_t group)
{
    char end[8] = {0};
    std::memcpy(end, markerGroups[group].end, std::strlen(markerGroups[group].end));
    for (int32_t i = 0; i < dir.count; i++) {
        if (!std::memcmp(dir.lumps[i].name, end, sizeof(end)))
            return i;
    }
    return -1;
}

// The entries between a group's markers go before an earlier file's end
// marker of the group, or to the end with this file's markers.
static void W_AddGroup(const std::vector<WadEntry> &entries, size_t start, size_t end,
                       int32_t group, VirtualFile *handle)
{
    std::vector<LumpInfo> lumps;
    for (size_t i = start + 1; i < end; i++)
        lumps.push_back(W_MakeLump(entries[i], handle, group));
    int32_t at = W_FindGroupEnd(wadPrimary, group);
    if (at < 0) {
        lumps.insert(lumps.begin(), W_MakeLump(entries[start], handle, LUMP_GROUP_NONE));
        lumps.push_back(W_MakeLump(entries[end], handle, LUMP_GROUP_NONE));
        at = wadPrimary.count;
    }
    W_InsertLumps(wadPrimary, at, lumps.data(), (int32_t)lumps.size());
}

// A start marker without its end marker drops the rest of the file.
static void W_AddLumps(const std::vector<WadEntry> &entries, WadFile &record)
{
    int32_t before = wadPrimary.count;
    W_ResizeArrays(wadPrimary, before + (int32_t)entries.size());
    int32_t group = LUMP_GROUP_NONE;
    size_t groupStart = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        const char *name = entries[i].name;
        if (group == LUMP_GROUP_NONE) {
            group = W_StartedGroup(name);
            groupStart = i;
            if (group == LUMP_GROUP_NONE) {
                LumpInfo lump = W_MakeLump(entries[i], record.handle, LUMP_GROUP_NONE);
                W_InsertLumps(wadPrimary, wadPrimary.count, &lump, 1);
            }
        } else if (W_MatchesMarker(name, markerGroups[group].end)) {
            W_AddGroup(entries, groupStart, i, group, record.handle);
            group = LUMP_GROUP_NONE;
        }
    }
    W_ResizeArrays(wadPrimary, wadPrimary.count);
    record.numLumps = wadPrimary.count - before;
}

// ---- Adding files -------------------------------------------------------

// A file that is not a WAD: one lump named after the file's stem. A folder
// named like Patches.3 drops that many leading characters of the stem.
static int32_t W_ReadSingleLump(VirtualFile *file, const char *path, WadEntry &entry, char *problem)
{
    int64_t size = F_Size(file);
    if (size > INT32_MAX)
        return Bytes_Fail(problem, W_PROBLEM_SIZE, "the file is too large for a lump");
    const char *slash = std::strrchr(path, '/');
    size_t skip = 0;
    if (slash && slash - path >= 2 && slash[-2] == '.' && slash[-1] >= '1' && slash[-1] <= '9')
        skip = (size_t)(slash[-1] - '0');
    char stem[9] = {};  // lump names are zero-padded to 8
    Util_FileStemPart(path, stem, 8, skip);
    entry = WadEntry{};
    std::memcpy(entry.name, stem, sizeof(stem));
    entry.size = (int32_t)size;
    return 1;
}

// The directory of a WAD (an unknown id is fatal), or one lump.
static int32_t W_ReadSource(VirtualFile *file, const char *path, int isWad,
                            std::vector<WadEntry> &entries, WadHeader &header, char *problem)
{
    header = WadHeader{};
    if (!isWad) {
        entries.resize(1);
        return W_ReadSingleLump(file, path, entries[0], problem);
    }
    if (!W_ReadHeader(file, header, problem))
        return 0;
    if (!W_IsWadId(header, "IWAD") && !W_IsWadId(header, "PWAD") && !W_IsWadId(header, "KWAD"))
        Con_Error("Wad file %s doesn't have IWAD or PWAD id\n", path);
    return W_ReadEntries(file, header, AUX_LUMP_BASE - wadPrimary.count, entries, problem);
}

static WadFile &W_NewRecord(const char *path, VirtualFile *file, const WadHeader &header,
                            const char *extension)
{
    wadFiles.push_back(std::make_unique<WadFile>());
    WadFile &record = *wadFiles.back();
    std::strcpy(record.path, path);
    record.handle = file;
    record.flags = loadingStartup ? 0 : WADF_RUNTIME;
    if (W_IsWadId(header, "IWAD"))
        iwadLoaded = true;
    record.iwad = W_IsWadId(header, "KWAD") || (W_IsWadId(header, "IWAD") && !std::strcmp(extension, "wad"));
    return record;
}

static void W_AddCompanion(const char *path, int32_t allowAgain)
{
    std::string companion(path);
    companion.replace(companion.size() - 3, 3, "gwa");
    if (F_Exists(companion.c_str()))
        W_AddFile(companion.c_str(), allowAgain);
}

static int32_t W_Refuse(VirtualFile *file, const char *path, const char *problem)
{
    if (problem[0])
        Con_Message("W_AddFile: %s: %s.\n", Util_DisplayPath(path), problem);
    F_Close(file);
    return 0;
}

// Registers the file (unless it may be loaded again) and announces it; 0,
// with the file closed, when the registry refuses it.
static int W_Accept(VirtualFile *file, const char *path, int32_t allowAgain)
{
    if (!allowAgain && !CheckFile(path))
        return W_Refuse(file, path, "");
    Con_Message("W_AddFile: %s\n", Util_DisplayPath(path));
    return 1;
}

static int W_IsPackage(const char *extension)
{
    return !std::strcmp(extension, "zip") || !std::strcmp(extension, "pk3");
}

int32_t W_AddFile(const char *path, int32_t allowAgain)
{
    if (!path || !path[0])
        return 1;
    VirtualFile *file = F_Open(path, "rb");
    char underData[DIR_MAX_PATH];
    if (!file && R_PrependDataPath(path, underData) && (file = F_Open(underData, "rb")))
        path = underData;
    if (!file) {
        Con_Message("W_AddFile: ERROR: %s not found!\n", path);
        return 0;
    }
    char loaded[sizeof(WadFile::path)];
    if (std::strlen(path) >= sizeof(loaded))
        return W_Refuse(file, path, "the path is too long");
    std::strcpy(loaded, path);
    Dir_ToBackslashes(loaded);
    char extension[16];
    Util_FileExtension(loaded, extension);
    if (W_IsPackage(extension))
        return W_Accept(file, path, allowAgain) && Zip_Open(path, file);

    int isWad = !std::strcmp(extension, "wad") || !std::strcmp(extension, "gwa");
    std::vector<WadEntry> entries;
    WadHeader header;
    char problem[W_PROBLEM_SIZE];
    if (!W_ReadSource(file, loaded, isWad, entries, header, problem))
        return W_Refuse(file, path, problem);
    if (!W_Accept(file, path, allowAgain))
        return 0;
    WadFile &record = W_NewRecord(loaded, file, header, extension);
    W_AddLumps(entries, record);
    if (record.iwad)
        Con_Message("  IWAD identification: %08x\n", W_FileIdentification(W_NumFiles() - 1));
    if (!std::strcmp(extension, "wad"))
        W_AddCompanion(loaded, allowAgain);
    return 1;
}

// ---- Removing files -----------------------------------------------------

// The lumps of a removed file may still be in use: their data lives on until
// the map data is freed (or, when purgable, until purged), without an owner.
static void W_ReleaseCached(void *block)
{
    if (!block)
        return;
    if (Z_GetTag(block) < TAG_MAP)
        Z_ChangeTag(block, TAG_MAP);
    Z_ChangeUser(block, NO_OWNER);
}

static void W_RemoveFileAt(size_t index)
{
    VirtualFile *handle = wadFiles[index]->handle;
    int32_t kept = 0;
    for (int32_t i = 0; i < wadPrimary.count; i++) {
        if (wadPrimary.lumps[i].handle == handle) {
            W_ReleaseCached(wadPrimary.cache[i]);
            wadPrimary.cache[i] = nullptr;
        } else {
            if (kept != i)
                W_MoveLump(wadPrimary, i, kept);
            kept++;
        }
    }
    wadPrimary.count = kept;
    W_ResizeArrays(wadPrimary, kept);
    F_Close(handle);
    wadFiles.erase(wadFiles.begin() + (std::ptrdiff_t)index);
}

int32_t W_RemoveFile(const char *path)
{
    char wanted[DIR_MAX_PATH];
    if (std::strlen(path) >= sizeof(wanted))
        return 0;
    std::strcpy(wanted, path);
    Dir_ToBackslashes(wanted);
    for (size_t i = 0; i < wadFiles.size(); i++) {
        if (!strcasecmp(wadFiles[i]->path, wanted)) {
            W_RemoveFileAt(i);
            return 1;
        }
    }
    return 0;
}

// By index, so that a runtime file loaded again under a start-up file's
// path removes the runtime one.
void W_Reset(void)
{
    for (size_t i = 0; i < wadFiles.size();) {
        if (wadFiles[i]->flags & WADF_RUNTIME)
            W_RemoveFileAt(i);
        else
            i++;
    }
}

void W_EndStartup(void)
{
    loadingStartup = false;
}

// ---- Start-up -----------------------------------------------------------

// Read from the file itself, not through redirections or mappings.
static int W_BeginsWithIWAD(const char *path)
{
    VirtualFile *file = F_Open(path, "rbf");
    char id[4] = {0};
    size_t got = F_Read(id, sizeof(id), file);
    F_Close(file);
    return got == sizeof(id) && !strncasecmp(id, "IWAD", 4);
}

void W_CheckIWAD(const char *const *iwadCandidates)
{
    for (size_t i = 0; !iwadLoaded && iwadCandidates && iwadCandidates[i]; i++) {
        if (F_Exists(iwadCandidates[i]))
            W_AddFile(iwadCandidates[i], 0);
    }
    if (iwadLoaded)
        return;
    if (!Sys_AskYesNo("No IWAD has been specified! Important data might be missing. Are you "
                      "sure you want to continue?"))
        Con_Error("W_CheckIWAD: Init aborted.\n");
}

void W_InitMultipleFiles(const char *const *files, const char *const *iwadCandidates)
{
    W_Shutdown();
    loadingStartup = true;
    bool marked[W_IWAD_MARKS] = {};
    for (size_t i = 0; i < W_IWAD_MARKS && files[i]; i++) {
        marked[i] = W_BeginsWithIWAD(files[i]);
        if (marked[i])
            W_AddFile(files[i], 0);
    }
    W_CheckIWAD(iwadCandidates);
    for (size_t i = 0; files[i]; i++) {
        if (i >= W_IWAD_MARKS || !marked[i])
            W_AddFile(files[i], 0);
    }
    if (!wadPrimary.count)
        Con_Error("W_InitMultipleFiles: no files found");
}

// ---- The auxiliary WAD --------------------------------------------------

static void W_CloseAuxiliary(void)
{
    if (!auxiliaryOpen)
        return;
    W_FreeDirectory(wadAuxiliary);
    F_Close(auxiliaryFile);
    auxiliaryFile = nullptr;
    auxiliaryOpen = false;
    wadSelected = &wadPrimary;
}

int32_t W_OpenAuxiliary(const char *path)
{
    W_CloseAuxiliary();
    VirtualFile *file = F_Open(path, "rb");
    if (!file)
        Con_Error("W_OpenAuxiliary: %s not found.", path);
    WadHeader header;
    std::vector<WadEntry> entries;
    char problem[W_PROBLEM_SIZE];
    if (!W_ReadHeader(file, header, problem))
        Con_Error("W_OpenAuxiliary: %s: %s.\n", path, problem);
    if (!W_IsWadId(header, "IWAD") && !W_IsWadId(header, "PWAD"))
        Con_Error("Wad file %s doesn't have IWAD or PWAD id\n", path);
    if (!W_ReadEntries(file, header, AUX_LUMP_BASE, entries, problem))
        Con_Error("W_OpenAuxiliary: %s: %s.\n", path, problem);

    W_ResizeArrays(wadAuxiliary, (int32_t)entries.size());
    for (const WadEntry &entry : entries) {
        LumpInfo lump = W_MakeLump(entry, file, LUMP_GROUP_NONE);
        W_InsertLumps(wadAuxiliary, wadAuxiliary.count, &lump, 1);
    }
    auxiliaryFile = file;
    auxiliaryOpen = true;
    wadSelected = &wadAuxiliary;
    return AUX_LUMP_BASE;
}

int32_t W_AuxiliaryOpen(void)
{
    return auxiliaryOpen;
}

// ---- Whole state --------------------------------------------------------

int32_t W_NumLumps(void)
{
    return wadPrimary.count;
}

int32_t W_NumFiles(void)
{
    return (int32_t)wadFiles.size();
}

WadFile *W_File(int32_t index)
{
    return index >= 0 && index < W_NumFiles() ? wadFiles[(size_t)index].get() : nullptr;
}

void W_Shutdown(void)
{
    W_CloseAuxiliary();
    W_FreeDirectory(wadPrimary);
    for (const std::unique_ptr<WadFile> &record : wadFiles)
        F_Close(record->handle);
    wadFiles.clear();
    iwadLoaded = false;
    loadingStartup = false;
    wadSelected = &wadPrimary;
}
