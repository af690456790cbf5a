// State shared by the two halves of the lump directory: loading (w_wad.cpp)
// and lump access with the cache (w_cache.cpp). Not for other modules.
#ifndef W_LOCAL_H
#define W_LOCAL_H

#include "core/w_wad.h"

#include <memory>
#include <vector>

// The lumps of a directory and their cache: one data address per lump, each
// a zone block whose owner is its own slot (purging clears the slot). Both
// arrays are TAG_STATIC zone blocks of count entries.
struct LumpDirectory {
    LumpInfo *lumps;
    void **cache;
    int32_t count;
};

extern LumpDirectory wadPrimary;
extern LumpDirectory wadAuxiliary;
extern LumpDirectory *wadSelected;  // the one the last numbered access chose
extern std::vector<std::unique_ptr<WadFile>> wadFiles;

int32_t W_AuxiliaryOpen(void);

#endif
