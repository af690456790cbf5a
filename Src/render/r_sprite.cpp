// The sprite-lump records, found by lump number or appended.
#include "render/r_sprite.h"

#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/gl_walltex.h"

#include <cstring>
#include <vector>

// Points into the records vector, so an append may move the array: keep the index across installs,
// not a pointer.
SpriteLump *spriteLumps;
int32_t numSpriteLumps;

static std::vector<SpriteLump> records;

int32_t R_InstallSpriteLump(int32_t lump)
{
    if (lump < 0 || lump >= W_NumLumps())
        return -1;
    // A linear search keeps one record per lump, so installing the same lump again gives its old
    // index.
    for (int32_t i = 0; i < numSpriteLumps; i++) {
        if (spriteLumps[i].lump == lump)
            return i;
    }
    SpriteLump record;
    // When the patch header can't be read, the record is still appended, with its size and offsets
    // left at zero.
    std::memset(&record, 0, sizeof(record));
    record.lump = lump;
    PatchHeader header;
    const uint8_t *data = (const uint8_t *)W_CacheLumpNum(lump, TAG_CACHE);
    if (data && GL_ReadPatchHeader(data, (size_t)W_LumpLength(lump), &header)) {
        record.width = header.width;
        record.height = header.height;
        record.offsetX = header.leftOffset;
        record.offsetY = header.topOffset;
    }
    records.push_back(record);
    // Refreshed after each push_back, which may have reallocated the storage.
    spriteLumps = records.data();
    numSpriteLumps = (int32_t)records.size();
    return numSpriteLumps - 1;
}

SpriteLump *R_GetSpriteLump(int32_t index)
{
    return index >= 0 && index < numSpriteLumps ? &spriteLumps[index] : nullptr;
}

void R_ClearSpriteLumps(void)
{
    records.clear();
    spriteLumps = nullptr;
    numSpriteLumps = 0;
}
