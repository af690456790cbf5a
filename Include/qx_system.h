// System services for the game and the plug-ins: the clocks, sleeping, the
// yes/no question, the quit, and the command line.
#ifndef QX_SYSTEM_H
#define QX_SYSTEM_H

#include "qx_types.h"

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each export, X when built. Still to come: the P
// rows. qx_exports.h gathers every family's list into the ordinal table.
#define QX_SYSTEM_EXPORTS(X, P) \
    X(47, Sys_ClockTics) \
    X(48, Sys_ClockSeconds) \
    X(49, Sys_RealMilliseconds) \
    X(50, Sys_Sleep) \
    X(51, Sys_AskYesNo) \
    X(52, Sys_Quit) \
    X(146, Arg_AddAlias) \
    X(147, Arg_Count) \
    X(148, Argv) \
    X(149, ArgvPtr) \
    X(150, Arg_Following) \
    X(151, Arg_Find) \
    X(152, Arg_FindWithParams) \
    X(153, Arg_Present) \
    X(154, Arg_IsOption) \
    /* end of list */

// The game clock: tics (35 a second) since the clock's first call.
QX_API int32_t Sys_ClockTics(void);
// Seconds since the clock's first call.
QX_API double Sys_ClockSeconds(void);
// Milliseconds since the clock's first call.
QX_API uint32_t Sys_RealMilliseconds(void);
// Sleeps that many milliseconds (0 yields).
QX_API void Sys_Sleep(int32_t milliseconds);
// Asks the user; 1 for yes. Without a display or a terminal the answer is no.
QX_API int32_t Sys_AskYesNo(const char *text);
// The normal quit: the engine is shut down and the program ends.
QX_API QX_NORETURN void Sys_Quit(void);
// A short form of an option: a lookup of longName also finds shortName.
QX_API void Arg_AddAlias(const char *longName, const char *shortName);
// The number of arguments, argument 0 (the program) included.
QX_API int32_t Arg_Count(void);
// Argument index; a fatal error outside the list.
QX_API const char *Argv(int32_t index);
// The address of the argument slot; a fatal error outside the list.
QX_API char **ArgvPtr(int32_t index);
// The argument after the last one found or taken; null at the end.
QX_API const char *Arg_Following(void);
// The index of the option (or its short form, case-insensitive); 0 when absent.
QX_API int32_t Arg_Find(const char *name);
// Arg_Find, and 0 too when fewer than count arguments follow it.
QX_API int32_t Arg_FindWithParams(const char *name, int32_t count);
// 1 when the option (or its short form) is on the command line.
QX_API int32_t Arg_Present(const char *name);
// 1 when the argument of that index exists and begins with '-'.
QX_API int32_t Arg_IsOption(int32_t index);

#endif
