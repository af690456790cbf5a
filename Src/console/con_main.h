// The console's start: its state set up, the central command and variable
// tables registered in their fixed order, then each module's own.
#ifndef CON_MAIN_H
#define CON_MAIN_H

#include "qx_exports.h"

// Called once by the engine main before anything prints.
void Con_Init(void);

// Variables whose value is a secret: never written to a config file,
// listed or echoed with their value. Case-insensitive.
int32_t Con_IsSecretVariable(const char *name);

// Con_PrintCVar for listings: a secret's value, when it has one, shows as
// "****".
void Con_PrintListedCVar(const CVar *var, const char *prefix);

#endif
