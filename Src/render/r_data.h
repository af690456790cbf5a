// Data paths and resource location: the data path, the folders of the seven
// resource classes, and the search for an external resource file by name
// (game-mode subfolders first, then the folders, then the base directory).
#ifndef R_DATA_H
#define R_DATA_H

#include "qx_exports.h"  // R_SetGameDataPath

typedef enum ResourceClass {
    RC_TEXTURE,
    RC_FLAT,
    RC_PATCH,  // sprites too
    RC_LIGHTMAP,
    RC_MUSIC,
    RC_SFX,
    RC_GRAPHICS,
    NUM_RESOURCE_CLASSES
} ResourceClass;

#define R_DEFAULT_DATA_PATH "}Data/"

// The text of the game mode, or null or empty for none; asked anew for
// every search.
typedef const char *(*GameModeFunc)(void);

// Sets where the game mode comes from (null: no mode).
void R_SetGameModeSource(GameModeFunc source);

// R_SetDataPath (R_DEFAULT_DATA_PATH, 0); once, at start-up.
void R_InitDataPaths(void);

// The data path becomes the translated, cleaned path; every class folder
// (but the Graphics ones when keepGraphics is set) is set again: the primary
// from its -xxxdir option or the data path and the class's default folder,
// the secondary from its -xxxdir2 option or empty. A path too long to hold
// changes nothing.
void R_SetDataPath(const char *path, int32_t keepGraphics);

// Exported, declared with their contracts in qx_render.h: R_SetGameDataPath.

// The translated data path, ending in '/' (empty before R_InitDataPaths).
const char *R_GetDataPath(void);

// An absolute name is copied, any other put behind the data path, into
// result (DIR_MAX_PATH). 0 with an empty result when it does not fit.
int32_t R_PrependDataPath(const char *fileName, char *result);

// Tries, in order: the secondary folder's game-mode subfolder, the
// secondary folder, the primary folder's game-mode subfolder, the primary
// folder and the base directory; in each, name + suffix (when given) before
// the plain name, and each of those with every extension of the class.
// 1 when a file (or package entry) was found, its path in result (DIR_MAX_PATH)
// when result is not null; else 0.
int32_t R_FindResource(int32_t resClass, const char *name, const char *suffix, char *result);

// The first of baseName + each extension of the class that exists as a
// virtual file; 1 with its path in result (when not null), else 0.
int32_t R_TryResourceFile(int32_t resClass, const char *baseName, char *result);

#endif
