// The console drawer: the panel that slides down over the game, moved by
// the console ticker and drawn each frame (background, edge and shadow, the
// game's names, the buffer lines, the command line and its cursor) through
// the console font record, which the game may replace.
#ifndef CON_DRAW_H
#define CON_DRAW_H

#include "qx_exports.h"  // ConsoleFont, Con_SetFont

// Registered by the central variable table.
extern int32_t conAlpha;       // `con-alpha`: background opacity in percent
extern int32_t conLight;       // `con-light`: background light in percent
extern uint8_t conTextShadow;  // `con-text-shadow`

extern ConsoleFont conFont;

// The default record: coloured, sizes 1, the current font's height of "Con"
// and the font renderer's drawing and measuring.
void Con_DefaultFont(void);
// Both size factors 1, the rest of the record left alone.
void Con_ResetFontSize(void);

// Each time step: the execution buffer runs, the edge moves towards its
// target, the background turns and the cursor's blink clock runs.
void Con_Ticker(double seconds);
// Each drawn frame, after the UI; nothing while the console is closed.
void Con_Drawer(void);

// The text buffer's line length from the width of "A" in the current font.
void Con_MaxLineLength(void);

// Right-aligned on console line `line` (1 just above the command line).
void Con_DrawSideText(const char *text, int32_t line, float alpha);
// A bar 6 units high across width, centred in a line of the height at y.
void Con_DrawRuler(int32_t y, int32_t height, float alpha, int32_t width);
// The average colour of the line's colour bits, lightened by CLF_LIGHT.
void Con_SetLineColor(uint32_t flags, float alpha);
// The same colour as components 0..1; black without a colour bit.
void Con_LineColor(uint32_t flags, float rgb[3]);

// Pixel coordinates of the whole screen, an identity model view and normal
// alpha blending; Con_EndPixels brings back the matrices of before.
void Con_BeginPixels(void);
void Con_EndPixels(void);

// As `font name`: the current font replaced by the named one ("Fixed" when
// it cannot be made), the line height measured again.
void Con_UseFont(const char *name);

// `font` (cmd) (args).
int32_t CCmdFont(int32_t argc, char **argv);

#endif
