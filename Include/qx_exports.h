// The functions the executable exports to the game and the plug-ins.
//
// One row per export, in ordinal order. Plug-ins resolve them by name; the
// ordinal is kept as the stable number of each function.
//   X(ordinal, name, return type, parameters)  an export that is built
//   P(ordinal, name)                            an export still to come
// The list generates the exported declarations (below) and the ordinal table
// (qx_exports.cpp). Ordinals 46, 158 and 175 are unused.
#ifndef QX_EXPORTS_H
#define QX_EXPORTS_H

#include "qx_types.h"
#include "qx_action.h"
#include "qx_bind.h"
#include "qx_console.h"
#include "qx_defs.h"
#include "qx_deftables.h"
#include "qx_game.h"
#include "qx_input.h"
#include "qx_map.h"
#include "qx_texture.h"
#include "qx_wad.h"
#include <stdarg.h>

#define QX_EXPORT_LIST(X, P) \
    X(1, QX_AddHook, int32_t, (int32_t type, HookFunction function)) \
    X(2, QX_RemoveHook, int32_t, (int32_t type, HookFunction function)) \
    X(3, QX_CallHooks, int32_t, (int32_t type, int32_t parameter, void *data)) \
    X(4, QX_AddIWAD, int32_t, (const char *path)) \
    X(5, QX_AddStartupFile, int32_t, (const char *path)) \
    X(6, QX_SetConfigFile, void, (const char *name)) \
    X(7, QX_SetDefsFile, void, (const char *name)) \
    X(8, QX_GetInteger, intptr_t, (int32_t id)) \
    X(9, QX_SetInteger, void, (int32_t id, intptr_t value)) \
    X(10, QX_GetPlayer, Player *, (int32_t number)) \
    P(11, Def_Get) \
    X(12, Def_EvalFlags, uint32_t, (const char *text)) \
    X(13, QX_ClearKeyRepeat, void, (void)) \
    X(14, W_CheckNumForName, int32_t, (const char *name)) \
    X(15, W_GetNumForName, int32_t, (const char *name)) \
    X(16, W_LumpLength, int32_t, (int32_t lump)) \
    X(17, W_GetLumpInfo, LumpInfo *, (int32_t lump)) \
    X(18, W_ReadLump, void, (int32_t lump, void *dest)) \
    X(19, W_CacheLumpNum, void *, (int32_t lump, int32_t tag)) \
    X(20, W_CacheLumpName, void *, (const char *name, int32_t tag)) \
    X(21, W_ChangeCacheTag, void, (int32_t lump, int32_t tag)) \
    X(22, W_LumpSourceFile, WadFile *, (int32_t lump)) \
    X(23, W_IWADIdentification, int32_t, (void)) \
    X(24, Z_Malloc, void *, (size_t size, int32_t tag, void *user)) \
    X(25, Z_Free, void, (void *ptr)) \
    X(26, Z_FreeTags, void, (int32_t lowTag, int32_t highTag)) \
    X(27, Z_ChangeTag, void, (void *ptr, int32_t tag)) \
    X(28, Z_CheckHeap, void, (void)) \
    X(29, Con_Open, void, (int32_t open)) \
    P(30, Con_SetFont) \
    X(31, Con_AddCommand, void, (const CCmd *command)) \
    X(32, Con_AddVariable, void, (const CVar *variable)) \
    X(33, Con_AddCommandList, void, (const CCmd *list)) \
    X(34, Con_AddVariableList, void, (const CVar *list)) \
    X(35, Con_GetVariable, CVar *, (const char *name)) \
    X(36, Con_SetString, void, (const char *name, const char *text)) \
    X(37, Con_Printf, QX_PRINTF(1, 2) void, (const char *format, ...)) \
    X(38, Con_FPrintf, QX_PRINTF(2, 3) void, (uint32_t flags, const char *format, ...)) \
    X(39, Con_Execute, int32_t, (const char *command, int32_t silent)) \
    X(40, Con_Executef, QX_PRINTF(2, 3) int32_t, (int32_t silent, const char *format, ...)) \
    X(41, Con_Message, QX_PRINTF(1, 2) void, (const char *format, ...)) \
    X(42, Con_Error, QX_NORETURN QX_PRINTF(1, 2) void, (const char *format, ...)) \
    X(43, Con_SetActionTable, ActionCommand *, (ActionCommand *table)) \
    X(44, B_EventBuilder, int32_t, (char *text, InputEvent *event, int32_t toEvent)) \
    X(45, B_EventsForCommand, int32_t, (const char *command, char *buffer, size_t size, int32_t bindClass)) \
    X(47, Sys_ClockTics, int32_t, (void)) \
    X(48, Sys_ClockSeconds, double, (void)) \
    X(49, Sys_RealMilliseconds, uint32_t, (void)) \
    X(50, Sys_Sleep, void, (int32_t milliseconds)) \
    X(51, Sys_AskYesNo, int32_t, (const char *text)) \
    X(52, Sys_Quit, QX_NORETURN void, (void)) \
    P(53, Net_SendPacket) \
    P(54, Net_GetTicCmd) \
    P(55, Net_GetPlayerName) \
    P(56, Net_GetPlayerID) \
    X(57, P_AccurateDistance, float, (FixedPoint dx, FixedPoint dy)) \
    X(58, P_ApproxDistance, FixedPoint, (FixedPoint dx, FixedPoint dy)) \
    X(59, P_PointOnLineSide, int32_t, (FixedPoint x, FixedPoint y, const Line *line)) \
    X(60, P_BoxOnLineSide, int32_t, (const FixedBox *box, const Line *line)) \
    X(61, P_MakeDivline, void, (const Line *line, DivLine *divline)) \
    X(62, P_PointOnDivlineSide, int32_t, (FixedPoint x, FixedPoint y, const DivLine *line)) \
    X(63, P_InterceptVector, FixedPoint, (const DivLine *trace, const DivLine *line)) \
    X(64, P_LineOpening, void, (const Line *line)) \
    X(65, P_GetBlockRing, BlockRing *, (int32_t index)) \
    X(66, P_SetThingPosition, void, (Mobj *mobj, int32_t flags)) \
    X(67, P_UnsetThingPosition, void, (Mobj *mobj)) \
    X(68, P_BlockLinesIterator, int32_t, (int32_t x, int32_t y, LineIterFunc function, void *data)) \
    X(69, P_BlockThingsIterator, int32_t, (int32_t x, int32_t y, MobjIterFunc function, void *data)) \
    X(70, P_BlockPolyobjsIterator, int32_t, (int32_t x, int32_t y, PolyobjIterFunc function, void *data)) \
    X(71, P_ThingLinesIterator, int32_t, (Mobj *mobj, LineIterFunc function, void *data)) \
    X(72, P_ThingSectorsIterator, int32_t, (Mobj *mobj, SectorIterFunc function, void *data)) \
    X(73, P_LineThingsIterator, int32_t, (Line *line, MobjIterFunc function, void *data)) \
    X(74, P_SectorTouchingThingsIterator, int32_t, (Sector *sector, MobjIterFunc function, void *data)) \
    X(75, P_PathTraverse, int32_t, (FixedPoint x1, FixedPoint y1, FixedPoint x2, FixedPoint y2, int32_t flags, TraverseFunc function)) \
    X(76, P_CheckSight, int32_t, (const Mobj *looker, const Mobj *target)) \
    X(77, P_LoadBlockMap, void, (int32_t lump)) \
    X(78, P_LoadReject, void, (int32_t lump)) \
    X(79, PO_MovePolyobj, int32_t, (uint32_t number, FixedPoint dx, FixedPoint dy)) \
    X(80, PO_RotatePolyobj, int32_t, (uint32_t number, BinAngle angle)) \
    X(81, PO_UnlinkPolyobj, void, (Polyobj *polyobj)) \
    X(82, PO_LinkPolyobj, void, (Polyobj *polyobj)) \
    X(83, PO_SetBlockingCallback, void, (PolyBlockingFunc function)) \
    X(84, P_RunThinkers, void, (void)) \
    X(85, P_InitThinkers, void, (void)) \
    X(86, P_AddThinker, void, (Thinker *thinker)) \
    X(87, P_RemoveThinker, void, (Thinker *thinker)) \
    X(88, QX_GetFrameRate, float, (void)) \
    P(89, R_LevelSetup) \
    X(90, R_PrecacheLevel, void, (void)) \
    P(91, R_DrawPlayerView) \
    P(92, R_SetViewWindow) \
    P(93, R_SetViewBorderPatches) \
    P(94, R_DescribeSpriteFrame) \
    X(95, R_FlatNumForName, int32_t, (const char *name)) \
    X(96, R_CheckTextureNumForName, int32_t, (const char *name)) \
    X(97, R_TextureNumForName, int32_t, (const char *name)) \
    X(98, R_GetTexture, CompositeTexture *, (int32_t number)) \
    X(99, R_SetFlatTranslation, int32_t, (int32_t lump, int32_t shown)) \
    X(100, R_SetTextureTranslation, int32_t, (int32_t texture, int32_t shown)) \
    X(101, R_AngleBetweenPoints, BinAngle, (FixedPoint x1, FixedPoint y1, FixedPoint x2, FixedPoint y2)) \
    X(102, R_SubsectorAtPoint, Subsector *, (FixedPoint x, FixedPoint y)) \
    P(103, R_ClearRuntimeData) \
    X(104, GL_UseFog, void, (int32_t on)) \
    P(105, R_SkyLayerParams) \
    X(106, QX_GetQRLProcAddress, void *, (const char *name)) \
    X(107, GL_DoUpdate, void, (void)) \
    X(108, GL_ChangeVideoMode, int32_t, (int32_t width, int32_t height, int32_t bits)) \
    X(109, GL_GrabScreen, uint8_t *, (void)) \
    X(110, S_IsPlaying, int32_t, (int32_t id, Mobj *origin)) \
    P(111, Def_Set) \
    X(112, GL_TextureFilter, void, (int32_t kind, int32_t value)) \
    P(113, GL_SetColor) \
    P(114, GL_SetColorRGBA) \
    X(115, GL_SetNoTexture, void, (void)) \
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
    X(133, Util_ReadFileZone, int32_t, (const char *path, uint8_t **buffer)) \
    X(134, Util_ReadFileHeap, int32_t, (const char *path, uint8_t **buffer)) \
    X(135, Util_WriteFile, int32_t, (const char *path, const void *data, size_t length)) \
    X(136, Util_FileStem, void, (const char *path, char *out)) \
    X(137, Util_FileExtension, char *, (const char *path, char *out)) \
    X(138, Util_MakePath, int32_t, (const char *path)) \
    X(139, Util_FileReadable, int32_t, (const char *path)) \
    X(140, Util_TranslatePath, int32_t, (const char *path, char *out)) \
    X(141, Util_SkipSpace, const char *, (const char *text)) \
    X(142, Util_FindWordEnd, const char *, (const char *text)) \
    X(143, Util_RandomByte, uint8_t, (void)) \
    X(144, Util_RandomFloat, float, (void)) \
    X(145, Util_Atan2Angle, BinAngle16, (int32_t dy, int32_t dx)) \
    X(146, Arg_AddAlias, void, (const char *longName, const char *shortName)) \
    X(147, Arg_Count, int32_t, (void)) \
    X(148, Argv, const char *, (int32_t index)) \
    X(149, ArgvPtr, char **, (int32_t index)) \
    X(150, Arg_Following, const char *, (void)) \
    X(151, Arg_Find, int32_t, (const char *name)) \
    X(152, Arg_FindWithParams, int32_t, (const char *name, int32_t count)) \
    X(153, Arg_Present, int32_t, (const char *name)) \
    X(154, Arg_IsOption, int32_t, (int32_t index)) \
    X(155, QEF_Init, void, (DefinitionDatabase *db)) \
    X(156, QEF_Destroy, void, (DefinitionDatabase *db)) \
    X(157, QEF_ReadFile, int32_t, (DefinitionDatabase *db, const char *path)) \
    X(159, QEF_AddFlag, int32_t, (DefinitionDatabase *db, const char *id, uint32_t value)) \
    X(160, QEF_AddThing, int32_t, (DefinitionDatabase *db, const char *id)) \
    X(161, QEF_AddState, int32_t, (DefinitionDatabase *db, const char *id)) \
    X(162, QEF_AddSprite, int32_t, (DefinitionDatabase *db, const char *name)) \
    X(163, QEF_AddLight, int32_t, (DefinitionDatabase *db, const char *state)) \
    X(164, QEF_AddModel, int32_t, (DefinitionDatabase *db, const char *sprite)) \
    X(165, QEF_AddSound, int32_t, (DefinitionDatabase *db, const char *id)) \
    X(166, QEF_AddMusic, int32_t, (DefinitionDatabase *db, const char *id)) \
    X(167, QEF_AddMapInfo, int32_t, (DefinitionDatabase *db, const char *id)) \
    X(168, QEF_AddText, int32_t, (DefinitionDatabase *db, const char *id)) \
    X(169, QEF_AddTextureEnv, int32_t, (DefinitionDatabase *db, const char *id)) \
    X(170, QEF_AddValue, int32_t, (DefinitionDatabase *db, const char *key)) \
    X(171, QEF_AddDetail, int32_t, (DefinitionDatabase *db, const char *lump)) \
    X(172, QEF_AddGenerator, int32_t, (DefinitionDatabase *db, const char *state)) \
    X(173, QEF_AddSectorType, int32_t, (DefinitionDatabase *db, int32_t id)) \
    X(174, QEF_AddLineType, int32_t, (DefinitionDatabase *db, int32_t id)) \
    X(176, QEF_RemoveFlag, void, (DefinitionDatabase *db, int32_t index)) \
    X(177, QEF_RemoveThing, void, (DefinitionDatabase *db, int32_t index)) \
    X(178, QEF_RemoveState, void, (DefinitionDatabase *db, int32_t index)) \
    X(179, QEF_RemoveSprite, void, (DefinitionDatabase *db, int32_t index)) \
    X(180, QEF_RemoveLight, void, (DefinitionDatabase *db, int32_t index)) \
    X(181, QEF_RemoveModel, void, (DefinitionDatabase *db, int32_t index)) \
    X(182, QEF_RemoveSound, void, (DefinitionDatabase *db, int32_t index)) \
    X(183, QEF_RemoveMusic, void, (DefinitionDatabase *db, int32_t index)) \
    X(184, QEF_RemoveMapInfo, void, (DefinitionDatabase *db, int32_t index)) \
    X(185, QEF_RemoveText, void, (DefinitionDatabase *db, int32_t index)) \
    X(186, QEF_RemoveTextureEnv, void, (DefinitionDatabase *db, int32_t index)) \
    X(187, QEF_RemoveValue, void, (DefinitionDatabase *db, int32_t index)) \
    X(188, QEF_RemoveDetail, void, (DefinitionDatabase *db, int32_t index)) \
    X(189, QEF_RemoveGenerator, void, (DefinitionDatabase *db, int32_t index)) \
    X(190, QEF_RemoveSectorType, void, (DefinitionDatabase *db, int32_t index)) \
    X(191, QEF_RemoveLineType, void, (DefinitionDatabase *db, int32_t index)) \
    X(192, QEF_NewEntries, void *, (void **array, DefinitionCount *count, size_t elementSize, int32_t n)) \
    X(193, QEF_NewEntry, void *, (void **array, DefinitionCount *count, size_t elementSize)) \
    X(194, QEF_DelEntry, void, (int32_t index, void **array, DefinitionCount *count, size_t elementSize)) \
    X(195, QEF_DelArray, void, (void **array, DefinitionCount *count)) \
    P(196, GL_SetPatch) \
    X(197, PCX_GetSize, int32_t, (const char *fileName, int32_t *width, int32_t *height)) \
    X(198, PCX_AllocLoad, uint8_t *, (const char *fileName, int32_t *width, int32_t *height, uint8_t *buffer)) \
    X(199, PCX_MemoryLoad, int32_t, (const uint8_t *data, int32_t size, int32_t width, int32_t height, uint8_t *buffer)) \
    X(200, PNG_Load, uint8_t *, (const char *fileName, int32_t *width, int32_t *height, int32_t *pixelSize)) \
    X(201, saveTGA24_rgb565, int32_t, (const char *fileName, int32_t width, int32_t height, const uint16_t *pixels)) \
    X(202, saveTGA24_rgb888, int32_t, (const char *fileName, int32_t width, int32_t height, const uint8_t *pixels)) \
    X(203, saveTGA24_rgba8888, int32_t, (const char *fileName, int32_t width, int32_t height, const uint8_t *pixels)) \
    X(204, saveTGA16_rgb888, int32_t, (const char *fileName, int32_t width, int32_t height, const uint8_t *pixels)) \
    X(205, TGA_GetSize, int32_t, (const char *fileName, int32_t *width, int32_t *height)) \
    X(206, GL_Update, void, (int32_t flags)) \
    X(207, P_SetState, void, (Mobj *mobj, int32_t state)) \
    X(208, Util_ResetFixedBox, void, (FixedBox *box)) \
    X(209, Util_ExtendFixedBox, void, (FixedBox *box, FixedPoint x, FixedPoint y)) \
    X(210, Util_SaveScreenTGA, int32_t, (const char *path, int32_t bits)) \
    X(211, Z_Calloc, void *, (size_t size, int32_t tag, void *user)) \
    X(212, Z_Realloc, void *, (void *ptr, size_t size, int32_t tag)) \
    X(213, Z_Recalloc, void *, (void *ptr, size_t size, int32_t tag)) \
    X(214, S_LocalSoundAtVolume, int32_t, (int32_t id, Mobj *origin, float volume)) \
    X(215, S_LocalSound, int32_t, (int32_t id, Mobj *origin)) \
    X(216, S_LocalSoundFrom, int32_t, (int32_t id, float *point)) \
    X(217, S_StartSound, int32_t, (int32_t id, Mobj *origin)) \
    X(218, S_ConsoleSound, int32_t, (int32_t id, Mobj *origin, int32_t player)) \
    X(219, S_StartMusic, int32_t, (const char *id, int32_t looped)) \
    X(220, S_StopMusic, int32_t, (void)) \
    X(221, S_LocalSoundAtVolumeFrom, int32_t, (int32_t id, Mobj *origin, float *point, float volume)) \
    X(222, S_StartMusicNum, int32_t, (int32_t id, int32_t looped)) \
    X(223, S_StopSound, int32_t, (int32_t id, Mobj *origin)) \
    X(224, S_StartSoundAtVolume, int32_t, (int32_t id, Mobj *origin, float volume)) \
    X(225, S_LevelChange, int32_t, (void)) \
    X(226, Con_GetInteger, int32_t, (const char *name)) \
    X(227, Con_GetFloat, float, (const char *name)) \
    X(228, Con_GetByte, uint8_t, (const char *name)) \
    X(229, Con_GetString, const char *, (const char *name)) \
    X(230, Con_SetInteger, void, (const char *name, int32_t value)) \
    X(231, Con_SetFloat, void, (const char *name, float value)) \
    X(232, R_Reserved, void, (int32_t a, int32_t b, int32_t c)) \
    P(233, PG_SpawnDamageGenerators) \
    X(234, R_SetGameDataPath, void, (const char *path)) \
    P(235, GL_DrawRawScreenScaled) \
    X(236, B_KeyForName, int32_t, (const char *name)) \
    P(237, R_DescribePatch) \
    P(238, GL_SetColorAndAlpha) \
    X(239, W_LumpFromIWAD, int32_t, (int32_t lump)) \
    P(240, R_PrecacheStateModels) \
    X(241, R_CreateAnimGroup, int32_t, (int32_t kind, int32_t flags)) \
    X(242, R_AddToAnimGroup, void, (int32_t id, int32_t number, int32_t tics, int32_t randomTics)) \
    X(243, P_ApproxDistance3, FixedPoint, (FixedPoint dx, FixedPoint dy, FixedPoint dz)) \
    P(244, GL_LoadGraphics) \
    X(245, F_Exists, int32_t, (const char *path)) \
    X(246, F_ModTime, time_t, (const char *path)) \
    X(247, W_OpenAuxiliary, int32_t, (const char *path)) \
    X(248, Util_AppendQuoted, int32_t, (char *dest, size_t destSize, const char *text)) \
    X(249, QX_SetVariable, void, (int32_t id, void *address)) \
    X(250, QX_GetVariable, void *, (int32_t id)) \
    /* end of list */

#define QX_DECLARE_EXPORT(ordinal, name, ret, params) QX_API ret name params;
#define QX_SKIP_EXPORT(ordinal, name)
QX_EXPORT_LIST(QX_DECLARE_EXPORT, QX_SKIP_EXPORT)
#undef QX_DECLARE_EXPORT
#undef QX_SKIP_EXPORT

typedef struct QxExportEntry {
    int ordinal;
    const char *name;
    int built;
} QxExportEntry;

// Every ordinal of the list, built or not, ending with a row of ordinal 0.
QX_EXTERN_C const QxExportEntry qxExportTable[];

#endif
