// The startup screen and the progress bar: drawn in pixels with the UI's
// colours and boxes, the bar also mirrored in the startup message window.
#include "console/con_start.h"

#include "console/con_draw.h"
#include "console/con_print.h"
#include "core/qx_state.h"
#include "core/qx_version.h"
#include "core/sys_conwin.h"
#include "qx_console.h"
#include "render/gl_font.h"
#include "render/gl_main.h"
#include "render/gl_tex.h"
#include "render/r_qrl.h"
#include "ui/ui_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Draws the startup screen and the progress bar straight in pixels. Con_StartupInit saves the
// projection, sets a pixel one and loads the picture; screen draws do nothing until then, and
// Con_StartupDone undoes it, so the two must pair. A screen draw reads the newest lines of the
// console's text buffer and, when asked to show, lays the bar on top before the frame is shown
// once. The bar keeps its own state in progress, started by Con_InitProgress and moved by
// Con_Progress, which can draw the screen behind it first.
#define STARTUP_GRAPHIC "Background"
#define STARTUP_GRAPHIC_GREY 1   // GL_LoadGraphics kind
#define STARTUP_TEXTURED_LIGHT 1.5f
#define PBAR_REDRAW_STEP 5

int32_t startupScreen;
uint8_t conProgress = 1;
StartupProgress progress;

// Cleared by the first entry that passes the guard, so only that title ends in " Startup".
static int32_t startupFirst = 1;
static char startupTitle[64];
static int32_t startupLineHeight;
// 0 while no picture is loaded; the gradient is then drawn at its plain colours.
static uint32_t startupBackground;

void Con_StartupInit(void)
{
    // A second entry would push a projection that the single pop in Con_StartupDone could not
    // undo.
    if (noVideo || startupScreen)
        return;  // entered once until left
    GL_InitVarFont();
    startupLineHeight = FR_TextHeight("Quellmar!");
    startupScreen = 1;
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_PushMatrix();
    qrl.QR_LoadIdentity();
    qrl.QR_Ortho(0, 0, (float)screenWidth, (float)screenHeight, -1, 1);
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    std::snprintf(startupTitle, sizeof(startupTitle), "%s%s", QX_VERSION_TEXT,
                  startupFirst ? " Startup" : "");
    startupFirst = 0;
    startupBackground = GL_LoadGraphics(STARTUP_GRAPHIC, STARTUP_GRAPHIC_GREY);
}

void Con_StartupDone(void)
{
    if (isDedicated || !startupScreen)
        return;
    startupScreen = 0;
    if (startupBackground)
        qrl.QR_DeleteTextures(1, &startupBackground);
    startupBackground = 0;
    // The pop has to act on the projection stack, where Con_StartupInit pushed; modelview is made
    // current again afterwards.
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_PopMatrix();
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    GL_ShutdownVarFont();
}

const char *Con_StartupTitle(void)
{
    return startupTitle;
}

static void Con_ScaledVertex(const UIColor *color, float scale, float x, float y, float s,
                             float t)
{
    qrl.QR_Color4f(color->red * scale, color->green * scale, color->blue * scale, 1);
    qrl.QR_TexCoord2f(s, t);
    qrl.QR_Vertex2f(x, y);
}

void Con_DrawStartupBackground(void)
{
    // With a picture the gradient colours are raised by half, so a component of 0.4 becomes 0.6.
    const float scale = startupBackground ? STARTUP_TEXTURED_LIGHT : 1;
    const float w = (float)screenWidth, h = (float)screenHeight;
    GL_BindTexture(startupBackground);
    qrl.QR_Disable(QRL_BLENDING);
    qrl.QR_Begin(QRL_QUADS);
    Con_ScaledVertex(UI_Color(UIC_BG_DARK), scale, 0, 0, 0, 0);
    Con_ScaledVertex(UI_Color(UIC_BG_DARK), scale, w, 0, 1, 0);
    Con_ScaledVertex(UI_Color(UIC_BG_LIGHT), scale, w, h, 1, 1);
    Con_ScaledVertex(UI_Color(UIC_BG_LIGHT), scale, 0, h, 0, 1);
    qrl.QR_End();
    qrl.QR_Enable(QRL_BLENDING);
}

// The title bar in the variable font; its height.
static int32_t Con_DrawStartupTitle(void)
{
    FR_SetFont(glFontVariable);
    // The padding grows with the screen in whole pixels: at width 640 it is 2 * 5 = 10 over the
    // text height.
    const int32_t height = FR_TextHeight("W") + 2 * (screenWidth / 120);
    UI_DrawTitleBar(startupTitle, height);
    FR_SetFont(glFontFixed);
    return height;
}

// One buffer line at y: a ruler, or the text with a black shadow.
static void Con_DrawStartupLine(const ConsoleLine &line, int32_t y)
{
    if (line.flags & CLF_RULER) {
        Con_DrawRuler(y, startupLineHeight, 1, screenWidth);
        return;
    }
    if (!line.text)
        return;
    int32_t x = line.flags & CLF_CENTER ? (screenWidth - FR_TextWidth(line.text)) / 2 : 3;
    qrl.QR_Color4f(0, 0, 0, 1);
    FR_TextOut(line.text, x + 1, y + 1);
    qrl.QR_Color4f(1, 1, 1, 1);
    FR_TextOut(line.text, x, y);
}

// The newest lines that fit below the title bar, oldest first.
static void Con_DrawStartupLines(int32_t y)
{
    if (startupLineHeight <= 0)
        return;
    // Half a line is added so that the count rounds to nearest. With height 480, line height 16
    // and y 40 this gives 448 / 16 = 28 lines, the last one running 8 pixels past the bottom.
    const int32_t fit = (screenHeight + startupLineHeight / 2 - y) / startupLineHeight;
    int32_t last = Con_CurrentBufferLine();
    const ConsoleLine *current = Con_GetBufferLine(last);
    // After a line feed the current line is still empty and would waste a row. If nothing has been
    // printed, last becomes -1 and the loop draws nothing.
    if (!current || !current->text)
        last--;
    for (int32_t i = std::max(0, last - fit + 1); i <= last; i++, y += startupLineHeight)
        Con_DrawStartupLine(*Con_GetBufferLine(i), y);
}

void Con_DrawStartupScreen(int32_t show)
{
    // Still to come: nothing while the UI is active, with the UI toolkit.
    if (!startupScreen)
        return;
    Con_BeginPixels();
    Con_DrawStartupBackground();
    const int32_t titleHeight = Con_DrawStartupTitle();
    Con_DrawStartupLines(titleHeight + screenWidth / 120);
    Con_EndPixels();
    if (!show)
        return;
    // The screen is already drawn and the frame is shown just below, so the bar must neither
    // redraw the one nor show the other.
    Con_Progress(0, PBARF_NOBACKGROUND | PBARF_NOBLIT);
    qrl.QR_Show();
}

// ---------------------------------------------------------------------------
// The progress bar

void Con_InitProgress(const char *message, int32_t max)
{
    if (isDedicated || !conProgress)
        return;
    SW_SetProgressMax(max);
    std::snprintf(progress.message, sizeof(progress.message), "%s", message ? message : "");
    if (max < 0)
        return;
    progress.active = 1;
    progress.value = progress.lastDrawn = 0;
    // The bar's width and fraction are divided by max, so 0 becomes 1.
    progress.max = max ? max : 1;
    Con_Progress(0, PBARF_SET);
}

void Con_HideProgress(void)
{
    progress.active = 0;
    SW_SetProgressMax(0);
}

// The box with the message, the trough and the bar over the bottom of the screen.
static void Con_DrawProgressBar(void)
{
    const int32_t textHeight = FR_TextHeight("A");
    const int32_t w = std::clamp(screenWidth - 30, 50, 500);
    const int32_t x = (screenWidth - w) / 2, y = screenHeight - textHeight - 44;
    const int32_t h = textHeight + 29;
    const UIColor *shadow = UI_Color(UIC_SHADOW);
    UI_GradientEx(x, y, w, h, 5, shadow, shadow, 1, 1);
    UI_GradientEx(x, y, w, h, 5, UI_Color(UIC_BG_MEDIUM), UI_Color(UIC_BG_LIGHT), 1, 1);
    UI_DrawRect(x, y, w, h, 5, UI_Color(UIC_BRD_HI), 1);
    qrl.QR_Color4f(0, 0, 0, 0.5f);
    FR_TextOut(progress.message, x + 10, y + 10);
    qrl.QR_Color4f(1, 1, 1, 1);
    FR_TextOut(progress.message, x + 8, y + 8);

    UI_GradientEx(x + 7, screenHeight - 32, w - 14, 10, 4, shadow, shadow, 0.7f, 0.3f);
    const float done = (float)progress.value / progress.max;
    // Multiplied in 64 bits so that large values cannot overflow. With w 500 and half done it is
    // 478 / 2 + 6 = 245; at the end 484, which leaves one pixel of the 486-pixel trough free on
    // each side.
    const int32_t barWidth = (int32_t)((int64_t)(w - 22) * progress.value / progress.max) + 6;
    UI_GradientEx(x + 8, screenHeight - 31, barWidth, 8, 4, UI_Color(UIC_BG_LIGHT),
                  UI_Color(UIC_BRD_LOW), done, -1);
    UI_DrawRect(x + 8, screenHeight - 31, barWidth, 8, 4, UI_Color(UIC_TEXT), done);
}

void Con_Progress(int32_t amount, int32_t flags)
{
    if (!progress.active || isDedicated || !conProgress)
        return;
    // Summed in 64 bits, so a huge amount is clamped to 0..max instead of wrapping.
    int64_t value = (flags & PBARF_SET) ? amount : (int64_t)progress.value + amount;
    progress.value = (int32_t)std::clamp<int64_t>(value, 0, progress.max);
    // Comes before the graphics test, so the startup window's bar also moves while nothing can be
    // drawn yet.
    SW_SetProgress(progress.value);
    if (!GL_IsInited())
        return;
    // lastDrawn changes only on a redraw, so small steps add up: after a draw at 10, a value of 15
    // is skipped and 16 is drawn.
    if ((flags & PBARF_DONTFORCE) && progress.value < progress.max &&
        progress.value <= progress.lastDrawn + PBAR_REDRAW_STEP)
        return;
    progress.lastDrawn = progress.value;
    if (!(flags & PBARF_NOBACKGROUND)) {
        // Passing 0 keeps the screen from drawing the bar and showing the frame itself; outside
        // startup mode the call does nothing.
        Con_DrawStartupScreen(0);
        // Still to come: UI_Drawer, with the UI toolkit.
    }
    Con_BeginPixels();
    Con_DrawProgressBar();
    Con_EndPixels();
    if (!(flags & PBARF_NOBLIT))
        qrl.QR_Show();
}
