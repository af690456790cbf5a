// The console drawer: the console ticker moves the panel's edge, the drawer
// paints the panel over the frame, and the console font record says how its
// text is drawn and measured.
#include "console/con_draw.h"

#include "console/con_cmds.h"
#include "console/con_exec.h"
#include "console/con_line.h"
#include "console/con_print.h"
#include "core/qx_game.h"
#include "core/qx_state.h"
#include "render/gl_font.h"
#include "render/gl_main.h"
#include "render/gl_tex.h"
#include "render/r_qrl.h"
#include "ui/ui_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#define CON_TICS_PER_SECOND 35.0
#define CON_BACKGROUND_TILE 64
#define CON_LINE_TEXT_MAX 255
#define CON_SIDE_TEXT_MAX 300
#define CON_CURSOR_TEXT_MAX 250
#define CON_RULER_HEIGHT 6
// The bit is set for 16 tics and clear for 16, so at 35 tics a second the cursor changes
// brightness about every 0.46 seconds.
#define CON_BLINK_BIT 16  // of the blink tics: the cursor dims

int32_t conAlpha = 75;
int32_t conLight = 50;
uint8_t conTextShadow = 1;

// The callbacks start out null and the height zero. Con_Drawer fills the record through
// Con_DefaultFont when either drawing callback is still missing.
ConsoleFont conFont = {CFF_COLORED, 1, 1, 0, nullptr, nullptr, nullptr};

static const float conYellow[3] = {1.0f, 0.85f, 0.3f};

// The height is measured from the current font, so the wanted font must be current before this is
// called. Any text filter is dropped and both sizes return to 1.
void Con_DefaultFont(void)
{
    conFont = {CFF_COLORED, 1, 1, FR_TextHeight("Con"), FR_TextOut, FR_TextWidth, nullptr};
}

void Con_ResetFontSize(void)
{
    conFont.sizeX = conFont.sizeY = 1;
}

void Con_SetFont(const ConsoleFont *font)
{
    if (!font)
        return;
    // The record is copied, so the caller's may go away, but its callbacks must stay callable. The
    // tests below are written as !(size > 0) so that a NaN is replaced as well as zero or a
    // negative size.
    conFont = *font;
    // Font units are pixels divided by the sizes: a size must be positive.
    if (!(conFont.sizeX > 0))
        conFont.sizeX = 1;
    if (!(conFont.sizeY > 0))
        conFont.sizeY = 1;
}

// With a screen 640 wide and an 'A' 8 wide the length is 640 / 8 - 2 = 78, capped at
// CON_MAX_LINE_LENGTH. A width of zero, which could not be divided by, selects the default length.
void Con_MaxLineLength(void)
{
    int32_t width = FR_CharWidth('A');
    Con_SetLineLength(width ? std::min(screenWidth / width - 2, CON_MAX_LINE_LENGTH)
                            : CON_DEFAULT_LINE_LENGTH);
}

// ---------------------------------------------------------------------------
// The ticker

// The edge a quarter of the way to the target per tic, at least one unit,
// never past it.
static void Con_MoveEdge(double tics)
{
    // At a distance of 100 one tic moves the edge 25 units; at a distance of 2 it moves the
    // minimum of 1. The last step assigns the target itself, because Con_Ticker compares the
    // height exactly with 0 and with the open height, and a rounded sum might miss them.
    float distance = conTargetHeight - conHeight;
    if (distance == 0)
        return;
    float step = (float)(tics * std::max(1.0f, std::fabs(distance) / 4));
    conHeight = step >= std::fabs(distance) ? conTargetHeight
                                             : conHeight + (distance > 0 ? step : -step);
}

void Con_Ticker(double seconds)
{
    double tics = seconds * CON_TICS_PER_SECOND;
    Con_CheckExecBuffer();
    // Fading is switched on while the panel is fully closed and off once it is fully open. The
    // panel therefore fades in as it first slides down, but keeps full strength when it closes
    // from the open position.
    if (conHeight == 0)
        conFade = 1;
    Con_MoveEdge(tics);
    if (conHeight == conOpenHeight)
        conFade = 0;
    // A turn of 100 adds 0.01 to the angle per tic, or 0.35 a second. The tics are fractional, so
    // small turns are not lost to integer division.
    conBackgroundAngle += (float)(tics * conBackgroundTurn / 10000);
    if (conActive) {
        conBlinkSeconds += seconds;
        conBlinkTics += tics;
    }
}

// ---------------------------------------------------------------------------
// Colours and helpers

static const struct {
    uint32_t flag;
    float rgb[3];
} conLineColors[] = {
    {CLF_BLACK, {0, 0, 0}},   {CLF_BLUE, {0, 0, 1}},    {CLF_GREEN, {0, 1, 0}},
    {CLF_CYAN, {0, 1, 1}},    {CLF_RED, {1, 0, 0}},     {CLF_MAGENTA, {1, 0, 1}},
    {CLF_YELLOW, {1.0f, 0.85f, 0.3f}}, {CLF_WHITE, {1, 1, 1}},
};

// The result is the mean of the flagged colours, and CLF_LIGHT then moves each component halfway
// to 1. Red with blue gives (0.5, 0, 0.5), and lightened (0.75, 0.5, 0.75). No colour flag gives
// black, or mid grey when lightened.
void Con_LineColor(uint32_t flags, float rgb[3])
{
    int count = 0;
    rgb[0] = rgb[1] = rgb[2] = 0;
    for (const auto &colour : conLineColors) {
        if (!(flags & colour.flag))
            continue;
        for (int c = 0; c < 3; c++)
            rgb[c] += colour.rgb[c];
        count++;
    }
    for (int c = 0; c < 3; c++) {
        if (count)
            rgb[c] /= (float)count;
        if (flags & CLF_LIGHT)
            rgb[c] += (1 - rgb[c]) / 2;
    }
}

void Con_SetLineColor(uint32_t flags, float alpha)
{
    float rgb[3];
    Con_LineColor(flags, rgb);
    qrl.QR_Color4f(rgb[0], rgb[1], rgb[2], alpha);
}

// A copy of the text cut to max characters, filtered when the font has a filter.
static std::string Con_ShownText(const char *text, size_t max)
{
    // The cut comes before the filter, which works in place on a terminated buffer and so must not
    // make the text longer. The final resize drops the added terminator and whatever the filter
    // cut off.
    std::string shown(text, strnlen(text, max));
    if (conFont.filterText) {
        shown.push_back(0);
        conFont.filterText(&shown[0]);
        shown.resize(std::strlen(shown.c_str()));
    }
    return shown;
}

// The text in black at (x + offset, y + offset) when the font allows a shadow.
static void Con_TextShadow(const char *text, int32_t x, int32_t y, int32_t offset, float alpha)
{
    if (!conTextShadow || conFont.filterText)
        return;
    qrl.QR_Color4f(0, 0, 0, alpha);
    conFont.drawText(text, x + offset, y + offset);
}

// The screen as (screen width / sizeX) font units.
static int32_t Con_FontUnitsWide(void)
{
    // The drawer scales its text by sizeX, so positions are given in units that the scaling
    // multiplies back: 640 pixels at size 2 are 320 units.
    return (int32_t)(screenWidth / conFont.sizeX);
}

void Con_DrawSideText(const char *text, int32_t line, float alpha)
{
    const float s = screenHeight / 200.0f, lineHeight = conFont.height * conFont.sizeY;
    const float y = conHeight * s - (line + 1) * lineHeight;
    if (y <= -lineHeight)
        return;
    std::string shown = Con_ShownText(text, CON_SIDE_TEXT_MAX);
    const int32_t width = conFont.getWidth(shown.c_str());
    const int32_t fontY = (int32_t)(y / conFont.sizeY);
    alpha *= 0.75f;
    if (conTextShadow && !conFont.filterText) {
        qrl.QR_Color4f(0, 0, 0, alpha);
        conFont.drawText(shown.c_str(), Con_FontUnitsWide() - width - 2, fontY + 1);
    }
    qrl.QR_Color4f(conYellow[0], conYellow[1], conYellow[2], alpha);
    conFont.drawText(shown.c_str(), Con_FontUnitsWide() - width - 3, fontY);
}

void Con_DrawRuler(int32_t y, int32_t height, float alpha, int32_t width)
{
    // Centres the bar in the row, one unit low: in a row of 14 it starts (14 - 6) / 2 + 1 = 5
    // units down.
    const int32_t top = y + (height - CON_RULER_HEIGHT) / 2 + 1;
    UI_GradientEx(5, top, width - 10, CON_RULER_HEIGHT, 3, UI_Color(UIC_SHADOW),
                  UI_Color(UIC_BG_DARK), alpha / 3, alpha);
    UI_DrawRect(5, top, width - 10, CON_RULER_HEIGHT, 3, UI_Color(UIC_TEXT), alpha);
}

// ---------------------------------------------------------------------------
// The drawer

void Con_BeginPixels(void)
{
    // Both matrices are saved here, so each call needs a matching Con_EndPixels. The modelview
    // matrix is left current, with coordinates in screen pixels.
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_PushMatrix();
    qrl.QR_LoadIdentity();
    qrl.QR_Ortho(0, 0, (float)screenWidth, (float)screenHeight, -1, 1);
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    qrl.QR_PushMatrix();
    qrl.QR_LoadIdentity();
    qrl.QR_Enable(QRL_BLENDING);
    GL_BlendMode(BM_NORMAL);
}

void Con_EndPixels(void)
{
    // The first pop acts on whichever matrix is current, so the modelview matrix must be selected
    // again by anything drawn in between that switches away from it.
    qrl.QR_PopMatrix();
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_PopMatrix();
    qrl.QR_MatrixMode(QRL_MODELVIEW);
}

// The tiled background above a line 4 pixels below the edge, turned by the
// background angle; the game may bind its own texture and tile size.
static void Con_DrawBackground(float edge, float fade)
{
    const float light = conLight / 100.0f;
    qrl.QR_Color4f(light, light, light, conAlpha * fade / 100);
    int32_t tileWidth = CON_BACKGROUND_TILE, tileHeight = CON_BACKGROUND_TILE;
    GL_BindTexture(0);  // plain unless the game binds one
    if (gameLinks.drawConsoleBackground)
        gameLinks.drawConsoleBackground(&tileWidth, &tileHeight);
    // The texture matrix is turned, not the rectangle, so the panel keeps its shape while the
    // pattern circles at radius 2 and rotates inside it.
    qrl.QR_MatrixMode(QRL_TEXTURE_MATRIX);
    qrl.QR_PushMatrix();
    qrl.QR_LoadIdentity();
    const float angle = conBackgroundAngle;
    qrl.QR_Translatef(2 * std::sin(angle / 4), 2 * std::cos(angle / 4), 0);
    qrl.QR_Rotatef(angle * 3, 0, 0, 1);
    // The negative height extends the rectangle upwards from just below the edge, ending at edge -
    // screenHeight, which is at or above the top of the screen for panel heights up to 200.
    GL_DrawRectTiled(0, (int32_t)edge + 4, screenWidth, -(screenHeight + 4), tileWidth,
                     tileHeight);
    qrl.QR_PopMatrix();
    qrl.QR_MatrixMode(QRL_MODELVIEW);
}

// The black edge line and the shadow that fades out below it.
static void Con_DrawEdge(float edge, float fade)
{
    // Texturing is off for the plain colours and must be on again for the text that follows. The
    // quad's upper corners are dark grey and its lower ones transparent, giving a fade over 8
    // pixels; at conAlpha 75 it begins at alpha 0.5.
    qrl.QR_Disable(QRL_TEXTURING);
    GL_DrawRect(0, edge + 3, (float)screenWidth, 2, 0, 0, 0, fade);
    qrl.QR_Begin(QRL_QUADS);
    qrl.QR_Color4f(0.1f, 0.1f, 0.1f, conAlpha * fade / 150);
    qrl.QR_Vertex2f(0, edge + 5);
    qrl.QR_Vertex2f((float)screenWidth, edge + 5);
    qrl.QR_Color4f(0, 0, 0, 0);
    qrl.QR_Vertex2f((float)screenWidth, edge + 13);
    qrl.QR_Vertex2f(0, edge + 13);
    qrl.QR_End();
    qrl.QR_Enable(QRL_TEXTURING);
}

// One buffer line with its top at pixel y.
static void Con_DrawBufferLine(const ConsoleLine &line, float y, float fade)
{
    const int32_t fontY = (int32_t)(y / conFont.sizeY);
    if (line.flags & CLF_RULER) {
        Con_DrawRuler(fontY, conFont.height, fade, Con_FontUnitsWide());
        return;
    }
    // A line without text still takes up its row, since the caller moves up regardless.
    if (!line.text)
        return;
    std::string shown = Con_ShownText(line.text, CON_LINE_TEXT_MAX);
    int32_t x = 2;
    if (line.flags & CLF_CENTER)
        x = (Con_FontUnitsWide() - conFont.getWidth(shown.c_str())) / 2;
    // The shadow leaves black as the current colour, so it must be drawn before the line's own
    // colour is set.
    Con_TextShadow(shown.c_str(), x, fontY, 2, fade);
    if (conFont.flags & CFF_COLORED)
        Con_SetLineColor(line.flags, fade);
    else
        qrl.QR_Color4f(1, 1, 1, fade);
    conFont.drawText(shown.c_str(), x, fontY);
}

// The newest lines upwards from two lines above the edge, scrolled back by
// the scroll position.
static void Con_DrawBufferLines(float bottom, float lineHeight, float fade)
{
    qrl.QR_Color4f(1, 1, 1, fade);
    int32_t index = Con_CurrentBufferLine() - 1 - conScrollPos;
    for (float y = bottom - 2 * lineHeight; y > -lineHeight && index >= 0; y -= lineHeight)
        Con_DrawBufferLine(*Con_GetBufferLine(index--), y, fade);
}

static void Con_CommandColor(float alpha)
{
    if (conFont.flags & CFF_COLORED)
        qrl.QR_Color4f(conYellow[0], conYellow[1], conYellow[2], alpha);
    else
        qrl.QR_Color4f(1, 1, 1, alpha);
}

// ">" and the command line (secrets masked), then the cursor's box.
static void Con_DrawCommandLine(float bottom, float lineHeight, float fade)
{
    std::string masked;
    Con_MaskSecrets(conCommandLine, masked);
    std::string shown = Con_ShownText((">" + masked).c_str(), CON_CMDLINE_SIZE);
    const int32_t fontY = (int32_t)((bottom - lineHeight) / conFont.sizeY);
    if (conTextShadow && !conFont.filterText) {
        qrl.QR_Color4f(0, 0, 0, fade);
        conFont.drawText(shown.c_str(), 4, fontY + 2);
    }
    Con_CommandColor(fade);
    conFont.drawText(shown.c_str(), 2, fontY);

    // The cursor is placed on the masked text, whose length can differ from what was typed, so the
    // position is clamped to it. A negative position becomes 0 before the cast, which would
    // otherwise make it huge. At the end of the text the box takes the width of a space.
    const size_t cursor = std::min<size_t>({(size_t)std::max(conCursor, 0), masked.size(),
                                            CON_CURSOR_TEXT_MAX});
    const char under[2] = {cursor < masked.size() ? masked[cursor] : ' ', 0};
    const int32_t width = conFont.getWidth(under);
    const int32_t x = conFont.getWidth(">") + conFont.getWidth(masked.substr(0, cursor).c_str()) + 2;
    const float dim = ((int32_t)conBlinkTics & CON_BLINK_BIT) ? 0.2f : 0.5f;
    qrl.QR_Disable(QRL_TEXTURING);
    GL_DrawRect((float)x, (float)fontY, (float)width, (float)conFont.height, conYellow[0],
                conYellow[1], conYellow[2], fade * dim);
    qrl.QR_Enable(QRL_TEXTURING);
}

void Con_Drawer(void)
{
    if (conHeight <= 0)
        return;
    if (!conFont.drawText || !conFont.getWidth)
        Con_DefaultFont();
    // Must follow the default font check, which may set the height. conMoveStep becomes one text
    // row in panel units: 12 pixels at 480 lines is 12 / 2.4 = 5.
    const float s = screenHeight / 200.0f, lineHeight = conFont.height * conFont.sizeY;
    if (lineHeight > 0)
        conMoveStep = lineHeight / s;
    Con_BeginPixels();
    GL_Update(UPD_BORDER);
    // Halfway open gives a fade of 0.5. Without fading, or with an open height of zero that could
    // not be divided by, the panel is drawn at full strength.
    const float fade = conFade && conOpenHeight > 0 ? conHeight / conOpenHeight : 1;
    const float edge = (float)(int32_t)conHeight * s;
    Con_DrawBackground(edge, fade);
    Con_DrawEdge(edge, fade);

    qrl.QR_PushMatrix();
    qrl.QR_LoadIdentity();
    // Only the text is scaled. The background and edge above are placed in pixels and must be
    // drawn before this.
    qrl.QR_Scalef(conFont.sizeX, conFont.sizeY, 1);
    Con_DrawSideText(Con_GameText(GAME_VALUE_NAME), 2, fade);
    Con_DrawSideText(Con_GameText(GAME_VALUE_MODE), 1, fade);
    const float bottom = conHeight * s;
    Con_DrawBufferLines(bottom, lineHeight, fade);
    Con_DrawCommandLine(bottom, lineHeight, fade);
    qrl.QR_PopMatrix();
    Con_EndPixels();
}

// ---------------------------------------------------------------------------
// The font command

static float Con_SizeFactor(const char *text)
{
    // Text that is not a number reads as 0 and so gives the normal size, as do negative values and
    // NaN.
    float factor = std::strtof(text, nullptr);
    return factor > 0 ? factor : 1;
}

// The current font destroyed and the named one made current ("Fixed" when
// there is none of the name); it becomes the console font.
static void Con_ReplaceFont(const char *name)
{
    if (noVideo)
        return;  // no fonts without a display
    FR_DestroyFont(FR_GetCurrent());
    if (!FR_PrepareFont(name))
        FR_PrepareFont("Fixed");
    GL_SetConsoleFontId(FR_GetCurrent());
}

// Only the height is measured again, and only after the new font is current. Sizes, flags and
// callbacks stay as they were, unlike with "default".
void Con_UseFont(const char *name)
{
    Con_ReplaceFont(name);
    conFont.height = FR_TextHeight("Con");
}

int32_t CCmdFont(int32_t argc, char **argv)
{
    if (argc == 1 || argc > 3) {
        Con_Printf("Usage: %s (cmd) (args)\n", argv[0]);
        Con_Printf("Commands: default, name, size, xsize, ysize.\n");
        Con_Printf("Names: Fixed, Fixed12, System, System12, Large, Small7, Small8, Small10.\n");
        Con_Printf("Size 1.0 is normal.\n");
        return 1;
    }
    const char *command = argv[1];
    if (!strcasecmp(command, "default")) {
        Con_ReplaceFont("Fixed");
        Con_DefaultFont();
        return 1;
    }
    // "default" is handled before this test because it takes no argument. The other commands need
    // one, and without it nothing changes.
    if (argc < 3)
        return 1;
    if (!strcasecmp(command, "name")) {
        Con_UseFont(argv[2]);
    } else if (!strcasecmp(command, "size")) {
        conFont.sizeX = conFont.sizeY = Con_SizeFactor(argv[2]);
    } else if (!strcasecmp(command, "xsize")) {
        conFont.sizeX = Con_SizeFactor(argv[2]);
    } else if (!strcasecmp(command, "ysize")) {
        conFont.sizeY = Con_SizeFactor(argv[2]);
    }
    return 1;
}
