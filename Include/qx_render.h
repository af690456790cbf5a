// The renderer as the game sees it: map geometry lookups, the data path, the
// rendering library's functions, and the drawing calls still to come.
#ifndef QX_RENDER_H
#define QX_RENDER_H

#include "qx_map.h"

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each, built (X) or still to come (P); qx_exports.h
// gathers every family's list into the ordinal table.
#define QX_RENDER_EXPORTS(X, P) \
    P(89, R_LevelSetup) \
    P(90, R_PrecacheLevel) \
    P(91, R_DrawPlayerView) \
    P(92, R_SetViewWindow) \
    P(93, R_SetViewBorderPatches) \
    P(94, R_DescribeSpriteFrame) \
    P(95, R_FlatNumForName) \
    P(96, R_CheckTextureNumForName) \
    P(97, R_TextureNumForName) \
    P(98, R_GetTexture) \
    P(99, R_SetFlatTranslation) \
    P(100, R_SetTextureTranslation) \
    X(101, R_AngleBetweenPoints) \
    X(102, R_SubsectorAtPoint) \
    P(103, R_ClearRuntimeData) \
    P(104, GL_UseFog) \
    P(105, R_SkyLayerParams) \
    X(106, QX_GetQRLProcAddress) \
    P(107, GL_DoUpdate) \
    P(108, GL_ChangeVideoMode) \
    P(109, GL_GrabScreen) \
    P(112, GL_TextureFilter) \
    P(113, GL_SetColor) \
    P(114, GL_SetColorRGBA) \
    P(115, GL_SetNoTexture) \
    P(116, GL_SetSprite) \
    P(117, GL_SetFlat) \
    P(118, GL_SetTexture) \
    P(119, GL_SetRawImage) \
    P(120, GL_DrawPatch) \
    P(121, GL_DrawPatchPlain) \
    P(122, GL_DrawPatchLitAlpha) \
    P(123, GL_DrawPatchAlpha33) \
    P(124, GL_DrawPatchAlpha66) \
    P(125, GL_DrawShadowedPatch) \
    P(126, GL_DrawRawScreen) \
    P(127, GL_DrawLine) \
    P(128, GL_DrawRect) \
    P(129, GL_DrawRectTiled) \
    P(130, GL_DrawCutRectTiled) \
    P(131, GL_DrawPSprite) \
    P(132, GL_SetFilter) \
    P(196, GL_SetPatch) \
    P(197, PCX_GetSize) \
    P(198, PCX_AllocLoad) \
    P(199, PCX_MemoryLoad) \
    P(200, PNG_Load) \
    P(201, saveTGA24_rgb565) \
    P(202, saveTGA24_rgb888) \
    P(203, saveTGA24_rgba8888) \
    P(204, saveTGA16_rgb888) \
    P(205, TGA_GetSize) \
    P(206, GL_Update) \
    P(232, R_Reserved) \
    X(234, R_SetGameDataPath) \
    P(235, GL_DrawRawScreenScaled) \
    P(237, R_DescribePatch) \
    P(238, GL_SetColorAndAlpha) \
    P(240, R_PrecacheStateModels) \
    P(241, R_CreateAnimGroup) \
    P(242, R_AddToAnimGroup) \
    P(244, GL_LoadGraphics) \
    /* end of list */

// The BinAngle from the first point to the second; the view origin moves to the first point.
QX_API BinAngle R_AngleBetweenPoints(FixedPoint x1, FixedPoint y1, FixedPoint x2, FixedPoint y2);
// The subsector that holds the point; subsector 0 in a map without nodes.
QX_API Subsector *R_SubsectorAtPoint(FixedPoint x, FixedPoint y);
// The rendering library's function of that name, or null; lets the game call QR_ functions.
QX_API void *QX_GetQRLProcAddress(const char *name);
// Points the data path at the game's own folder; the engine's graphics stay put.
QX_API void R_SetGameDataPath(const char *path);

#endif
