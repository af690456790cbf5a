// Path helpers: the base-directory prefixes '}' and '>', display paths for
// messages, file stems and extensions, and directory creation.
#ifndef M_PATH_H
#define M_PATH_H

#include "qx_exports.h"

// Path buffers hold at most 255 characters and the terminator; a longer
// result is refused (an empty out and 0), never cut.
#define UTIL_MAX_PATH 256

// Exported, declared in qx_exports.h:
//   Util_TranslatePath (path, out): a '}' or '>' prefix is dropped and a
//     relative rest put behind the base directory; every '\' becomes '/'.
//     out (UTIL_MAX_PATH) may be the path itself. 1, or 0 when too long.
//   Util_FileReadable (path): 1 when the translated path opens as a file.
//   Util_MakePath (path): 1 when the path existed; otherwise every missing
//     directory along it, the last component included, is made and 0.
//   Util_FileStem (path, out): Util_FileStemPart (path, out, 255, 0).
//   Util_FileExtension (path, out): the extension of the file name, at most
//     10 characters, lower case, into out (11 characters); returns out, or
//     null with an empty out when the file name has no '.'.

// An absolute path is copied, any other put behind the base directory.
int32_t Util_PrependBasePath(const char *path, char *out);

// The path without the base directory in front (case-blind), or whole.
int32_t Util_RemoveBasePath(const char *path, char *out);

// A path under the base directory, without it and with '/' separators, in
// the next of 8 rotating buffers; any other path (or one too long for a
// buffer) comes back unchanged. Used in messages.
const char *Util_DisplayPath(const char *path);

// The file name after the last '/' or '\', up to its first '.', upper case,
// without its first skip characters, at most maximum characters; out holds
// maximum + 1.
void Util_FileStemPart(const char *path, char *out, size_t maximum, size_t skip);

// Replaces the extension of the file name (or appends '.' and it) in a
// buffer of size bytes; 0 and no change when the result does not fit.
int32_t Util_ReplaceExtension(char *path, size_t size, const char *extension);

// Where a path from data, a package or the network may lead: relative
// paths below the user directory (or the folder they are read against), or
// also the base directory by a '}' or '>' prefix.
enum PathScope {
    PATH_SCOPE_USER,
    PATH_SCOPE_USER_OR_BASE,
};

// Why the path leaves the scope, or null when it stays inside: a base
// prefix outside PATH_SCOPE_USER_OR_BASE, an absolute path (a leading '/' or '',
// or a drive), or a ".." component between separators of either kind.
const char *Util_PathLeavesScope(const char *path, PathScope scope);

// The base directory (qxBaseDir, Util_SetBaseDir) is start-up state.
#include "core/qx_main.h"

#endif
