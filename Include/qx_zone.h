// Zone memory as the game and the plug-ins see it: the purge tags and the
// allocation functions.
#ifndef QX_ZONE_H
#define QX_ZONE_H

#include "qx_types.h"

// Purge tags of zone blocks: blocks of a tag from TAG_PURGABLE on may be
// purged when memory runs short, and need an owner to be told.
enum PurgeTag {
    TAG_STATIC = 1,
    TAG_TEXTURES = 11,
    TAG_TRANSLATIONS = 13,
    TAG_FLATS = 15,
    TAG_SPRITES = 20,
    TAG_MAP = 50,
    TAG_PURGABLE = 100,  // lowest purgable tag: such blocks need an owner
    TAG_CACHE = 101
};

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each export, X when built. Still to come: the P
// rows. qx_exports.h gathers every family's list into the ordinal table.
#define QX_ZONE_EXPORTS(X, P) \
    X(24, Z_Malloc) \
    X(25, Z_Free) \
    X(26, Z_FreeTags) \
    X(27, Z_ChangeTag) \
    X(28, Z_CheckHeap) \
    X(211, Z_Calloc) \
    X(212, Z_Realloc) \
    X(213, Z_Recalloc) \
    /* end of list */

// A block of the tag; user (needed from TAG_PURGABLE on) is told when it is purged. Out of memory
// is fatal.
QX_API void *Z_Malloc(size_t size, int32_t tag, void *user);
// Frees a zone block; null is ignored.
QX_API void Z_Free(void *ptr);
// Frees every block whose tag lies in lowTag..highTag.
QX_API void Z_FreeTags(int32_t lowTag, int32_t highTag);
// Gives the block a new tag; a purgable tag needs an owner.
QX_API void Z_ChangeTag(void *ptr, int32_t tag);
// Walks every volume and makes a damaged heap a fatal error.
QX_API void Z_CheckHeap(void);
// Z_Malloc with the block cleared to zeros.
QX_API void *Z_Calloc(size_t size, int32_t tag, void *user);
// A block of the new size with the old contents (as far as they fit); the old block is freed.
QX_API void *Z_Realloc(void *ptr, size_t size, int32_t tag);
// Z_Realloc with the added bytes cleared to zeros.
QX_API void *Z_Recalloc(void *ptr, size_t size, int32_t tag);

#endif
