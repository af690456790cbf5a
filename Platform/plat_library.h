// Shared libraries on the host: opening one by its full path (never through
// the library search path), finding its symbols, and the loader's own text
// of the last failure.
#ifndef PLAT_LIBRARY_H
#define PLAT_LIBRARY_H

// Null when it cannot be loaded; Plat_LibraryError then says why.
void *Plat_OpenLibrary(const char *absolutePath);
// Null when the library lacks the name; Plat_LibraryError then says why.
void *Plat_LibrarySymbol(void *library, const char *name);
void Plat_CloseLibrary(void *library);  // null is ignored

// The loader's text of the last failure; null when there is none.
const char *Plat_LibraryError(void);

#endif
