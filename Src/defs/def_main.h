// The definitions module: the engine's one database, the list of definition
// files, reading the files and the QX_DEFNS lumps into it, the plug-ins'
// hook, the runtime tables' build and second pass, and the shutdown.
#ifndef DEF_MAIN_H
#define DEF_MAIN_H

#include "defs/def_data.h"

#define DEF_MAX_FILES 8192  // entries of the definition file list
#define DEF_LUMP_NAME "QX_DEFNS"

// The engine's database: plug-ins see it in the HOOK_DEFS hooks.
extern DefinitionDatabase qxDefs;

// The definition files in reading order, null-terminated: the engine's own
// file, the game's (defsFileName, so the game may name it until the files
// are read), then -defs in the game's place and -def after the rest.
extern const char *defFiles[DEF_MAX_FILES + 1];

// Empties the tables and the database and builds the file list.
void Def_Init(void);

// Reads every definition file, then every QX_DEFNS lump, calls the HOOK_DEFS
// hooks and builds the runtime tables. A second call discards everything and
// reads all the files again.
void QX_ReadDefs(void);

// The second pass, after the textures and the models are set up.
void Def_PostInit(void);

// Frees the database and the runtime tables.
void Def_Destroy(void);

// The folder of the game's definitions file and "Auto/", into path
// (UTIL_MAX_PATH); empty when the file name has no folder or it does not fit.
void Def_GetAutoPath(char *path);

// Reads the file, or every file a wildcard in its file name matches
// (package entries and redirected lumps too), into the engine's database.
void Def_ReadPath(const char *path);

// Reads one file into the engine's database unless it was read since the
// definitions were last emptied; a folder (type 1) and a missing file are
// passed over. Fatal when the file does not parse. Always 1, so that it can
// serve a file search.
int32_t Def_ReadQEFFile(const char *path, int32_t type, void *ignored);

// Reads every QX_DEFNS lump in lump order. Fatal when one does not parse.
void QX_ReadLumpDefs(void);

// Stores the texture in every light and decoration light that names the
// light map (case-blind).
void Def_LightMapLoaded(const char *name, uint32_t texture);

#endif
