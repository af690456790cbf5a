// The console's start: its state set up, and the variables and commands of
// the console and of the modules registered, with the console's own commands.
#ifndef CON_MAIN_H
#define CON_MAIN_H

#include "qx_exports.h"

// Called once by the engine main before anything prints.
void Con_Init(void);

// `after` (tics) (command): runs the command tics / 35 seconds later.
int32_t CCmdAfter(int32_t argc, char **argv);

// `quit!`: the normal quit, at once.
int32_t CCmdQuit(int32_t argc, char **argv);

#endif
