// 2D drawing for the game: the drawing colour from the palette or RGBA,
// rectangles with the bound texture once or repeated, a rectangle with a
// hole, lines, patches, raw screens, the weapon sprite and the fullscreen
// colour filter, all in 320 x 200 units.
#include "render/gl_draw.h"

#include "core/w_wad.h"
#include "render/gl_main.h"
#include "render/gl_rawpatch.h"
#include "render/gl_sprite.h"
#include "render/gl_tex.h"
#include "render/r_qrl.h"
#include "render/r_texture.h"

#include <algorithm>

// Turns the game's 2D calls into quads and lines sent through the qrl function table. Colour and
// bound texture are renderer state that outlives a call: the plain patch, tiled, scaled raw screen
// and weapon sprite drawers use the colour already set, while the others set their own and leave
// it behind. Patches and raw screens may be stored as two textures side by side, and then take two
// quads. The patch offsets switch and the filter colour also stay as set until the next call that
// changes them.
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
    // Index -1 is a valid request for fully transparent black, so it is handled before the range
    // test.
    if (index == -1) {
        qrl.QR_Color4ub(0, 0, 0, 0);
        return;
    }
    if (index < 0 || index > 255) {
        Con_Message("GL_SetColorAndAlpha: Bad palette index %i.\n", index);
        return;
    }
    int32_t lump = W_CheckNumForName("PLAYPAL");
    // A palette is 256 entries of three bytes; a shorter lump is turned away before a high index
    // could read past its end.
    if (lump < 0 || W_LumpLength(lump) < DRAW_PALETTE_BYTES) {
        Con_Message("GL_SetColorAndAlpha: There is no palette (PLAYPAL).\n");
        return;
    }
    uint8_t rgba[4];
    GL_PalIdxToRGB((const uint8_t *)W_CacheLumpNum(lump, TAG_CACHE), index, rgba);
    // Alpha is held to 0..1 before scaling, since a larger value would not fit the byte: 0.5 gives
    // 127 and 3.0 gives 255.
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
    // The corners go round the edge, not across it, and each texture coordinate must come before
    // the vertex it belongs to.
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
    // Wrapping is a property of the bound texture, so the caller's texture must be bound before
    // this runs.
    qrl.QR_TexParameter(QRL_WRAP_S, QRL_REPEAT);
    qrl.QR_TexParameter(QRL_WRAP_T, QRL_REPEAT);
}

void GL_DrawRectTiled(int32_t x, int32_t y, int32_t width, int32_t height, int32_t tileWidth,
                      int32_t tileHeight)
{
    if (tileWidth <= 0 || tileHeight <= 0)
        return;
    GL_RepeatBoundTexture();
    // Texture coordinates count repeats: a width of 320 with tiles 64 wide runs from 0 to 5.
    GL_Quad((float)x, (float)y, (float)(x + width), (float)(y + height), 0, 0,
            (float)width / tileWidth, (float)height / tileHeight);
}

// A repeated texture over a rectangle: coordinates measured from an origin.
struct TiledArea {
    // The start coordinates s0 and t0 are in whole textures, not pixels: an offset of 16 in a
    // texture 64 wide is 0.25.
    float originX, originY, s0, t0, texWidth, texHeight;
};

// The part (x1, y1) to (x2, y2) of the area, when it is not empty.
static void GL_TiledPart(const TiledArea &area, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    // Measuring from the area's origin, not from the part's own corner, keeps the pattern unbroken
    // across the bands. With s0 at 0.25 and a texture 64 wide, a point 32 from the origin gets
    // 0.75.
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
    // The upper bound is never below the lower one, even for a negative width, because std::clamp
    // requires that order. In a rectangle from 0 to 320, a cut at 300 that is 50 wide becomes 300
    // to 320.
    const int32_t holeLeft = std::clamp(cutX, x, std::max(x, right));
    const int32_t holeRight = std::clamp(cutX + cutWidth, holeLeft, std::max(x, right));
    const int32_t holeTop = std::clamp(cutY, y, std::max(y, bottom));
    const int32_t holeBottom = std::clamp(cutY + cutHeight, holeTop, std::max(y, bottom));
    GL_TiledPart(area, x, y, right, holeTop);
    // A hole without height needs no side bands: the bands above and below then meet and fill the
    // rectangle. A hole without width makes the two side bands meet in the same way.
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
    // Unsigned, so that the shift for alpha brings in zeros when the top bit is set: 0x800000FF is
    // red 255 with alpha 128.
    const uint32_t packed = (uint32_t)screenFilter;
    // Without this the bound texture would colour the filter; it is switched on again below
    // because the other drawers expect texturing.
    qrl.QR_Disable(QRL_TEXTURING);
    qrl.QR_Color4ub(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, packed >> 24);
    GL_Quad(0, 0, DRAW_SCREEN_WIDTH, DRAW_SCREEN_HEIGHT, 0, 0, 1, 1);
    qrl.QR_Enable(QRL_TEXTURING);
    return 1;
}

// ---------------------------------------------------------------------------
// Patches, raw screens and the weapon sprite

static int32_t GL_IsLumpTexInfo(int32_t lump)
{
    // Guards the index into lumpTexInfo, so it must be asked before any entry is touched.
    return lump >= 0 && lump < numLumpTexInfo;
}

void GL_DrawPatchPlain(int32_t x, int32_t y, int32_t lump)
{
    if (!GL_IsLumpTexInfo(lump))
        return;
    GL_SetPatch(lump);
    const LumpTexInfo &info = lumpTexInfo[lump];
    if (usePatchOffsets) {
        x += info.offsetX;
        y += info.offsetY;
    }
    // The first part ends at its own width, and the second quad starts on that same edge, so no
    // gap opens between them.
    const float left = (float)x, top = (float)y, middle = left + info.width[0];
    GL_Quad(left, top, middle, top + info.height, 0, 0, 1, 1);
    if (!GL_GetOtherPart(lump))
        return;
    GL_BindTexture(GL_GetOtherPart(lump));
    GL_Quad(middle, top, middle + info.width[1], top + info.height, 0, 0, 1, 1);
}

// The patch in a colour; nothing for a negative lump.
static void GL_DrawPatchInColor(int32_t x, int32_t y, int32_t lump, float r, float g, float b,
                                float a)
{
    // Tested before the colour is set, so a negative lump leaves the current colour as it was.
    if (lump < 0)
        return;
    qrl.QR_Color4f(r, g, b, a);
    GL_DrawPatchPlain(x, y, lump);
}

void GL_DrawPatch(int32_t x, int32_t y, int32_t lump)
{
    GL_DrawPatchInColor(x, y, lump, 1, 1, 1, 1);
}

void GL_DrawPatchLitAlpha(int32_t x, int32_t y, float intensity, float alpha, int32_t lump)
{
    qrl.QR_Color4f(intensity, intensity, intensity, alpha);
    GL_DrawPatchPlain(x, y, lump);
}

void GL_DrawPatchAlpha33(int32_t x, int32_t y, int32_t lump)
{
    GL_DrawPatchInColor(x, y, lump, 1, 1, 1, 0.333f);
}

void GL_DrawPatchAlpha66(int32_t x, int32_t y, int32_t lump)
{
    GL_DrawPatchInColor(x, y, lump, 1, 1, 1, 0.666f);
}

void GL_DrawShadowedPatch(int32_t x, int32_t y, int32_t lump)
{
    // The shadow, black at 40 percent and two units down and right, goes first so that the patch
    // covers it.
    GL_DrawPatchInColor(x + 2, y + 2, lump, 0, 0, 0, 0.4f);
    GL_DrawPatchInColor(x, y, lump, 1, 1, 1, 1);
}

void GL_DrawRawScreenScaled(int32_t lump, float x, float y, float scaleX, float scaleY)
{
    if (lump < 0 || lump >= W_NumLumps() || !GL_IsLumpTexInfo(lump))
        return;
    const float w = (float)screenWidth, h = (float)screenHeight;
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    qrl.QR_PushMatrix();
    qrl.QR_LoadIdentity();
    // The position is turned from 320 x 200 units into window pixels: x 160 in a window 640 wide
    // becomes 320. The projection set below works in the same pixels.
    qrl.QR_Translatef(w * x / DRAW_SCREEN_WIDTH, h * y / DRAW_SCREEN_HEIGHT, 0);
    qrl.QR_Scalef(scaleX, scaleY, 1);
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_PushMatrix();
    qrl.QR_LoadIdentity();
    qrl.QR_Ortho(0, 0, w, h, -1, 1);
    GL_SetRawImage(lump, 1);
    const LumpTexInfo &info = lumpTexInfo[lump];
    const int32_t twoParts = info.texture[1] != 0;
    // With two parts, only the image's own rows out of RAW_PART_ROWS are shown; a single texture
    // is used to its full height.
    const float bottom = twoParts ? info.height / (float)RAW_PART_ROWS : 1;
    // The seam between the parts in window pixels: a first part 256 wide in a window of 640 ends
    // at 512.
    const float split = info.width[0] * w / DRAW_SCREEN_WIDTH;
    GL_Quad(0, 0, split, h, 0, 0, 1, bottom);
    if (twoParts) {
        GL_SetRawImage(lump, 2);
        // Starts one unit to the left, over the first part, so that no gap shows at the seam.
        GL_Quad(split - 1, 0, w, h, 0, 0, 1, bottom);
    }
    // A pop acts on the stack of the current matrix mode, so each one needs its mode selected
    // first.
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    qrl.QR_PopMatrix();
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_PopMatrix();
}

void GL_DrawRawScreen(int32_t lump, float x, float y)
{
    qrl.QR_Color4f(1, 1, 1, 1);
    GL_DrawRawScreenScaled(lump, x, y, 1, 1);
}

void GL_DrawPSprite(float x, float y, float scale, int32_t flip, int32_t lump)
{
    const SpriteLump *sprite = R_GetSpriteLump(lump);
    if (!sprite) {
        Con_Message("GL_DrawPSprite: Bad sprite lump %i.\n", lump);
        return;
    }
    GL_SetSprite(lump, SPRITE_HUD);
    const float f = flip ? 1.0f : 0.0f;
    const float w = sprite->width, h = sprite->height;
    // Stopping 0.4 of a texel short keeps the far edges from sampling beyond the sprite: with a
    // width of 50 in a texture of 64, that is 0.00625.
    const float s = sprite->texCoord[SPRITE_HUD][0] - 0.4f / CeilPow2(sprite->width);
    const float t = sprite->texCoord[SPRITE_HUD][1] - 0.4f / CeilPow2(sprite->height);
    qrl.QR_Begin(QRL_QUADS);
    // With flip set, f is 1, so the left edge takes s and the right edge 0, which mirrors the
    // sprite; without it they swap.
    qrl.QR_TexCoord2f(f * s, 0);
    qrl.QR_Vertex2f(x, y);
    qrl.QR_TexCoord2f((1 - f) * s, 0);
    qrl.QR_Vertex2f(x + w * scale, y);
    qrl.QR_TexCoord2f((1 - f) * s, t);
    qrl.QR_Vertex2f(x + w * scale, y + h * scale);
    qrl.QR_TexCoord2f(f * s, t);
    qrl.QR_Vertex2f(x, y + h * scale);
    qrl.QR_End();
}
