// Logical sounds: records of started sounds by emitter and end time, in 64
// hash chains of map-lifetime memory, answered by real time.
#include "audio/s_logical.h"

#include "audio/s_cache.h"
#include "core/m_chain.h"
#include "core/sys_timer.h"
#include "core/z_zone.h"

#include "qx_sound.h"

#include <cstring>

// Keeps a record of each started sound and answers from the clock whether it still lasts. Records
// are hashed by sound number, but stopping and asking walk all the chains, because a request may
// name only an emitter. Ended records are ignored by queries at once and freed later by the purge.
// The chains point into map memory, so they have to be cleared when that memory goes.
typedef Chain<LogicalSound> LogicalChain;

static LogicalChain logicalChains[LOGICAL_CHAINS];
static uint32_t lastPurge;

static LogicalChain &S_LogicalChain(int32_t id)
{
    // The mask works as a remainder only while LOGICAL_CHAINS is a power of two: sound 70 goes to
    // chain 6.
    return logicalChains[id & (LOGICAL_CHAINS - 1)];
}

void S_LogicalSoundAdd(int32_t id, Mobj *origin, int32_t isRepeating)
{
    // A repeating sound needs no length, as its end time is never tested; 1 merely gets it past
    // the check below.
    int32_t length = isRepeating ? 1 : Sfx_GetSoundLength(id);
    if (!length)
        return;
    LogicalSound *sound = (LogicalSound *)Z_Calloc(sizeof(LogicalSound), TAG_MAP, nullptr);
    sound->id = id & SFXID_NUMBER_MASK;
    sound->origin = origin;
    sound->isRepeating = isRepeating;
    sound->endTime = Sys_RealMilliseconds() + (uint32_t)length;
    Chain_Append(S_LogicalChain(sound->id), sound);
}

static void S_LogicalUnlink(LogicalChain &chain, LogicalSound *sound)
{
    Chain_Unlink(chain, sound);
    Z_Free(sound);
}

// Removes every record for which the test holds; the count removed.
template <typename Test>
static int32_t S_LogicalRemove(Test test)
{
    int32_t removed = 0;
    for (LogicalChain &chain : logicalChains) {
        for (LogicalSound *sound = chain.first, *next; sound; sound = next) {
            // Read before the test, because a match frees the record.
            next = sound->next;
            if (test(*sound)) {
                S_LogicalUnlink(chain, sound);
                removed++;
            }
        }
    }
    return removed;
}

int32_t S_LogicalSoundStop(int32_t id, Mobj *origin)
{
    id &= SFXID_NUMBER_MASK;
    return S_LogicalRemove([id, origin](const LogicalSound &sound) {
        // With a number, the emitter must match too, even when it is null. Without one, all sounds
        // of the emitter go, or every record if that is null as well.
        if (id)
            return sound.id == id && sound.origin == origin;
        return !origin || sound.origin == origin;
    });
}

static int32_t S_LogicalGoesOn(const LogicalSound &sound, uint32_t now)
{
    return sound.isRepeating || (int32_t)(now - sound.endTime) < 0;
}

int32_t S_LogicalSoundIsPlaying(int32_t id, Mobj *origin)
{
    id &= SFXID_NUMBER_MASK;
    if (!id && !origin)
        return 0;
    uint32_t now = Sys_RealMilliseconds();
    for (const LogicalChain &chain : logicalChains) {
        for (const LogicalSound *sound = chain.first; sound; sound = sound->next) {
            int32_t matches = id ? sound->id == id && sound->origin == origin : sound->origin == origin;
            if (matches && S_LogicalGoesOn(*sound, now))
                return 1;
        }
    }
    return 0;
}

void S_LogicalSoundPurge(void)
{
    uint32_t now = Sys_RealMilliseconds();
    // The unsigned difference stays right when the clock wraps.
    if (now - lastPurge < LOGICAL_PURGE_MS)
        return;
    lastPurge = now;
    S_LogicalRemove([now](const LogicalSound &sound) {
        return !sound.isRepeating && (int32_t)(sound.endTime - now) < 0;
    });
}

void S_LogicalSoundClear(void)
{
    // Without this the next walk would follow pointers into freed map memory.
    std::memset(logicalChains, 0, sizeof(logicalChains));
}
