// Lump redirections (QX_DIREC lumps: a lump stands at a file path) and
// directory mappings (a missing real file is looked for in another folder).
#ifndef FS_VMAP_H
#define FS_VMAP_H

#include "qx_exports.h"

#define F_MAX_DIRECS 1024
#define F_DIREC_LUMP_PREFIX "QX_DIREC"

// Clears the mappings, then maps each "-vdmap (source) (destination)" of
// the command line; a -vdmap without two following non-options is passed over.
void F_InitMappings(void);

// Both directories are translated, cleaned and made full; they may be
// absolute (the user's own command line or the engine).
void F_AddMapping(const char *source, const char *destination);

// (Re)builds the redirections from every QX_DIREC lump of the primary lump
// directory: lines of a lump name and a path.
void F_ReadDirecLumps(void);

// Redirects the path to the lump. A path beginning with '/' or '\' is
// under the base directory, any other under the user (current) directory;
// a path with ".." or a drive is refused with a message, since data may not
// reach outside those. The same full path again takes the new lump name.
// A full table is a fatal error.
void F_AddDirec(const char *lumpName, const char *path);

// The lump name of the first redirection of a full path (case-blind), or null.
const char *F_DirecLumpName(const char *fullPath);

int32_t F_NumDirecs(void);
const char *F_DirecPath(int32_t index);

int32_t F_NumMappings(void);

// When mapping index's source begins the path (case-blind): out
// (DIR_MAX_PATH) = its destination and the rest of the path, and 1.
int32_t F_MapPath(int32_t index, const char *path, char *out);

void F_ClearMappings(void);
void F_ClearDirecs(void);

#endif
