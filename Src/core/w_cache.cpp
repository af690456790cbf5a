// Lump access: selecting a directory by lump number, lookups by name, reads,
// the lump cache, the files behind lumps and the listing of loaded maps.
#include "core/w_local.h"

#include "core/fs_dir.h"
#include "core/fs_vfile.h"
#include "core/m_util.h"
#include "core/z_zone.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Turns lump numbers and names into directory entries, bytes and cached blocks. A numbered access
// first goes through W_SelectLumpNum, which sets the shared wadSelected and gives an index local
// to that directory; the index is then range-checked before the lump or cache arrays are touched.
// Name lookups search whichever directory the last access left selected, so their result depends
// on call order. The identification and map listing code reads wadPrimary directly and leaves the
// selection alone.
#define LUMP_NAME_LENGTH 8
#define MAP_EPISODES 10      // episode 0 is MAPxx, 1 to 9 are ExMy
#define MAPS_PER_EPISODE 9
#define MAPS_WITHOUT_EPISODE 99
#define PWAD_NAME_LENGTH 64

// W_LumpSourceFile returns the address of this one shared record, so its result is never null.
static WadFile noFile;  // the file of a lump that no loaded file holds

// Lump numbers from AUX_LUMP_BASE up belong to the auxiliary WAD: AUX_LUMP_BASE + 5 selects it and
// gives 5. The selection stays after the call. A negative number selects the primary directory and
// comes back unchanged, so the caller must still check the index.
int32_t W_SelectLumpNum(int32_t lump)
{
    if (lump < AUX_LUMP_BASE) {
        wadSelected = &wadPrimary;
        return lump;
    }
    if (!W_AuxiliaryOpen())
        Con_Error("W_UseAuxiliary: WAD not opened.");
    wadSelected = &wadAuxiliary;
    return lump - AUX_LUMP_BASE;
}

static int W_InDirectory(const LumpDirectory &dir, int32_t index)
{
    // As unsigned, -1 becomes 4294967295, which is above every possible count, so one comparison
    // covers both ends.
    return (uint32_t)index < (uint32_t)dir.count;
}

// Index checks compare without sign, so negative numbers fail too.
static void W_CheckIndex(const char *caller, int32_t index)
{
    if (!W_InDirectory(*wadSelected, index))
        Con_Error("%s: %i >= numlumps", caller, index);
}

// The name is upper-cased and zero-padded to eight bytes because the whole field is compared;
// characters after the eighth are ignored. Gives -1 when nothing matches.
static int32_t W_FindLump(const LumpDirectory &dir, const char *name)
{
    char wanted[LUMP_NAME_LENGTH] = {0};
    for (size_t i = 0; i < LUMP_NAME_LENGTH && name[i]; i++)
        wanted[i] = (char)std::toupper((unsigned char)name[i]);
    // Searching from the end lets the last of several lumps with the same name win.
    for (int32_t i = dir.count - 1; i >= 0; i--) {
        if (!std::memcmp(dir.lumps[i].name, wanted, LUMP_NAME_LENGTH))
            return i;
    }
    return -1;
}

int32_t W_CheckNumForName(const char *name)
{
    if (!name || !name[0]) {
        if (verbose > 1)
            Con_Message("W_CheckNumForName: Empty name.\n");
        return -1;
    }
    int32_t index = W_FindLump(*wadSelected, name);
    // The base is added back so that the number leads W_SelectLumpNum to the same directory again.
    if (index >= 0)
        return index + (wadSelected == &wadAuxiliary ? AUX_LUMP_BASE : 0);
    if (verbose > 1)
        Con_Message("W_CheckNumForName: \"%s\" not found.\n", name);
    return -1;
}

int32_t W_GetNumForName(const char *name)
{
    int32_t lump = W_CheckNumForName(name);
    if (lump < 0)
        Con_Error("W_GetNumForName: %s not found!", name);
    return lump;
}

int32_t W_LumpLength(int32_t lump)
{
    int32_t index = W_SelectLumpNum(lump);
    W_CheckIndex("W_LumpLength", index);
    return wadSelected->lumps[index].size;
}

// Unlike W_LumpLength, a bad number gives null here instead of the fatal error.
LumpInfo *W_GetLumpInfo(int32_t lump)
{
    int32_t index = W_SelectLumpNum(lump);
    return W_InDirectory(*wadSelected, index) ? &wadSelected->lumps[index] : nullptr;
}

static const LumpInfo &W_CheckedLump(const char *caller, int32_t index)
{
    W_CheckIndex(caller, index);
    return wadSelected->lumps[index];
}

// Reads bytes of a lump from offset, never past its end; fewer than length
// is fatal.
static void W_ReadBytes(const char *caller, int32_t index, void *dest, int32_t offset,
                        int32_t length)
{
    const LumpInfo &lump = W_CheckedLump(caller, index);
    // With size 100, offset 90 and length 20, 10 bytes are available and read, and the check below
    // then fails because 10 is less than 20. An offset outside the lump leaves nothing available.
    int32_t available = offset < 0 || offset > lump.size ? 0 : lump.size - offset;
    int32_t wanted = length < 0 ? 0 : length < available ? length : available;
    // Lumps of one file share its handle, so the position left by an earlier read cannot be relied
    // on. The sum is made in 64 bits so that it cannot overflow.
    F_Seek(lump.handle, (int64_t)lump.position + offset, 0);
    size_t got = wanted ? F_Read(dest, (size_t)wanted, lump.handle) : 0;
    // The signed comparison lets a negative length pass as an empty read; compared as size_t it
    // would become huge and fail.
    if ((int64_t)got < length)
        Con_Error("%s: only read %i of %i on lump %i", caller, (int)got, length, index);
}

// Selects like every numbered access, so a primary lump number reads the
// primary lump also while the auxiliary WAD is selected.
void W_ReadLump(int32_t lump, void *dest)
{
    int32_t index = W_SelectLumpNum(lump);
    W_ReadBytes("W_ReadLump", index, dest, 0, W_CheckedLump("W_ReadLump", index).size);
}

void W_ReadLumpSection(int32_t lump, void *dest, int32_t offset, int32_t length)
{
    W_ReadBytes("W_ReadLumpSection", W_SelectLumpNum(lump), dest, offset, length);
}

void *W_CacheLumpNum(int32_t lump, int32_t tag)
{
    // Shared by all TAG_LUMPNAME calls: each overwrites the name the previous one returned. Only
    // eight bytes are ever copied in, so the ninth stays zero and ends the string.
    static char lumpName[LUMP_NAME_LENGTH + 1];
    int32_t index = W_SelectLumpNum(lump);
    W_CheckIndex("W_CacheLumpNum", index);
    LumpDirectory &dir = *wadSelected;
    if (tag == TAG_LUMPNAME) {
        std::memcpy(lumpName, dir.lumps[index].name, LUMP_NAME_LENGTH);
        return lumpName;
    }
    // A hit only changes the tag, so the newest caller decides it for everyone who holds the
    // block.
    if (dir.cache[index]) {
        Z_ChangeTag(dir.cache[index], tag);
        return dir.cache[index];
    }
    // The zone gives no block for an empty lump: its data is null.
    void *data = Z_Malloc((size_t)dir.lumps[index].size, tag, &dir.cache[index]);
    // For an empty lump the wanted count is 0, so F_Read is not called and the null data is not
    // touched.
    W_ReadBytes("W_ReadLump", index, data, 0, dir.lumps[index].size);
    return data;
}

void *W_CacheLumpName(const char *name, int32_t tag)
{
    return W_CacheLumpNum(W_GetNumForName(name), tag);
}

// A lump that is not cached or not in the directory is ignored, and nothing is loaded.
void W_ChangeCacheTag(int32_t lump, int32_t tag)
{
    int32_t index = W_SelectLumpNum(lump);
    if (W_InDirectory(*wadSelected, index) && wadSelected->cache[index])
        Z_ChangeTag(wadSelected->cache[index], tag);
}

// The loaded file that holds a lump; null for the auxiliary WAD.
static WadFile *W_FileOfHandle(const VirtualFile *handle)
{
    for (const std::unique_ptr<WadFile> &record : wadFiles) {
        if (record->handle == handle)
            return record.get();
    }
    return nullptr;
}

WadFile *W_LumpSourceFile(int32_t lump)
{
    int32_t index = W_SelectLumpNum(lump);
    if (!W_InDirectory(*wadSelected, index))
        Con_Error("W_LumpSourceFile: Bad lump number: %i.", lump);
    WadFile *record = W_FileOfHandle(wadSelected->lumps[index].handle);
    return record ? record : &noFile;
}

int32_t W_LumpFromIWAD(int32_t lump)
{
    int32_t index = W_SelectLumpNum(lump);
    if (!W_InDirectory(*wadSelected, index))
        return 0;
    const WadFile *record = W_FileOfHandle(wadSelected->lumps[index].handle);
    return record && record->iwad;
}

// Adds the sizes and name bytes of the file's primary lumps, wrapping at 32 bits. An empty lump
// named MAP01 adds 77 + 65 + 80 + 48 + 49 = 319. Lump order does not affect the result; an unknown
// file gives 0.
int32_t W_FileIdentification(int32_t fileIndex)
{
    const WadFile *record = W_File(fileIndex);
    if (!record)
        return 0;
    uint32_t sum = 0;
    for (int32_t i = 0; i < wadPrimary.count; i++) {
        const LumpInfo &lump = wadPrimary.lumps[i];
        if (lump.handle != record->handle)
            continue;
        sum += (uint32_t)lump.size;
        // The signed char cast makes bytes from 128 up count as negative on every platform,
        // whatever the sign of plain char, so the sum stays the same.
        for (int k = 0; k < LUMP_NAME_LENGTH; k++)
            sum += (uint32_t)(int32_t)(signed char)lump.name[k];
    }
    return (int32_t)sum;
}

static int32_t W_FirstIWADFile(void)
{
    for (int32_t i = 0; i < W_NumFiles(); i++) {
        if (W_File(i)->iwad)
            return i;
    }
    return -1;
}

int32_t W_IWADIdentification(void)
{
    int32_t index = W_FirstIWADFile();
    return index < 0 ? 0 : W_FileIdentification(index);
}

void W_GetIWADFileName(char *buffer, size_t length)
{
    if (!length)
        return;
    // Set first so that a missing IWAD or a name that does not fit leaves an empty string, never a
    // shortened name.
    buffer[0] = 0;
    int32_t index = W_FirstIWADFile();
    char name[DIR_MAX_PATH];
    if (index < 0 || !Dir_FileNamePart(W_File(index)->path, name) || std::strlen(name) >= length)
        return;
    for (size_t i = 0; name[i]; i++)
        buffer[i] = (char)std::toupper((unsigned char)name[i]);
    buffer[std::strlen(name)] = 0;
}

static int W_EndsWith(const char *text, const char *end)
{
    size_t length = std::strlen(text), endLength = std::strlen(end);
    return length >= endLength && !strcasecmp(text + length - endLength, end);
}

// Nothing here empties the buffer; its content on entry is up to the caller.
void W_GetPWADFileNames(char *buffer, size_t length, char separator)
{
    char name[DIR_MAX_PATH];
    for (int32_t i = 0; i < W_NumFiles(); i++) {
        const WadFile *record = W_File(i);
        if (record->iwad || !Dir_FileNamePart(record->path, name))
            continue;
        if (W_EndsWith(name, "gwa") || !strcasecmp(name, "quellmar.wad"))
            continue;
        Util_AppendWord(name, PWAD_NAME_LENGTH, separator, buffer, length);
    }
}

static void W_MapName(int32_t episode, int32_t map, char *name, size_t size)
{
    if (episode == 0)
        std::snprintf(name, size, "MAP%02i", (int)map);
    else
        std::snprintf(name, size, "E%iM%i", (int)episode, (int)map);
}

static void W_PrintMapRun(int32_t episode, int32_t first, int32_t last, const WadFile *file)
{
    char from[16], to[16];
    W_MapName(episode, first, from, sizeof(from));
    W_MapName(episode, last, to, sizeof(to));
    // Two maps print as MAP01,MAP02 and three as MAP01-MAP03.
    const char *joint = last - first + 1 > 2 ? "-" : ",";
    if (first == last)
        Con_Message("  %s: %s\n", from, Util_DisplayPath(file->path));
    else
        Con_Message("  %s%s%s: %s\n", from, joint, to, Util_DisplayPath(file->path));
}

// Compares paths without case, so separate records of one path count as the same file. Null equals
// nothing, not even another null, which ends a run at a missing map.
static int W_SameFile(const WadFile *a, const WadFile *b)
{
    return a && b && !strcasecmp(a->path, b->path);
}

// Runs of consecutive maps that come from the same file, one line each.
void W_PrintLoadedMaps(void)
{
    char name[16];
    for (int32_t episode = 0; episode < MAP_EPISODES; episode++) {
        int32_t maps = episode ? MAPS_PER_EPISODE : MAPS_WITHOUT_EPISODE;
        // Slot 0 is unused so that maps index directly; the slot after the last map stays null and
        // closes a run that reaches the end.
        std::vector<const WadFile *> source((size_t)maps + 2, nullptr);
        for (int32_t map = 1; map <= maps; map++) {
            W_MapName(episode, map, name, sizeof(name));
            int32_t index = W_FindLump(wadPrimary, name);
            if (index >= 0)
                source[(size_t)map] = W_FileOfHandle(wadPrimary.lumps[index].handle);
        }
        // 0 means that no run is open. With maps 1 to 3 from one file and 4 from another, pass 4
        // prints 1 to 3 and opens a run at 4; if map 5 is missing, pass 5 prints 4 and resets this
        // to 0.
        int32_t runStart = 0;
        for (int32_t map = 1; map <= maps + 1; map++) {
            if (runStart && W_SameFile(source[(size_t)map], source[(size_t)runStart]))
                continue;
            if (runStart)
                W_PrintMapRun(episode, runStart, map - 1, source[(size_t)runStart]);
            runStart = source[(size_t)map] ? map : 0;
        }
    }
}
