// Graphics main: the display's start and stop, the gamma ramp, the 2D and 3D
// render states, display-mode changes with their total reset, the screen
// grab and screenshot, presenting frames and the blend modes.
#include "render/gl_main.h"

#include "Platform/plat_display.h"
#include "console/con_draw.h"
#include "console/con_print.h"
#include "console/con_start.h"
#include "console/con_var.h"
#include "core/m_args.h"
#include "core/m_util.h"
#include "core/qx_game.h"
#include "core/qx_main.h"
#include "qx_bytes.h"
#include "render/gl_font.h"
#include "render/gl_skin.h"
#include "render/gl_fxtex.h"
#include "render/gl_tex.h"
#include "render/r_qrl.h"
#include "render/r_setup.h"
#include "render/rend_sky.h"
#include "render/rend_world.h"  // R_ClearRuntimeData, rendCameraFov

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Keeps the display, the rendering library and the fonts and textures that depend on them in step.
// GL_Init opens the window, then the library's frame, then sets the 2D state, fonts, gamma and
// limits; GL_Shutdown releases the dependants before the library. A mode change tears down and
// rebuilds through two calls of GL_TotalReset, with the library restarted between them. Drawing
// alternates between a 2D state of 320 x 200 units and a 3D state derived from the view window,
// and GL_Update gathers flags until a frame is shown. Shared globals hold the current size, fog
// state and pending updates.
#define GL_FOG_END 2100
#define TGA_HEADER_SIZE 18

// In pixels; screenBits is 0 when no colour depth was asked for.
int32_t screenWidth, screenHeight, screenBits;
// The 3D view in pixels, derived by GL_SwitchTo3DState from the view window below, which is in 320
// x 200 units.
int32_t viewpx, viewpy, viewpw, viewph;
int32_t viewWindowX, viewWindowY, viewWindowWidth = 320, viewWindowHeight = 200;
float glFieldOfView;
// Update bits waiting for GL_DoUpdate.
int32_t glUpdateFlags;
int32_t glFramesShown;

static int32_t glInited;
// Mirrors the library's fog switch so that GL_UseFog can skip needless calls. Code that switches
// fog directly must set this as well, as GL_Init2DState does.
int32_t glFogOn;
uint8_t glFogColor[4] = {138, 138, 138, 255};
static int32_t rendFogDefault;
static uint16_t savedRamp[PLAT_RAMP_SIZE];
// Nonzero once the display's own ramp has been read; without it no ramp is written.
static int32_t rampSaved;
// The settings last turned into a ramp, compared with the console variables by GL_RampOutOfDate.
static float rampGamma = 1, rampContrast = 1, rampBright;

static const CVar glVariables[] = {
    {"rend-fog-default", 0, CVT_INT, &rendFogDefault, 0, 2,
     "Default fog mode: 0=linear, 1=exp, 2=exp2."},
    {nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Equation, source factor and destination factor of each BlendMode.
static const int32_t blendTable[NUM_BLEND_MODES][3] = {
    {QRL_ADD, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA},
    {QRL_ADD, QRL_SRC_ALPHA, QRL_ONE},
    {QRL_ADD, QRL_DST_COLOR, QRL_ONE_MINUS_SRC_ALPHA},
    {QRL_SUBTRACT, QRL_ONE, QRL_SRC_ALPHA},
    {QRL_REVERSE_SUBTRACT, QRL_SRC_ALPHA, QRL_ONE},
    {QRL_ADD, QRL_ZERO, QRL_SRC_COLOR},
    {QRL_ADD, QRL_ZERO, QRL_ONE_MINUS_SRC_COLOR},
    {QRL_SUBTRACT, QRL_SRC_ALPHA, QRL_ONE},
};

void GL_Register(void)
{
    Con_AddVariableList(glVariables);
}

int32_t GL_IsInited(void)
{
    return glInited;
}

// ---------------------------------------------------------------------------
// The gamma ramp

void GL_GetGammaRamp(void)
{
    // Cleared first, so with -noramp later calls of GL_SetGammaRamp do nothing.
    rampSaved = 0;
    if (Arg_Present("-noramp"))
        return;
    rampSaved = Plat_GetGammaRamp(mainWindow, savedRamp);
    if (!rampSaved && mainWindow)
        Con_Message("GL_GetGammaRamp: The display has no gamma ramp; it is left alone.\n");
}

void GL_SetGammaRamp(const uint16_t *ramp)
{
    // Also keeps GL_Shutdown from writing savedRamp when nothing was ever read into it.
    if (rampSaved)
        Plat_SetGammaRamp(mainWindow, ramp);
}

// Fills GL_RAMP_SIZE entries in the order contrast, gamma, brightness, then widens each level to
// 16 bits.
void GL_MakeGammaRamp(uint16_t *ramp, float gamma, float contrast, float bright)
{
    bright = std::clamp(bright, -0.8f, 0.8f);
    contrast = std::max(contrast, 0.1f);
    for (int32_t i = 0; i < GL_RAMP_SIZE; i++) {
        // Contrast turns about level 127, which stays put. With contrast 2, level 64 becomes 1 and
        // level 63 becomes -1, which is cut to 0.
        double v = i * (double)contrast - (contrast - 1) * 127.0;
        // Negative levels must leave before the power below, which has no real result for them
        // with a fractional exponent. They skip brightness too and stay black.
        if (v < 0) {
            ramp[i] = 0;
            continue;
        }
        if (gamma != 1) {
            double g = std::max(gamma, 0.1f);
            // With gamma 2 a level of 63.75 is a quarter of 255 and becomes half of it, 127.5.
            v = 255 * std::pow(v / 255, 1 / g);  // v^(1/g) / 255^(1/g - 1), 255 exact
        }
        v = (v + bright * 128.0) * 256;
        // The clamp has to come before the conversion, as a double outside the range of uint16_t
        // has no defined result. Level 255 with brightness 0.8 gives about 91494 and is held at
        // 65535.
        ramp[i] = (uint16_t)std::clamp(v, 0.0, 65535.0);
    }
}

void GL_UpdateGammaRamp(void)
{
    // The settings are remembered even when no ramp can be written, so GL_DoUpdate does not try
    // again on each call.
    rampGamma = Con_GetFloat("vid-gamma");
    rampContrast = Con_GetFloat("vid-contrast");
    rampBright = Con_GetFloat("vid-bright");
    uint16_t ramp[PLAT_RAMP_SIZE];
    GL_MakeGammaRamp(ramp, rampGamma, rampContrast, rampBright);
    // The platform ramp is three equal tables in a row, so PLAT_RAMP_SIZE must be at least three
    // times GL_RAMP_SIZE.
    std::memcpy(ramp + GL_RAMP_SIZE, ramp, sizeof(uint16_t) * GL_RAMP_SIZE);
    std::memcpy(ramp + 2 * GL_RAMP_SIZE, ramp, sizeof(uint16_t) * GL_RAMP_SIZE);
    GL_SetGammaRamp(ramp);
}

static int32_t GL_RampOutOfDate(void)
{
    return rampGamma != Con_GetFloat("vid-gamma") || rampContrast != Con_GetFloat("vid-contrast") ||
           rampBright != Con_GetFloat("vid-bright");
}

// ---------------------------------------------------------------------------
// Start and stop

int32_t glFontFixed, glFontVariable;
static int32_t glVarFontInited;

void GL_InitFont(void)
{
    FR_Init();
    FR_PrepareFont("Fixed");
    // Both ids share one font until GL_InitVarFont finds a separate variable one.
    glFontFixed = glFontVariable = FR_GetCurrent();
    Con_MaxLineLength();
}

void GL_ShutdownFont(void)
{
    FR_Shutdown();
    glFontFixed = glFontVariable = 0;
    // Allows GL_InitVarFont to run again after the fonts have been restarted.
    glVarFontInited = 0;
}

void GL_SetConsoleFontId(int32_t id)
{
    // While the two are shared the variable font follows the new id. The test needs the old fixed
    // id, so it comes before the assignment.
    if (glFontVariable == glFontFixed)
        glFontVariable = id;
    glFontFixed = id;
}

// The variable font's name for a screen height.
static const char *GL_VarFontName(int32_t height)
{
    // The first limit above the height wins: 480 gives "System", 768 gives "System12" and 800
    // gives "Large".
    if (height < 300)
        return "Small7";
    if (height < 400)
        return "Small8";
    if (height < 480)
        return "Small10";
    if (height < 600)
        return "System";
    return height >= 800 ? "Large" : "System12";
}

void GL_InitVarFont(void)
{
    if (noVideo || glVarFontInited)
        return;
    // Preparing a font makes it current, so the caller's font is remembered and set again below.
    int32_t old = FR_GetCurrent();
    if (verbose >= 2) {
        Con_Message("GL_InitVarFont.\n");
        Con_Message("GL_InitVarFont: Old font = %i.\n", old);
    }
    // If the font cannot be prepared, the variable id keeps its present value. The flag is set at
    // the end regardless, so there is no second attempt.
    if (FR_PrepareFont(GL_VarFontName(screenHeight)))
        glFontVariable = FR_GetCurrent();
    if (verbose >= 2)
        Con_Message("GL_InitVarFont: Variable font = %i.\n", glFontVariable);
    FR_SetFont(old);
    if (verbose >= 2)
        Con_Message("GL_InitVarFont: Restored old font %i.\n", old);
    glVarFontInited = 1;
}

void GL_ShutdownVarFont(void)
{
    if (!glVarFontInited)
        return;
    // A shared font must survive, because the fixed id still refers to it.
    if (glFontVariable != glFontFixed)
        FR_DestroyFont(glFontVariable);
    FR_SetFont(glFontFixed);
    glFontVariable = glFontFixed;
    glVarFontInited = 0;
}

// The number after an option; fallback when the option is absent or last.
static int32_t GL_OptionNumber(const char *name, int32_t fallback)
{
    const char *value = nullptr;
    return QX_GetOption(name, &value) && value ? std::atoi(value) : fallback;
}

// vid-res-x by vid-res-y unless the command line names a size.
static void GL_ChooseSize(void)
{
    screenWidth = GL_OptionNumber("-width", Con_GetInteger("vid-res-x"));
    screenHeight = GL_OptionNumber("-height", Con_GetInteger("vid-res-y"));
    // Both numbers must follow the option, otherwise it is ignored. When complete it overrides
    // -width and -height.
    if (int32_t at = Arg_Find("-winsize"); at && at + 2 < Arg_Count()) {
        screenWidth = std::atoi(Argv(at + 1));
        screenHeight = std::atoi(Argv(at + 2));
    }
    screenBits = GL_OptionNumber("-bpp", 0);
}

// The window and the library's frame at the chosen size; 0 when either
// refuses it.
static int32_t GL_OpenDisplay(void)
{
    if (!Plat_SetDisplayMode(mainWindow, screenWidth, screenHeight, !windowedMode)) {
        Con_Message("GL_Init: The display refuses %i x %i%s; a window is used.\n", screenWidth,
                    screenHeight, windowedMode ? "" : " full screen");
        if (!Plat_SetDisplayMode(mainWindow, screenWidth, screenHeight, 0))
            return 0;
    }
    return qrl.QR_Init(screenWidth, screenHeight, screenBits, !windowedMode);
}

static void GL_ReadLibraryLimits(void)
{
    // Starts at 0 so that an unanswered query ends as a limit of 1 below.
    int32_t maxSize = 0;
    qrl.QR_GetIntegerv(QRL_MAX_TEXTURE_SIZE, &maxSize);
    glMaxTexSize = std::max(maxSize, 1);
    glRatioLimit = maxSize == 256;
    if (glRatioLimit) {
        Con_Message("  Using restricted texture w/h ratio (1:8).\n");
        if (screenBits == 32)
            Con_Message("  Warning: Are you sure your video card accelerates a 32 bit mode?\n");
    }
    // A size from -maxtex can lower the limit but not raise it: 4096 on a library limit of 2048
    // stays 2048. Zero counts as no request.
    if (int32_t wanted = GL_OptionNumber("-maxtex", 0)) {
        glMaxTexSize = std::min(CeilPow2(wanted), std::max(maxSize, 1));
        Con_Message("  Using maximum texture size of %i x %i.\n", glMaxTexSize, glMaxTexSize);
    }
    glTexOutlines = Arg_Present("-outlines");
    if (glTexOutlines)
        Con_Message("  Textures have outlines.\n");
    if (qrl.QR_GetInteger(QRL_MAX_TEXTURE_UNITS) < 2)
        Con_Message("  Multitexturing not available.\n");
    else
        Con_Message("  Multitexturing enabled (%s).\n",
                    qrl.QR_GetInteger(QRL_MODULATE_ADD_COMBINE) ? "full" : "partial");
}

void GL_Init(void)
{
    if (glInited || noVideo)
        return;
    Con_Message("GL_Init: Initializing Quellmar Graphics Library.\n");
    // The ramp must be saved before GL_UpdateGammaRamp replaces it, or GL_Shutdown would restore
    // the program's own ramp.
    GL_GetGammaRamp();
    GL_ChooseSize();
    if (!GL_OpenDisplay())
        Con_Error("GL_Init: The rendering library could not open a %i x %i display.\n",
                  screenWidth, screenHeight);
    // From here on the calls use the library, so they need the frame that GL_OpenDisplay has just
    // made.
    GL_Init2DState();
    GL_InitFont();
    GL_UpdateGammaRamp();
    GL_ReadLibraryLimits();
    glInited = 1;
}

void GL_Shutdown(void)
{
    if (!glInited)
        return;
    // Fonts, sky, runtime data and textures go while the library is still running; QR_Shutdown has
    // to follow them.
    GL_ShutdownFont();
    Rend_ShutdownSky();
    R_ClearRuntimeData();
    GL_ShutdownRefresh();
    qrl.QR_Shutdown();
    if (!Arg_Present("-leaveramp"))
        GL_SetGammaRamp(savedRamp);
    glInited = 0;
}

void GL_InitRefresh(int32_t reload)
{
    GL_InitTextureManager();
    GL_LoadSystemTextures(1);
}

void GL_ShutdownRefresh(void)
{
    GL_ShutdownTextureManager();  // with the special and system textures
    GL_ShutdownSkins();
}

// ---------------------------------------------------------------------------
// Render states

static void GL_LoadProjection(void)
{
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_LoadIdentity();
}

static void GL_LoadModelView(void)
{
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    qrl.QR_LoadIdentity();
}

// Saves or restores both matrices as a pair and leaves the model view selected. A pop needs an
// earlier push.
static void GL_PushMatrices(int32_t push)
{
    qrl.QR_MatrixMode(QRL_PROJECTION);
    push ? qrl.QR_PushMatrix() : qrl.QR_PopMatrix();
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    push ? qrl.QR_PushMatrix() : qrl.QR_PopMatrix();
}

void GL_Init2DState(void)
{
    qrl.QR_Disable(QRL_CULL_FACE);
    qrl.QR_Disable(QRL_DEPTH_TEST);
    qrl.QR_Enable(QRL_TEXTURING);
    GL_LoadProjection();
    // Flat drawing uses 320 x 200 units with the origin at the top left, whatever the screen size.
    qrl.QR_Ortho(0, 0, 320, 200, -1, 1);
    GL_LoadModelView();
    qrl.QR_Disable(QRL_FOG);
    glFogOn = 0;
    static const int32_t fogModes[3] = {QRL_LINEAR, QRL_EXP, QRL_EXP2};
    // The clamp keeps the variable's value within the three table entries.
    qrl.QR_Fog(QRL_FOG_MODE, (float)fogModes[std::clamp(rendFogDefault, 0, 2)]);
    qrl.QR_Fog(QRL_FOG_END, GL_FOG_END);
    qrl.QR_Fogv(QRL_FOG_COLOR, glFogColor);
}

void GL_ProjectionMatrix(void)
{
    // An empty view height gives aspect 1 instead of a division by zero.
    float aspect = viewph > 0 ? (float)viewpw / viewph : 1;
    // The camera's angle is the horizontal one and is divided down to the vertical: 90 degrees at
    // 640 x 480 gives 67.5.
    glFieldOfView = rendCameraFov / aspect;
    GL_LoadProjection();
    qrl.QR_Perspective(glFieldOfView, aspect, GL_NEAR_CLIP, GL_FAR_CLIP);
    qrl.QR_Scalef(1, 1, -1);
}

// With push set, the 2D matrices are saved and must be brought back by step 3 of
// GL_Restore2DState.
void GL_SwitchTo3DState(int32_t push)
{
    if (push)
        GL_PushMatrices(1);
    qrl.QR_Enable(QRL_CULL_FACE);
    qrl.QR_Enable(QRL_DEPTH_TEST);
    viewpx = viewWindowX * screenWidth / 320;
    viewpy = viewWindowY * screenHeight / 200;
    // A view height of 200 means the full screen. The viewport is then not touched, so it must
    // already cover the screen, as step 2 of GL_Restore2DState leaves it.
    if (viewWindowHeight == 200) {
        viewpw = screenWidth;
        viewph = screenHeight;
    } else {
        viewpw = viewWindowWidth * screenWidth / 320;
        // The extra row covers the fraction lost in the division: 168 units on 480 rows are 403.2,
        // giving 403 + 1 = 404.
        viewph = viewWindowHeight * screenHeight / 200 + 1;
        qrl.QR_Viewport(viewpx, viewpy, viewpw, viewph);
    }
    // Must follow the sizes above, from which it takes the aspect.
    GL_ProjectionMatrix();
}

// The way back from 3D, one step per call; other step numbers do nothing. Step 1 sets flat
// coordinates within the view window, step 2 restores the full viewport and step 3 the saved
// matrices.
void GL_Restore2DState(int32_t step)
{
    switch (step) {
    case 1:
        GL_LoadProjection();
        // Width stays 320 units and the height follows the window's shape: 160 x 100 gives 200.
        qrl.QR_Ortho(0, 0, 320, viewWindowWidth > 0 ? viewWindowHeight * 320.0f / viewWindowWidth
                                                    : 200,
                     -1, 1);
        GL_LoadModelView();
        qrl.QR_Disable(QRL_DEPTH_TEST);
        break;
    case 2:
        qrl.QR_Viewport(0, 0, screenWidth, screenHeight);
        break;
    case 3:
        GL_PushMatrices(0);
        qrl.QR_Disable(QRL_CULL_FACE);
        qrl.QR_Disable(QRL_DEPTH_TEST);
        break;
    }
}

void GL_UseFog(int32_t on)
{
    // Reduced to 0 or 1 so that the comparison with glFogOn holds for any nonzero argument.
    on = on != 0;
    if (on == glFogOn)
        return;
    on ? (void)qrl.QR_Enable(QRL_FOG) : qrl.QR_Disable(QRL_FOG);
    glFogOn = on;
}

void GL_BlendFactors(int32_t mode, int32_t factors[3])
{
    // Unknown modes fall back to normal blending, which keeps the table index in range.
    if (mode < 0 || mode >= NUM_BLEND_MODES)
        mode = BM_NORMAL;
    std::copy(blendTable[mode], blendTable[mode] + 3, factors);
}

void GL_BlendMode(int32_t mode)
{
    int32_t factors[3];
    GL_BlendFactors(mode, factors);
    qrl.QR_Func(QRL_BLEND_OP, factors[0], 0);
    qrl.QR_Func(QRL_BLENDING, factors[1], factors[2]);
}

// ---------------------------------------------------------------------------
// Display modes

static int32_t resetFogWasOn, resetStartupWasOn;
// Carries the font over a reset. It is written and read only when the startup screen was not
// showing.
static char resetFontName[FONT_NAME_SIZE];

// The name of the current font; "Fixed" when none is current.
static void GL_CurrentFontName(char *name, size_t size)
{
    // The default is written first and replaced if a font with the current id turns up.
    std::snprintf(name, size, "Fixed");
    for (int32_t i = 0; i < FR_FontCount(); i++) {
        if (FR_Font(i)->id == FR_GetCurrent())
            std::snprintf(name, size, "%s", FR_Font(i)->name);
    }
}

// Called twice: with shutdown set to remember the state and release everything, then without it to
// rebuild from what was remembered. The second call depends on the first.
void GL_TotalReset(int32_t shutdown, int32_t reload)
{
    if (isDedicated)
        return;
    if (shutdown) {
        resetFogWasOn = glFogOn;
        resetStartupWasOn = startupScreen;
        if (startupScreen) {
            Con_StartupDone();
        } else {
            // The name is kept rather than the id, because the fonts are shut down and prepared
            // anew in between.
            GL_CurrentFontName(resetFontName, sizeof(resetFontName));
        }
        GL_ShutdownRefresh();
        GL_ShutdownFont();
        return;
    }
    GL_InitFont();
    if (resetStartupWasOn) {
        Con_StartupInit();
    } else {
        Con_UseFont(resetFontName);
        GL_Init2DState();
    }
    GL_InitRefresh(reload);
    R_SetupFog();  // the map's fog again
    // Comes last because GL_Init2DState switches fog off.
    if (resetFogWasOn)
        GL_UseFog(1);
}

static void GL_StateChanged(int32_t state)
{
    if (gameLinks.stateChanged)
        gameLinks.stateChanged(state);
}

// The library's frame at the current size; back to the old size when the
// library cannot make the new one.
static void GL_ReopenDisplay(int32_t oldWidth, int32_t oldHeight, int32_t oldBits)
{
    qrl.QR_Shutdown();
    if (qrl.QR_Init(screenWidth, screenHeight, screenBits, !windowedMode))
        return;
    Con_Message("GL_ChangeVideoMode: The library refuses %i x %i.\n", screenWidth, screenHeight);
    // The old size goes back into the globals first, since both calls below read them.
    screenWidth = oldWidth, screenHeight = oldHeight, screenBits = oldBits;
    Plat_SetDisplayMode(mainWindow, screenWidth, screenHeight, !windowedMode);
    if (!qrl.QR_Init(screenWidth, screenHeight, screenBits, !windowedMode))
        Con_Error("GL_ChangeVideoMode: The old display mode could not be restored.\n");
}

int32_t GL_ChangeVideoMode(int32_t width, int32_t height, int32_t bits)
{
    if (noVideo)
        return 0;
    // A depth of 0 accepts whatever is current, so asking for the present size succeeds without a
    // reset.
    if (width == screenWidth && height == screenHeight && (bits == 0 || bits == screenBits))
        return 1;
    // Asked before anything is torn down, so a refusal here leaves the running display's resources
    // as they were.
    if (!Plat_SetDisplayMode(mainWindow, width, height, !windowedMode)) {
        Con_Message("GL_ChangeVideoMode: The display refuses %i x %i.\n", width, height);
        return 0;
    }
    int32_t oldWidth = screenWidth, oldHeight = screenHeight, oldBits = screenBits;
    // Textures and fonts are released while the old library frame still exists; GL_ReopenDisplay
    // then shuts it down.
    GL_TotalReset(1, 0);
    GL_StateChanged(STATE_VIDEO_RESET_BEGIN);
    screenWidth = width, screenHeight = height, screenBits = bits;
    GL_ReopenDisplay(oldWidth, oldHeight, oldBits);
    GL_TotalReset(0, 1);
    GL_StateChanged(STATE_VIDEO_RESET_END);
    Con_Message("Display mode: %i x %i", screenWidth, screenHeight);
    if (screenBits)
        Con_Message(" x %i", screenBits);
    Con_Message(".\n");
    // GL_ReopenDisplay may have gone back to the old size, so success is judged by the size
    // actually in force.
    return screenWidth == width && screenHeight == height;
}

int32_t CCmdSetRes(int32_t argc, char **argv)
{
    if (isDedicated) {
        Con_Printf("Impossible in dedicated mode.\n");
        return 0;
    }
    if (argc != 3) {
        Con_Printf("Usage: %s (width) (height)\n", argv[0]);
        Con_Printf("Changes display mode resolution.\n");
        return 1;
    }
    return GL_ChangeVideoMode(std::atoi(argv[1]), std::atoi(argv[2]), 0);
}

int32_t CCmdUpdateGammaRamp(int32_t argc, char **argv)
{
    // Runs unconditionally, so the ramp is set again even when the settings have not changed.
    GL_UpdateGammaRamp();
    Con_Printf("Gamma ramp set.\n");
    return 1;
}

// ---------------------------------------------------------------------------
// Frames

void GL_DoUpdate(void)
{
    // Checked before the early return, so a gamma change takes effect even when no frame is due.
    if (GL_RampOutOfDate())
        GL_UpdateGammaRamp();
    if (!(glUpdateFlags & UPD_SCREEN_ANY))
        return;
    int32_t wireframe = Con_GetInteger("rend-dev-wireframe");
    if (wireframe)
        qrl.QR_Enable(QRL_WIREFRAME);
    qrl.QR_Show();
    // Uses the value read before the frame was shown, so enable and disable stay paired.
    if (wireframe)
        qrl.QR_Disable(QRL_WIREFRAME);
    // Only the screen bits are cleared; pending border bits remain.
    glUpdateFlags &= ~UPD_SCREEN_ANY;
    glFramesShown++;
}

void GL_Update(int32_t flags)
{
    // The mask keeps just these kinds of request, which add up over several calls until they are
    // cleared.
    glUpdateFlags |= flags & (UPD_BORDER | UPD_BORDER_TOP | UPD_SCREEN_ANY);
    if (flags & UPD_NOW)
        GL_DoUpdate();
}

// The caller owns the block and releases it with std::free. Null means no display, no memory or a
// failed grab; 640 x 480 takes 921600 bytes.
uint8_t *GL_GrabScreen(void)
{
    if (!glInited || screenWidth < 1 || screenHeight < 1)
        return nullptr;
    size_t size = (size_t)screenWidth * screenHeight * 3;
    uint8_t *buffer = static_cast<uint8_t *>(std::malloc(size));
    if (buffer && !qrl.QR_Grab(0, 0, screenWidth, screenHeight, QRL_RGB, buffer)) {
        std::free(buffer);
        buffer = nullptr;
    }
    return buffer;
}

// The grab (RGB, bottom row first) as a TGA image: 24-bit B, G, R or 16-bit
// words of five bits each.
// Still to come: the image writers take this over.
static std::vector<uint8_t> GL_ScreenTGA(const uint8_t *rgb, int32_t bits)
{
    size_t pixels = (size_t)screenWidth * screenHeight;
    std::vector<uint8_t> file(TGA_HEADER_SIZE + pixels * (bits / 8));
    ByteWriter writer = Bytes_Writer(file.data(), file.size());
    uint8_t header[TGA_HEADER_SIZE] = {};
    // Type 2 is uncompressed true colour. The bytes left at zero include the descriptor, whose
    // zero origin bits mean bottom row first, matching the grab.
    header[2] = 2;
    // Low byte first: a width of 800 is stored as 32, 3.
    header[12] = (uint8_t)screenWidth, header[13] = (uint8_t)(screenWidth >> 8);
    header[14] = (uint8_t)screenHeight, header[15] = (uint8_t)(screenHeight >> 8);
    header[16] = (uint8_t)bits;
    Bytes_Put(&writer, header, sizeof(header));
    for (size_t i = 0; i < pixels; i++) {
        const uint8_t *p = rgb + i * 3;
        if (bits == 24) {
            uint8_t bgr[3] = {p[2], p[1], p[0]};
            Bytes_Put(&writer, bgr, 3);
        } else {
            // Each channel keeps its top five bits, blue lowest and red highest. Pure red becomes
            // 31 << 10 = 31744.
            Bytes_PutU16(&writer, (uint16_t)(p[2] >> 3 | (p[1] >> 3) << 5 | (p[0] >> 3) << 10));
        }
    }
    return file;
}

int32_t Util_SaveScreenTGA(const char *path, int32_t bits)
{
    // GL_ScreenTGA treats anything but 24 as 16 bits, so other depths must be turned away here.
    if (bits != 16 && bits != 24)
        return 0;
    uint8_t *grab = GL_GrabScreen();
    if (!grab)
        return 0;
    std::vector<uint8_t> file = GL_ScreenTGA(grab, bits);
    std::free(grab);
    return Util_WriteFile(path, file.data(), file.size());
}
