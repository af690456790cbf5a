// The engine's side of the game plug-in interface: its links record, its
// copy of the game's, the engine values read and written by id, the player
// records and the plug-in hooks.
#ifndef QX_GAME_ENGINE_H
#define QX_GAME_ENGINE_H

#include "qx_exports.h"  // the records, QX_AddHook ... QX_GetVariable

// The engine's copy of the game's record; all null until the exchange.
extern GameLinks gameLinks;
extern EngineLinks engineLinks;

extern Player players[MAXPLAYERS];

// EV_PAUSED: levelTime and ticFraction stand still while it is set.
extern int32_t worldPaused;

// EV_GRAVITY: the map's gravity (FixedPoint), set by the level setup.
extern int32_t mapGravity;
// EV_WEAPON_SPEED and EV_CLIENT_MOVE_SCALE: the client's prediction of its
// weapon sprites and its own movement (FixedPoint).
extern int32_t clientWeaponSpeed;
extern int32_t clientMoveScale;
// EV_BIAS_EDITOR: 0 while the bias light editor is on.
extern int32_t biasOutsideEditor;

// EV_SKY_FLAT_NAME: at most 9 characters, "F_SKY" at start.
#define SKY_FLAT_NAME_LENGTH 9
extern char skyFlatName[SKY_FLAT_NAME_LENGTH + 1];

// Zero-fills the record and sets its size, version and addresses.
void QX_FillEngineLinks(EngineLinks *links);

// What QX_ExchangeLinks found.
enum LinksExchange {
    LINKS_NO_RECORD = 0,     // the game gave no record: every slot is null
    LINKS_TAKEN = 1,         // the record is kept and its element sizes taken
    LINKS_SMALL_RECORDS = 2  // the record is kept, but a map record size is
                             // below its engine part: no size was taken
};

// Fills engineLinks, calls the game's entry point with it and keeps the
// first size bytes of the returned record in gameLinks (whole slots only;
// the rest stays null); then hands the game's eight map record sizes to
// P_SetMapElementSizes. Returns a LinksExchange.
int32_t QX_ExchangeLinks(GetGameAPIFunc getGameAPI);

// The name of the first map record size slot of gameLinks that is smaller
// than the engine part of its kind, with that size and the part's; null
// when every size holds its part.
const char *QX_SmallRecordSize(int32_t *declared, int32_t *enginePart);

// The name of the first slot that the engine calls without a null test and
// the game left null; null when every one is there.
const char *QX_MissingGameFunction(void);

// Forgets every hook (plug-ins are unloaded).
void QX_ClearHooks(void);

// Exported, declared in qx_exports.h:
//   QX_AddHook (type, function), QX_RemoveHook (type, function): the type
//     is one of HookType, with HOOK_EXCLUSIVE or not; 1 on success.
//   QX_CallHooks (type, parameter, data): 0 when no hook succeeded, 1 when
//     some did and some did not, 3 when all that ran succeeded.
//   QX_GetInteger (id), QX_SetInteger (id, value): an engine value; ids
//     that carry an address give or take it as an integer.
//   QX_GetVariable (id): the address of a writable value; null for others.
//   QX_SetVariable (id, address): sets EV_SKY_FLAT_NAME; others are ignored.
//   QX_GetPlayer (number): the record of player 0 to 15; null for others.

#endif
