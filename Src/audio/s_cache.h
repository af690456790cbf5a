// The sample cache: every sound's data found once (external WAV file, WAV
// or raw sound lump), converted to the effects output format and kept until
// it goes unused for long or the cache grows too large.
#ifndef S_CACHE_H
#define S_CACHE_H

#include "qx_sound.h"

#define SFX_CACHE_CHAINS 64
#define SFX_CACHE_MAX_BYTES (4096 * 1024)
#define SFX_CACHE_MAX_AGE 8400      // tics (4 minutes)
#define SFX_CACHE_PURGE_PERIOD 350  // tics (10 s)

typedef struct SampleCacheNode {
    struct SampleCacheNode *next, *prev;
    int32_t hits;      // starts since it was cached
    int32_t lastUsed;  // game tic of the last start, 0 until the first
    SoundSample sample;
} SampleCacheNode;

// The cached, converted sample of a sound number, loaded on a miss; null
// while effects are off or when its data cannot be found or read.
SoundSample *Sfx_Cache(int32_t id);

// Converts a sound not yet cached into a new node, for the current output
// format. Null for a sample without frames.
SampleCacheNode *Sfx_CacheInsert(const SoundSample *source);

void Sfx_CacheHit(int32_t id);
SampleCacheNode *Sfx_GetCached(int32_t id);

// Resets every buffer holding the sample, then frees it.
void Sfx_Uncache(SampleCacheNode *node);

// Once a frame: the age and size purge, every 350 tics.
void Sfx_PurgeCache(void);

// Uncaches every node.
void Sfx_ShutdownCache(void);

// Forgets every chain without freeing (the start).
void Sfx_ClearCache(void);

// Sum of sample sizes and number of nodes; either may be null.
void Sfx_GetCacheInfo(int32_t *totalBytes, int32_t *count);

// Milliseconds of the sound (low 24 bits of the id); 0 when it cannot be cached.
int32_t Sfx_GetSoundLength(int32_t id);

// The n source frames converted into out for a rate factor (1, 2, 4; other
// factors repeat every frame) and the output width. out holds
// n x factor x outBytes bytes.
void Sfx_ConvertSample(const SoundSample *source, int32_t factor, int32_t outBytes, void *out);

// A RIFF WAVE image: PCM mono 8 or 16 bits. The data is a copy in static
// zone memory; null (with a message) for an image it cannot take.
void *WAV_MemoryLoad(const void *image, size_t length, int32_t *bits, int32_t *rate,
                     int32_t *frames);

// A whole file through the virtual file system, then WAV_MemoryLoad. A file
// that cannot be opened gives null silently.
void *WAV_Load(const char *path, int32_t *bits, int32_t *rate, int32_t *frames);

#endif
