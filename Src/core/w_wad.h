// The lump directory: the lumps of every loaded data file in one array,
// found by name newest first, with flat and sprite groups merged across
// files; a separate auxiliary WAD numbered from AUX_LUMP_BASE; the lump cache.
#ifndef W_WAD_H
#define W_WAD_H

#include "qx_exports.h"  // the exported W_ functions, LumpInfo, WadFile

#define W_IWAD_MARKS 64  // start-up list entries the IWAD pass looks at

// Exported, declared with their contracts in qx_wad.h: W_CheckNumForName,
//   W_GetNumForName, W_LumpLength, W_GetLumpInfo, W_ReadLump, W_CacheLumpNum,
//   W_CacheLumpName, W_ChangeCacheTag, W_LumpSourceFile, W_LumpFromIWAD,
//   W_IWADIdentification, W_OpenAuxiliary.

// Loads the start-up files: those beginning with "IWAD" first, then
// W_CheckIWAD with the IWAD candidates, then the others. Both lists end with
// a null; candidates may be null. No lumps at all is a fatal error.
void W_InitMultipleFiles(const char *const *files, const char *const *iwadCandidates);

// While no IWAD is loaded, loads each candidate that exists; without one the
// user is asked whether to go on (No, and without anyone to answer, is fatal).
void W_CheckIWAD(const char *const *iwadCandidates);

// Loads a WAD, a package or any other file as one lump, always into the
// primary directory; a ".wad" brings its ".gwa" along when there is one.
// Without allowAgain a file in the loaded-file registry is refused. A
// malformed file is refused with a message and nothing of it is added.
// 1 on success (and for an empty path), else 0.
int32_t W_AddFile(const char *path, int32_t allowAgain);

// Unloads the first file loaded under the path (case-blind, '\' as '/'): its
// lumps go; their cached data stays valid until the map data is freed.
int32_t W_RemoveFile(const char *path);

// Unloads every file loaded after start-up.
void W_Reset(void);

// Files loaded from now on are runtime files.
void W_EndStartup(void);

// Selects the directory of a lump number; returns the index in it.
int32_t W_SelectLumpNum(int32_t lump);

// Reads length bytes of a lump from offset; fewer is a fatal error.
void W_ReadLumpSection(int32_t lump, void *dest, int32_t offset, int32_t length);

// The sum over the file's lumps of the size and the 8 name bytes as signed
// characters; 0 for a bad index.
int32_t W_FileIdentification(int32_t fileIndex);

// The upper-cased file name of the first IWAD; empty when none or too long.
void W_GetIWADFileName(char *buffer, size_t length);

// Appends the names of the other files (not ".gwa", not "quellmar.wad"),
// each cut to 64 characters, with the separator.
void W_GetPWADFileNames(char *buffer, size_t length, char separator);

// Prints which file provides the maps MAP01..MAP99 and E1M1..E9M9, in runs.
void W_PrintLoadedMaps(void);

// The primary directory's lumps, and the loaded files in load order.
int32_t W_NumLumps(void);
int32_t W_NumFiles(void);
WadFile *W_File(int32_t index);

// Unloads everything, the auxiliary WAD included. Before F_Shutdown.
void W_Shutdown(void);

#endif
