// The lump directory as plug-ins see it: lump and data-file records, marker
// groups and the numbers of the auxiliary directory.
#ifndef QX_WAD_H
#define QX_WAD_H

#include "qx_types.h"

#define AUX_LUMP_BASE 1000000000  // lumps of the auxiliary WAD are numbered from here
#define TAG_LUMPNAME 100000       // W_CacheLumpNum with it gives the lump's name

enum LumpGroup { LUMP_GROUP_NONE, LUMP_GROUP_FLATS, LUMP_GROUP_SPRITES };

enum WadFileFlag { WADF_RUNTIME = 0x1 };  // loaded after start-up

struct VirtualFile;

typedef struct LumpInfo {
    char name[9];  // 8 characters as stored (not terminated when 8 long), then a NUL
    struct VirtualFile *handle;
    int32_t position;
    int32_t size;
    int32_t reserved;
    int32_t group;  // LumpGroup
} LumpInfo;

typedef struct WadFile {
    char path[256];  // as loaded, with '/' separators
    int32_t numLumps;
    int32_t flags;  // WadFileFlag
    struct VirtualFile *handle;
    uint8_t iwad;
} WadFile;

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each export, X when built. Still to come: the P
// rows. qx_exports.h gathers every family's list into the ordinal table.
#define QX_WAD_EXPORTS(X, P) \
    X(14, W_CheckNumForName) \
    X(15, W_GetNumForName) \
    X(16, W_LumpLength) \
    X(17, W_GetLumpInfo) \
    X(18, W_ReadLump) \
    X(19, W_CacheLumpNum) \
    X(20, W_CacheLumpName) \
    X(21, W_ChangeCacheTag) \
    X(22, W_LumpSourceFile) \
    X(23, W_IWADIdentification) \
    X(239, W_LumpFromIWAD) \
    X(247, W_OpenAuxiliary) \
    /* end of list */

// Lump numbers below AUX_LUMP_BASE select the primary directory, the others
// the auxiliary one; lookups by name search the directory selected last.
// The newest lump of the name (upper-cased, cut to 8) in the selected directory; -1 when missing.
QX_API int32_t W_CheckNumForName(const char *name);
// W_CheckNumForName, with a missing lump a fatal error.
QX_API int32_t W_GetNumForName(const char *name);
// The lump's size in bytes; a lump number outside the directory is a fatal error.
QX_API int32_t W_LumpLength(int32_t lump);
// The lump's record; null outside the directory.
QX_API LumpInfo *W_GetLumpInfo(int32_t lump);
// Copies the whole lump into dest, which holds W_LumpLength bytes.
QX_API void W_ReadLump(int32_t lump, void *dest);
// The lump in a zone block of the tag, kept while cached; TAG_LUMPNAME gives the name, an empty
// lump null.
QX_API void *W_CacheLumpNum(int32_t lump, int32_t tag);
// W_CacheLumpNum of W_GetNumForName.
QX_API void *W_CacheLumpName(const char *name, int32_t tag);
// Gives the lump's cached block a new tag (purgable ones let it go).
QX_API void W_ChangeCacheTag(int32_t lump, int32_t tag);
// The record of the file the lump came from; an auxiliary lump gives one with an empty path.
QX_API WadFile *W_LumpSourceFile(int32_t lump);
// The identification number of the first IWAD loaded; 0 without one.
QX_API int32_t W_IWADIdentification(void);
// 1 when the lump comes from an IWAD.
QX_API int32_t W_LumpFromIWAD(int32_t lump);
// Replaces the auxiliary WAD with the file and selects it; returns AUX_LUMP_BASE.
QX_API int32_t W_OpenAuxiliary(const char *path);

#endif
