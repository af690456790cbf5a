// The engine's table-driven pseudo-random numbers: a fixed 256-byte table
// read through two indices. Main thread only.
#ifndef M_RANDOM_H
#define M_RANDOM_H

#include "qx_exports.h"

// Exported, declared with their contracts in qx_util.h: Util_RandomByte,
//   Util_RandomFloat.

// Both indices back to 0, the state at start: the sequence begins again.
void Util_ResetRandom(void);

#endif
