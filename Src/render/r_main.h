// The refresh main: the refresh settings, the renderer's start-up, data
// update and shutdown, the view window, the viewer captured once per tic and
// the view and moving planes interpolated between tics for every frame.
#ifndef R_MAIN_H
#define R_MAIN_H

#include "qx_exports.h"  // R_DrawPlayerView, R_SetViewWindow
#include "render/r_geom.h"  // viewX, viewY

// The viewer of one game tic.
struct ViewPosition {
    FixedPoint x, y, z;  // the eye, map units
    BinAngle angle;
    float pitch;  // degrees = pitch x 85 / 110
};

// viewResetState values.
enum { VIEW_INTERPOLATE, VIEW_RESET_ASKED, VIEW_RESET_TIC_PASSED };

// The view of the frame, read by the whole renderer; viewX and viewY are
// r_geom's.
extern Player *viewPlayer;
extern FixedPoint viewZ;
extern BinAngle viewAngle;
extern float viewPitch;
extern FixedPoint viewSin, viewCos;
extern float viewFrontVec[3], viewUpVec[3], viewSideVec[3];  // map x, height, map y
extern int32_t extraLight;
extern int32_t viewResetState;
extern FixedPoint viewOffsetX, viewOffsetY, viewOffsetZ;  // game-writable
extern BinAngle viewAngleOffset;
extern ViewPosition prevTicView, curTicView;

void R_Register(void);
void R_Init(void);
void R_UpdateAll(void);
void R_Shutdown(void);

void R_ResetViewInterpolation(void);
// Once per game tic, after the game's tic.
void R_StoreTicView(void);

// Exported, declared with their contracts in qx_render.h: R_DrawPlayerView,
//   R_SetViewWindow.

// The tic view of the player; nothing written without a map object.
void R_GetTicViewPosition(ViewPosition *out, const Player *player);
// A move of over 32 units in x or y is a jump: previous takes current's place.
void R_CheckViewJump(ViewPosition *previous, const ViewPosition *current);
// x, y and z at t between from and to, truncated; angle and pitch untouched.
void R_InterpolateViewPosition(const ViewPosition *from, const ViewPosition *to, float t,
                               ViewPosition *out);
void R_ApplyViewPosition(const ViewPosition *position);
void R_SetupFrame(Player *player);
void R_InitSkyFlat(void);

#endif
