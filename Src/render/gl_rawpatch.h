// Raw screens and patches as textures: 320x200 lumps (palette indexes or
// PCX) split into a 256-wide and a 64-wide part, patches for 2D drawing
// split when wider than the largest texture, and their replacements from
// the Patches class.
#ifndef GL_RAWPATCH_H
#define GL_RAWPATCH_H

#include "qx_exports.h"  // GL_SetRawImage, GL_SetPatch

#include <stdint.h>

#define RAW_WIDTH 320
#define RAW_HEIGHT 200
#define RAW_PART_WIDTH 256  // the first part; the second takes the rest
#define RAW_PART_ROWS 256

// EV_MONOCHROME_PATCHES: the game's patches are prepared grey.
extern int32_t monochromePatches;

// Both parts of a raw screen (part 1 or 2 makes the second); a lump that is
// no 320x200 PCX is palette indexes, 320 to a row and at most 200 rows (a
// shorter one is read 256 to a row). texture[0], or 0 when nothing was
// made: a lump shorter than a row, or part 2 of one with fewer than 200 rows.
uint32_t GL_PrepareRawScreen(int32_t lump, int32_t part);

// Nearest minification, magnification by rend-tex-filter-raw, clamped; on
// the bound texture.
void GL_SetRawImageParams(void);

// Deletes both parts of every raw screen with a second part and empties
// their list; GL_ForgetRawScreens only empties it (the library was reset).
void GL_DeleteRawImages(void);
void GL_ForgetRawScreens(void);

// smoothscr: the magnification filter of both parts of every listed raw
// screen.
void GL_SetRawFilters(int32_t smooth);

// The patch of the lump composed and uploaded, in two parts when wider than
// the largest texture; texture[0], or 0 for a damaged or empty patch.
uint32_t GL_PreparePatch(int32_t lump);

// texture[1] of the lump: the right part of a wide patch.
uint32_t GL_GetOtherPart(int32_t lump);

// Every texel becomes the palette's nearest grey, the patch's greys
// stretched to end at 255.
void GL_DeSaturatePatch(uint8_t *buffer, int32_t width, int32_t height);

// Exported, declared with their contracts in qx_render.h: GL_SetRawImage, GL_SetPatch.

#endif
