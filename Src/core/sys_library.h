// Loading of the shared libraries: the game, the general plug-ins and the
// rendering library, by one path rule and one loader over the platform's.
#ifndef SYS_LIBRARY_H
#define SYS_LIBRARY_H

#include <stddef.h>
#include <stdint.h>

#define SYS_LIBRARY_ERROR_SIZE 256  // the reason a library or a symbol failed

// The full path of a library, never the library search path: '\' becomes
// '/'; an absolute name stays, a bare name lies in the directory (the
// program's), a relative path under the current directory. 0 when too long.
int32_t Sys_LibraryPath(const char *directory, const char *name, char *out);

// Loads the library of Sys_LibraryPath; null with the reason in error
// (SYS_LIBRARY_ERROR_SIZE) when it cannot be loaded.
void *Sys_LoadLibrary(const char *directory, const char *name, char *error);

// The library's symbol of that name; null with the reason in error
// (SYS_LIBRARY_ERROR_SIZE) when it lacks it.
void *Sys_LibrarySymbol(void *library, const char *name, char *error);

// Frees a library; null is ignored.
void Sys_FreeLibrary(void *library);

#endif
