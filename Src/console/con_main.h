// The console's start: its state set up, the central command and variable
// tables registered in their fixed order, then each module's own.
#ifndef CON_MAIN_H
#define CON_MAIN_H

#include "qx_exports.h"

// Called once by the engine main before anything prints.
void Con_Init(void);

#endif
