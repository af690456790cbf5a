// Console registry: the variable, command and alias tables kept sorted by
// name, their case-blind lookups, the typed getters and setters, and the step
// that sets or shows a variable from a console command line.
#ifndef CON_VAR_H
#define CON_VAR_H

#include "qx_exports.h"  // CVar, CCmd and the exported registry functions

// Both texts are owned by the registry.
struct CAlias {
    char *name;
    char *command;
    int32_t origin;  // CmdOrigin of the command that made it: its commands run so
};

// `con-var-silent`: 1 = setting a variable does not show its new value.
// Registered by the central variable table.
extern uint8_t conVarSilent;

// First match in table order, case-insensitively; null when there is none.
CCmd *Con_GetCommand(const char *name);
CAlias *Con_GetAlias(const char *name);
// 1 when a command or an alias of that name exists.
int32_t Con_IsCallable(const char *name);

// Creates, changes or (with an absent or empty command) deletes an alias.
void Con_Alias(const char *name, const char *command);

// The tables in their sorted order, for listings, completion and the config
// writer. The addresses change when a table grows.
CVar *Con_VariableTable(int32_t *count);
CCmd *Con_CommandTable(int32_t *count);
CAlias *Con_AliasTable(int32_t *count);

// The executor's step for a command word naming a variable: argv[0] is the
// name, then an optional "force" and the value. Sets or shows the variable;
// always returns 1.
int32_t Con_SetVariableFromArgs(CVar *var, int32_t argc, char **argv);

// Variables whose value is a secret: never written to a config file, shown,
// listed or echoed with their value. Case-insensitive.
int32_t Con_IsSecretVariable(const char *name);

// Prints prefix, "name = value" (':' for protected or read-only) and a line
// feed; a secret's value, when it has one, shows as "****".
void Con_PrintCVar(const CVar *var, const char *prefix);

// A decimal number with '.', whatever the locale; 0 when there is none.
double Con_TextToDouble(const char *text);

// The shortest "%f" text of a float: "1.5", "100", "0". The buffer is shared
// by every call.
const char *Con_FloatText(float value);

// Frees the tables, the texts the console owns and the text buffer.
void Con_Shutdown(void);

#endif
