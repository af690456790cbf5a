// The lump directory as plug-ins see it: lump and data-file records, marker
// groups and the numbers of the auxiliary directory.
#ifndef QX_WAD_H
#define QX_WAD_H

#include "qx_types.h"

#include <time.h>  // F_ModTime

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

#endif
