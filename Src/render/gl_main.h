// Graphics main: starts and stops the rendering library's display, keeps
// the hardware gamma ramp in step with the vid- variables, sets up the 2D and
// 3D render states, changes the display mode with a total reset, grabs the
// screen, presents frames and turns blend modes into equations and factors.
#ifndef GL_MAIN_H
#define GL_MAIN_H

#include "qx_exports.h"  // GL_UseFog, GL_DoUpdate, GL_ChangeVideoMode, ...

#include <cstdint>

#define GL_NEAR_CLIP 5
#define GL_FAR_CLIP 16500
#define GL_RAMP_SIZE 256

// The bits of GL_Update.
enum UpdateFlag {
    UPD_BORDER = 0x1,
    UPD_BORDER_TOP = 0x2,
    UPD_SCREEN = 0x10,
    UPD_SCREEN_2 = 0x20,
    UPD_SCREEN_3 = 0x40,
    UPD_SCREEN_4 = 0x80,
    UPD_SCREEN_ANY = 0xF0,
    UPD_NOW = 0x10000
};

enum BlendMode {
    BM_NORMAL,
    BM_ADD,
    BM_DARK,
    BM_SUBTRACT,
    BM_REVERSE_SUBTRACT,
    BM_MUL,
    BM_INVERSE_MUL,
    BM_ALPHA_SUBTRACT,
    NUM_BLEND_MODES
};

extern int32_t screenWidth, screenHeight, screenBits;
// The view window in pixels, made by GL_SwitchTo3DState.
extern int32_t viewpx, viewpy, viewpw, viewph;
// The view window in 320 x 200 units; the whole screen until the refresh
// sets it (R_SetViewWindow).
extern int32_t viewWindowX, viewWindowY, viewWindowWidth, viewWindowHeight;
extern float glFieldOfView;     // the vertical field of view used last
extern int32_t glUpdateFlags;   // pending UpdateFlag bits
extern int32_t glFramesShown;
extern int32_t glFogOn;         // GL_UseFog's state
extern uint8_t glFogColor[4];   // rgba, set by the fog command

void GL_Register(void);
void GL_Init(void);
void GL_Shutdown(void);
int32_t GL_IsInited(void);

// The ramp: 256 entries used for red, green and blue alike.
void GL_MakeGammaRamp(uint16_t *ramp, float gamma, float contrast, float bright);
void GL_GetGammaRamp(void);
void GL_SetGammaRamp(const uint16_t *ramp);
void GL_UpdateGammaRamp(void);

// The console font and the variable font of the startup screen and the UI
// (font ids; the same font until GL_InitVarFont makes one by screen height).
extern int32_t glFontFixed, glFontVariable;
void GL_InitFont(void);
void GL_ShutdownFont(void);
void GL_InitVarFont(void);
void GL_ShutdownVarFont(void);
// The console font is now the font of this id (the font command made it).
void GL_SetConsoleFontId(int32_t id);

void GL_InitRefresh(int32_t reload);
void GL_ShutdownRefresh(void);

void GL_Init2DState(void);
void GL_SwitchTo3DState(int32_t push);
void GL_Restore2DState(int32_t step);
void GL_ProjectionMatrix(void);

void GL_TotalReset(int32_t shutdown, int32_t reload);
void GL_BlendMode(int32_t mode);

// The factors of a blend mode: equation, source, destination.
void GL_BlendFactors(int32_t mode, int32_t factors[3]);

// Exported, declared with their contracts in qx_render.h: GL_UseFog, GL_DoUpdate,
//   GL_Update, GL_ChangeVideoMode, GL_GrabScreen; in qx_util.h: Util_SaveScreenTGA.

int32_t CCmdSetRes(int32_t argc, char **argv);
int32_t CCmdUpdateGammaRamp(int32_t argc, char **argv);

#endif
