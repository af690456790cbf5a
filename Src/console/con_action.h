// Game actions from the console language: "+name" switches an action of the
// game's table on, "-name" off, and the bare name toggles it.
#ifndef CON_ACTION_H
#define CON_ACTION_H

#include "qx_exports.h"  // ActionCommand, Con_SetActionTable

// The word names an action by its first 8 characters, case-sensitively;
// with prefixed set the first character is the '+' or '-' that sets the
// state, otherwise the state is inverted. 1 when an action was found.
int32_t Con_ActionCommand(const char *word, int32_t prefixed);

// Switches every action off.
void Con_ClearActions(void);

// The `actions` command: lists the names of the game's actions.
int32_t CCmdListActions(int32_t argc, char **argv);

#endif
