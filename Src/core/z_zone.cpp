// Zone memory: blocks carved from a few large volumes, each block tagged so
// that classes of data are freed together, and purgable blocks (tag 100 and
// above) freed on demand when an allocation passes over them.
//
// Every data address is aligned to 16 bytes: the block header is a multiple
// of 16 and block sizes are rounded up to 16. One lock guards the allocator,
// since the network threads build texts in zone memory. Blocks in use are
// also listed by tag, so that a purge visits only what it frees.
#include "core/z_zone.h"

#include "core/sys_thread.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <thread>
#include <vector>

#define ZONE_MIN_FRAGMENT 64    // a smaller remainder stays in the block it was cut from
#define ZONE_VOLUME_SLACK 4096  // added to a volume made for one large request
#define USER_IN_USE ((void *)2) // in use without an owner
#define USER_OWNER_MIN 256      // above this, user is the address of the owner's pointer

struct alignas(ZONE_ALIGN) ZoneBlock {
    size_t size;      // whole block, header included
    void *user;       // 0 free, 2 no owner, else the owner pointer's address
    int32_t tag;
    int32_t id;       // ZONEID while in use
    ZoneVolume *volume;
    ZoneBlock *next, *prev;
    size_t dataSize;  // the size the caller asked for
    uint32_t tagIndex;  // the block's place in its volume's list of the tag
    uint32_t prevFree;  // the block before it is free (spares reading its header)
};

#define ZONE_TAG_TABLE 256  // tags below this have a fixed list; others are mapped

typedef std::vector<ZoneBlock *> ZoneTagList;

// Each volume's blocks in use, listed by tag in no particular order.
struct ZoneTags {
    ZoneTagList table[ZONE_TAG_TABLE];
    std::map<int32_t, ZoneTagList> others;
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
    ZoneTags *tags;
    int32_t purgable;  // blocks in use with a purgable tag
    size_t noFit;      // every free block is smaller; SIZE_MAX when not known
};

static_assert(sizeof(ZoneBlock) == ZONE_BLOCK_HEADER_SIZE && sizeof(ZoneBlock) % ZONE_ALIGN == 0,
              "block header must keep data aligned");
static_assert(sizeof(ZoneArea) == ZONE_AREA_HEADER_SIZE && sizeof(ZoneArea) % ZONE_ALIGN == 0,
              "area header must keep blocks aligned");

static ZoneVolume *volumeRoot;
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
// Tag lists
//

static bool InTagTable(int32_t tag)
{
    return tag >= 0 && tag < ZONE_TAG_TABLE;
}

static ZoneTagList *TagList(ZoneVolume *volume, int32_t tag)
{
    ZoneTags *tags = volume->tags;
    return InTagTable(tag) ? &tags->table[tag] : &tags->others[tag];
}

static void LinkTag(ZoneBlock *block)
{
    ZoneTagList *list = TagList(block->volume, block->tag);
    if (list->size() >= UINT32_MAX)
        Con_Error("Z_Malloc: too many blocks with tag %i.\n", block->tag);
    block->tagIndex = (uint32_t)list->size();
    list->push_back(block);
}

// The list's last block takes the place of the one that leaves.
static void UnlinkTag(ZoneBlock *block)
{
    ZoneTagList *list = TagList(block->volume, block->tag);
    ZoneBlock *last = list->back();
    (*list)[block->tagIndex] = last;
    last->tagIndex = block->tagIndex;
    list->pop_back();
    block->tagIndex = 0;
}

static void CountPurgable(ZoneBlock *block, int32_t change)
{
    if (block->tag >= TAG_PURGABLE)
        block->volume->purgable += change;
}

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

static ZoneVolume *CreateVolume(size_t size)
{
    size = RoundUp(size);
    if (size < sizeof(ZoneArea) + sizeof(ZoneBlock))
        Con_Error("Z_Create: volume of %zu bytes is too small.\n", size);

    ZoneVolume *volume = (ZoneVolume *)std::calloc(1, sizeof(ZoneVolume));
    ZoneArea *area = (ZoneArea *)std::aligned_alloc(ZONE_ALIGN, size);
    ZoneTags *tags = new (std::nothrow) ZoneTags();
    if (!volume || !area || !tags)
        Con_Error("Z_Create: failed to allocate a volume of %zu bytes.\n", size);

    volume->zone = area;
    volume->size = size;
    volume->next = volumeRoot;
    volume->tags = tags;
    volume->noFit = SIZE_MAX;
    volumeRoot = volume;

    area->size = size;
    ZoneBlock *first = (ZoneBlock *)(area + 1);
    ZoneBlock *sentinel = &area->blockList;
    std::memset(sentinel, 0, sizeof(*sentinel));
    sentinel->user = area;
    sentinel->tag = TAG_STATIC;
    sentinel->volume = volume;
    sentinel->next = sentinel->prev = first;
    sentinel->prevFree = 1;

    std::memset(first, 0, sizeof(*first));
    first->size = size - sizeof(ZoneArea);
    first->next = first->prev = sentinel;
    area->rover = first;

    std::printf("Z_Create: New %.1f MB memory volume.\n", size / 1048576.0);
    return volume;
}

ZoneVolume *Z_Create(size_t size)
{
    ZoneGuard guard;
    return CreateVolume(size);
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
        delete volumeRoot->tags;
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
    ZoneVolume *volume = block->volume;
    ZoneArea *area = volume->zone;
    UnlinkTag(block);
    CountPurgable(block, -1);

    if (HasOwner(block))
        *(void **)block->user = nullptr;
    block->user = nullptr;
    block->tag = 0;
    block->volume = nullptr;
    block->id = 0;
    block->dataSize = 0;

    if (block->prevFree) {
        block = block->prev;
        MergeNext(block, area);
    }
    if (IsFree(block->next))
        MergeNext(block, area);
    block->next->prevFree = 1;
    if (volume->noFit != SIZE_MAX && block->size >= volume->noFit)
        volume->noFit = block->size + 1;
    return block;
}

void Z_Free(void *ptr)
{
    if (!ptr)
        return;
    ZoneGuard guard;
    FreeBlock(BlockOf(ptr));
}

// Next-fit search of one volume from its rover, purging what it passes. A
// volume without purgable blocks whose free blocks are all known to be too
// small is passed over at once: its walk would change nothing.
static ZoneBlock *SearchVolume(ZoneVolume *volume, size_t needed)
{
    if (!volume->purgable && needed >= volume->noFit)
        return nullptr;
    const bool purgesNothing = !volume->purgable;
    ZoneArea *area = volume->zone;
    ZoneBlock *base = area->rover;
    if (base->prevFree)
        base = base->prev;
    ZoneBlock *stop = base->prev;
    ZoneBlock *rover = base;

    while (!IsFree(base) || base->size < needed) {
        if (rover == stop) {
            if (purgesNothing)
                volume->noFit = needed;  // every free block was looked at
            return nullptr;
        }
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

static void *Allocate(size_t size, int32_t tag, void *user)
{
    if (size == 0)
        return nullptr;
    if (size > SIZE_MAX / 2)
        Con_Error("Z_Malloc: request of %zu bytes is too large.\n", size);
    if (!user && tag >= TAG_PURGABLE)
        Con_Error("Z_Malloc: an owner is required for purgable blocks.\n");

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
        volume = CreateVolume(volumeSize);
        base = SearchVolume(volume, needed);
    }

    SplitBlock(base, needed);
    base->next->prevFree = 0;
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
    LinkTag(base);
    CountPurgable(base, 1);
    volume->zone->rover = base->next;
    return data;
}

void *Z_Malloc(size_t size, int32_t tag, void *user)
{
    ZoneGuard guard;
    return Allocate(size, tag, user);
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
    ZoneGuard guard;
    ZoneBlock *old = CheckedBlock(ptr, "Z_Realloc: block without ZONEID");
    size_t oldSize = old->dataSize;
    void *data = Allocate(size, old->tag, nullptr);
    if (data) {
        std::memcpy(data, ptr, oldSize < size ? oldSize : size);
        if (zeroRest && size > oldSize)
            std::memset((char *)data + oldSize, 0, size - oldSize);
    }
    FreeBlock(old);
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

// Freeing in list order leaves the same blocks, merges and rover as a walk
// in address order.
static void FreeList(ZoneTagList *list)
{
    while (!list->empty())
        FreeBlock(list->back());
}

static void FreeVolumeTags(ZoneVolume *volume, int32_t lowTag, int32_t highTag)
{
    for (int32_t tag = lowTag < 0 ? 0 : lowTag; tag <= highTag && InTagTable(tag); tag++)
        FreeList(&volume->tags->table[tag]);
    std::map<int32_t, ZoneTagList> &others = volume->tags->others;
    for (auto it = others.lower_bound(lowTag); it != others.end() && it->first <= highTag;) {
        FreeList(&it->second);
        it = others.erase(it);
    }
}

void Z_FreeTags(int32_t lowTag, int32_t highTag)
{
    ZoneGuard guard;
    for (ZoneVolume *volume = volumeRoot; volume; volume = volume->next)
        FreeVolumeTags(volume, lowTag, highTag);
}

void Z_ChangeTag(void *ptr, int32_t tag)
{
    ZoneGuard guard;
    ZoneBlock *block = CheckedBlock(ptr, "Z_ChangeTag: modifying a block without ZONEID");
    if (tag >= TAG_PURGABLE && (uintptr_t)block->user < USER_OWNER_MIN)
        Con_Error("Z_ChangeTag: an owner is required for purgable blocks");
    UnlinkTag(block);
    CountPurgable(block, -1);
    block->tag = tag;
    LinkTag(block);
    CountPurgable(block, 1);
}

void Z_ChangeUser(void *ptr, void *user)
{
    ZoneGuard guard;
    CheckedBlock(ptr, "Z_ChangeUser: block without ZONEID")->user = user;
}

int32_t Z_GetTag(void *ptr)
{
    ZoneGuard guard;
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
    ZoneGuard guard;
    for (ZoneVolume *volume = volumeRoot; volume; volume = volume->next)
        CheckVolume(volume);
}
