// The command line: the argument list built once at start, response files
// read in place, option lookups by name with short aliases.
#ifndef M_ARGS_H
#define M_ARGS_H

#include "qx_exports.h"

#define ARG_MAX_LENGTH 511       // characters of one argument
#define ARG_MAX_ALIASES 256
#define ARG_MAX_RESPONSE_DEPTH 16  // response files naming response files
#define ARG_MAX_RESPONSE_SIZE (1 << 20)  // bytes of one response file

// Builds the list from the program's words: argument 0 is argv[0], empty
// words are skipped, "--" ends the list, "@file" reads a response file in
// place. Clears the aliases.
void Arg_Startup(int32_t argc, const char *const *argv);

// Splits a text into arguments appended to the list (white space separates,
// double quotes group, "" inside quotes gives one '"', "@file" reads a
// response file, "--" ends the text). Returns the number of arguments added.
int32_t Arg_Parse(const char *text);

// Registers the engine's 25 short option aliases (-g for -game ...).
void Arg_AddDefaultAliases(void);

// 1 when the argument is the option (case-insensitive) or a short alias of it.
int32_t Arg_Matches(const char *name, const char *argument);

// Frees the arguments and the aliases.
void Arg_FreeAll(void);

#endif
