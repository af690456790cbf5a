// Zone memory: tagged blocks in large volumes, purgable caches with owners.
#ifndef Z_ZONE_H
#define Z_ZONE_H

#include "qx_exports.h"

#define ZONEID 0x1D4A11

// The purge tags and the exported functions are in qx_zone.h.

#define ZONE_VOLUME_SIZE ((size_t)0x2000000)  // 32 MB

// Layout: a volume starts with an area header and ends with a sentinel
// block; every block starts with a block header and holds its data rounded
// up to ZONE_ALIGN bytes.
#define ZONE_ALIGN 16
#define ZONE_AREA_HEADER_SIZE 64  // the area's own bytes: its header and the sentinel
#define ZONE_BLOCK_HEADER_SIZE 32

struct ZoneVolume;

// Creates the first volume (ZONE_VOLUME_SIZE, or the given size for tests).
void Z_Init(size_t volumeSize = ZONE_VOLUME_SIZE);
ZoneVolume *Z_Create(size_t size);
void Z_ChangeUser(void *ptr, void *user);
int32_t Z_GetTag(void *ptr);
void Z_Shutdown(void);

#endif
