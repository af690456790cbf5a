// Precaching: the flats and wall textures of a new map are prepared before
// play starts, every member of an animation group with the one used.
#ifndef R_PRECACHE_H
#define R_PRECACHE_H

#include "qx_exports.h"

// Prepares the flat (or texture) through its translation; a member of an
// animation group brings every member of every group of its kind that
// holds it.
void R_PrecacheFlat(int32_t lump);
void R_PrecacheTexture(int32_t texture);

// Exported, declared in qx_exports.h:
//   R_PrecacheLevel (): the floor and ceiling flats of every sector and the
//     textures of every side; nothing in dedicated mode or demo playback.

#endif
