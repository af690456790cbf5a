// Logical sounds: which sound each emitter started and until when it lasts,
// kept apart from channels and drivers so that S_IsPlaying answers the same
// with and without sound output.
#ifndef S_LOGICAL_H
#define S_LOGICAL_H

#include "qx_map.h"

#define LOGICAL_CHAINS 64
#define LOGICAL_PURGE_MS 2000

typedef struct LogicalSound {
    struct LogicalSound *next, *prev;
    int32_t id;  // sound number
    Mobj *origin;
    uint32_t endTime;  // real-time ms
    int32_t isRepeating;
} LogicalSound;

// Records the sound for its length (nothing when that is 0).
void S_LogicalSoundAdd(int32_t id, Mobj *origin, int32_t isRepeating);
int32_t S_LogicalSoundStop(int32_t id, Mobj *origin);
int32_t S_LogicalSoundIsPlaying(int32_t id, Mobj *origin);
void S_LogicalSoundPurge(void);
// Forgets every record without freeing (they go with the map's memory).
void S_LogicalSoundClear(void);

#endif
