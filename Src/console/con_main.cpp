// The console's start: Con_Init sets up the console's state and registers
// the central command and variable tables, then each module's own, in a
// fixed order.
#include "console/con_main.h"

#include "render/r_main.h"
#include "render/rend_sky.h"
#include "render/rend_world.h"

#include "audio/mus_main.h"
#include "audio/s_main.h"
#include "console/con_action.h"
#include "console/con_bind.h"
#include "console/con_cmds.h"
#include "console/con_config.h"
#include "console/con_draw.h"
#include "console/con_exec.h"
#include "console/con_line.h"
#include "console/con_print.h"
#include "console/con_start.h"
#include "console/con_var.h"
#include "core/i_input.h"
#include "core/qx_event.h"
#include "core/qx_loop.h"
#include "core/qx_state.h"
#include "render/gl_main.h"
#include "render/gl_tex.h"
#include "ui/ui_draw.h"

#include <strings.h>

// The built-in commands, in the order registered. Still to come: the
// commands of the modules not built yet, which join the table with them.
static const CCmd conCommands[] = {
    {"actions", CCmdListActions, "List all action commands."},
    {"add", CCmdAddSub, "Add something to a cvar."},
    {"after", CCmdAfter, "Execute the specified command after a delay."},
    {"alias", CCmdAlias, "Create aliases for a (set of) console commands."},
    {"bgturn", CCmdBackgroundTurn, "Set console background rotation speed."},
    {"bind", CCmdBind, "Bind a console command to an event."},
    {"bindr", CCmdBind, "Bind a console command to an event (keys with repeat)."},
    {"clear", CCmdConsole, "Clear the console buffer."},
    {"clearbinds", CCmdClearBindings, "Deletes all existing bindings."},
    {"conclose", CCmdOpenClose, "Close the console prompt."},
    {"conopen", CCmdOpenClose, "Open the console prompt."},
    {"contoggle", CCmdOpenClose, "Open/close the console prompt."},
    {"dec", CCmdAddSub, "Subtract 1 from a cvar."},
    {"delbind", CCmdDeleteBind, "Deletes all bindings to the given console command."},
    {"dir", CCmdDir, "Print contents of directories."},
    {"dump", CCmdDump, "Dump a data lump currently loaded in memory."},
    {"echo", CCmdEcho, "Echo the parameters on separate lines."},
    {"enablebindclass", CCmdEnableBindClass, "Enable a binding class."},
    {"exec", CCmdExec, "Loads and executes a file containing console commands."},
    {"fog", CCmdFog, "Modify fog settings."},
    {"font", CCmdFont, "Modify console font settings."},
    {"help", CCmdConsole, "Show information about the console."},
    {"if", CCmdIf, "Execute a command if the condition is true."},
    {"inc", CCmdAddSub, "Add 1 to a cvar."},
    {"listaliases", CCmdListAliases, "List all aliases and their expanded forms."},
    {"listbindings", CCmdListBindings, "List all event bindings."},
    {"listbindclasses", CCmdListBindClasses, "List all event binding classes."},
    {"listcmds", CCmdListCmds, "List all console commands."},
    {"listfiles", CCmdListFiles, "List all the loaded data files and show information about them."},
    {"listmaps", CCmdListMaps, "List all loaded maps."},
    {"listvars", CCmdListVars, "List all console variables and their values."},
    {"load", CCmdLoadFiles, "Load a data file (a WAD or a lump)."},
    {"lowres", CCmdLowRes, "Select the poorest rendering quality."},
    {"ls", CCmdDir, "Print contents of directories."},
    {"mipmap", CCmdMipMap, "Set the mipmapping mode."},
    {"playext", CCmdPlayExt, "Play an external music file."},
    {"playmusic", CCmdPlayMusic, "Play a song, an external music file or a CD track."},
    {"quit!", CCmdQuit, "Exit the game immediately."},
    {"repeat", CCmdRepeat, "Repeat a command at given intervals."},
    {"reset", CCmdReset, "Reset the data files into what they were at startup."},
    {"safebind", CCmdBind, "Bind a command to an event, unless the event is already bound."},
    {"safebindr", CCmdBind, "Bind a command to an event, unless the event is already bound."},
    {"setgamma", CCmdSetGamma, "Set the gamma correction level."},
    {"setres", CCmdSetRes, "Change video mode resolution or window size."},
    {"setvidramp", CCmdUpdateGammaRamp, "Update display's hardware gamma ramp."},
    {"skydetail", CCmdSkyDetail, "Set the number of sky sphere quadrant subdivisions."},
    {"skyrows", CCmdSkyRows, "Set the number of sky sphere rows."},
    {"smoothscr", CCmdSmoothRaw, "Set the rendering mode of fullscreen images."},
    {"stopmusic", CCmdStopMusic, "Stop any currently playing music."},
    {"sub", CCmdAddSub, "Subtract something from a cvar."},
    {"texreset", CCmdResetTextures, "Force a texture reload."},
    {"toggle", CCmdToggle, "Toggle the value of a cvar between zero and nonzero."},
    {"uicolor", CCmdUIColor, "Change Quellmar user interface colors."},
    {"unload", CCmdLoadFiles, "Unload a data file from memory."},
    {"version", CCmdVersion, "Show detailed version information."},
    {"write", CCmdWrite, "Write variables, bindings and aliases to a file."},
    {nullptr, nullptr, nullptr},
};

// Still to come: the owners of these variables. Until an owner takes its
// group over, the storage lives here, each group marked with its owner.
// The frame-rate counter's.
static uint8_t conFps = 0;
// The UI toolkit's and the control panel's.
static uint8_t uiPanelHelp = 1;
// The table row pairs this address with CVT_BYTE, and the two have to agree. The table takes
// addresses of bytes, ints, floats and char pointers alike, so the compiler can't catch a
// mismatch: a one-byte variable under CVT_INT would be treated as four bytes and its neighbours
// touched.
static uint8_t uiPanelTips = 1;
// The row gives a minimum of 1 and a maximum of 0 together with CVF_NO_MAX. That 0 is only a
// filler: read as a bound it would shut out the default of 16. Dropping the flag means supplying a
// real maximum.
static int32_t uiCursorWidth = 16;
static int32_t uiCursorHeight = 32;
// The graphics main's.
static int32_t vidResX = 640;
// Width and height are two separate rows with minimums of 320 and 240, so nothing in the table
// keeps them in proportion. The defaults, 640 by 480, share the 4:3 shape of the minimums.
static int32_t vidResY = 480;
// 1 leaves the picture unchanged. The row runs from 0.1 to 6, so zero is outside the range.
static float vidGamma = 1;
static float vidContrast = 1;
// Unlike gamma and contrast, the neutral value here is 0, and the row's range is even on both
// sides of it. The help text names -1 and 1 as dark and light, but the limits are -2 and 2.
static float vidBright = 0;
// The renderer's: glow, halos, sprites, models, particles and shadows.
static int32_t rendDevWireframe = 0;
// A byte, while its neighbours rendDevWireframe and rendGlow are ints although they also hold only
// 0 or 1. The row says CVT_BYTE to match; widening the variable means changing the row too.
static uint8_t rendInfoLums = 0;
static int32_t rendGlow = 1;
static int32_t rendGlowWall = 1;
static int32_t rendGlowHeight = 100;
static float rendGlowFogBright = 0.15f;
// This is a count, not a switch: 0 draws no flares, and the default of 5 is already the top of the
// row's range.
static int32_t rendHalo = 5;
static int32_t rendHaloRealistic = 1;
static int32_t rendHaloBright = 35;
static int32_t rendHaloOcclusion = 48;
static int32_t rendHaloSize = 50;
// Another row with CVF_NO_MAX and a filler maximum of 0; the default of 1 lies above it. The
// minimum of 0 does count, since CVF_NO_MIN isn't set.
static float rendHaloSecondaryLimit = 1;
static float rendHaloFadeFar = 0;
// The near and far distances are independent rows that both start at 0 with a minimum of 0. The
// table doesn't relate one to the other, so code using them can't take near to be below far.
static float rendHaloFadeNear = 0;
// In degrees, from 0 to 90. By its help text it matters only for mode 2 of rend-sprite-align, and
// that variable starts at 0, so changing the angle alone has no effect by default.
static float rendSpriteAlignAngle = 60;
static int32_t rendSpriteNoz = 0;
// The help text ties precaching to level setup, so a change made during a level counts from the
// next setup. Sprites start with it off and models, in rendModelPrecache, with it on.
static uint8_t rendSpritePrecache = 0;
static int32_t rendSpriteAlign = 0;
static int32_t rendSpriteBlend = 1;
static int32_t rendSpriteLit = 1;
static int32_t rendModel = 1;
static int32_t rendModelLights = 4;
static int32_t rendModelInter = 1;
// The row sets both CVF_NO_MIN and CVF_NO_MAX, so its two zeros are fillers and negative values
// aren't ruled out. The help text places the scaling at the time a model is loaded, so a new value
// concerns models loaded after the change.
static float rendModelAspect = 0.833333f;
// An int under CVT_INT, while the light decoration distances further down hold the same 1500 as
// floats under CVT_FLOAT. Copying a row from one group to the other means changing the type tag as
// well.
static int32_t rendModelDistance = 1500;
static uint8_t rendModelPrecache = 1;
// 0 is a switch that turns level of detail off, not merely a very small factor. The row has no
// upper limit.
static float rendModelLod = 256;
static int32_t rendModelMirrorHud = 0;
// Without a minimum or a maximum the speed may be negative as well as zero, so code that reads it
// can't count on a positive number.
static float rendModelSpinSpeed = 1;
static int32_t rendModelShinyMultitex = 1;
static float rendHudOffsetScale = 0.3183f;
static float rendHudFovShift = 45;
// The values build on each other: 1 smooths models, and 2 does the same for sprites too. Test for
// models with "at least 1" rather than "equal to 1", or the default of 2 would leave them out.
static int32_t rendMobjSmoothMove = 2;
static int32_t rendMobjSmoothTurn = 1;
static int32_t rendParticle = 1;
// 0 means no limit here, not no particles; rend-particle is the switch that turns them off. Code
// that compares a count with this value has to treat 0 separately, or the default would stop the
// first particle.
static int32_t rendParticleMax = 0;
static float rendParticleRate = 1;
static float rendParticleDiffuse = 4;
static int32_t rendParticleVisibleNear = 0;
static int32_t rendShadow = 1;
static float rendShadowDarkness = 0.5f;
static int32_t rendShadowFar = 1000;
static int32_t rendShadowRadiusMax = 80;
// The renderer's: dynamic lights and decorations.
static int32_t rendLightAmbient = 0;
// The main switch for dynamic lights, apart from rend-light-decor, which covers the decorations on
// surfaces. Each has its own row and can be changed without the other.
static int32_t rendLight = 1;
static int32_t rendLightBlend = 0;
static float rendLightBright = 0.7f;
// As with particles, 0 lifts the limit. The row stops at 8000, so going from the default 0 to 8000
// lowers the number of lights allowed rather than raising it.
static int32_t rendLightNum = 0;
static float rendLightRadiusScale = 3;
static int32_t rendLightRadiusMax = 256;
static float rendLightWallAngle = 1;
static int32_t rendLightMultitex = 1;
static uint8_t rendLightDecor = 1;
// Planes and walls have separate distances and separate brightnesses, so a change meant for all
// decorations has to set both of a pair.
static float rendLightDecorPlaneFar = 1500;
static float rendLightDecorWallFar = 1500;
static float rendLightDecorPlaneBright = 1;
static float rendLightDecorWallBright = 1;
// Despite the name this isn't in degrees: the row runs from 0 to 1, whereas the sprite angle above
// runs from 0 to 90.
static float rendLightDecorAngle = 0.1f;
static int32_t rendLightSky = 1;
// The texture manager's.
static int32_t rendTexGamma = 0;
// The row is CVF_PROTECTED, and the command list has `mipmap` to set the mode. The default of 3
// lies inside the row's 0 to 5.
static int32_t rendTexMipmap = 3;
static uint8_t rendTexPaletted = 0;
static uint8_t rendTexExternalAlways = 0;
// The default is already the highest quality, so any other value within the row's 0 to 8 lowers
// it.
static int32_t rendTexQuality = 8;
static int32_t rendTexFilterSprite = 1;
static int32_t rendTexFilterRaw = 1;
static int32_t rendTexFilterSmart = 0;
static int32_t rendTexFilterMag = 1;
static int32_t rendTexDetail = 1;
static float rendTexDetailScale = 4;
static float rendTexDetailStrength = 0.5f;
// One of three multitexturing switches, beside those for shiny model skins and dynamic lights.
// Each has its own row, so turning the technique off altogether takes all three.
static int32_t rendTexDetailMultitex = 1;
// The server's.
static char *serverName = (char *)"Quellmar";
// The cast only satisfies the pointer type; the text is still a string literal, which may be
// neither written into nor freed. The row passes the address of this pointer, so a new value has
// to be put in by replacing the pointer. The same goes for the other CVT_CHARPTR defaults here.
static char *serverInfo = (char *)"Multiplayer Host";
static int32_t serverPublic = 0;
// The network's and the master-server client's.
static char *netName = (char *)"Player";
static char *netMasterAddress = (char *)"localhost";
// The row's limits, 0 to 65535, are those of a 16-bit port number, though the variable itself is
// an int.
static int32_t netMasterPort = 0;
// Being static, this pointer can't be named from another source file; other modules reach it only
// through the address in its table row. The same holds for each static setting in this group, so
// removing a row cuts its variable off.
static char *netMasterPath = (char *)"/master.php";
// The sound front end's are in audio/s_main, the music front end's in
// audio/mus_main.
// Read by the start-up for its list of start-up files.
static char *fileStartup = (char *)"";

// The central variable table, in the order registered.
static const CVar conVariables[] = {
    // Console
    {"con-alpha", 0, CVT_INT, &conAlpha, 0, 100, "Console background translucency."},
    {"con-light", 0, CVT_INT, &conLight, 0, 100, "Console background light level."},
    {"con-completion", 0, CVT_INT, &conCompletion, 0, 1,
     "How to complete words when pressing Tab:\n0=Show completions, 1=Cycle through them."},
    {"con-dump", 0, CVT_BYTE, &conDump, 0, 1, "1=Dump all console messages to Quellmar.out."},
    {"con-key-activate", 0, CVT_INT, &conKeyActivate, 0, 255,
     "Key to activate the console (ASCII code, default is tilde, 96)."},
    {"con-key-show", 0, CVT_BYTE, &conKeyShow, 0, 1,
     "1=Show ASCII codes of pressed keys in the console."},
    {"con-var-silent", 0, CVT_BYTE, &conVarSilent, 0, 1,
     "1=Don't show the value of a cvar when setting it."},
    {"con-progress", 0, CVT_BYTE, &conProgress, 0, 1, "1=Show progress bar."},
    {"con-fps", 0, CVT_BYTE, &conFps, 0, 1, "1=Show FPS counter on screen."},
    {"con-text-shadow", 0, CVT_BYTE, &conTextShadow, 0, 1,
     "1=Text in the console has a shadow (might be slow)."},
    // User interface
    {"ui-panel-help", 0, CVT_BYTE, &uiPanelHelp, 0, 1, "1=Enable help window in Control Panel."},
    {"ui-panel-tips", 0, CVT_BYTE, &uiPanelTips, 0, 1, "1=Show help indicators in Control Panel."},
    {"ui-cursor-width", CVF_NO_MAX, CVT_INT, &uiCursorWidth, 1, 0, "Mouse cursor width."},
    {"ui-cursor-height", CVF_NO_MAX, CVT_INT, &uiCursorHeight, 1, 0, "Mouse cursor height."},
    // Display
    {"vid-res-x", CVF_NO_MAX, CVT_INT, &vidResX, 320, 0, "Default resolution (X)."},
    {"vid-res-y", CVF_NO_MAX, CVT_INT, &vidResY, 240, 0, "Default resolution (Y)."},
    {"vid-gamma", 0, CVT_FLOAT, &vidGamma, 0.1, 6, "Display gamma correction factor: 1=normal."},
    {"vid-contrast", 0, CVT_FLOAT, &vidContrast, 0, 10, "Display contrast: 1=normal."},
    {"vid-bright", 0, CVT_FLOAT, &vidBright, -2, 2,
     "Display brightness: -1=dark, 0=normal, 1=light."},
    // Renderer, general
    {"rend-dev-wireframe", 0, CVT_INT, &rendDevWireframe, 0, 1,
     "1=Render player view in wireframe mode."},
    {"rend-dev-framecount", CVF_NO_WRITE | CVF_PROTECTED, CVT_INT, &frameCount, 0, 0,
     "Frame counter."},
    {"rend-info-lums", 0, CVT_BYTE, &rendInfoLums, 0, 1,
     "1=Print lumobj count after rendering a frame."},
    {"rend-glow", 0, CVT_INT, &rendGlow, 0, 1, "1=Enable glowing textures."},
    {"rend-glow-wall", 0, CVT_INT, &rendGlowWall, 0, 1, "1=Render glow on walls."},
    {"rend-glow-height", 0, CVT_INT, &rendGlowHeight, 0, 1024, "Height of wall glow."},
    {"rend-glow-fog-bright", 0, CVT_FLOAT, &rendGlowFogBright, 0, 1,
     "Brightness of wall glow when fog is enabled."},
    {"rend-halo", 0, CVT_INT, &rendHalo, 0, 5, "Number of flares to draw per light."},
    {"rend-halo-realistic", 0, CVT_INT, &rendHaloRealistic, 0, 1,
     "1=Use more realistic halo effects."},
    {"rend-halo-bright", 0, CVT_INT, &rendHaloBright, 0, 100, "Halo/flare brightness."},
    {"rend-halo-occlusion", CVF_NO_MAX, CVT_INT, &rendHaloOcclusion, 0, 0,
     "Rate at which occluded halos fade."},
    {"rend-halo-size", 0, CVT_INT, &rendHaloSize, 0, 100, "Size of halos."},
    {"rend-halo-secondary-limit", CVF_NO_MAX, CVT_FLOAT, &rendHaloSecondaryLimit, 0, 0,
     "Minimum halo size."},
    {"rend-halo-fade-far", CVF_NO_MAX, CVT_FLOAT, &rendHaloFadeFar, 0, 0,
     "Distance at which halos are no longer visible."},
    {"rend-halo-fade-near", CVF_NO_MAX, CVT_FLOAT, &rendHaloFadeNear, 0, 0,
     "Distance to begin fading halos."},
    {"rend-sky-detail", CVF_PROTECTED, CVT_INT, &rendSkyDetail, 3, 7,
     "Number of sky sphere quadrant subdivisions."},
    {"rend-sky-rows", CVF_PROTECTED, CVT_INT, &rendSkyRows, 1, 8, "Number of sky sphere rows."},
    {"rend-sky-distance", CVF_NO_MAX, CVT_FLOAT, &rendSkyDistance, 1, 0, "Sky sphere radius."},
    {"rend-sky-full", 0, CVT_INT, &rendSkyFull, 0, 1, "1=Always render the full sky sphere."},
    {"rend-sky-simple", 0, CVT_INT, &rendSkySimple, 0, 2, "Sky rendering mode: 0=normal, 1=quads."},
    {"rend-sprite-align-angle", 0, CVT_FLOAT, &rendSpriteAlignAngle, 0, 90,
     "Maximum angle for slanted sprites (spralign 2)."},
    {"rend-sprite-noz", 0, CVT_INT, &rendSpriteNoz, 0, 1, "1=Don't write sprites in the Z buffer."},
    {"rend-sprite-precache", 0, CVT_BYTE, &rendSpritePrecache, 0, 1,
     "1=Precache sprites at level setup (slow)."},
    {"rend-sprite-align", 0, CVT_INT, &rendSpriteAlign, 0, 3,
     "1=Always align sprites with the view plane.\n"
     "2=Align to camera, unless slant > r_maxSpriteAngle."},
    {"rend-sprite-blend", 0, CVT_INT, &rendSpriteBlend, 0, 1,
     "1=Use additive blending for explosions."},
    {"rend-sprite-lit", 0, CVT_INT, &rendSpriteLit, 0, 1, "1=Sprites lit using dynamic lights."},
    {"rend-model", CVF_NO_MAX, CVT_INT, &rendModel, 0, 0, "Render using 3D models when possible."},
    {"rend-model-lights", 0, CVT_INT, &rendModelLights, 0, 10,
     "Maximum number of light sources on models."},
    {"rend-model-inter", 0, CVT_INT, &rendModelInter, 0, 1, "1=Interpolate frames."},
    {"rend-model-aspect", CVF_NO_MIN | CVF_NO_MAX, CVT_FLOAT, &rendModelAspect, 0, 0,
     "Scale for MD2 z-axis when model is loaded."},
    {"rend-model-distance", CVF_NO_MAX, CVT_INT, &rendModelDistance, 0, 0,
     "Farther than this models revert back to sprites."},
    {"rend-model-precache", 0, CVT_BYTE, &rendModelPrecache, 0, 1,
     "1=Precache 3D models at level setup (slow)."},
    {"rend-model-lod", CVF_NO_MAX, CVT_FLOAT, &rendModelLod, 0, 0,
     "Custom level of detail factor. 0=LOD disabled, 1=normal."},
    {"rend-model-mirror-hud", 0, CVT_INT, &rendModelMirrorHud, 0, 1, "1=Mirror HUD weapon models."},
    {"rend-model-spin-speed", CVF_NO_MIN | CVF_NO_MAX, CVT_FLOAT, &rendModelSpinSpeed, 0, 0,
     "Speed of model spinning, 1=normal."},
    {"rend-model-shiny-multitex", 0, CVT_INT, &rendModelShinyMultitex, 0, 1,
     "1=Enable multitexturing with shiny model skins."},
    {"rend-hud-offset-scale", CVF_NO_MAX, CVT_FLOAT, &rendHudOffsetScale, 0, 0,
     "Scaling of player weapon (x,y) offset."},
    {"rend-hud-fov-shift", CVF_NO_MAX, CVT_FLOAT, &rendHudFovShift, 0, 0,
     "When FOV > 90 player weapon is shifted downward."},
    {"rend-mobj-smooth-move", 0, CVT_INT, &rendMobjSmoothMove, 0, 2,
     "1=Use short-range visual offsets for models.\n"
     "2=Use SRVO for sprites, too (unjags actor movement)."},
    {"rend-mobj-smooth-turn", 0, CVT_INT, &rendMobjSmoothTurn, 0, 1,
     "1=Use separate visual angle for mobjs (unjag actors)."},
    {"rend-particle", 0, CVT_INT, &rendParticle, 0, 1, "1=Render particle effects."},
    {"rend-particle-max", CVF_NO_MAX, CVT_INT, &rendParticleMax, 0, 0,
     "Maximum number of particles to render. 0=no limit."},
    {"rend-particle-rate", 0, CVT_FLOAT, &rendParticleRate, 0, 5,
     "Particle spawn rate multiplier (default: 1)."},
    {"rend-particle-diffuse", CVF_NO_MAX, CVT_FLOAT, &rendParticleDiffuse, 0, 0,
     "Diffuse factor for particles near the camera."},
    {"rend-particle-visible-near", CVF_NO_MAX, CVT_INT, &rendParticleVisibleNear, 0, 0,
     "Minimum visible distance for a particle."},
    {"rend-shadow", 0, CVT_INT, &rendShadow, 0, 1, "1=Render shadows under objects."},
    {"rend-shadow-darkness", 0, CVT_FLOAT, &rendShadowDarkness, 0, 1,
     "Darkness factor for object shadows."},
    {"rend-shadow-far", CVF_NO_MAX, CVT_INT, &rendShadowFar, 0, 0,
     "Maximum distance where shadows are visible."},
    {"rend-shadow-radius-max", CVF_NO_MAX, CVT_INT, &rendShadowRadiusMax, 0, 0,
     "Maximum radius of object shadows."},
    // Renderer, lights
    {"rend-light-ambient", 0, CVT_INT, &rendLightAmbient, 0, 255, "Ambient light level."},
    {"rend-light", 0, CVT_INT, &rendLight, 0, 1, "1=Render dynamic lights."},
    {"rend-light-blend", 0, CVT_INT, &rendLightBlend, 0, 3,
     "Dynamic lights color blending mode:\n0=normal, 1=additive, 2=no blending."},
    {"rend-light-bright", 0, CVT_FLOAT, &rendLightBright, 0, 1,
     "Intensity factor for dynamic lights."},
    {"rend-light-num", 0, CVT_INT, &rendLightNum, 0, 8000,
     "The maximum number of dynamic lights. 0=no limit."},
    {"rend-light-radius-scale", 0, CVT_FLOAT, &rendLightRadiusScale, 0.1, 10,
     "A multiplier for dynlight radii (default: 1)."},
    {"rend-light-radius-max", 0, CVT_INT, &rendLightRadiusMax, 64, 512,
     "Maximum radius of dynamic lights (default: 128)."},
    {"rend-light-wall-angle", CVF_NO_MAX, CVT_FLOAT, &rendLightWallAngle, 0, 0,
     "Intensity of angle-based wall light."},
    {"rend-light-multitex", 0, CVT_INT, &rendLightMultitex, 0, 1,
     "1=Use multitexturing when rendering dynamic lights."},
    {"rend-light-decor", 0, CVT_BYTE, &rendLightDecor, 0, 1, "1=Enable surface light decorations."},
    {"rend-light-decor-plane-far", CVF_NO_MAX, CVT_FLOAT, &rendLightDecorPlaneFar, 0, 0,
     "Maximum distance at which plane light decorations are visible."},
    {"rend-light-decor-wall-far", CVF_NO_MAX, CVT_FLOAT, &rendLightDecorWallFar, 0, 0,
     "Maximum distance at which wall light decorations are visible."},
    {"rend-light-decor-plane-bright", 0, CVT_FLOAT, &rendLightDecorPlaneBright, 0, 10,
     "Brightness of plane light decorations."},
    {"rend-light-decor-wall-bright", 0, CVT_FLOAT, &rendLightDecorWallBright, 0, 10,
     "Brightness of wall light decorations."},
    {"rend-light-decor-angle", 0, CVT_FLOAT, &rendLightDecorAngle, 0, 1,
     "Reduce brightness if surface/view angle too steep."},
    {"rend-light-sky", 0, CVT_INT, &rendLightSky, 0, 1,
     "1=Use special light color in sky sectors."},
    // Renderer, textures
    {"rend-tex", CVF_NO_WRITE, CVT_INT, &useTextures, 0, 1, "1=Render with textures."},
    {"rend-tex-gamma", CVF_PROTECTED, CVT_INT, &rendTexGamma, 0, 4,
     "The gamma correction level (0-4)."},
    {"rend-tex-mipmap", CVF_PROTECTED, CVT_INT, &rendTexMipmap, 0, 5,
     "The mipmapping mode for textures."},
    {"rend-tex-paletted", CVF_PROTECTED, CVT_BYTE, &rendTexPaletted, 0, 1,
     "1=Use the GL_EXT_shared_texture_palette extension."},
    {"rend-tex-external-always", 0, CVT_BYTE, &rendTexExternalAlways, 0, 1,
     "1=Always use external texture resources (overrides -pwadtex)."},
    {"rend-tex-quality", 0, CVT_INT, &rendTexQuality, 0, 8, "The quality of textures (0-8)."},
    {"rend-tex-filter-sprite", 0, CVT_INT, &rendTexFilterSprite, 0, 1, "1=Render smooth sprites."},
    {"rend-tex-filter-raw", CVF_PROTECTED, CVT_INT, &rendTexFilterRaw, 0, 1,
     "1=Fullscreen images (320x200) use linear interpolation."},
    {"rend-tex-filter-smart", 0, CVT_INT, &rendTexFilterSmart, 0, 1,
     "1=Use hq2x-filtering on all textures."},
    {"rend-tex-filter-mag", 0, CVT_INT, &rendTexFilterMag, 0, 1,
     "1=Use bilinear filtering for texture magnification."},
    {"rend-tex-detail", 0, CVT_INT, &rendTexDetail, 0, 1, "1=Render with detail textures."},
    {"rend-tex-detail-scale", CVF_NO_MIN | CVF_NO_MAX, CVT_FLOAT, &rendTexDetailScale, 0, 0,
     "Global detail texture factor."},
    {"rend-tex-detail-strength", 0, CVT_FLOAT, &rendTexDetailStrength, 0, 10,
     "Global detail texture strength factor."},
    {"rend-tex-detail-multitex", 0, CVT_INT, &rendTexDetailMultitex, 0, 1,
     "1=Use multitexturing when rendering detail textures."},
    // Server
    {"server-name", 0, CVT_CHARPTR, &serverName, 0, 0,
     "The name of this computer if it's a server."},
    {"server-info", 0, CVT_CHARPTR, &serverInfo, 0, 0,
     "The description given of this computer if it's a server."},
    {"server-public", 0, CVT_INT, &serverPublic, 0, 1, "1=Send info to master server."},
    // Network
    {"net-name", 0, CVT_CHARPTR, &netName, 0, 0, "Your name in multiplayer games."},
    {"net-master-address", 0, CVT_CHARPTR, &netMasterAddress, 0, 0,
     "Master server IP address / name."},
    {"net-master-port", 0, CVT_INT, &netMasterPort, 0, 65535, "Master server TCP/IP port."},
    {"net-master-path", 0, CVT_CHARPTR, &netMasterPath, 0, 0, "Master server path name."},
    // Sound
    {"sound-volume", 0, CVT_INT, &soundVolume, 0, 255, "Sound effects volume (0-255)."},
    {"sound-info", 0, CVT_INT, &soundInfo, 0, 1, "1=Show sound debug information."},
    {"sound-rate", 0, CVT_INT, &soundRate, 11025, 44100,
     "Sound effects sample rate (11025, 22050, 44100)."},
    {"sound-16bit", 0, CVT_INT, &sound16bit, 0, 1, "1=16-bit sound effects/resampling."},
    {"sound-3d", 0, CVT_INT, &sound3d, 0, 1, "1=Play sound effects in 3D."},
    {"sound-reverb-volume", 0, CVT_FLOAT, &soundReverbVolume, 0, 10,
     "Reverb effects general volume (0=disable)."},
    // Music
    {"music-volume", 0, CVT_INT, &musicVolume, 0, 255, "Music volume (0-255)."},
    {"music-source", 0, CVT_INT, &musicSource, 0, 2,
     "Preferred music source: 0=Original MUS, 1=External files, 2=CD."},
    // Files
    {"file-startup", 0, CVT_CHARPTR, &fileStartup, 0, 0,
     "The list of WADs to be loaded at startup."},
    {nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Works in two stages: first the console's own state is put in order, then names are registered,
// central tables before those of the modules. It returns nothing and checks no result, and it has
// no guard against a second call, which would run every registration again.
void Con_Init(void)
{
    // Comes before everything else, so each later step here, registrations included, runs with the
    // console already marked as initialized.
    Con_SetInitialized();
    // The buffer is emptied and given its line length ahead of the registrations, so that anything
    // printed while names are added meets a buffer already set up.
    Con_ClearBuffer();
    Con_SetLineLength(CON_DEFAULT_LINE_LENGTH);
    // Leaves the prompt closed with an empty word list. The completion words are gathered from
    // commands and variables, none of which are registered yet, so Con_UpdateKnownWords has to run
    // after the registrations below for Tab to find their names.
    Con_InitLine();
    // Done before the first command is registered, so no command text is pending when the names
    // appear. Moved to the end, it would also drop anything queued by the registrations.
    Con_ClearExecBuffer();
    Con_ResetFontSize();
    // No count is passed, so the row of nulls has to stay last; a row placed after it would not be
    // reached. Several names may share one function: `add`, `sub`, `inc` and `dec` all lead to
    // CCmdAddSub, which has to tell them apart by the name used.
    Con_AddCommandList(conCommands);
    // Ends at a row with a null name, like the command list. Each row gives name, flags, type,
    // address, minimum, maximum and help. The rows hold addresses, not copies, so the variables
    // must live as long as the table is in use; all of them have static storage.
    Con_AddVariableList(conVariables);
    QX_Register();
    QX_RegisterInput();
    // The rows for sound and music volume, rate and source are in the central table above, though
    // their storage is in the audio modules. Adding those rows to the module's own registration
    // means taking them out of the table, or the names would be registered twice.
    S_Register();
    // When a renderer module takes over one of the settings kept as statics above, its row can
    // stay in the central table and point at the module's variable, as the sky rows do. The static
    // here must then go, since it would clash with the module's declaration.
    R_Register();
    Rend_Register();
    // Still to come: the network registers its own here.
    GL_Register();
    // The joystick variables have a call of their own, separate from QX_RegisterInput above, and
    // are the last names Con_Init adds. Code that needs the complete set of names must run after
    // this.
    I_RegisterJoyVars();
    // The world rendering registers the halos' settings (Halo_Register), so
    // they are not registered a second time here.
}
