// The view border: the nine graphics the game names for the area around a
// reduced view window (a tiled flat, four edges and four corners) and their
// drawing on the 320 x 200 screen.
#ifndef R_BORDER_H
#define R_BORDER_H

#include "qx_exports.h"  // R_SetViewBorderPatches

#include <cstdint>

enum BorderPart {
    BG_BACKGROUND,
    BG_TOP,
    BG_RIGHT,
    BG_BOTTOM,
    BG_LEFT,
    BG_TOPLEFT,
    BG_TOPRIGHT,
    BG_BOTTOMRIGHT,
    BG_BOTTOMLEFT,
    NUM_BORDER_PARTS
};

#define BORDER_NAME_LENGTH 8
#define BORDER_TILE 16     // the edges repeat every 16 units along the view
#define BORDER_FLAT_SIDE 64

extern char borderGraphics[NUM_BORDER_PARTS][BORDER_NAME_LENGTH + 1];  // "-" when unset
extern int32_t borderWidth;  // the top edge's height

// The top edge's patch height becomes borderWidth when that lump exists and
// holds a patch header.
void R_ReadBorderWidth(void);

// The whole border around the view window, in its own 320 x 200 projection;
// nothing for a full-screen view.
void R_DrawViewBorder(void);

// The top 64 rows of the border in the current projection; nothing for a
// full-screen view.
void R_DrawTopBorder(void);

// Exported, declared with its contract in qx_render.h: R_SetViewBorderPatches.

#endif
