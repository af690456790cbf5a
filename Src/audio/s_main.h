// The sound front end: start and shutdown of the effects, the per-frame
// work, the exported sound functions and their decisions (links, distance,
// random pitch, exclusion groups), logical sounds and `playsound`.
#ifndef S_MAIN_H
#define S_MAIN_H

#include "defs/def_tables.h"
#include "qx_exports.h"

#define SOUND_MAX_DISTANCE 2025
#define SOUND_MAX_LINKS 10

// The sound variables of the central table.
extern int32_t soundVolume, soundInfo, soundRate, sound16bit, sound3d;
extern float soundReverbVolume;

inline float FIX2FLT(FixedPoint value)
{
    return (float)value / FRACUNIT;
}

inline FixedPoint FLT2FIX(float value)
{
    double fixed = (double)value * FRACUNIT;
    return fixed >= 2147483647.0 ? INT32_MAX : fixed <= -2147483648.0 ? INT32_MIN : (FixedPoint)fixed;
}

// Registers `playsound`.
void S_Register(void);

int32_t S_Init(void);
void S_Shutdown(void);
void S_Reset(void);
void S_StartFrame(void);
void S_EndFrame(void);
void S_Drawer(void);

// The sound the number's links lead to (at most 10 links), with pitch and
// volume (either may be null) changed by the links; null for 0 or below or
// a number outside the table.
SoundInfo *S_GetSoundInfo(int32_t id, float *pitch, float *volume);
int32_t S_IsRepeating(int32_t id);

// The console player's map object, or null.
Mobj *S_ConsolePlayerMobj(void);

// The approximate map distance from the object to the point.
float S_PointDistance(const Mobj *mo, const float *point);

#endif
