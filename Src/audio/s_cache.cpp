// The sample cache: finding a sound's data (external WAV file, Sfx resource
// file, WAV or raw sound lump), converting it once to the output format, and
// purging by age and size.
#include "audio/s_cache.h"

#include "audio/s_main.h"
#include "audio/s_sfx.h"
#include "core/fs_dir.h"
#include "core/fs_vfile.h"
#include "core/m_chain.h"
#include "core/m_path.h"
#include "core/qx_state.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "defs/def_tables.h"
#include "render/r_data.h"

#include "qx_bytes.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Turns a sound number into a sample ready for the output, kept in hashed chains of nodes.
// Sfx_Cache returns a cached node's sample at once; otherwise it tries the external files and then
// the lump, and each source found passes through Sfx_CacheInsert, which stores a converted copy.
// Because the node owns that copy, the source block or lump can be released right after.
// Sfx_CacheHit records use, and Sfx_PurgeCache reads those marks to choose what to drop. Nodes are
// removed through Sfx_Uncache, which first takes the sample away from the channels.
#define RAW_HEADER_BYTES 8

typedef Chain<SampleCacheNode> CacheChain;

static CacheChain chains[SFX_CACHE_CHAINS];
static int32_t lastPurge;

static CacheChain &Sfx_Chain(int32_t id)
{
    // The mask picks a chain evenly only while SFX_CACHE_CHAINS is a power of two.
    return chains[id & (SFX_CACHE_CHAINS - 1)];
}

// ---------------------------------------------------------------------------
// WAV images

static void *WAV_Refuse(const char *message)
{
    Con_Message("%s", message);
    return nullptr;
}

struct WavFormat {
    int32_t found;
    int32_t bits, rate, blockAlign;
};

// The first 16 bytes of a "fmt " chunk; 0 with a message when it cannot be played.
static int32_t WAV_ReadFormat(ByteReader chunk, WavFormat *format)
{
    // The reader is a copy, so reading here does not move the caller's. Bytes after the first 16
    // are ignored.
    if (chunk.size < 16) {
        WAV_Refuse("WAV_MemoryLoad: Short fmt chunk.\n");
        return 0;
    }
    uint16_t tag = Bytes_U16(&chunk);
    uint16_t channels = Bytes_U16(&chunk);
    uint32_t rate = Bytes_U32(&chunk);
    // Read only to step over the field, as the block align follows it.
    Bytes_U32(&chunk);  // average bytes per second
    uint16_t blockAlign = Bytes_U16(&chunk);
    uint16_t bits = Bytes_U16(&chunk);
    const char *refusal = nullptr;
    if (tag != 1)
        refusal = "WAV_MemoryLoad: Unsupported format.\n";
    else if (channels != 1)
        refusal = "WAV_MemoryLoad: Too many channels (only mono supported).\n";
    else if (bits != 8 && bits != 16)
        refusal = "WAV_MemoryLoad: Not a 8/16 bit WAVE.\n";
    else if (rate == 0 || rate > INT32_MAX)
        refusal = "WAV_MemoryLoad: Bad sample rate.\n";
    else if (blockAlign != bits / 8)  // also 0; frames are counted by it
        refusal = "WAV_MemoryLoad: Bad block align.\n";
    if (refusal) {
        WAV_Refuse(refusal);
        return 0;
    }
    *format = {1, bits, (int32_t)rate, blockAlign};
    return 1;
}

static void *WAV_CopyData(ByteReader chunk, const WavFormat &format, int32_t *bits,
                          int32_t *rate, int32_t *frames)
{
    // A partial frame at the end is dropped: 5 bytes of 16-bit data make 2 frames.
    size_t count = chunk.size / (size_t)format.blockAlign;
    if (count == 0)
        return WAV_Refuse("WAV_MemoryLoad: No sample frames.\n");
    // Half of INT32_MAX leaves room for two bytes per frame, so the byte count of the source still
    // fits an int32_t.
    if (count > (size_t)INT32_MAX / 2)
        return WAV_Refuse("WAV_MemoryLoad: Too many sample frames.\n");
    size_t bytes = count * (size_t)format.blockAlign;
    // The caller owns this block and releases it with Z_Free.
    void *data = Z_Malloc(bytes, TAG_STATIC, nullptr);
    std::memcpy(data, chunk.data, bytes);
    *bits = format.bits;
    *rate = format.rate;
    *frames = (int32_t)count;
    return data;
}

// Walks the chunks until the first data chunk, which ends the search; its format must have come
// before it. Chunks with other names are skipped. The three outputs are written only on success.
void *WAV_MemoryLoad(const void *image, size_t length, int32_t *bits, int32_t *rate,
                     int32_t *frames)
{
    ByteReader reader = Bytes_Reader(image, length);
    const uint8_t *riff = Bytes_Take(&reader, 4);
    if (!riff || std::memcmp(riff, "RIFF", 4))
        return WAV_Refuse("WAV_MemoryLoad: Not RIFF data.\n");
    Bytes_U32(&reader);  // RIFF size
    const uint8_t *wave = Bytes_Take(&reader, 4);
    if (!wave || std::memcmp(wave, "WAVE", 4))
        return WAV_Refuse("WAV_MemoryLoad: Not WAVE data.\n");

    WavFormat format = {};
    // A chunk header takes 8 bytes, four of name and four of size; a shorter rest ends the walk.
    while (Bytes_Left(&reader) >= 8) {
        char id[5];
        Bytes_Name(&reader, id, 4);
        uint32_t size = Bytes_U32(&reader);
        // Checked before the sub-reader is made, so a chunk's size never reaches beyond the image.
        if (size > Bytes_Left(&reader))
            return WAV_Refuse("WAV_MemoryLoad: Chunk past the end of the data.\n");
        ByteReader chunk = Bytes_Sub(&reader, size);
        if (!std::memcmp(id, "fmt ", 4)) {
            if (!WAV_ReadFormat(chunk, &format))
                return nullptr;
        } else if (!std::memcmp(id, "data", 4)) {
            if (!format.found)
                return WAV_Refuse("WAV_MemoryLoad: Malformed WAVE data.\n");
            return WAV_CopyData(chunk, format, bits, rate, frames);
        }
    }
    return nullptr;  // no data chunk
}

void *WAV_Load(const char *path, int32_t *bits, int32_t *rate, int32_t *frames)
{
    VirtualFile *file = F_Open(path, "b");
    if (!file)
        return nullptr;
    int64_t size = F_Size(file);
    // An empty file or a failed size gives an empty image, which WAV_MemoryLoad then refuses as
    // not being RIFF data.
    std::vector<uint8_t> image(size > 0 ? (size_t)size : 0);
    size_t got = image.empty() ? 0 : F_Read(image.data(), image.size(), file);
    F_Close(file);
    // Parses the bytes that were really read, not the size asked for. A file that cannot be opened
    // returned above without a message; one with bad contents is reported.
    void *data = WAV_MemoryLoad(image.data(), got, bits, rate, frames);
    if (!data)
        Con_Message("WAV_Load: Failed to load %s.\n", path);
    return data;
}

// ---------------------------------------------------------------------------
// Conversion

static int32_t Sfx_Frame(const SoundSample *source, int32_t i, int32_t outBytes)
{
    if (source->bytes == 1) {
        int32_t b = ((const uint8_t *)source->data)[i];
        // Moves the unsigned middle 128 to 0 and scales up: 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512. For 8-bit output the byte stays unsigned.
        return outBytes == 2 ? (b - 128) * 256 : b;
    }
    const uint8_t *at = (const uint8_t *)source->data + 2 * i;
    // Puts the frame together low byte first, so it needs no alignment and does not depend on the
    // host's byte order. The cast restores the sign.
    return (int16_t)(at[0] | at[1] << 8);
}

// Writes low byte first and advances the caller's pointer by outBytes.
static void Sfx_PutFrame(uint8_t *&out, int32_t value, int32_t outBytes)
{
    *out++ = (uint8_t)value;
    if (outBytes == 2)
        *out++ = (uint8_t)(value >> 8);
}

// The frames between a and the next frame b: factor values starting with a.
static void Sfx_PutInterpolated(uint8_t *&out, int32_t a, int32_t b, int32_t factor,
                                int32_t outBytes)
{
    Sfx_PutFrame(out, a, outBytes);
    if (factor == 2) {
        // Frames 100 and 200 give 100, 150; the 200 is written by the next call.
        Sfx_PutFrame(out, (a + b) >> 1, outBytes);
    } else if (factor == 4) {
        // Halves twice: 100 and 200 give 100, 125, 150, 175.
        int32_t m = (a + b) >> 1;
        Sfx_PutFrame(out, (a + m) >> 1, outBytes);
        Sfx_PutFrame(out, m, outBytes);
        Sfx_PutFrame(out, (m + b) >> 1, outBytes);
    } else {
        // Factor 1 comes here too and adds nothing, which is the path for widening 8 bits to 16
        // without a change of rate.
        for (int32_t k = 1; k < factor; k++)  // no interpolation defined: held
            Sfx_PutFrame(out, a, outBytes);
    }
}

// Writes numSamples * factor * outBytes bytes, which out must have room for.
void Sfx_ConvertSample(const SoundSample *source, int32_t factor, int32_t outBytes, void *out)
{
    uint8_t *at = (uint8_t *)out;
    int32_t n = source->numSamples;
    // With the same rate and width the data is copied as it is.
    if (factor == 1 && source->bytes == outBytes) {
        std::memcpy(out, source->data, (size_t)n * outBytes);
        return;
    }
    // Stops one short, because every frame needs its successor to interpolate towards.
    for (int32_t i = 0; i + 1 < n; i++) {
        int32_t a = Sfx_Frame(source, i, outBytes);
        Sfx_PutInterpolated(at, a, Sfx_Frame(source, i + 1, outBytes), factor, outBytes);
    }
    // The last frame has no successor and is held for factor frames. Three frames at factor 2 so
    // give 2 + 2 + 2 = 6.
    if (n > 0) {
        int32_t last = Sfx_Frame(source, n - 1, outBytes);
        for (int32_t k = 0; k < factor; k++)
            Sfx_PutFrame(at, last, outBytes);
    }
}

// ---------------------------------------------------------------------------
// The cache

SampleCacheNode *Sfx_GetCached(int32_t id)
{
    for (SampleCacheNode *node = Sfx_Chain(id).first; node; node = node->next) {
        if (node->sample.id == id)
            return node;
    }
    return nullptr;
}

// Does not look for an existing node with the same id; Sfx_Cache does so before it loads anything.
SampleCacheNode *Sfx_CacheInsert(const SoundSample *source)
{
    if (source->numSamples <= 0 || source->rate <= 0)
        return nullptr;
    // Rates are raised by whole factors only. With sfxRate 44100, a source at 11025 gets 4 and one
    // at 8000 gets 5, ending at 40000. A source faster than the output gives 0, is set to 1 and
    // keeps its own rate.
    int32_t factor = sfxRate / source->rate;
    if (factor < 1)
        factor = 1;
    // Only 8-bit data for 16-bit output is widened; 16-bit data is never narrowed.
    int32_t outBytes = sfxBits == 16 && source->bytes == 1 ? 2 : source->bytes;
    // size is an int32_t, so the product is tested in 64 bits before any of the sums below are
    // done.
    if ((int64_t)source->numSamples * factor * outBytes > INT32_MAX)
        return nullptr;

    SampleCacheNode *node = (SampleCacheNode *)std::calloc(1, sizeof(SampleCacheNode));
    SoundSample &sample = node->sample;
    sample.id = source->id;
    sample.group = source->group;
    sample.rate = factor * source->rate;
    sample.numSamples = factor * source->numSamples;
    sample.bytes = outBytes;
    sample.size = sample.numSamples * outBytes;
    // The node's own block, released in Sfx_Uncache together with the node.
    sample.data = std::malloc((size_t)sample.size);
    Sfx_ConvertSample(source, factor, outBytes, sample.data);

    Chain_Append(Sfx_Chain(source->id), node);
    return node;
}

// Does nothing for a sound that is not cached.
void Sfx_CacheHit(int32_t id)
{
    if (SampleCacheNode *node = Sfx_GetCached(id)) {
        node->hits++;
        node->lastUsed = Sys_ClockTics();
    }
}

void Sfx_Uncache(SampleCacheNode *node)
{
    // The order matters: refreshing is held off while the channels let go of the sample and the
    // node leaves its chain. The memory is freed last, as a sound buffer keeps a pointer to its
    // sample and the refresh would read from it.
    Sfx_AllowRefresh(0);
    Sfx_UnloadSoundID(node->sample.id);
    Chain_Unlink(Sfx_Chain(node->sample.id), node);
    Sfx_AllowRefresh(1);
    std::free(node->sample.data);
    std::free(node);
}

// What a node costs, its own struct included; Sfx_GetCacheInfo reports the sample bytes alone.
static int32_t Sfx_NodeShare(const SampleCacheNode *node)
{
    return node->sample.size + (int32_t)sizeof(SampleCacheNode);
}

// Uncaches the nodes older than the age limit; the share of the rest.
static int64_t Sfx_PurgeByAge(int32_t now)
{
    int64_t total = 0;
    for (CacheChain &chain : chains) {
        for (SampleCacheNode *node = chain.first, *next; node; node = next) {
            // Fetched first, because Sfx_Uncache frees the node.
            next = node->next;
            if (now - node->lastUsed > SFX_CACHE_MAX_AGE)
                Sfx_Uncache(node);
            else
                total += Sfx_NodeShare(node);
        }
    }
    return total;
}

// The node with the fewest hits whose sound plays on no channel.
static SampleCacheNode *Sfx_LeastHitIdle(void)
{
    SampleCacheNode *least = nullptr;
    for (CacheChain &chain : chains) {
        for (SampleCacheNode *node = chain.first; node; node = node->next) {
            // Hits are compared first, so channels are searched only for a node that would win. On
            // equal hits the earlier one stays.
            if ((!least || node->hits < least->hits) && !Sfx_CountPlaying(node->sample.id))
                least = node;
        }
    }
    return least;
}

void Sfx_PurgeCache(void)
{
    if (!sfxAvail)
        return;
    int32_t now = Sys_ClockTics();
    // Limits the walk through all chains to once per purge period.
    if (now - lastPurge < SFX_CACHE_PURGE_PERIOD)
        return;
    lastPurge = now;
    int64_t total = Sfx_PurgeByAge(now);
    while (total > SFX_CACHE_MAX_BYTES) {
        SampleCacheNode *node = Sfx_LeastHitIdle();
        if (!node)
            break;  // everything left is playing
        // Must come before Sfx_Uncache, after which the node can no longer be read.
        total -= Sfx_NodeShare(node);
        Sfx_Uncache(node);
    }
}

void Sfx_ShutdownCache(void)
{
    for (CacheChain &chain : chains) {
        // Ends because Sfx_Uncache unlinks the node, making the next one first.
        while (chain.first)
            Sfx_Uncache(chain.first);
    }
}

void Sfx_ClearCache(void)
{
    // Forgets the nodes without freeing them, so the chains must be empty or not yet in use;
    // Sfx_ShutdownCache is what releases them.
    std::memset(chains, 0, sizeof(chains));
    lastPurge = Sys_ClockTics();
}

void Sfx_GetCacheInfo(int32_t *totalBytes, int32_t *count)
{
    int32_t bytes = 0, nodes = 0;
    for (CacheChain &chain : chains) {
        for (SampleCacheNode *node = chain.first; node; node = node->next) {
            bytes += node->sample.size;
            nodes++;
        }
    }
    // Either pointer may be null when the caller wants just one figure.
    if (totalBytes)
        *totalBytes = bytes;
    if (count)
        *count = nodes;
}

// ---------------------------------------------------------------------------
// Loading

// A raw sound lump: format word, rate, frame count, 8-bit frames. 0 with a
// message when the header is short, the rate 0 or the frames missing.
static int32_t Sfx_ReadRawLump(const uint8_t *lump, size_t length, SoundSample *source,
                               const char *name)
{
    ByteReader reader = Bytes_Reader(lump, length);
    Bytes_U16(&reader);  // format word
    uint16_t rate = Bytes_U16(&reader);
    uint32_t frames = Bytes_U32(&reader);
    const char *fault = nullptr;
    // One test covers all three reads. A lump that could not be loaded arrives with length 0 and
    // ends here as well.
    if (reader.failed)
        fault = "is too short";
    else if (rate == 0)
        fault = "has sample rate 0";
    else if (frames == 0)
        fault = "has no frames";
    else if (frames > Bytes_Left(&reader))
        fault = "ends before its frames";
    if (fault) {
        Con_Message("Sfx_Cache: Sound lump %s %s.\n", name, fault);
        return 0;
    }
    // Points into the lump, past the 2 + 2 + 4 header bytes, without a copy, so the lump must stay
    // in memory until the conversion is done.
    source->data = (void *)(lump + RAW_HEADER_BYTES);
    source->rate = rate;
    source->numSamples = (int32_t)frames;
    source->bytes = 1;
    return 1;
}

// A WAV file's data into source (a static zone block the caller frees).
static int32_t Sfx_LoadWavFile(const char *path, SoundSample *source)
{
    int32_t bits = 0, rate = 0, frames = 0;
    source->data = WAV_Load(path, &bits, &rate, &frames);
    if (!source->data)
        return 0;
    source->bytes = bits / 8;
    source->rate = rate;
    source->numSamples = frames;
    return 1;
}

// The external file of the sound, then a resource file in place of an IWAD
// lump or a missing one.
static int32_t Sfx_LoadExternal(const SoundInfo *info, SoundSample *source)
{
    // Used for both attempts; the second lookup overwrites the first path.
    char path[DIR_MAX_PATH];
    if (info->externalFile[0] && Util_PrependBasePath(info->externalFile, path) &&
        Sfx_LoadWavFile(path, source))
        return 1;
    // A missing lump or one from the IWAD goes on to the resource search.
    if (info->lump >= 0 && !W_LumpFromIWAD(info->lump))
        return 0;  // a PWAD's lump is never replaced
    return info->lumpName[0] && R_FindResource(RC_SFX, info->lumpName, nullptr, path) &&
           Sfx_LoadWavFile(path, source);
}

// Converts a source whose data is a lump or a decoded block and caches it.
static SoundSample *Sfx_InsertSource(SoundSample *source)
{
    source->size = source->bytes * source->numSamples;
    SampleCacheNode *node = Sfx_CacheInsert(source);
    return node ? &node->sample : nullptr;
}

static SoundSample *Sfx_CacheLump(const SoundInfo *info, SoundSample *source)
{
    if (info->lump < 0) {
        if (verbose > 0) {
            Con_Message("Sfx_Cache: Sound %s has a missing lump: '%s'.\n", info->id,
                        info->lumpName);
            Con_Message("  Verifying... The lump number is %i.\n",
                        W_CheckNumForName(info->lumpName));
        }
        return nullptr;
    }
    // Held as static while source->data may point into it; both branches below meet again at the
    // tag change that makes it purgeable.
    const uint8_t *lump = (const uint8_t *)W_CacheLumpNum(info->lump, TAG_STATIC);
    size_t length = (size_t)W_LumpLength(info->lump);
    SoundSample *sample = nullptr;
    // The 12 bytes are "RIFF", the size and "WAVE". A lump with this start is never tried as raw
    // data, even when its WAV contents turn out bad.
    if (lump && length >= 12 && !std::memcmp(lump, "RIFF", 4) && !std::memcmp(lump + 8, "WAVE", 4)) {
        int32_t bits = 0;
        source->data = WAV_MemoryLoad(lump, length, &bits, &source->rate, &source->numSamples);
        if (source->data) {
            source->bytes = bits / 8;
            sample = Sfx_InsertSource(source);
            // The cache holds its converted copy by now, or has refused the sound; either way the
            // decoded block is done with.
            Z_Free(source->data);
        } else {
            Con_Message("Sfx_Cache: WAV data in lump %s is bad.\n", info->lumpName);
        }
    } else if (Sfx_ReadRawLump(lump, lump ? length : 0, source, info->lumpName)) {
        sample = Sfx_InsertSource(source);
    }
    W_ChangeCacheTag(info->lump, TAG_CACHE);
    return sample;
}

SoundSample *Sfx_Cache(int32_t id)
{
    if (!sfxAvail)
        return nullptr;
    if (SampleCacheNode *node = Sfx_GetCached(id))
        return &node->sample;
    const SoundInfo *info = S_GetSoundInfo(id, nullptr, nullptr);
    if (!info)
        return nullptr;
    if (verbose > 1)
        Con_Message("Sfx_Cache: Caching sound %i (%s).\n", id, info->id);
    SoundSample source = {};
    source.id = id;
    source.group = info->group;
    if (Sfx_LoadExternal(info, &source)) {
        // Once an external file has loaded, its result is final: if the insert refuses it, the
        // lump is not tried.
        SoundSample *sample = Sfx_InsertSource(&source);
        Z_Free(source.data);
        return sample;
    }
    return Sfx_CacheLump(info, &source);
}

// Loads the sound when it is not cached yet, and gives 0 when that fails. The mask strips other
// bits from the id first.
int32_t Sfx_GetSoundLength(int32_t id)
{
    SoundSample *sample = Sfx_Cache(id & SFXID_NUMBER_MASK);
    // Milliseconds: 22050 frames at 11025 Hz give 2000. Conversion scales frames and rate by the
    // same factor, so the length is that of the source. The product is 64-bit, as 1000 times more
    // than 2147483 frames overflows an int32_t.
    return sample ? (int32_t)((int64_t)sample->numSamples * 1000 / sample->rate) : 0;
}
