// The UI's drawing vocabulary: the named UI colours, the box textures and
// the 2D helpers that the startup screen, the progress bar and the
// console's rulers draw with.
#include "ui/ui_draw.h"

#include "qx_exports.h"
#include "render/gl_font.h"
#include "render/gl_main.h"
#include "render/gl_tex.h"
#include "render/r_qrl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

UIColor uiColors[NUM_UI_COLORS] = {
    {0.85f, 0.87f, 1.0f},  // text
    {1.0f, 1.0f, 1.0f},    // title
    {0.0f, 0.0f, 0.0f},    // shadow
    {0.18f, 0.18f, 0.22f}, // bglight
    {0.4f, 0.4f, 0.52f},   // bgmed
    {0.28f, 0.28f, 0.33f}, // bgdark
    {1.0f, 1.0f, 1.0f},    // borhigh
    {0.0f, 0.0f, 0.0f},    // bormed
    {0.25f, 0.25f, 0.55f}, // borlow
    {0.4f, 0.4f, 0.52f},   // help
};

static const char *const uiColorNames[NUM_UI_COLORS] = {
    "text", "title", "shadow", "bglight", "bgmed", "bgdark", "borhigh", "bormed", "borlow", "help"};

static const char *const uiTextureNames[NUM_UI_TEXTURES] = {"Mouse", "BoxCorner", "BoxFill",
                                                            "BoxShade", "Hint", "Logo"};
static uint32_t uiTextures[NUM_UI_TEXTURES];

UIColor *UI_Color(int32_t id)
{
    return id >= 0 && id < NUM_UI_COLORS ? &uiColors[id] : nullptr;
}

void UI_LoadTextures(void)
{
    for (int32_t i = 0; i < NUM_UI_TEXTURES; i++) {
        if (!uiTextures[i])
            uiTextures[i] = GL_LoadGraphics(uiTextureNames[i], 0);
    }
}

void UI_ClearTextures(void)
{
    for (uint32_t &texture : uiTextures) {
        if (texture)
            qrl.QR_DeleteTextures(1, &texture);
        texture = 0;
    }
}

uint32_t UI_Texture(int32_t which)
{
    return which >= 0 && which < NUM_UI_TEXTURES ? uiTextures[which] : 0;
}

void UI_SetColorA(const UIColor *color, float alpha)
{
    qrl.QR_Color4f(color->red, color->green, color->blue, alpha);
}

// ---------------------------------------------------------------------------
// Boxes

// The colours of a box's top and bottom edges.
struct UIBoxShade {
    const UIColor *top, *bottom;
    float alphaTop, alphaBottom;
    int sunken;  // texture coordinates turned by 180 degrees
};

// One quad from (x1, y1) to (x2, y2), its upper edge in colour a and its
// lower edge in colour b, with texture coordinates s1, t1 to s2, t2.
static void UI_ShadedQuad(const UIBoxShade &shade, float x1, float y1, float x2, float y2,
                          float s1, float t1, float s2, float t2, int upperTop, int lowerTop)
{
    if (shade.sunken) {
        s1 = 1 - s1, s2 = 1 - s2, t1 = 1 - t1, t2 = 1 - t2;
    }
    auto colour = [&shade](int top) {
        UI_SetColorA(top ? shade.top : shade.bottom, top ? shade.alphaTop : shade.alphaBottom);
    };
    colour(upperTop);
    qrl.QR_TexCoord2f(s1, t1);
    qrl.QR_Vertex2f(x1, y1);
    qrl.QR_TexCoord2f(s2, t1);
    qrl.QR_Vertex2f(x2, y1);
    colour(lowerTop);
    qrl.QR_TexCoord2f(s2, t2);
    qrl.QR_Vertex2f(x2, y2);
    qrl.QR_TexCoord2f(s1, t2);
    qrl.QR_Vertex2f(x1, y2);
}

// The nine-slice border: the corners take the texture's quarters, the edges
// stretch its centre lines; the top in the top colour, the bottom in the
// bottom one, the sides changing between them.
static void UI_BoxBorder(const UIBoxShade &shade, float x, float y, float w, float h, float b)
{
    const float xs[4] = {x, x + b, x + w - b, x + w};
    const float ys[4] = {y, y + b, y + h - b, y + h};
    const float ss[4] = {0, 0.5f, 0.5f, 1};
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++) {
            if (row == 1 && col == 1)
                continue;  // the inner part
            UI_ShadedQuad(shade, xs[col], ys[row], xs[col + 1], ys[row + 1], ss[col], ss[row],
                          ss[col + 1], ss[row + 1], row < 2, row == 0);
        }
}

void UI_DrawRectEx(int32_t x, int32_t y, int32_t w, int32_t h, int32_t border, int32_t filled,
                   const UIColor *top, const UIColor *bottom, float alphaTop, float alphaBottom)
{
    const UIBoxShade shade = {top, bottom ? bottom : top, alphaTop,
                              alphaBottom < 0 ? alphaTop : alphaBottom, border < 0};
    const float b = (float)std::abs(border);
    GL_BindTexture(uiTextures[filled ? UITEX_FILL : UITEX_CORNER]);
    qrl.QR_Begin(QRL_QUADS);
    if (filled)
        UI_ShadedQuad(shade, x + b, y + b, x + w - b, y + h - b, 0.5f, 0.5f, 0.5f, 0.5f, 1, 0);
    if (!filled || b > 0)
        UI_BoxBorder(shade, (float)x, (float)y, (float)w, (float)h, b);
    qrl.QR_End();
}

void UI_DrawRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t border, const UIColor *color,
                 float alpha)
{
    UI_DrawRectEx(x, y, w, h, border, 0, color, nullptr, alpha, -1);
}

void UI_GradientEx(int32_t x, int32_t y, int32_t w, int32_t h, int32_t border, const UIColor *top,
                   const UIColor *bottom, float alphaTop, float alphaBottom)
{
    UI_DrawRectEx(x, y, w, h, border, 1, top, bottom, alphaTop, alphaBottom);
}

void UI_Gradient(int32_t x, int32_t y, int32_t w, int32_t h, const UIColor *top,
                 const UIColor *bottom, float alphaTop, float alphaBottom)
{
    UI_GradientEx(x, y, w, h, 0, top, bottom, alphaTop, alphaBottom);
}

// ---------------------------------------------------------------------------
// Text and the title bar

void UI_TextOutEx(const char *text, int32_t x, int32_t y, int32_t centreX, int32_t centreY,
                  const UIColor *color, float alpha)
{
    if (centreX)
        x -= FR_TextWidth(text) / 2;
    if (centreY)
        y -= FR_TextHeight(text) / 2;
    const int32_t offset = std::min(screenWidth / 320, 3);
    UI_SetColorA(&uiColors[UIC_SHADOW], alpha * 0.6f);
    FR_TextOut(text, x + offset, y + offset);
    UI_SetColorA(color, alpha);
    FR_TextOut(text, x, y);
}

void UI_DrawTitleBar(const char *title, int32_t height)
{
    const int32_t border = screenWidth / 120;
    UI_Gradient(0, 0, screenWidth, height, &uiColors[UIC_BG_MEDIUM], &uiColors[UIC_BG_LIGHT],
                0.8f, 1);
    UI_Gradient(0, height, screenWidth, border, &uiColors[UIC_SHADOW], &uiColors[UIC_BG_DARK], 1,
                0);
    UI_TextOutEx(title, border, height / 2, 0, 1, &uiColors[UIC_TITLE], 1);
}

// ---------------------------------------------------------------------------
// The colour command

int32_t CCmdUIColor(int32_t argc, char **argv)
{
    if (argc != 5) {
        Con_Printf("%s (object) (red) (green) (blue)\n", argv[0]);
        Con_Printf("Possible objects are:\n");
        Con_Printf(" text, shadow, bglight, bgmed, bgdark,\n borhigh, bormed, borlow, help\n");
        Con_Printf("Color values must be in range 0..1.\n");
        return 1;
    }
    for (int32_t i = 0; i < NUM_UI_COLORS; i++) {
        if (strcasecmp(argv[1], uiColorNames[i]))
            continue;
        uiColors[i] = {std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr),
                       std::strtof(argv[4], nullptr)};
        return 1;
    }
    Con_Printf("Unknown UI object '%s'.\n", argv[1]);
    return 0;
}
