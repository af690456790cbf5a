// The UI's drawing vocabulary: the named UI colours, the box textures and
// the 2D helpers (bevelled boxes with vertical gradients, shadowed text, the
// title bar) that the startup screen, the progress bar and the console's
// rulers draw with, in pixel coordinates set up by the caller.
#ifndef UI_DRAW_H
#define UI_DRAW_H

#include <cstdint>

struct UIColor {
    float red, green, blue;
};

enum UIColorId {
    UIC_TEXT,
    UIC_TITLE,
    UIC_SHADOW,
    UIC_BG_LIGHT,
    UIC_BG_MEDIUM,
    UIC_BG_DARK,
    UIC_BRD_HI,
    UIC_BRD_MED,
    UIC_BRD_LOW,
    UIC_HELP,
    NUM_UI_COLORS
};

enum UITexture {
    UITEX_MOUSE,
    UITEX_CORNER,
    UITEX_FILL,
    UITEX_SHADE,
    UITEX_HINT,
    UITEX_LOGO,
    NUM_UI_TEXTURES
};

extern UIColor uiColors[NUM_UI_COLORS];

UIColor *UI_Color(int32_t id);

// The six pictures of the Graphics class, unless already loaded; a missing
// one stays 0 and its boxes are drawn in plain colour.
void UI_LoadTextures(void);
void UI_ClearTextures(void);
uint32_t UI_Texture(int32_t which);

void UI_SetColorA(const UIColor *color, float alpha);

// A box of border |border| (negative: sunken, the texture turned by 180
// degrees): filled, the inner part from the top colour and alpha to the
// bottom ones (null bottom: the top colour; bottom alpha below 0: the top
// alpha); its nine-slice border when not filled or the border is not 0.
void UI_DrawRectEx(int32_t x, int32_t y, int32_t w, int32_t h, int32_t border, int32_t filled,
                   const UIColor *top, const UIColor *bottom, float alphaTop, float alphaBottom);
void UI_DrawRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t border, const UIColor *color,
                 float alpha);
void UI_GradientEx(int32_t x, int32_t y, int32_t w, int32_t h, int32_t border, const UIColor *top,
                   const UIColor *bottom, float alphaTop, float alphaBottom);
void UI_Gradient(int32_t x, int32_t y, int32_t w, int32_t h, const UIColor *top,
                 const UIColor *bottom, float alphaTop, float alphaBottom);

// The text in the shadow colour at alpha x 0.6, offset by min(W / 320, 3),
// then in the colour; centreX and centreY move it by half its width and height.
void UI_TextOutEx(const char *text, int32_t x, int32_t y, int32_t centreX, int32_t centreY,
                  const UIColor *color, float alpha);

// The gradient bar over the top of the screen with its shadow strip and title.
void UI_DrawTitleBar(const char *title, int32_t height);

// `uicolor` (object) (red) (green) (blue).
int32_t CCmdUIColor(int32_t argc, char **argv);

#endif
