// Zone memory against the C library's malloc on recorded patterns of the
// engine's kind: static blocks and owned cache blocks at start-up, then map
// after map of many small map blocks with churn, cache blocks used again
// (reloaded when purged), and a tag purge at the end of each map; once with
// as many map blocks as a map's things and thinkers make, once with five
// times as many (or the map block counts given). Prints both medians and
// the zone's time as a ratio of malloc's.
#include "bench_timer.h"

#include "core/z_zone.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

enum OpKind { OP_ALLOC, OP_FREE, OP_USE_CACHE, OP_FREE_TAGS };

struct Op {
    OpKind kind;
    uint32_t slot;  // block; for OP_FREE_TAGS the first of its slots in purged
    uint32_t size;  // bytes; for OP_FREE_TAGS the count of its slots
    int32_t tag;
};

struct Pattern {
    std::vector<Op> ops;
    std::vector<uint32_t> purged;  // the slots each purge frees
    uint32_t slots = 0;
};

constexpr int kStaticBlocks = 20000;
constexpr int kCacheBlocks = 400;
constexpr int kMaps = 16;
constexpr int kChurn = 60000;

struct Recorder {
    Pattern p;
    std::mt19937 random{1234};
    std::vector<uint32_t> live;  // the map blocks of the current map

    uint32_t Between(uint32_t low, uint32_t high)
    {
        return std::uniform_int_distribution<uint32_t>(low, high)(random);
    }
    uint32_t Alloc(uint32_t size, int32_t tag)
    {
        p.ops.push_back({OP_ALLOC, p.slots, size, tag});
        return p.slots++;
    }
    void MapBlock(void) { live.push_back(Alloc(Between(24, 400), TAG_MAP)); }
    void FreeRandomMapBlock(void)
    {
        uint32_t at = Between(0, (uint32_t)live.size() - 1);
        p.ops.push_back({OP_FREE, live[at], 0, 0});
        live[at] = live.back();
        live.pop_back();
    }
    void EndMap(void)
    {
        p.ops.push_back({OP_FREE_TAGS, (uint32_t)p.purged.size(), (uint32_t)live.size(), TAG_MAP});
        p.purged.insert(p.purged.end(), live.begin(), live.end());
        live.clear();
    }
};

Pattern Record(int mapBlocks)
{
    Recorder r;
    for (int i = 0; i < kStaticBlocks; i++)
        r.Alloc(r.Between(16, 256), TAG_STATIC);
    std::vector<uint32_t> caches;
    for (int i = 0; i < kCacheBlocks; i++)
        caches.push_back(r.Alloc(r.Between(1024, 65536), TAG_CACHE));
    for (int map = 0; map < kMaps; map++) {
        for (int i = 0; i < mapBlocks; i++)
            r.MapBlock();
        for (int i = 0; i < kChurn; i++) {
            if (i % 2)
                r.FreeRandomMapBlock();
            else
                r.MapBlock();
            if (i % 64 == 0)
                r.p.ops.push_back({OP_USE_CACHE, caches[r.Between(0, kCacheBlocks - 1)],
                                   0, TAG_CACHE});
        }
        r.EndMap();
    }
    return r.p;
}

// Sizes of the cache blocks, so that a purged one is reloaded at its size.
std::vector<uint32_t> CacheSizes(const Pattern &p)
{
    std::vector<uint32_t> sizes(p.slots, 0);
    for (const Op &op : p.ops) {
        if (op.kind == OP_ALLOC && op.tag >= TAG_PURGABLE)
            sizes[op.slot] = op.size;
    }
    return sizes;
}

// The timed replays stay out of line, so that a profile can take each alone
// (valgrind --tool=callgrind --toggle-collect='*ReplayZone*').
[[gnu::noinline]] void ReplayZone(const Pattern &p, const std::vector<uint32_t> &cacheSizes,
                                   std::vector<void *> &blocks)
{
    for (const Op &op : p.ops) {
        switch (op.kind) {
        case OP_ALLOC:
            if (op.tag >= TAG_PURGABLE)
                Z_Malloc(op.size, op.tag, &blocks[op.slot]);
            else
                blocks[op.slot] = Z_Malloc(op.size, op.tag, nullptr);
            break;
        case OP_FREE:
            Z_Free(blocks[op.slot]);
            break;
        case OP_USE_CACHE:
            if (!blocks[op.slot])
                Z_Malloc(cacheSizes[op.slot], op.tag, &blocks[op.slot]);
            break;
        case OP_FREE_TAGS:
            Z_FreeTags(op.tag, op.tag);
            break;
        }
    }
}

[[gnu::noinline]] void ReplayMalloc(const Pattern &p, std::vector<void *> &blocks)
{
    for (const Op &op : p.ops) {
        switch (op.kind) {
        case OP_ALLOC:
            blocks[op.slot] = std::malloc(op.size);
            break;
        case OP_FREE:
            std::free(blocks[op.slot]);
            break;
        case OP_USE_CACHE:
            break;  // never purged
        case OP_FREE_TAGS:
            for (uint32_t i = 0; i < op.size; i++)
                std::free(blocks[p.purged[op.slot + i]]);
            break;
        }
    }
}

// What both keep at the end: the static and cache blocks.
void FreeRest(const Pattern &p, std::vector<void *> &blocks)
{
    for (const Op &op : p.ops) {
        if (op.kind == OP_ALLOC && op.tag != TAG_MAP)
            std::free(blocks[op.slot]);
    }
}

// Both replays of one pattern, each the median of runs; zone over malloc.
void Compare(int mapBlocks, int runs)
{
    const Pattern pattern = Record(mapBlocks);
    const std::vector<uint32_t> cacheSizes = CacheSizes(pattern);
    std::vector<void *> blocks(pattern.slots);
    bool zoneUp = false, mallocUp = false;
    // Both start each run warm: the zone's volume is emptied, not made
    // again, as in a running engine, so that its runs do not pay for fresh
    // pages any more than malloc's, which reuse the memory malloc keeps.
    auto startZone = [&] {
        if (zoneUp)
            Z_FreeTags(INT32_MIN, INT32_MAX);
        else
            Z_Init();
        std::fill(blocks.begin(), blocks.end(), nullptr);
        zoneUp = true;
    };
    auto startMalloc = [&] {
        if (mallocUp)
            FreeRest(pattern, blocks);
        std::fill(blocks.begin(), blocks.end(), nullptr);
        mallocUp = true;
    };
    double zone, libc;
    {
        BenchQuiet quiet;  // the zone's volume messages
        zone = Bench_Median(runs, startZone, [&] { ReplayZone(pattern, cacheSizes, blocks); });
        Z_Shutdown();
        libc = Bench_Median(runs, startMalloc, [&] { ReplayMalloc(pattern, blocks); });
        FreeRest(pattern, blocks);
    }
    std::printf("%10d %12zu %10.3f %10.3f %8.2f\n", mapBlocks, pattern.ops.size(), zone, libc,
                zone / libc);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {8000, 40000};
    const int runs = Bench_Runs(5);
    std::printf("zone vs malloc: processor seconds, median of %d runs\n", runs);
    std::printf("%10s %12s %10s %10s %8s\n", "map blocks", "operations", "zone", "malloc",
                "ratio");
    for (int mapBlocks : sizes)
        Compare(mapBlocks, runs);
    return 0;
}
