// 2D drawing for the game: the drawing colour from the palette or RGBA,
// rectangles with the bound texture once or repeated, a rectangle with a
// hole, lines and the fullscreen colour filter, all in 320 x 200 units.
#include "render/gl_draw.h"

#include "render/gl_tex.h"
#include "render/r_qrl.h"

#include <algorithm>

#define DRAW_PALETTE_BYTES 768

int32_t usePatchOffsets;
int32_t screenFilter;

void GL_UsePatchOffsets(int32_t on)
{
    usePatchOffsets = on;
}

// ---------------------------------------------------------------------------
// The drawing colour

void GL_SetColorAndAlpha(int32_t index, float alpha)
{
    if (index == -1) {
        qrl.QR_Color4ub(0, 0, 0, 0);
        return;
    }
    if (index < 0 || index > 255) {
        Con_Message("GL_SetColorAndAlpha: Bad palette index %i.\n", index);
        return;
    }
    int32_t lump = W_CheckNumForName("PLAYPAL");
    if (lump < 0 || W_LumpLength(lump) < DRAW_PALETTE_BYTES) {
        Con_Message("GL_SetColorAndAlpha: There is no palette (PLAYPAL).\n");
        return;
    }
    uint8_t rgba[4];
    GL_PalIdxToRGB((const uint8_t *)W_CacheLumpNum(lump, TAG_CACHE), index, rgba);
    rgba[3] = (uint8_t)((alpha > 0 ? std::min(alpha, 1.0f) : 0.0f) * 255);  // NaN: 0
    qrl.QR_Color4ubv(rgba);
}

void GL_SetColor(int32_t index)
{
    GL_SetColorAndAlpha(index, 1);
}

void GL_SetColorRGBA(float r, float g, float b, float a)
{
    qrl.QR_Color4f(r, g, b, a);
}

// ---------------------------------------------------------------------------
// Rectangles and lines

// One quad from (x1, y1) to (x2, y2) with texture coordinates s1, t1 at the
// first corner and s2, t2 at the opposite one.
static void GL_Quad(float x1, float y1, float x2, float y2, float s1, float t1, float s2,
                    float t2)
{
    qrl.QR_Begin(QRL_QUADS);
    qrl.QR_TexCoord2f(s1, t1);
    qrl.QR_Vertex2f(x1, y1);
    qrl.QR_TexCoord2f(s2, t1);
    qrl.QR_Vertex2f(x2, y1);
    qrl.QR_TexCoord2f(s2, t2);
    qrl.QR_Vertex2f(x2, y2);
    qrl.QR_TexCoord2f(s1, t2);
    qrl.QR_Vertex2f(x1, y2);
    qrl.QR_End();
}

void GL_DrawRect(float x, float y, float width, float height, float r, float g, float b, float a)
{
    qrl.QR_Color4f(r, g, b, a);
    GL_Quad(x, y, x + width, y + height, 0, 0, 1, 1);
}

static void GL_RepeatBoundTexture(void)
{
    qrl.QR_TexParameter(QRL_WRAP_S, QRL_REPEAT);
    qrl.QR_TexParameter(QRL_WRAP_T, QRL_REPEAT);
}

void GL_DrawRectTiled(int32_t x, int32_t y, int32_t width, int32_t height, int32_t tileWidth,
                      int32_t tileHeight)
{
    if (tileWidth <= 0 || tileHeight <= 0)
        return;
    GL_RepeatBoundTexture();
    GL_Quad((float)x, (float)y, (float)(x + width), (float)(y + height), 0, 0,
            (float)width / tileWidth, (float)height / tileHeight);
}

// A repeated texture over a rectangle: coordinates measured from an origin.
struct TiledArea {
    float originX, originY, s0, t0, texWidth, texHeight;
};

// The part (x1, y1) to (x2, y2) of the area, when it is not empty.
static void GL_TiledPart(const TiledArea &area, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    auto s = [&](int32_t px) { return area.s0 + (px - area.originX) / area.texWidth; };
    auto t = [&](int32_t py) { return area.t0 + (py - area.originY) / area.texHeight; };
    GL_Quad((float)x1, (float)y1, (float)x2, (float)y2, s(x1), t(y1), s(x2), t(y2));
}

void GL_DrawCutRectTiled(int32_t x, int32_t y, int32_t width, int32_t height, int32_t texWidth,
                         int32_t texHeight, int32_t texOffsetX, int32_t texOffsetY, int32_t cutX,
                         int32_t cutY, int32_t cutWidth, int32_t cutHeight)
{
    if (texWidth <= 0 || texHeight <= 0)
        return;
    const TiledArea area = {(float)x, (float)y, (float)texOffsetX / texWidth,
                            (float)texOffsetY / texHeight, (float)texWidth, (float)texHeight};
    // The hole is held inside the rectangle, so no band reaches past it.
    const int32_t right = x + width, bottom = y + height;
    const int32_t holeLeft = std::clamp(cutX, x, std::max(x, right));
    const int32_t holeRight = std::clamp(cutX + cutWidth, holeLeft, std::max(x, right));
    const int32_t holeTop = std::clamp(cutY, y, std::max(y, bottom));
    const int32_t holeBottom = std::clamp(cutY + cutHeight, holeTop, std::max(y, bottom));
    GL_TiledPart(area, x, y, right, holeTop);
    if (holeBottom > holeTop) {
        GL_TiledPart(area, x, holeTop, holeLeft, holeBottom);
        GL_TiledPart(area, holeRight, holeTop, right, holeBottom);
    }
    GL_TiledPart(area, x, holeBottom, right, bottom);
}

void GL_DrawLine(float x1, float y1, float x2, float y2, float r, float g, float b, float a)
{
    qrl.QR_Color4f(r, g, b, a);
    qrl.QR_Begin(QRL_LINES);
    qrl.QR_Vertex2f(x1, y1);
    qrl.QR_Vertex2f(x2, y2);
    qrl.QR_End();
}

// ---------------------------------------------------------------------------
// The fullscreen filter

void GL_SetFilter(int32_t rgba)
{
    screenFilter = rgba;
}

int32_t GL_DrawFilter(void)
{
    if (!screenFilter)
        return 0;
    const uint32_t packed = (uint32_t)screenFilter;
    qrl.QR_Disable(QRL_TEXTURING);
    qrl.QR_Color4ub(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, packed >> 24);
    GL_Quad(0, 0, DRAW_SCREEN_WIDTH, DRAW_SCREEN_HEIGHT, 0, 0, 1, 1);
    qrl.QR_Enable(QRL_TEXTURING);
    return 1;
}
