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

// Exported, declared with their contracts in qx_render.h: R_PrecacheLevel.

#endif
