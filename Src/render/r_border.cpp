// The view border: the game's nine border graphics, the border width read
// from the top edge, and the border drawn as a tiled flat with a hole for
// the view, edges tiled along it and a patch at each corner.
#include "render/r_border.h"

#include "qx_bytes.h"
#include "render/gl_draw.h"
#include "render/gl_main.h"
#include "render/r_qrl.h"
#include "render/r_texture.h"

#include <cstdio>
#include <cstring>

// Stores the names of the border graphics and draws the frame around a reduced view from them.
// R_SetViewBorderPatches fills the names and then rereads borderWidth, which both drawing
// functions use to place the frame outside the view window. Graphics are looked up by name at each
// draw, and the painting order is flat, edges, corners, so later parts cover earlier ones.
#define PATCH_HEADER_SIZE 8

char borderGraphics[NUM_BORDER_PARTS][BORDER_NAME_LENGTH + 1] = {"-", "-", "-", "-", "-",
                                                                 "-", "-", "-", "-"};
// Stays 0 until a valid header is read; a failed read keeps the former value.
int32_t borderWidth;

static const char *const borderPartNames[NUM_BORDER_PARTS] = {
    "background", "top",         "right",        "bottom",     "left",
    "top left",   "top right",   "bottom right", "bottom left",
};

void R_SetViewBorderPatches(const char *const *names)
{
    if (!names)
        Con_Message("R_SetViewBorderPatches: No names; the border stays unset.\n");
    for (int32_t i = 0; i < NUM_BORDER_PARTS; i++) {
        const char *name = names ? names[i] : nullptr;
        if (!name && names)
            Con_Message("R_SetViewBorderPatches: No name for the %s; it stays unset.\n",
                        borderPartNames[i]);
        // At most 8 characters are copied, so a name that fills all 8 without a terminator is not
        // read past its end.
        std::snprintf(borderGraphics[i], sizeof(borderGraphics[i]), "%.8s", name ? name : "-");
    }
    R_ReadBorderWidth();
}

static int32_t R_BorderLump(int32_t part)
{
    return W_CheckNumForName(borderGraphics[part]);
}

void R_ReadBorderWidth(void)
{
    int32_t lump = R_BorderLump(BG_TOP);
    if (lump < 0)
        return;
    int32_t length = W_LumpLength(lump);
    ByteReader reader = Bytes_Reader(W_CacheLumpNum(lump, TAG_CACHE), length > 0 ? length : 0);
    Bytes_S16(&reader);  // the width
    int32_t height = Bytes_S16(&reader);
    // Both reads together take only 4 bytes, so a 6-byte lump would pass them; the length test
    // turns it away because a header needs 8.
    if (reader.failed || length < PATCH_HEADER_SIZE || height < 0) {
        Con_Message("R_ReadBorderWidth: %s is no patch.\n", borderGraphics[BG_TOP]);
        return;
    }
    borderWidth = height;
}

static int32_t R_FullScreenView(void)
{
    // Both sides must match: a view as wide as the screen but less tall still gets a border.
    return viewWindowWidth == DRAW_SCREEN_WIDTH && viewWindowHeight == DRAW_SCREEN_HEIGHT;
}

// Binds the background flat; 0 when the game left it unset.
static int32_t R_BindBorderFlat(void)
{
    if (!std::strcmp(borderGraphics[BG_BACKGROUND], "-"))
        return 0;
    GL_SetFlat(R_FlatNumForName(borderGraphics[BG_BACKGROUND]));
    return 1;
}

// Binds an edge patch and gives its size; 0 when it cannot be drawn.
static int32_t R_BindBorderPatch(int32_t part, int32_t *width, int32_t *height)
{
    *width = *height = 0;
    const int32_t lump = R_BorderLump(part);
    if (lump < 0 || lump >= numLumpTexInfo || !GL_SetPatch(lump))
        return 0;
    *width = lumpTexInfo[lump].width[0];
    *height = lumpTexInfo[lump].height;
    return 1;
}

// The patch of a part at (x, y); an unset or missing one is left out.
static void R_DrawBorderPatch(int32_t part, int32_t x, int32_t y)
{
    const int32_t lump = R_BorderLump(part);
    if (lump >= 0)
        GL_DrawPatch(x, y, lump);
}

static void R_DrawTopEdge(void)
{
    int32_t w, h;
    // The strip starts borderWidth above the window, so it ends at the window's first row when h
    // equals borderWidth, which is read from the same patch.
    if (R_BindBorderPatch(BG_TOP, &w, &h))
        GL_DrawRectTiled(viewWindowX, viewWindowY - borderWidth, viewWindowWidth, h,
                         BORDER_TILE, h);
}

static void R_DrawEdges(void)
{
    const int32_t vx = viewWindowX, vy = viewWindowY, vw = viewWindowWidth,
                  vh = viewWindowHeight;
    int32_t w, h;
    R_DrawTopEdge();
    if (R_BindBorderPatch(BG_BOTTOM, &w, &h))
        GL_DrawRectTiled(vx, vy + vh, vw, h, BORDER_TILE, h);
    // The side edges swap the tile measures: the patch's own width across and BORDER_TILE down.
    if (R_BindBorderPatch(BG_LEFT, &w, &h))
        GL_DrawRectTiled(vx - borderWidth, vy, w, vh, w, BORDER_TILE);
    if (R_BindBorderPatch(BG_RIGHT, &w, &h))
        GL_DrawRectTiled(vx + vw, vy, w, vh, w, BORDER_TILE);
}

void R_DrawViewBorder(void)
{
    if (R_FullScreenView())
        return;
    const int32_t vx = viewWindowX, vy = viewWindowY, vw = viewWindowWidth,
                  vh = viewWindowHeight, bw = borderWidth;
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_PushMatrix();
    qrl.QR_LoadIdentity();
    qrl.QR_Ortho(0, 0, DRAW_SCREEN_WIDTH, DRAW_SCREEN_HEIGHT, -1, 1);
    qrl.QR_Color4ub(255, 255, 255, 255);
    // The hole is the view window grown by borderWidth on each side, which leaves room for the
    // edges: a 256 x 128 window at (32, 20) with width 4 gives a 264 x 136 hole at (28, 16).
    if (R_BindBorderFlat())
        GL_DrawCutRectTiled(0, 0, DRAW_SCREEN_WIDTH, DRAW_SCREEN_HEIGHT, BORDER_FLAT_SIDE,
                            BORDER_FLAT_SIDE, 0, 0, vx - bw, vy - bw, vw + 2 * bw, vh + 2 * bw);
    R_DrawEdges();
    GL_UsePatchOffsets(0);
    R_DrawBorderPatch(BG_TOPLEFT, vx - bw, vy - bw);
    R_DrawBorderPatch(BG_TOPRIGHT, vx + vw, vy - bw);
    R_DrawBorderPatch(BG_BOTTOMRIGHT, vx + vw, vy + vh);
    R_DrawBorderPatch(BG_BOTTOMLEFT, vx - bw, vy + vh);
    GL_UsePatchOffsets(1);
    // The mode is set again so that the pop meets the stack pushed above, whatever mode the
    // drawing in between left current.
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_PopMatrix();
}

void R_DrawTopBorder(void)
{
    if (R_FullScreenView())
        return;
    const int32_t vx = viewWindowX, vy = viewWindowY, vw = viewWindowWidth, bw = borderWidth;
    qrl.QR_Color4ub(255, 255, 255, 255);
    if (R_BindBorderFlat())
        GL_DrawRectTiled(0, 0, DRAW_SCREEN_WIDTH, BORDER_FLAT_SIDE, BORDER_FLAT_SIDE,
                         BORDER_FLAT_SIDE);
    // The strip is 64 rows high; for a window that starts lower only the flat is drawn.
    if (vy > BORDER_FLAT_SIDE)
        return;
    R_DrawTopEdge();
    GL_UsePatchOffsets(0);
    // The sides get two patches each, 16 units apart, instead of the full run of tiles that
    // R_DrawEdges lays along the window.
    R_DrawBorderPatch(BG_LEFT, vx - bw, vy);
    R_DrawBorderPatch(BG_LEFT, vx - bw, vy + BORDER_TILE);
    R_DrawBorderPatch(BG_RIGHT, vx + vw, vy);
    R_DrawBorderPatch(BG_RIGHT, vx + vw, vy + BORDER_TILE);
    R_DrawBorderPatch(BG_TOPLEFT, vx - bw, vy - bw);
    R_DrawBorderPatch(BG_TOPRIGHT, vx + vw, vy - bw);
    GL_UsePatchOffsets(1);
}
