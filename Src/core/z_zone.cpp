// Zone memory: blocks carved from a few large volumes, each block tagged so
// that classes of data are freed together, and purgable blocks (tag 100 and
// above) freed on demand when an allocation passes over them.
//
// Every data address is aligned to 16 bytes: the block header is a multiple
// of 16 and block sizes are rounded up to 16. One lock guards the allocator,
// since the network threads build texts in zone memory.
#include "core/z_zone.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#define ZONE_MIN_FRAGMENT 64    // a smaller remainder stays in the block it was cut from
#define ZONE_VOLUME_SLACK 4096  // added to a volume made for one large request
#define USER_IN_USE ((void *)2) // in use without an owner
#define USER_OWNER_MIN 256      // above this, user is the address of the owner's pointer

struct alignas(ZONE_ALIGN) ZoneBlock {
    size_t size;      // whole block, header included
    void *user;       // 0 free, 2 no owner, else the owner pointer's address
    int32_t tag;
    ZoneVolume *volume;
    int32_t id;       // ZONEID while in use
    ZoneBlock *next, *prev;
    size_t dataSize;  // the size the caller asked for
};

struct alignas(ZONE_ALIGN) ZoneArea {
    size_t size;
    ZoneBlock blockList;  // sentinel of the block ring
    ZoneBlock *rover;
};

struct ZoneVolume {
    ZoneArea *zone;
    size_t size;
    ZoneVolume *next;
};

static_assert(sizeof(ZoneBlock) == ZONE_BLOCK_HEADER_SIZE && sizeof(ZoneBlock) % ZONE_ALIGN == 0,
              "block header must keep data aligned");
static_assert(sizeof(ZoneArea) == ZONE_AREA_HEADER_SIZE && sizeof(ZoneArea) % ZONE_ALIGN == 0,
              "area header must keep blocks aligned");

static ZoneVolume *volumeRoot;
static size_t defaultVolumeSize = ZONE_VOLUME_SIZE;
static std::recursive_mutex zoneLock;

typedef std::lock_guard<std::recursive_mutex> ZoneGuard;

static bool IsFree(const ZoneBlock *block)
{
    return block->user == nullptr;
}

static bool HasOwner(const ZoneBlock *block)
{
    return (uintptr_t)block->user > USER_OWNER_MIN;
}

static ZoneBlock *BlockOf(void *ptr)
{
    return (ZoneBlock *)((char *)ptr - sizeof(ZoneBlock));
}

static void *DataOf(ZoneBlock *block)
{
    return (char *)block + sizeof(ZoneBlock);
}

static size_t RoundUp(size_t size)
{
    return (size + ZONE_ALIGN - 1) & ~(size_t)(ZONE_ALIGN - 1);
}

void Z_Init(size_t volumeSize)
{
    defaultVolumeSize = RoundUp(volumeSize);
    Z_Create(defaultVolumeSize);
}

ZoneVolume *Z_Create(size_t size)
{
    ZoneGuard guard(zoneLock);
    size = RoundUp(size);
    if (size < sizeof(ZoneArea) + sizeof(ZoneBlock))
        Con_Error("Z_Create: volume of %zu bytes is too small.\n", size);

    ZoneVolume *volume = (ZoneVolume *)std::calloc(1, sizeof(ZoneVolume));
    ZoneArea *area = (ZoneArea *)std::aligned_alloc(ZONE_ALIGN, size);
    if (!volume || !area)
        Con_Error("Z_Create: failed to allocate a volume of %zu bytes.\n", size);

    volume->zone = area;
    volume->size = size;
    volume->next = volumeRoot;
    volumeRoot = volume;

    area->size = size;
    ZoneBlock *first = (ZoneBlock *)(area + 1);
    ZoneBlock *sentinel = &area->blockList;
    std::memset(sentinel, 0, sizeof(*sentinel));
    sentinel->user = area;
    sentinel->tag = TAG_STATIC;
    sentinel->volume = volume;
    sentinel->next = sentinel->prev = first;

    std::memset(first, 0, sizeof(*first));
    first->size = size - sizeof(ZoneArea);
    first->next = first->prev = sentinel;
    area->rover = first;

    std::printf("Z_Create: New %.1f MB memory volume.\n", size / 1048576.0);
    return volume;
}

void Z_Shutdown(void)
{
    ZoneGuard guard(zoneLock);
    int count = 0;
    size_t total = 0;
    while (volumeRoot) {
        ZoneVolume *next = volumeRoot->next;
        count++;
        total += volumeRoot->size;
        std::free(volumeRoot->zone);
        std::free(volumeRoot);
        volumeRoot = next;
    }
    std::printf("Z_Shutdown: Used %i volumes, total %lu bytes.\n", count, (unsigned long)total);
}

// Merges the free block 'next' into its free neighbour 'block' before it.
static void MergeNext(ZoneBlock *block, ZoneArea *area)
{
    ZoneBlock *absorbed = block->next;
    block->size += absorbed->size;
    block->next = absorbed->next;
    block->next->prev = block;
    if (area->rover == absorbed)
        area->rover = block;
}

// Frees a block in use; returns the free block that now holds its space.
static ZoneBlock *FreeBlock(ZoneBlock *block)
{
    if (block->id != ZONEID)
        Con_Error("Z_Free: attempt to free pointer without ZONEID");
    ZoneArea *area = block->volume->zone;

    if (HasOwner(block))
        *(void **)block->user = nullptr;
    block->user = nullptr;
    block->tag = 0;
    block->volume = nullptr;
    block->id = 0;
    block->dataSize = 0;

    if (IsFree(block->prev)) {
        block = block->prev;
        MergeNext(block, area);
    }
    if (IsFree(block->next))
        MergeNext(block, area);
    return block;
}

void Z_Free(void *ptr)
{
    if (!ptr)
        return;
    ZoneGuard guard(zoneLock);
    FreeBlock(BlockOf(ptr));
}

// Next-fit search of one volume from its rover, purging what it passes.
static ZoneBlock *SearchVolume(ZoneVolume *volume, size_t needed)
{
    ZoneArea *area = volume->zone;
    ZoneBlock *base = area->rover;
    if (IsFree(base->prev))
        base = base->prev;
    ZoneBlock *stop = base->prev;
    ZoneBlock *rover = base;

    while (!IsFree(base) || base->size < needed) {
        if (rover == stop)
            return nullptr;
        if (!IsFree(rover)) {
            if (rover->tag < TAG_PURGABLE) {
                base = rover = rover->next;
            } else {
                ZoneBlock *before = base->prev;
                FreeBlock(rover);
                base = before->next;
                rover = base->next;
            }
        } else {
            rover = rover->next;
        }
    }
    return base;
}

// Cuts the needed size from the front of a free block.
static void SplitBlock(ZoneBlock *base, size_t needed)
{
    size_t extra = base->size - needed;
    if (extra <= ZONE_MIN_FRAGMENT)
        return;
    ZoneBlock *rest = (ZoneBlock *)((char *)base + needed);
    std::memset(rest, 0, sizeof(*rest));
    rest->size = extra;
    rest->prev = base;
    rest->next = base->next;
    rest->next->prev = rest;
    base->next = rest;
    base->size = needed;
}

void *Z_Malloc(size_t size, int32_t tag, void *user)
{
    if (size == 0)
        return nullptr;
    if (size > SIZE_MAX / 2)
        Con_Error("Z_Malloc: request of %zu bytes is too large.\n", size);
    if (!user && tag >= TAG_PURGABLE)
        Con_Error("Z_Malloc: an owner is required for purgable blocks.\n");

    ZoneGuard guard(zoneLock);
    size_t needed = RoundUp(size) + sizeof(ZoneBlock);
    ZoneVolume *volume = volumeRoot;
    ZoneBlock *base = nullptr;
    for (; volume; volume = volume->next) {
        base = SearchVolume(volume, needed);
        if (base)
            break;
    }
    if (!base) {
        size_t volumeSize = needed + ZONE_VOLUME_SLACK;
        if (volumeSize < defaultVolumeSize)
            volumeSize = defaultVolumeSize;
        volume = Z_Create(volumeSize);
        base = SearchVolume(volume, needed);
    }

    SplitBlock(base, needed);
    void *data = DataOf(base);
    if (user) {
        base->user = user;
        *(void **)user = data;
    } else {
        base->user = USER_IN_USE;
    }
    base->tag = tag;
    base->volume = volume;
    base->id = ZONEID;
    base->dataSize = size;
    volume->zone->rover = base->next;
    return data;
}

void *Z_Calloc(size_t size, int32_t tag, void *user)
{
    void *data = Z_Malloc(size, tag, user);
    if (data)
        std::memset(data, 0, size);
    return data;
}

static ZoneBlock *CheckedBlock(void *ptr, const char *message)
{
    ZoneBlock *block = BlockOf(ptr);
    if (block->id != ZONEID)
        Con_Error("%s", message);
    return block;
}

// Moves a block's contents into a new block of the same tag, without owner.
static void *Reallocate(void *ptr, size_t size, int32_t tag, bool zeroRest)
{
    if (!ptr)
        return zeroRest ? Z_Calloc(size, tag, nullptr) : Z_Malloc(size, tag, nullptr);
    ZoneGuard guard(zoneLock);
    ZoneBlock *old = CheckedBlock(ptr, "Z_Realloc: block without ZONEID");
    size_t oldSize = old->dataSize;
    void *data = Z_Malloc(size, old->tag, nullptr);
    if (data) {
        std::memcpy(data, ptr, oldSize < size ? oldSize : size);
        if (zeroRest && size > oldSize)
            std::memset((char *)data + oldSize, 0, size - oldSize);
    }
    Z_Free(ptr);
    return data;
}

void *Z_Realloc(void *ptr, size_t size, int32_t tag)
{
    return Reallocate(ptr, size, tag, false);
}

void *Z_Recalloc(void *ptr, size_t size, int32_t tag)
{
    return Reallocate(ptr, size, tag, true);
}

void Z_FreeTags(int32_t lowTag, int32_t highTag)
{
    ZoneGuard guard(zoneLock);
    for (ZoneVolume *volume = volumeRoot; volume; volume = volume->next) {
        ZoneBlock *sentinel = &volume->zone->blockList;
        for (ZoneBlock *block = sentinel->next; block != sentinel;) {
            if (!IsFree(block) && block->tag >= lowTag && block->tag <= highTag)
                block = FreeBlock(block);
            block = block->next;
        }
    }
}

void Z_ChangeTag(void *ptr, int32_t tag)
{
    ZoneGuard guard(zoneLock);
    ZoneBlock *block = CheckedBlock(ptr, "Z_ChangeTag: modifying a block without ZONEID");
    if (tag >= TAG_PURGABLE && (uintptr_t)block->user < USER_OWNER_MIN)
        Con_Error("Z_ChangeTag: an owner is required for purgable blocks");
    block->tag = tag;
}

void Z_ChangeUser(void *ptr, void *user)
{
    ZoneGuard guard(zoneLock);
    CheckedBlock(ptr, "Z_ChangeUser: block without ZONEID")->user = user;
}

int32_t Z_GetTag(void *ptr)
{
    ZoneGuard guard(zoneLock);
    return CheckedBlock(ptr, "Z_GetTag: block without ZONEID")->tag;
}

static void CheckVolume(ZoneVolume *volume)
{
    ZoneBlock *sentinel = &volume->zone->blockList;
    for (ZoneBlock *block = sentinel->next; block->next != sentinel; block = block->next) {
        if (block->size == 0)
            Con_Error("Z_CheckHeap: zero-size block\n");
        if ((char *)block + block->size != (char *)block->next)
            Con_Error("Z_CheckHeap: block size does not touch the next block\n");
        if (block->next->prev != block)
            Con_Error("Z_CheckHeap: next block doesn't have proper back link\n");
        if (IsFree(block) && IsFree(block->next))
            Con_Error("Z_CheckHeap: two consecutive free blocks\n");
        if (block->user == (void *)-1)
            Con_Error("Z_CheckHeap: bad user pointer %p\n", block->user);
    }
}

void Z_CheckHeap(void)
{
    ZoneGuard guard(zoneLock);
    for (ZoneVolume *volume = volumeRoot; volume; volume = volume->next)
        CheckVolume(volume);
}
