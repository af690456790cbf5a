// The engine's table-driven pseudo-random numbers: a fixed 256-byte table
// read through two indices. Main thread only.
#ifndef M_RANDOM_H
#define M_RANDOM_H

#include "qx_exports.h"

// Exported: Util_RandomByte (0..255) and Util_RandomFloat (0..1).

// Both indices back to 0, the state at start: the sequence begins again.
void Util_ResetRandom(void);

#endif
