// The refresh main: the refresh settings, the renderer's start-up, data
// update and shutdown, the view window, the viewer captured once per tic,
// the view and the moving planes interpolated between tics, and the view of
// one player drawn for the game.
#include "render/r_main.h"

#include "audio/s_cache.h"
#include "audio/s_sfx.h"
#include "console/con_print.h"
#include "console/con_var.h"
#include "core/m_fixed.h"
#include "core/m_vector.h"
#include "core/qx_game.h"
#include "core/qx_loop.h"
#include "defs/def_main.h"
#include "map/p_maps.h"
#include "map/p_maputil.h"
#include "map/p_think.h"
#include "render/gl_main.h"
#include "render/gl_fxtex.h"
#include "render/r_border.h"
#include "render/r_project.h"
#include "render/r_qrl.h"
#include "render/r_setup.h"
#include "render/r_texture.h"
#include "render/r_things.h"
#include "render/r_vissprite.h"
#include "render/rend_list.h"
#include "render/rend_masked.h"
#include "render/rend_world.h"

#include <cmath>
#include <cstdlib>

#define VIEW_JUMP (32 * FRACUNIT)       // farther in one tic is a teleport
#define PLANE_JUMP (64 * FRACUNIT)      // planes moving as far are not smoothed
#define VIEW_PLANE_GAP (4 * FRACUNIT)   // the eye keeps this far from floor and ceiling
#define VIEW_PI 3.141592657

Player *viewPlayer;
FixedPoint viewZ;
BinAngle viewAngle;
float viewPitch;
FixedPoint viewSin, viewCos;
float viewFrontVec[3], viewUpVec[3], viewSideVec[3];
int32_t extraLight;
int32_t viewResetState = VIEW_RESET_ASKED;
FixedPoint viewOffsetX, viewOffsetY, viewOffsetZ;
BinAngle viewAngleOffset;
ViewPosition prevTicView, curTicView;

static uint8_t rendInfoTris, rendInfoFrameTime;
static int32_t rendCameraSmooth = 1, bspBuild = 1, bspCache = 1, bspFactor = 7;
static int32_t conShowDuringSetup = 1;
static int32_t refreshInited;

static const CVar refreshVariables[] = {
    {"rend-info-tris", 0, CVT_BYTE, &rendInfoTris, 0, 1,
     "1=Print triangle count after rendering a frame."},
    {"rend-info-frametime", 0, CVT_BYTE, &rendInfoFrameTime, 0, 1, "1=Print frame time offsets."},
    {"rend-camera-smooth", CVF_HIDDEN, CVT_INT, &rendCameraSmooth, 0, 1,
     "1=Filter camera movement between game tics (OBSOLETE)."},
    {"bsp-build", 0, CVT_INT, &bspBuild, 0, 1, "1=Build GL nodes when loading a map."},
    {"bsp-cache", 0, CVT_INT, &bspCache, 0, 1,
     "1=Load generated GL nodes data from the bspcache directory.\n0=Always generate new GL data."},
    {"bsp-factor", CVF_NO_MAX, CVT_INT, &bspFactor, 0, 0,
     "glBSP: changes the cost assigned to SEG splits (default: 7)."},
    {"con-show-during-setup", 0, CVT_INT, &conShowDuringSetup, 0, 1,
     "1=Show console when a map is being loaded."},
    {nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

void R_Register(void)
{
    Con_AddVariableList(refreshVariables);
}

// ---------------------------------------------------------------------------
// Start-up, data update, shutdown

void R_InitSkyFlat(void)
{
    skyFlatNum = R_FlatNumForName(skyFlatName);  // "F_SKY" unless the game names another
}

void R_Init(void)
{
    R_InitData();
    R_SetViewWindow(0, 0, 320, 200);
    R_InitSpriteTables();
    // Still to come: R_InitModels, with the models.
    R_InitSkyFlat();
    R_InitTranslationTables();
    if (gameLinks.renderInitDone)
        gameLinks.renderInitDone();
    Rend_Init();
    frameCount = 0;
    R_ReadBorderWidth();
    Def_PostInit();
    refreshInited = 1;
}

void R_UpdateAll(void)
{
    if (!refreshInited)  // nothing built yet to rebuild
        return;
    // Still to come: demo playback stops, with the demos.
    Sfx_StopAll();
    Sfx_ShutdownCache();
    // Still to come: the startup screen starts, with the startup screen.
    if (GL_IsInited()) {  // no graphics to reset without video
        GL_TotalReset(1, 0);
        GL_TotalReset(0, 0);
    }
    R_UpdateData();
    R_InitSpriteTables();
    R_InitSkyFlat();
    R_UpdateTranslationTables();
    QX_ReadDefs();
    GL_LoadSystemTextures(1);
    Def_PostInit();
    // Still to come: R_InitModels, with the models.
    for (int32_t i = 0; i < MAXPLAYERS; i++) {
        Player *player = QX_GetPlayer(i);
        for (PlayerSprite &sprite : player->sprites)
            sprite.state = nullptr;
    }
    RList_DeleteLists();
    // Still to come: the startup screen ends.
}

void R_Shutdown(void)
{
    refreshInited = 0;
    // Still to come: the loaded models are freed, with the models.
}

void R_SetViewWindow(int32_t x, int32_t y, int32_t width, int32_t height)
{
    viewWindowX = x;
    viewWindowY = y;
    viewWindowWidth = width;
    viewWindowHeight = height;
}

// ---------------------------------------------------------------------------
// The tic view

void R_ResetViewInterpolation(void)
{
    viewResetState = VIEW_RESET_ASKED;
}

void R_GetTicViewPosition(ViewPosition *out, const Player *player)
{
    const Mobj *mobj = player->mobj;
    if (!mobj)
        return;
    out->angle = player->clientAngle + viewAngleOffset;
    out->pitch = player->clientLookDir;
    out->x = mobj->x + viewOffsetX;
    out->y = mobj->y + viewOffsetY;
    out->z = player->viewZ + viewOffsetZ;
    if (out->z > mobj->ceilingZ - VIEW_PLANE_GAP)
        out->z = mobj->ceilingZ - VIEW_PLANE_GAP;
    if (out->z < mobj->floorZ + VIEW_PLANE_GAP)
        out->z = mobj->floorZ + VIEW_PLANE_GAP;
}

void R_CheckViewJump(ViewPosition *previous, const ViewPosition *current)
{
    if (std::llabs((int64_t)current->x - previous->x) > VIEW_JUMP ||
        std::llabs((int64_t)current->y - previous->y) > VIEW_JUMP) {
        previous->x = current->x;
        previous->y = current->y;
        previous->z = current->z;
    }
}

static FixedPoint R_Lerp(FixedPoint from, FixedPoint to, float t)
{
    return (FixedPoint)std::trunc(from * (1.0 - t) + to * (double)t);
}

void R_InterpolateViewPosition(const ViewPosition *from, const ViewPosition *to, float t,
                               ViewPosition *out)
{
    out->x = R_Lerp(from->x, to->x, t);
    out->y = R_Lerp(from->y, to->y, t);
    out->z = R_Lerp(from->z, to->z, t);
}

// The tic's heights of one plane: [0] the tic before, [1] this tic; the
// notice runs when the plane moved.
static void R_StorePlaneHeights(FixedPoint old[2], FixedPoint height, Sector *sector,
                                void (*moved)(Sector *))
{
    old[0] = old[1];
    if (old[1] != height)
        moved(sector);
    old[1] = height;
    if (std::llabs((int64_t)old[0] - old[1]) >= PLANE_JUMP)
        old[0] = old[1];
}

void R_StoreTicView(void)
{
    if (!viewPlayer)
        return;
    if (viewResetState)
        viewResetState = VIEW_RESET_TIC_PASSED;
    ViewPosition now = curTicView;
    R_GetTicViewPosition(&now, viewPlayer);
    prevTicView = curTicView;
    curTicView = now;
    R_CheckViewJump(&prevTicView, &now);
    if (!sectorInfo)
        return;
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++) {
        Sector *sector = P_Sector(i);
        SectorRenderInfo *info = &sectorInfo[i];
        R_StorePlaneHeights(info->oldFloor, sector->floorHeight, sector, P_SectorFloorMoved);
        R_StorePlaneHeights(info->oldCeiling, sector->ceilingHeight, sector,
                            P_SectorCeilingMoved);
    }
}

// ---------------------------------------------------------------------------
// The frame's view

void R_ApplyViewPosition(const ViewPosition *position)
{
    viewX = position->x;
    viewY = position->y;
    viewZ = position->z;
    viewAngle = position->angle;
    viewPitch = position->pitch;
}

static void R_ResetPlaneInterpolation(void)
{
    if (!sectorInfo)
        return;
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++) {
        const Sector *sector = P_Sector(i);
        SectorRenderInfo *info = &sectorInfo[i];
        info->floorOffset = info->ceilingOffset = 0;
        info->oldFloor[0] = info->oldFloor[1] = sector->floorHeight;
        info->oldCeiling[0] = info->oldCeiling[1] = sector->ceilingHeight;
    }
}

static void R_InterpolatePlanes(float t)
{
    if (!sectorInfo)
        return;
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++) {
        const Sector *sector = P_Sector(i);
        SectorRenderInfo *info = &sectorInfo[i];
        info->floorOffset = (float)((info->oldFloor[0] * (1.0 - t) + sector->floorHeight * t -
                                     sector->floorHeight) / FRACUNIT);
        info->ceilingOffset =
            (float)((info->oldCeiling[0] * (1.0 - t) + sector->ceilingHeight * t -
                     sector->ceilingHeight) / FRACUNIT);
    }
}

static void R_SetViewVectors(void)
{
    double yaw = viewAngle / 4294967296.0 * 2 * VIEW_PI;
    double pitch = viewPitch * 85.0 / 110.0 / 180.0 * VIEW_PI;
    Vec3 front = {(float)(std::cos(yaw) * std::cos(pitch)), (float)std::sin(pitch),
                  (float)(std::sin(yaw) * std::cos(pitch))};
    Vec3 up = {(float)(-std::cos(yaw) * std::sin(pitch)), (float)std::cos(pitch),
               (float)(-std::sin(yaw) * std::sin(pitch))};
    Vec3 side;
    Vec3_Cross(&front, &up, &side);
    const Vec3 *from[3] = {&front, &up, &side};
    float *to[3] = {viewFrontVec, viewUpVec, viewSideVec};
    for (int32_t i = 0; i < 3; i++) {
        to[i][0] = from[i]->x;
        to[i][1] = from[i]->y;
        to[i][2] = from[i]->z;
    }
}

// The border drawn as asked by GL_Update.
static void R_UpdateBorder(void)
{
    if (glUpdateFlags & UPD_BORDER) {
        R_DrawViewBorder();
        glUpdateFlags &= ~(UPD_BORDER | UPD_BORDER_TOP);
        glUpdateFlags |= UPD_SCREEN;
    } else if (glUpdateFlags & UPD_BORDER_TOP) {
        if (viewWindowX > 0)
            R_DrawTopBorder();
        glUpdateFlags &= ~UPD_BORDER_TOP;
        glUpdateFlags |= UPD_SCREEN;
    }
}

void R_SetupFrame(Player *player)
{
    qrl.QR_GetInteger(QRL_POLY_COUNT);  // the count after the frame is the frame's own
    viewPlayer = player;
    ViewPosition local = curTicView;
    R_GetTicViewPosition(&local, player);
    if (viewResetState) {
        if (viewResetState > VIEW_RESET_ASKED)
            viewResetState = VIEW_INTERPOLATE;
        R_ApplyViewPosition(&local);
        prevTicView = curTicView = local;
        R_ResetPlaneInterpolation();
    } else if (!worldPaused) {
        ViewPosition smooth = local;
        R_InterpolateViewPosition(&prevTicView, &curTicView, ticFraction, &smooth);
        R_ApplyViewPosition(&smooth);
        R_InterpolatePlanes(ticFraction);
    }
    if (rendInfoFrameTime)
        Con_Printf("frametime = %f\n", ticFraction);
    extraLight = player->extraLight;
    viewSin = fineSine[viewAngle >> FINE_ANGLE_SHIFT];
    viewCos = fineCosine[viewAngle >> FINE_ANGLE_SHIFT];
    validCount++;
    R_UpdateBorder();
    R_SetViewVectors();
}

// ---------------------------------------------------------------------------
// The player's view

void R_DrawPlayerView(Player *player)
{
    if (!player || !player->mobj) {
        Con_Message("R_DrawPlayerView: There is no player or map object to view from.\n");
        return;
    }
    if (firstFrameAfterSetup) {
        firstFrameAfterSetup = 0;
        QX_ResetTiming();
    }
    R_SetupFrame(player);
    R_ClearVisSprites();
    R_SetupPlayerSprites();
    // Still to come: the particle generators linked, with the particles.
    Mobj *mobj = player->mobj;
    uint32_t savedFlags = mobj->flags;
    mobj->flags |= MF_DONT_DRAW;  // the viewer's own body
    int32_t wireframe = Con_GetInteger("rend-dev-wireframe");
    if (wireframe)
        qrl.QR_Enable(QRL_WIREFRAME);
    GL_SwitchTo3DState(1);
    Rend_DrawWorld();
    GL_Restore2DState(1);
    Rend_DrawPlayerSprites();
    GL_Restore2DState(2);
    // Still to come: the weapon models (GL_SwitchTo3DState 0,
    // Rend_DrawWeaponModels, GL_Restore2DState 2), with the model renderer.
    GL_Restore2DState(3);
    if (wireframe)
        qrl.QR_Disable(QRL_WIREFRAME);
    mobj->flags = savedFlags;
    if (rendInfoTris) {
        // Still to come: the model triangle count, with the model renderer.
        Con_Printf("Tris: %-4i (Mdl=%-4i)\n", qrl.QR_GetInteger(QRL_POLY_COUNT), 0);
    }
    if (Con_GetInteger("rend-info-lums")) {
        // Still to come: the count of luminous objects, with the lights.
        Con_Printf("LumObjs: %-4i\n", 0);
    }
}
