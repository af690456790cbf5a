// The catalogue of wall textures and flats from the WAD data: composite
// textures read from PNAMES, TEXTURE1 and TEXTURE2, flats in a hash by lump
// number, animation translations, per-lump texture records, the colour
// translation tables, name lookups and the surface tests of decorations.
#ifndef R_TEXTURE_H
#define R_TEXTURE_H

#include "qx_exports.h"
#include "qx_texture.h"

#define TEXTURE_MAX_SIDE 4096  // a texture side above this is refused
#define FLAT_HASH_SIZE 128
#define NUM_TRANSLATION_TABLES 21
#define TEXTURE_LAYOUT_STANDARD 0
#define TEXTURE_LAYOUT_COMPACT 3

// Indexed by texture number; an entry of an unknown layout stays null.
extern CompositeTexture **textures;
extern int32_t numTextures;
extern TextureTranslation *textureTranslations;  // numTextures + 1

extern LumpTexInfo *lumpTexInfo;  // one per lump of the primary directory
extern int32_t numLumpTexInfo;

// 21 tables of 256 bytes, aligned to 256; null before R_InitTranslationTables.
extern uint8_t *translationTables;

extern int32_t textureLayout;  // EV_TEXTURE_LAYOUT: 0 or 3
extern int32_t skyFlatNum;     // EV_SKY_FLAT

// R_InitTextures, R_InitFlats and R_InitLumpTexInfo; R_UpdateData frees the
// textures and flats first.
void R_InitData(void);
void R_UpdateData(void);

// Reads the catalogue; a damaged PNAMES or TEXTUREx lump, a bad patch index
// or a missing patch is a fatal error naming the lump or the texture.
void R_InitTextures(void);
// The same over the three lumps' bytes (TEXTURE2 may be null).
void R_ReadTextures(const uint8_t *pnames, size_t pnamesSize, const uint8_t *texture1,
                    size_t texture1Size, const uint8_t *texture2, size_t texture2Size);
void R_UpdateTextures(void);
void R_InitFlats(void);
void R_UpdateFlats(void);
void R_InitLumpTexInfo(void);

// Tables 0 to 20 from "trantbl0" and the 20 lumps after it; a missing or
// short lump leaves its table the identity.
void R_InitTranslationTables(void);
void R_UpdateTranslationTables(void);

// The flat of a lump or null; R_GetFlat makes it when missing.
Flat *R_FindFlat(int32_t lump);
Flat *R_GetFlat(int32_t lump);

// Every flat, ended by a null, in a static zone block the caller frees.
Flat **R_CollectFlats(int32_t *count);

// The translation of a wall texture or of a flat (made when missing); null
// for a texture number out of range.
TextureTranslation *R_GetTranslation(int32_t isTexture, int32_t number);

// The flags of the texture or flat shown for the number; 0 with rend-glow off.
int32_t R_TextureFlags(int32_t texture);
int32_t R_FlatFlags(int32_t lump);

// EV_TEXTURE_FLAG: sets or clears the glow flag of a flat (value >= 0) or a
// wall texture (negative value) by index value & 0xFFFF, bit 16 setting it.
void R_SetGlowFlag(intptr_t value);

// 1 when the texture or its lumps come from outside an IWAD.
int32_t R_IsCustomTexture(int32_t texture);
int32_t R_IsValidLightDecoration(const DecorLightDefinition *light);
int32_t R_IsAllowedDecoration(const DecorationDefinition *decor, int32_t number, int32_t external);

// Exported, declared in qx_exports.h:
//   R_CheckTextureNumForName (name): 0 for a name beginning with '-', else
//     the first match over 8 characters ignoring case; -1 when none.
//   R_TextureNumForName (name), R_FlatNumForName (name): a miss is fatal.
//   R_GetTexture (number): null out of range.
//   R_SetFlatTranslation (lump, shown), R_SetTextureTranslation (texture,
//     shown): the translation shows the other; returns the previous one.
//   R_Reserved: does nothing.

#endif
