// The console's own commands: help and listings, variable arithmetic,
// conditional, delayed and repeated commands, the prompt, data files and
// lumps, directories, version and quit.
#ifndef CON_CMDS_H
#define CON_CMDS_H

#include "qx_exports.h"

#define CON_HOMEPAGE "https://quellmar.example.org/"

// The result of the last `if` (1 true, 0 false): engine value EV_LAST_RESULT.
extern int32_t conLastResult;

// `bgturn`: the console background's turning speed and angle. The console
// drawer turns the background by them.
extern int32_t conBackgroundTurn;
extern float conBackgroundAngle;

// After the set of loaded data files changed: the redirections read again
// and the game told before and after.
void Con_UpdateState(void);

// A text value of the game (GameValueId); empty without a game.
const char *Con_GameText(int32_t id);

// The handlers. Some serve several commands and tell them apart by argv[0].
int32_t CCmdConsole(int32_t argc, char **argv);  // help, clear
int32_t CCmdListCmds(int32_t argc, char **argv);
int32_t CCmdListVars(int32_t argc, char **argv);
int32_t CCmdListAliases(int32_t argc, char **argv);
int32_t CCmdAlias(int32_t argc, char **argv);
int32_t CCmdEcho(int32_t argc, char **argv);
int32_t CCmdAddSub(int32_t argc, char **argv);  // add, sub, inc, dec
int32_t CCmdToggle(int32_t argc, char **argv);
int32_t CCmdIf(int32_t argc, char **argv);
int32_t CCmdAfter(int32_t argc, char **argv);
int32_t CCmdRepeat(int32_t argc, char **argv);
int32_t CCmdOpenClose(int32_t argc, char **argv);  // conopen, conclose, contoggle
int32_t CCmdBackgroundTurn(int32_t argc, char **argv);
int32_t CCmdSetGamma(int32_t argc, char **argv);
int32_t CCmdLoadFiles(int32_t argc, char **argv);  // load, unload
int32_t CCmdReset(int32_t argc, char **argv);
int32_t CCmdListFiles(int32_t argc, char **argv);
int32_t CCmdListMaps(int32_t argc, char **argv);
int32_t CCmdDump(int32_t argc, char **argv);
int32_t CCmdDir(int32_t argc, char **argv);  // dir, ls
int32_t CCmdVersion(int32_t argc, char **argv);
int32_t CCmdQuit(int32_t argc, char **argv);

#endif
