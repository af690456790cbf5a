// Zone memory: block layout, purging, tags, reallocation and volumes.
#include "core/z_zone.h"

#include "core/sys_thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

const size_t kSmallVolume = 1 << 20;

// Runs Z_Shutdown and returns the number of volumes it reports.
int ShutdownCountingVolumes()
{
    testing::internal::CaptureStdout();
    Z_Shutdown();
    std::string out = testing::internal::GetCapturedStdout();
    int volumes = -1;
    unsigned long total = 0;
    std::sscanf(out.c_str(), "Z_Shutdown: Used %i volumes, total %lu bytes.", &volumes, &total);
    return volumes;
}

class Zone : public testing::Test {
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        Z_Init(kSmallVolume);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        if (!shutDown) {
            testing::internal::CaptureStdout();
            Z_Shutdown();
            testing::internal::GetCapturedStdout();
        }
    }
    bool shutDown = false;
};

bool Aligned(void *p)
{
    return ((uintptr_t)p % 16) == 0;
}

} // namespace

TEST_F(Zone, ZeroBytesGiveNullAndAllocateNothing)
{
    void *owner = (void *)1;
    EXPECT_EQ(Z_Malloc(0, TAG_STATIC, &owner), nullptr);
    EXPECT_EQ(owner, (void *)1);
    Z_Free(nullptr);
    Z_CheckHeap();
}

TEST_F(Zone, DataIsAlignedAndTagged)
{
    for (size_t size : {1, 3, 17, 100, 4095}) {
        void *p = Z_Malloc(size, TAG_MAP, nullptr);
        EXPECT_TRUE(Aligned(p)) << size;
        EXPECT_EQ(Z_GetTag(p), TAG_MAP);
        std::memset(p, 0xAB, size);
    }
    Z_CheckHeap();
}

// The whole-block size of a request.
size_t BlockSize(size_t request)
{
    return ((request + ZONE_ALIGN - 1) & ~(size_t)(ZONE_ALIGN - 1)) + ZONE_BLOCK_HEADER_SIZE;
}

// Allocates static blocks of the given sizes into the fresh volume, then one
// more that takes the rest of it exactly, so that later requests can only be
// met from holes.
std::vector<char *> FillVolume(const std::vector<size_t> &sizes)
{
    std::vector<char *> blocks;
    size_t used = ZONE_AREA_HEADER_SIZE;
    for (size_t size : sizes) {
        blocks.push_back((char *)Z_Malloc(size, TAG_STATIC, nullptr));
        used += BlockSize(size);
    }
    Z_Malloc(kSmallVolume - used - ZONE_BLOCK_HEADER_SIZE, TAG_STATIC, nullptr);
    return blocks;
}

// Whether a call made a new volume.
template <typename F>
bool MakesVolume(F call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout().find("Z_Create:") != std::string::npos;
}

TEST_F(Zone, NeighboursFreedInAnyOrderMergeIntoOne)
{
    std::vector<char *> b = FillVolume({1000, 1000, 1000});
    Z_Free(b[0]);
    Z_Free(b[2]);
    Z_Free(b[1]);
    Z_CheckHeap();  // fatal on two neighbouring free blocks
    void *joint = nullptr;
    EXPECT_FALSE(MakesVolume([&] { joint = Z_Malloc(3 * BlockSize(1000) - ZONE_BLOCK_HEADER_SIZE,
                                                     TAG_STATIC, nullptr); }));
    EXPECT_EQ(joint, b[0]);
    Z_CheckHeap();
}

TEST_F(Zone, SplitOnlyWhenTheRestExceedsSixtyFourBytes)
{
    // A hole of 160 data bytes plus the rest; the rest is 64 bytes (kept in
    // the block) or 80 bytes (split off: room for a 16-byte request).
    struct Case {
        size_t rest;
        bool split;
    } cases[] = {{64, false}, {80, true}};
    for (const Case &c : cases) {
        std::vector<char *> b = FillVolume({16, 160 + c.rest, 16});
        char *hole = b[1];
        Z_Free(hole);
        char *taken = nullptr;
        EXPECT_FALSE(MakesVolume([&] { taken = (char *)Z_Malloc(160, TAG_STATIC, nullptr); }));
        EXPECT_EQ(taken, hole) << c.rest;
        char *next = nullptr;
        bool madeVolume = MakesVolume([&] { next = (char *)Z_Malloc(16, TAG_STATIC, nullptr); });
        EXPECT_EQ(madeVolume, !c.split) << c.rest;
        if (c.split) {
            EXPECT_EQ(next, hole + BlockSize(160)) << c.rest;
        }
        Z_CheckHeap();
        TearDown();
        SetUp();
    }
}

TEST_F(Zone, PurgableBlockPassedOverIsFreedAndOwnerCleared)
{
    void *cache = nullptr;
    Z_Malloc(600 * 1024, TAG_CACHE, &cache);
    void *cacheBlock = cache;
    Z_Malloc(16, TAG_STATIC, nullptr);
    // The rest of the volume is too small; the search wraps around and
    // purges the cache to make room.
    void *big = nullptr;
    EXPECT_FALSE(MakesVolume([&] { big = Z_Malloc(500 * 1024, TAG_STATIC, nullptr); }));
    EXPECT_EQ(big, cacheBlock);
    EXPECT_EQ(cache, nullptr);
    Z_CheckHeap();
}

TEST_F(Zone, PurgingHappensEvenWhenTheSpaceIsNotUsed)
{
    void *cache = nullptr;
    Z_Malloc(300 * 1024, TAG_CACHE, &cache);
    Z_Malloc(16, TAG_STATIC, nullptr);
    EXPECT_TRUE(MakesVolume([] { Z_Malloc(900 * 1024, TAG_STATIC, nullptr); }));
    EXPECT_EQ(cache, nullptr);
    Z_CheckHeap();
}

TEST_F(Zone, FreeClearsTheOwner)
{
    void *owner = nullptr;
    void *p = Z_Malloc(50, TAG_MAP, &owner);
    EXPECT_EQ(owner, p);
    Z_Free(p);
    EXPECT_EQ(owner, nullptr);
}

TEST_F(Zone, FreeTagsTakesAClosedRange)
{
    void *stat = Z_Malloc(100, TAG_STATIC, nullptr);
    void *map1 = nullptr, *map2 = nullptr, *cache = nullptr, *sprite = nullptr;
    Z_Malloc(100, TAG_MAP, &map1);
    Z_Malloc(100, TAG_MAP, &map2);
    Z_Malloc(100, TAG_CACHE, &cache);
    Z_Malloc(100, TAG_SPRITES, &sprite);
    Z_FreeTags(TAG_MAP, TAG_MAP);
    EXPECT_EQ(map1, nullptr);
    EXPECT_EQ(map2, nullptr);
    EXPECT_NE(cache, nullptr);
    EXPECT_NE(sprite, nullptr);
    EXPECT_EQ(Z_GetTag(stat), TAG_STATIC);
    Z_FreeTags(TAG_SPRITES, TAG_CACHE);
    EXPECT_EQ(cache, nullptr);
    EXPECT_EQ(sprite, nullptr);
    Z_CheckHeap();
}

TEST_F(Zone, NewVolumeWhenTheOldIsFull)
{
    for (int i = 0; i < 4; i++)
        Z_Malloc(400 * 1024, TAG_STATIC, nullptr);
    Z_CheckHeap();
    EXPECT_EQ(ShutdownCountingVolumes(), 2);
    shutDown = true;
}

TEST_F(Zone, LargeRequestGetsAVolumeOfItsOwnSize)
{
    testing::internal::CaptureStdout();
    void *p = Z_Malloc(3 * kSmallVolume, TAG_STATIC, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(p, nullptr);
    double mb = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "Z_Create: New %lf MB memory volume.", &mb), 1) << out;
    EXPECT_NEAR(mb, 3.0, 0.1);
    Z_CheckHeap();
}

TEST_F(Zone, RecallocKeepsOldDataAndZeroesTheRest)
{
    unsigned char *p = (unsigned char *)Z_Malloc(100, TAG_MAP, nullptr);
    std::memset(p, 0x5A, 100);
    // Dirty the memory the new block may come from.
    unsigned char *scratch = (unsigned char *)Z_Malloc(400, TAG_STATIC, nullptr);
    std::memset(scratch, 0xFF, 400);
    Z_Free(scratch);
    unsigned char *q = (unsigned char *)Z_Recalloc(p, 150, TAG_STATIC);
    EXPECT_EQ(Z_GetTag(q), TAG_MAP);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(q[i], 0x5A) << i;
    for (int i = 100; i < 150; i++)
        ASSERT_EQ(q[i], 0) << i;
    unsigned char *r = (unsigned char *)Z_Realloc(q, 20, TAG_STATIC);
    for (int i = 0; i < 20; i++)
        ASSERT_EQ(r[i], 0x5A) << i;
    void *fresh = Z_Recalloc(nullptr, 32, TAG_STATIC);
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(((unsigned char *)fresh)[i], 0);
    Z_CheckHeap();
}

// A block that kept a remainder too small to split off holds more than was
// asked for; reallocation copies and zeroes by the request.
TEST_F(Zone, RecallocZeroesFromTheRequestNotTheBlock)
{
    std::vector<char *> b = FillVolume({16, 112 + 64, 16});
    std::memset(b[1], 0xFF, 112 + 64);
    Z_Free(b[1]);
    unsigned char *p = (unsigned char *)Z_Malloc(100, TAG_STATIC, nullptr);
    ASSERT_EQ((char *)p, b[1]);  // the whole hole, its last 64 bytes kept inside
    std::memset(p, 0x5A, 100);
    unsigned char *q = nullptr;
    EXPECT_TRUE(MakesVolume([&] { q = (unsigned char *)Z_Recalloc(p, 170, TAG_STATIC); }));
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(q[i], 0x5A) << i;
    for (int i = 100; i < 170; i++)
        ASSERT_EQ(q[i], 0) << i;
    Z_CheckHeap();
}

// Purging is for want of room: while a free block fits, the request takes
// it, and the purgable block that the walk from the rover would pass first
// lives on.
TEST_F(Zone, APurgableBlockIsSparedWhileAFreeBlockFits)
{
    const size_t block = 100 * 1024;
    void *cache = nullptr;
    Z_Malloc(block, TAG_CACHE, &cache);
    char *hole = (char *)Z_Malloc(block, TAG_STATIC, nullptr);
    Z_Malloc(kSmallVolume - ZONE_AREA_HEADER_SIZE - 2 * BlockSize(block) - ZONE_BLOCK_HEADER_SIZE,
             TAG_STATIC, nullptr);  // the rest of the volume
    Z_Free(hole);
    void *taken = nullptr;
    EXPECT_FALSE(MakesVolume([&] { taken = Z_Malloc(block / 2, TAG_STATIC, nullptr); }));
    EXPECT_EQ(taken, hole);
    EXPECT_NE(cache, nullptr);
    // Nothing free fits: the walk purges what it passes, though the room
    // it makes is still too small.
    EXPECT_TRUE(MakesVolume([] { Z_Malloc(block + block / 5, TAG_STATIC, nullptr); }));
    EXPECT_EQ(cache, nullptr);
    Z_CheckHeap();
}

// A purge that keeps the static blocks starts at the lowest block with
// another tag: that mark follows blocks merged away and tags given later.
TEST_F(Zone, PurgesFindTaggedBlocksAfterMergesAndTagChanges)
{
    void *map1 = nullptr, *map2 = nullptr, *filler = nullptr;
    char *first = (char *)Z_Malloc(1000, TAG_STATIC, nullptr);
    Z_Malloc(1000, TAG_MAP, &map1);  // the lowest block with another tag
    Z_Malloc(1000, TAG_MAP, &map2);
    void *kept = Z_Malloc(1000, TAG_STATIC, nullptr);
    Z_Free(first);
    Z_Free(map1);  // merges into the free block before it
    // The room of both, its bytes overwritten, the header of map1 with them.
    Z_Malloc(2 * BlockSize(1000) - ZONE_BLOCK_HEADER_SIZE, TAG_STATIC, &filler);
    ASSERT_EQ(filler, first);
    std::memset(filler, 0xFF, 2 * BlockSize(1000) - ZONE_BLOCK_HEADER_SIZE);
    Z_FreeTags(TAG_MAP, TAG_MAP);
    EXPECT_EQ(map2, nullptr);
    EXPECT_EQ(filler, first);
    Z_CheckHeap();

    // The lowest block, static until now, takes the map tag.
    Z_Malloc(1000, TAG_MAP, &map2);
    Z_ChangeTag(filler, TAG_MAP);
    Z_FreeTags(TAG_MAP, TAG_MAP);
    EXPECT_EQ(filler, nullptr);
    EXPECT_EQ(map2, nullptr);
    EXPECT_EQ(Z_GetTag(kept), TAG_STATIC);
    Z_CheckHeap();
}

TEST_F(Zone, SeededRandomRunsKeepTheHeapSound)
{
    struct Live {
        unsigned char *data;
        size_t size;
        int32_t tag;
        unsigned char fill;
        void **owner;  // null when allocated without owner
    };
    std::deque<void *> owners;  // slots never move

    for (unsigned seed : {1u, 7u, 1234u}) {
        std::mt19937 rng(seed);
        std::vector<Live> live;
        auto pick = [&](size_t n) { return (size_t)(rng() % n); };
        auto any = [&]() -> Live & { return live[pick(live.size())]; };

        for (int step = 0; step < 3000; step++) {
            int op = (int)pick(20);
            if (op < 10 || live.empty()) {
                const int32_t tags[] = {TAG_STATIC, TAG_MAP, TAG_CACHE};
                Live l{};
                l.size = 1 + pick(pick(4) == 0 ? 200000 : 2000);
                l.tag = tags[pick(3)];
                l.fill = (unsigned char)(1 + pick(255));
                if (l.tag >= TAG_PURGABLE || pick(2)) {
                    owners.push_back(nullptr);
                    l.owner = &owners.back();
                }
                l.data = (unsigned char *)Z_Malloc(l.size, l.tag, l.owner);
                if (l.owner) {
                    ASSERT_EQ(*l.owner, l.data);
                }
                std::memset(l.data, l.fill, l.size);
                live.push_back(l);
            } else if (op < 14) {
                size_t i = pick(live.size());
                Z_Free(live[i].data);
                if (live[i].owner) {
                    EXPECT_EQ(*live[i].owner, nullptr);
                }
                live.erase(live.begin() + i);
            } else if (op < 17) {
                Live &l = any();
                if (l.tag >= TAG_PURGABLE)
                    continue;
                size_t keep = l.size;
                l.size = 1 + pick(3000);
                if (l.owner)
                    *l.owner = nullptr;  // the new block has no owner
                l.owner = nullptr;
                l.data = (unsigned char *)Z_Realloc(l.data, l.size, TAG_STATIC);
                for (size_t k = 0; k < std::min(keep, l.size); k++)
                    ASSERT_EQ(l.data[k], l.fill) << "seed " << seed << " step " << step;
                std::memset(l.data, l.fill, l.size);
            } else if (op < 19) {
                Live &l = any();
                l.tag = l.owner && pick(2) ? TAG_CACHE : (pick(2) ? TAG_STATIC : TAG_MAP);
                Z_ChangeTag(l.data, l.tag);
            } else {
                Z_FreeTags(TAG_MAP, TAG_MAP);
                std::erase_if(live, [](const Live &l) {
                    EXPECT_TRUE(!l.owner || l.tag != TAG_MAP || *l.owner == nullptr);
                    return l.tag == TAG_MAP;
                });
            }

            // Purged blocks: their owners read null. Every other block still
            // holds its fill.
            std::erase_if(live, [](const Live &l) { return l.owner && *l.owner == nullptr; });
            for (const Live &l : live) {
                ASSERT_EQ(Z_GetTag(l.data), l.tag);
                ASSERT_TRUE(l.data[0] == l.fill && l.data[l.size - 1] == l.fill)
                    << "seed " << seed << " step " << step;
            }
            Z_CheckHeap();
        }
        for (Live &l : live)
            Z_Free(l.data);
        Z_CheckHeap();
    }
}

using ZoneDeath = Zone;

TEST_F(ZoneDeath, FatalErrors)
{
    EXPECT_EXIT(Z_Malloc(10, TAG_PURGABLE, nullptr), testing::ExitedWithCode(1),
                "Z_Malloc: an owner is required for purgable blocks.");
    void *plain = Z_Malloc(10, TAG_STATIC, nullptr);
    EXPECT_EXIT(Z_ChangeTag(plain, TAG_CACHE), testing::ExitedWithCode(1),
                "Z_ChangeTag: an owner is required for purgable blocks");
    EXPECT_EXIT(Z_Realloc(nullptr, 0, TAG_STATIC); Z_Malloc(SIZE_MAX - 8, TAG_STATIC, nullptr),
                testing::ExitedWithCode(1), "Z_Malloc: request of .* bytes is too large");
    Z_Free(plain);
    EXPECT_EXIT(Z_Free(plain), testing::ExitedWithCode(1),
                "Z_Free: attempt to free pointer without ZONEID");
}

namespace {

// A purge takes each block by the tag it has now, in every volume, for any
// tag value: changed tags, tags beyond the common ones and below zero.
TEST_F(Zone, PurgesFollowChangedTagsAndAnyTagValue)
{
    struct Case {
        int32_t tag;      // allocated with
        int32_t changed;  // then changed to; 0 keeps the tag
        bool purged;      // by Z_FreeTags(-5, 60) and Z_FreeTags(5000, 5000)
    } cases[] = {
        {TAG_MAP, 0, true},          {TAG_MAP, TAG_STATIC, true},  // static is 1
        {TAG_MAP, 70, false},        {TAG_CACHE, TAG_MAP, true},
        {-5, 0, true},               {-6, 0, false},
        {5000, 0, true},             {5001, 0, false},
        {4999, 5000, true},          {5000, 4999, false},
        {TAG_CACHE, 0, false},
    };
    std::vector<void *> owners(std::size(cases) * 2, nullptr);
    for (size_t i = 0; i < std::size(cases); i++) {
        for (size_t copy = 0; copy < 2; copy++) {
            if (copy == 1) {  // the second copy of each lies in a volume of its own
                testing::internal::CaptureStdout();
                Z_Create(kSmallVolume);
                testing::internal::GetCapturedStdout();
            }
            void **owner = &owners[i * 2 + copy];
            Z_Malloc(200, cases[i].tag, owner);
            if (cases[i].changed)
                Z_ChangeTag(*owner, cases[i].changed);
        }
    }
    Z_FreeTags(-5, 60);
    Z_FreeTags(5000, 5000);
    for (size_t i = 0; i < std::size(cases); i++) {
        for (size_t copy = 0; copy < 2; copy++)
            EXPECT_EQ(owners[i * 2 + copy] == nullptr, cases[i].purged) << "case " << i;
    }
    Z_CheckHeap();
    Z_FreeTags(INT32_MIN, INT32_MAX);
    for (void *owner : owners)
        EXPECT_EQ(owner, nullptr);
    Z_CheckHeap();
}

// Threads of the engine's own allocate and free at once with the main
// thread; the heap stays sound and every block keeps what was written.
int ChurnZone(void *seed)
{
    std::mt19937 random((uint32_t)(uintptr_t)seed);
    std::vector<uint8_t *> blocks;
    int bad = 0;
    for (int i = 0; i < 20000; i++) {
        if (blocks.size() < 64 && random() % 3) {
            size_t size = 16 + random() % 200;
            uint8_t *block = (uint8_t *)Z_Malloc(size, TAG_STATIC, nullptr);
            std::memset(block, (int)(uintptr_t)seed, size);
            blocks.push_back(block);
        } else if (!blocks.empty()) {
            uint8_t *block = blocks.back();
            bad += block[0] != (uint8_t)(uintptr_t)seed;
            blocks.pop_back();
            Z_Free(block);
        }
    }
    for (uint8_t *block : blocks)
        Z_Free(block);
    return bad;
}

TEST_F(Zone, ThreadsShareTheZone)
{
    ThreadHandle threads[3];
    for (int i = 0; i < 3; i++)
        threads[i] = Sys_StartThread(ChurnZone, (void *)(uintptr_t)(i + 1), 0);
    EXPECT_EQ(ChurnZone((void *)(uintptr_t)9), 0);
    for (ThreadHandle thread : threads) {
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(Sys_AwaitThread(thread), 0);
    }
    EXPECT_EQ(Sys_ThreadsRunning(), 0);
    Z_CheckHeap();
}

}  // namespace
