// 2D drawing for the game on the virtual 320 x 200 screen: the drawing
// colour, rectangles plain and tiled, lines, patches, raw screens, the
// weapon sprite, the patch offsets switch and the fullscreen filter.
#ifndef GL_DRAW_H
#define GL_DRAW_H

#include "qx_exports.h"  // GL_SetColor, GL_DrawRect, GL_SetFilter, ...

#include <cstdint>

#define DRAW_SCREEN_WIDTH 320
#define DRAW_SCREEN_HEIGHT 200

extern int32_t usePatchOffsets;  // patch drawers add a patch's offsets
extern int32_t screenFilter;     // packed RGBA, red in the low byte; 0 = none

// Switches the patch offsets on or off.
void GL_UsePatchOffsets(int32_t on);

// Draws the fullscreen filter over the 320 x 200 screen; 1 when one was drawn.
int32_t GL_DrawFilter(void);

// Exported, declared with their contracts in qx_render.h: GL_SetColor,
//   GL_SetColorAndAlpha, GL_SetColorRGBA, GL_DrawRect, GL_DrawRectTiled,
//   GL_DrawCutRectTiled, GL_DrawLine, GL_SetFilter, GL_DrawPatch,
//   GL_DrawPatchPlain, GL_DrawPatchLitAlpha, GL_DrawPatchAlpha33,
//   GL_DrawPatchAlpha66, GL_DrawShadowedPatch, GL_DrawRawScreen,
//   GL_DrawRawScreenScaled, GL_DrawPSprite.

#endif
