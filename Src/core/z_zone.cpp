// Zone memory: blocks carved from a few large volumes, each block tagged so
// that classes of data are freed together, and purgable blocks (tag 100 and
// above) freed on demand when an allocation's search passes over them.
//
// Layout: every block has a 32-byte header in front of data aligned to 16
// bytes, with its own size and the size of the block before it, so that
// both neighbours are found from it; the blocks of a volume lie in address
// order up to the sentinel at the volume's end, after which the ring goes
// on at the first block. Neighbouring free blocks are always merged.
//
// Finding room: every free block sits in a bin by its size (one bin for
// each 16-byte size below 4 KB, then sixteen bins for each power of two),
// linked through its data bytes, with a bitmap of the bins in use. A
// request takes, in this order: a free block of exactly its size; the free
// block at the newest volume's rover (the next-fit case, so that
// consecutive requests lie side by side); the first block of the smallest
// bin whose blocks all fit; any block of its own bin that fits. Only when
// no free block fits does the next-fit walk from each volume's rover run,
// freeing the purgable blocks it passes over until the room it has merged
// is big enough; then comes a new volume. So no allocation walks blocks in
// use while free room exists, and purging still happens only in a search
// that needs the room. Every allocation moves its volume's rover to the
// block after it.
//
// A purge by tag walks each volume in address order and frees each run of
// neighbouring blocks at once; one that keeps the static blocks starts at a
// mark below which every block in use is static, so that the static data
// of start-up is not walked at every map change.
//
// One lock guards the allocator, since the network threads build texts in
// zone memory.
#include "core/z_zone.h"

#include "core/sys_thread.h"

#include <atomic>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#define ZONE_MIN_FRAGMENT 64    // a smaller remainder stays in the block it was cut from
#define ZONE_VOLUME_SLACK 4096  // added to a volume made for one large request
#define ZONE_MAX_VOLUMES 0xFFFF // a block names its volume in 16 bits
#define ZONE_MAX_UNITS UINT32_MAX  // sizes are counted in ZONE_ALIGN units of 32 bits
#define ZONE_MAX_REQUEST ((size_t)1 << 35)  // far below what the units can count
#define USER_IN_USE ((void *)2) // in use without an owner
#define USER_OWNER_MIN 256      // above this, user is the address of the owner's pointer

// The fields read and written on a neighbour (user, prevFree) share the
// first 16 bytes, so that they lie in one cache line.
struct alignas(ZONE_ALIGN) ZoneBlock {
    void *user;          // 0 free, 2 no owner, else the owner pointer's address
    int32_t tag;
    uint16_t volume;     // the volume's index, kept while the block is free
    uint8_t slack;       // data bytes beyond the request
    uint8_t prevFree;    // the block before is free (spares reading its header)
    uint32_t units;      // whole block, header included; 0 for the sentinel
    uint32_t prevUnits;  // the block before; 0 for the first, after the sentinel
    int32_t id;          // ZONEID while in use
    int32_t unused;
};

// A free block's place in its bin, in the block's data bytes.
struct ZoneBinLinks {
    ZoneBlock *next, *prev;
};

// The start of a volume's memory; the sentinel of the block ring, a block
// that is never free, ends it.
struct alignas(ZONE_ALIGN) ZoneArea {
    size_t size;
    ZoneBlock *rover;
    ZoneBlock *tagged;  // no block before it is in use with a tag but TAG_STATIC
};

struct ZoneVolume {
    ZoneArea *zone;
    size_t size;
    ZoneVolume *next;
    uint16_t index;    // in volumeTable
    int32_t purgable;  // blocks in use with a purgable tag
};

static_assert(sizeof(ZoneBlock) == ZONE_BLOCK_HEADER_SIZE && sizeof(ZoneBlock) % ZONE_ALIGN == 0,
              "block header must keep data aligned");
static_assert(sizeof(ZoneArea) + sizeof(ZoneBlock) == ZONE_AREA_HEADER_SIZE &&
                  sizeof(ZoneArea) % ZONE_ALIGN == 0,
              "area header must keep blocks aligned");
static_assert(sizeof(ZoneBinLinks) <= ZONE_ALIGN, "every free block has room for its links");

static ZoneVolume *volumeRoot;                // newest first
static ZoneVolume *volumeTable[ZONE_MAX_VOLUMES];  // by index
static size_t volumeCount;
static size_t defaultVolumeSize = ZONE_VOLUME_SIZE;

//
// The lock
//

// Recursive, so that a fatal error raised inside the zone can still run the
// shutdown, which frees zone memory. While no thread started with
// Sys_StartThread runs, the caller is the engine's only thread and takes no
// lock at all; otherwise one atomic exchange when uncontended, and a thread
// that finds it taken yields until it is free.
static std::atomic<uintptr_t> zoneOwner;  // the holder's mark, 0 when free
static int zoneDepth;                     // the holder's nested guards
static thread_local char zoneThreadMark;  // its address tells threads apart

// No other engine thread, and no guard of this one open: the zone is the
// caller's alone and needs no lock.
static bool Z_ZoneUnshared(void)
{
    return !zoneOwner.load(std::memory_order_relaxed) && !Sys_ThreadsRunning();
}

struct ZoneGuard {
    ZoneGuard()
    {
        uintptr_t self = (uintptr_t)&zoneThreadMark;
        if (zoneOwner.load(std::memory_order_relaxed) == self) {
            zoneDepth++;
            return;
        }
        if (!Sys_ThreadsRunning()) {
            locked = false;
            return;
        }
        uintptr_t expected = 0;
        while (!zoneOwner.compare_exchange_weak(expected, self, std::memory_order_acquire,
                                                std::memory_order_relaxed)) {
            expected = 0;
            std::this_thread::yield();
        }
        zoneDepth = 1;
    }
    ~ZoneGuard()
    {
        if (locked && --zoneDepth == 0)
            zoneOwner.store(0, std::memory_order_release);
    }
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;
    bool locked = true;
};

//
// Blocks
//

static bool Z_IsFree(const ZoneBlock *block)
{
    return block->user == nullptr;
}

static bool Z_HasOwner(const ZoneBlock *block)
{
    return (uintptr_t)block->user > USER_OWNER_MIN;
}

static ZoneBlock *Z_BlockOf(void *ptr)
{
    return (ZoneBlock *)((char *)ptr - sizeof(ZoneBlock));
}

static void *Z_DataOf(ZoneBlock *block)
{
    return (char *)block + sizeof(ZoneBlock);
}

static size_t Z_RoundUp(size_t size)
{
    return (size + ZONE_ALIGN - 1) & ~(size_t)(ZONE_ALIGN - 1);
}

static ZoneVolume *Z_VolumeOf(const ZoneBlock *block)
{
    return volumeTable[block->volume];
}

static size_t Z_SizeOf(const ZoneBlock *block)
{
    return (size_t)block->units * ZONE_ALIGN;
}

static uint32_t Z_UnitsOf(size_t size)
{
    return (uint32_t)(size / ZONE_ALIGN);
}

static ZoneBlock *Z_FirstBlock(ZoneArea *area)
{
    return (ZoneBlock *)(area + 1);
}

static ZoneBlock *Z_Sentinel(ZoneArea *area)
{
    return (ZoneBlock *)((char *)area + area->size) - 1;
}

// The neighbours in memory: Z_After of any block but the sentinel, Z_Before of
// any block but the first (as of a block whose prevFree is set).
static ZoneBlock *Z_After(ZoneBlock *block)
{
    return (ZoneBlock *)((char *)block + Z_SizeOf(block));
}

static ZoneBlock *Z_Before(ZoneBlock *block)
{
    return (ZoneBlock *)((char *)block - (size_t)block->prevUnits * ZONE_ALIGN);
}

// The neighbours in the ring: after the sentinel comes the first block.
static ZoneBlock *Z_Next(ZoneBlock *block)
{
    return block->units ? Z_After(block) : Z_FirstBlock(Z_VolumeOf(block)->zone);
}

static ZoneBlock *Z_Prev(ZoneBlock *block)
{
    return block->prevUnits ? Z_Before(block) : Z_Sentinel(Z_VolumeOf(block)->zone);
}

// A block's size has changed: the block after it learns the new size.
static void Z_ResizeBlock(ZoneBlock *block, size_t size)
{
    block->units = Z_UnitsOf(size);
    Z_After(block)->prevUnits = block->units;
}

// Purgable blocks are counted in each volume, so that a volume without
// them is not searched.
static void Z_CountPurgable(ZoneBlock *block, int32_t change)
{
    if (block->tag >= TAG_PURGABLE)
        Z_VolumeOf(block)->purgable += change;
}

//
// Bins of free blocks
//

#define ZONE_EXACT_BINS 256  // whole-block sizes below 4 KB, one bin for each
#define ZONE_EXACT_LEVEL 8   // log2 of ZONE_EXACT_BINS
#define ZONE_SUB_BINS 16     // bins for each power of two above
#define ZONE_SUB_LEVEL 4     // log2 of ZONE_SUB_BINS
#define ZONE_BIN_COUNT (ZONE_EXACT_BINS + (64 - ZONE_EXACT_LEVEL) * ZONE_SUB_BINS)
#define ZONE_BIN_WORDS (ZONE_BIN_COUNT / 64)

static ZoneBlock *binHead[ZONE_BIN_COUNT];
static uint64_t binMap[ZONE_BIN_WORDS];  // a bit for each bin that holds a block

static ZoneBinLinks *Z_LinksOf(ZoneBlock *block)
{
    return (ZoneBinLinks *)Z_DataOf(block);
}

static uint32_t Z_BinOf(size_t size)
{
    size_t units = size / ZONE_ALIGN;
    if (units < ZONE_EXACT_BINS)
        return (uint32_t)units;
    uint32_t level = (uint32_t)std::bit_width(units) - 1;
    uint32_t step = (uint32_t)(units >> (level - ZONE_SUB_LEVEL)) & (ZONE_SUB_BINS - 1);
    return ZONE_EXACT_BINS + (level - ZONE_EXACT_LEVEL) * ZONE_SUB_BINS + step;
}

// The smallest block size of a bin.
static size_t Z_BinLow(uint32_t bin)
{
    if (bin < ZONE_EXACT_BINS)
        return (size_t)bin * ZONE_ALIGN;
    uint32_t level = (bin - ZONE_EXACT_BINS) / ZONE_SUB_BINS + ZONE_EXACT_LEVEL;
    size_t step = (bin - ZONE_EXACT_BINS) % ZONE_SUB_BINS;
    return ((ZONE_SUB_BINS + step) << (level - ZONE_SUB_LEVEL)) * ZONE_ALIGN;
}

static void Z_SetBinBit(uint32_t bin, bool set)
{
    uint64_t bit = (uint64_t)1 << (bin % 64);
    binMap[bin / 64] = set ? binMap[bin / 64] | bit : binMap[bin / 64] & ~bit;
}

// A free block goes first in its bin.
static inline void Z_Bin(ZoneBlock *block)
{
    uint32_t bin = Z_BinOf(Z_SizeOf(block));
    ZoneBinLinks *links = Z_LinksOf(block);
    links->prev = nullptr;
    links->next = binHead[bin];
    if (links->next)
        Z_LinksOf(links->next)->prev = block;
    else
        Z_SetBinBit(bin, true);
    binHead[bin] = block;
}

static inline void Z_Unbin(ZoneBlock *block)
{
    ZoneBinLinks *links = Z_LinksOf(block);
    if (links->next)
        Z_LinksOf(links->next)->prev = links->prev;
    if (links->prev) {
        Z_LinksOf(links->prev)->next = links->next;
        return;
    }
    uint32_t bin = Z_BinOf(Z_SizeOf(block));
    binHead[bin] = links->next;
    if (!links->next)
        Z_SetBinBit(bin, false);
}

// The first bin from this one that holds a block; ZONE_BIN_COUNT for none.
static uint32_t Z_FirstBinFrom(uint32_t bin)
{
    uint32_t word = bin / 64;
    uint64_t bits = binMap[word] & (~(uint64_t)0 << (bin % 64));
    while (!bits) {
        if (++word == ZONE_BIN_WORDS)
            return ZONE_BIN_COUNT;
        bits = binMap[word];
    }
    return word * 64 + (uint32_t)std::countr_zero(bits);
}

//
// Volumes
//

void Z_Init(size_t volumeSize)
{
    defaultVolumeSize = Z_RoundUp(volumeSize);
    Z_Create(defaultVolumeSize);
}

static ZoneVolume *Z_CreateVolume(size_t size)
{
    size = Z_RoundUp(size);
    if (size < ZONE_AREA_HEADER_SIZE + sizeof(ZoneBlock) + ZONE_ALIGN)
        Con_Error("Z_Create: volume of %zu bytes is too small.\n", size);
    if (size / ZONE_ALIGN > ZONE_MAX_UNITS)
        Con_Error("Z_Create: volume of %zu bytes is too large.\n", size);
    if (volumeCount >= ZONE_MAX_VOLUMES)
        Con_Error("Z_Create: too many memory volumes.\n");

    ZoneVolume *volume = (ZoneVolume *)std::calloc(1, sizeof(ZoneVolume));
    ZoneArea *area = (ZoneArea *)std::aligned_alloc(ZONE_ALIGN, size);
    if (!volume || !area)
        Con_Error("Z_Create: failed to allocate a volume of %zu bytes.\n", size);

    volume->zone = area;
    volume->size = size;
    volume->next = volumeRoot;
    volume->index = (uint16_t)volumeCount;
    volumeRoot = volume;
    volumeTable[volumeCount++] = volume;

    area->size = size;
    ZoneBlock *first = Z_FirstBlock(area);
    ZoneBlock *sentinel = Z_Sentinel(area);
    std::memset(sentinel, 0, sizeof(*sentinel));
    sentinel->user = area;
    sentinel->tag = TAG_STATIC;
    sentinel->volume = volume->index;
    sentinel->prevFree = 1;

    std::memset(first, 0, sizeof(*first));
    first->volume = volume->index;
    Z_ResizeBlock(first, size - ZONE_AREA_HEADER_SIZE);
    area->rover = first;
    area->tagged = sentinel;
    Z_Bin(first);

    std::printf("Z_Create: New %.1f MB memory volume.\n", size / 1048576.0);
    return volume;
}

ZoneVolume *Z_Create(size_t size)
{
    ZoneGuard guard;
    return Z_CreateVolume(size);
}

void Z_Shutdown(void)
{
    ZoneGuard guard;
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
    volumeCount = 0;
    std::memset(binHead, 0, sizeof(binHead));
    std::memset(binMap, 0, sizeof(binMap));
    std::printf("Z_Shutdown: Used %i volumes, total %lu bytes.\n", count, (unsigned long)total);
}

//
// Freeing
//

// Merges the free block after 'block', already out of its bin, into it.
static void Z_MergeNext(ZoneBlock *block, ZoneArea *area)
{
    ZoneBlock *absorbed = Z_After(block);
    Z_ResizeBlock(block, Z_SizeOf(block) + Z_SizeOf(absorbed));
    if (area->rover == absorbed)
        area->rover = block;
    if (area->tagged == absorbed)
        area->tagged = block;
}

// A block in use takes a tag: the volume's mark of the lowest tagged block
// follows it down.
static void Z_MarkTagged(ZoneBlock *block)
{
    ZoneArea *area = Z_VolumeOf(block)->zone;
    if (block->tag != TAG_STATIC && block < area->tagged)
        area->tagged = block;
}

// A block in use becomes free in place, its owner told.
static void Z_ReleaseBlock(ZoneBlock *block)
{
    Z_CountPurgable(block, -1);
    if (Z_HasOwner(block))
        *(void **)block->user = nullptr;
    block->user = nullptr;
    block->tag = 0;
    block->id = 0;
    block->slack = 0;
}

// Frees a block in use; returns the free block that now holds its space.
static ZoneBlock *Z_FreeBlock(ZoneBlock *block)
{
    if (block->id != ZONEID)
        Con_Error("Z_Free: attempt to free pointer without ZONEID");
    ZoneArea *area = Z_VolumeOf(block)->zone;
    Z_ReleaseBlock(block);

    if (block->prevFree) {
        block = Z_Before(block);
        Z_Unbin(block);
        Z_MergeNext(block, area);
    }
    ZoneBlock *next = Z_After(block);
    if (Z_IsFree(next)) {
        Z_Unbin(next);
        Z_MergeNext(block, area);
        next = Z_After(block);
    }
    next->prevFree = 1;
    Z_Bin(block);
    return block;
}

// The guarded forms stay out of line, so that the calls that need no lock
// need no frame for the guard either.
[[gnu::noinline]] static void GuardedFree(ZoneBlock *block)
{
    ZoneGuard guard;
    Z_FreeBlock(block);
}

void Z_Free(void *ptr)
{
    if (!ptr)
        return;
    if (Z_ZoneUnshared())
        Z_FreeBlock(Z_BlockOf(ptr));
    else
        GuardedFree(Z_BlockOf(ptr));
}

//
// Allocation
//

// The free block where a volume's next-fit search would look first.
static ZoneBlock *Z_RoverBlock(ZoneVolume *volume)
{
    ZoneBlock *base = volume->zone->rover;
    if (base->prevFree)
        base = Z_Before(base);
    return Z_IsFree(base) ? base : nullptr;
}

// A free block of at least the needed size, from the rover and the bins,
// when no block of exactly that size is free.
static ZoneBlock *Z_FindFree(size_t needed)
{
    uint32_t bin = Z_BinOf(needed);
    ZoneBlock *rover = volumeRoot ? Z_RoverBlock(volumeRoot) : nullptr;
    if (rover && Z_SizeOf(rover) >= needed)
        return rover;
    uint32_t sure = Z_BinLow(bin) >= needed ? bin : bin + 1;  // all its blocks fit
    uint32_t found = Z_FirstBinFrom(sure);
    if (found < ZONE_BIN_COUNT)
        return binHead[found];
    if (sure == bin)
        return nullptr;
    for (ZoneBlock *block = binHead[bin]; block; block = Z_LinksOf(block)->next) {
        if (Z_SizeOf(block) >= needed)
            return block;
    }
    return nullptr;
}

// Next-fit walk of one volume from its rover, purging what it passes. Run
// only when no free block fits, so only the purges can make the room.
static ZoneBlock *Z_SearchVolume(ZoneVolume *volume, size_t needed)
{
    ZoneArea *area = volume->zone;
    ZoneBlock *base = area->rover;
    if (base->prevFree)
        base = Z_Prev(base);
    ZoneBlock *stop = Z_Prev(base);
    ZoneBlock *rover = base;

    while (!Z_IsFree(base) || Z_SizeOf(base) < needed) {
        if (rover == stop)
            return nullptr;
        if (!Z_IsFree(rover)) {
            if (rover->tag < TAG_PURGABLE) {
                base = rover = Z_Next(rover);
            } else {
                ZoneBlock *before = Z_Prev(base);
                Z_FreeBlock(rover);
                base = Z_Next(before);
                rover = Z_Next(base);
            }
        } else {
            rover = Z_Next(rover);
        }
    }
    return base;
}

// Takes a free block out of its bin and cuts the needed size from its
// front; a remainder goes back into the bins.
static void Z_TakeBlock(ZoneBlock *base, size_t needed)
{
    Z_Unbin(base);
    size_t extra = Z_SizeOf(base) - needed;
    if (extra <= ZONE_MIN_FRAGMENT) {
        Z_After(base)->prevFree = 0;
        return;
    }
    ZoneBlock *rest = (ZoneBlock *)((char *)base + needed);
    std::memset(rest, 0, sizeof(*rest));
    rest->volume = base->volume;
    base->units = Z_UnitsOf(needed);
    rest->prevUnits = base->units;
    Z_ResizeBlock(rest, extra);
    Z_Bin(rest);
}

// The first block of an exact bin, taken out whole.
static ZoneBlock *Z_TakeExact(uint32_t bin)
{
    ZoneBlock *block = binHead[bin];
    ZoneBlock *next = Z_LinksOf(block)->next;
    binHead[bin] = next;
    if (next)
        Z_LinksOf(next)->prev = nullptr;
    else
        Z_SetBinBit(bin, false);
    Z_After(block)->prevFree = 0;
    return block;
}

static ZoneBlock *Z_FindRoom(size_t needed)
{
    ZoneBlock *base = Z_FindFree(needed);
    for (ZoneVolume *volume = volumeRoot; !base && volume; volume = volume->next) {
        if (volume->purgable)
            base = Z_SearchVolume(volume, needed);
    }
    if (base)
        return base;
    size_t volumeSize = needed + ZONE_VOLUME_SLACK;
    if (volumeSize < defaultVolumeSize)
        volumeSize = defaultVolumeSize;
    return Z_RoverBlock(Z_CreateVolume(volumeSize));
}

static void *Z_Allocate(size_t size, int32_t tag, void *user)
{
    if (size == 0)
        return nullptr;
    if (size > ZONE_MAX_REQUEST)
        Con_Error("Z_Malloc: request of %zu bytes is too large.\n", size);
    if (!user && tag >= TAG_PURGABLE)
        Con_Error("Z_Malloc: an owner is required for purgable blocks.\n");

    size_t needed = Z_RoundUp(size) + sizeof(ZoneBlock);
    const size_t exactBin = needed / ZONE_ALIGN;
    ZoneBlock *base;
    if (exactBin < ZONE_EXACT_BINS && binHead[exactBin]) {
        base = Z_TakeExact((uint32_t)exactBin);
    } else {
        base = Z_FindRoom(needed);
        Z_TakeBlock(base, needed);
    }
    void *data = Z_DataOf(base);
    if (user) {
        base->user = user;
        *(void **)user = data;
    } else {
        base->user = USER_IN_USE;
    }
    base->tag = tag;
    base->id = ZONEID;
    base->slack = (uint8_t)(Z_SizeOf(base) - sizeof(ZoneBlock) - size);
    Z_CountPurgable(base, 1);
    Z_MarkTagged(base);
    Z_VolumeOf(base)->zone->rover = Z_After(base);
    return data;
}

[[gnu::noinline]] static void *GuardedAllocate(size_t size, int32_t tag, void *user)
{
    ZoneGuard guard;
    return Z_Allocate(size, tag, user);
}

void *Z_Malloc(size_t size, int32_t tag, void *user)
{
    if (Z_ZoneUnshared())
        return Z_Allocate(size, tag, user);
    return GuardedAllocate(size, tag, user);
}

void *Z_Calloc(size_t size, int32_t tag, void *user)
{
    void *data = Z_Malloc(size, tag, user);
    if (data)
        std::memset(data, 0, size);
    return data;
}

static ZoneBlock *Z_CheckedBlock(void *ptr, const char *message)
{
    ZoneBlock *block = Z_BlockOf(ptr);
    if (block->id != ZONEID)
        Con_Error("%s", message);
    return block;
}

// Moves a block's contents into a new block of the same tag, without owner.
static void *Z_Reallocate(void *ptr, size_t size, int32_t tag, bool zeroRest)
{
    if (!ptr)
        return zeroRest ? Z_Calloc(size, tag, nullptr) : Z_Malloc(size, tag, nullptr);
    ZoneGuard guard;
    ZoneBlock *old = Z_CheckedBlock(ptr, "Z_Realloc: block without ZONEID");
    size_t oldSize = Z_SizeOf(old) - sizeof(ZoneBlock) - old->slack;
    void *data = Z_Allocate(size, old->tag, nullptr);
    if (data) {
        std::memcpy(data, ptr, oldSize < size ? oldSize : size);
        if (zeroRest && size > oldSize)
            std::memset((char *)data + oldSize, 0, size - oldSize);
    }
    Z_FreeBlock(old);
    return data;
}

void *Z_Realloc(void *ptr, size_t size, int32_t tag)
{
    return Z_Reallocate(ptr, size, tag, false);
}

void *Z_Recalloc(void *ptr, size_t size, int32_t tag)
{
    return Z_Reallocate(ptr, size, tag, true);
}

//
// Tags
//

static bool Z_InTags(const ZoneBlock *block, int32_t lowTag, int32_t highTag)
{
    return !Z_IsFree(block) && block->tag >= lowTag && block->tag <= highTag;
}

// From a block to free on, the run of blocks that are free or to be freed
// becomes one free block: the same blocks, merges and rover as freeing
// them one by one, with one trip through the bins.
static ZoneBlock *Z_FreeRun(ZoneBlock *block, ZoneArea *area, int32_t lowTag, int32_t highTag)
{
    ZoneBlock *start = block->prevFree ? Z_Before(block) : block;
    ZoneBlock *sentinel = Z_Sentinel(area);
    ZoneBlock *run = start;
    size_t size = 0;
    for (; run != sentinel && (Z_IsFree(run) || Z_InTags(run, lowTag, highTag));
         run = Z_After(run)) {
        if (Z_IsFree(run))
            Z_Unbin(run);
        else
            Z_ReleaseBlock(run);
        if (area->rover == run)
            area->rover = start;
        if (area->tagged == run)
            area->tagged = start;
        size += Z_SizeOf(run);
    }
    Z_ResizeBlock(start, size);
    run->prevFree = 1;
    Z_Bin(start);
    return run;
}

// Each volume in address order; a purge that keeps the static blocks
// starts at the lowest block with another tag, and leaves the mark at the
// lowest such block that stays.
void Z_FreeTags(int32_t lowTag, int32_t highTag)
{
    ZoneGuard guard;
    const bool staticsStay = lowTag > TAG_STATIC || highTag < TAG_STATIC;
    for (ZoneVolume *volume = volumeRoot; volume; volume = volume->next) {
        ZoneArea *area = volume->zone;
        ZoneBlock *sentinel = Z_Sentinel(area);
        ZoneBlock *lowest = sentinel;
        ZoneBlock *block = staticsStay ? area->tagged : Z_FirstBlock(area);
        while (block != sentinel) {
            if (Z_InTags(block, lowTag, highTag)) {
                block = Z_FreeRun(block, area, lowTag, highTag);
                continue;
            }
            if (lowest == sentinel && !Z_IsFree(block) && block->tag != TAG_STATIC)
                lowest = block;
            block = Z_After(block);
        }
        area->tagged = lowest;
    }
}

void Z_ChangeTag(void *ptr, int32_t tag)
{
    ZoneGuard guard;
    ZoneBlock *block = Z_CheckedBlock(ptr, "Z_ChangeTag: modifying a block without ZONEID");
    if (tag >= TAG_PURGABLE && (uintptr_t)block->user < USER_OWNER_MIN)
        Con_Error("Z_ChangeTag: an owner is required for purgable blocks");
    Z_CountPurgable(block, -1);
    block->tag = tag;
    Z_CountPurgable(block, 1);
    Z_MarkTagged(block);
}

void Z_ChangeUser(void *ptr, void *user)
{
    ZoneGuard guard;
    Z_CheckedBlock(ptr, "Z_ChangeUser: block without ZONEID")->user = user;
}

int32_t Z_GetTag(void *ptr)
{
    ZoneGuard guard;
    return Z_CheckedBlock(ptr, "Z_GetTag: block without ZONEID")->tag;
}

//
// Checks
//

// A size that would pass the sentinel is refused before the block after is
// read.
static void Z_CheckVolume(ZoneVolume *volume)
{
    ZoneBlock *sentinel = Z_Sentinel(volume->zone);
    for (ZoneBlock *block = Z_FirstBlock(volume->zone);; block = Z_After(block)) {
        if (block->units == 0)
            Con_Error("Z_CheckHeap: zero-size block\n");
        if ((char *)block + Z_SizeOf(block) > (char *)sentinel)
            Con_Error("Z_CheckHeap: block size does not touch the next block\n");
        ZoneBlock *next = Z_After(block);
        if (next == sentinel)
            return;
        if (next->prevUnits != block->units)
            Con_Error("Z_CheckHeap: next block doesn't have proper back link\n");
        if (Z_IsFree(block) && Z_IsFree(next))
            Con_Error("Z_CheckHeap: two consecutive free blocks\n");
        if (block->user == (void *)-1)
            Con_Error("Z_CheckHeap: bad user pointer %p\n", block->user);
    }
}

void Z_CheckHeap(void)
{
    ZoneGuard guard;
    for (ZoneVolume *volume = volumeRoot; volume; volume = volume->next)
        Z_CheckVolume(volume);
}
