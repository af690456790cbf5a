// Data paths and resource location: the class table with folders, options
// and extensions, the folders set from the data path and the command line,
// and the five places a resource is looked for.
#include "render/r_data.h"

#include "core/fs_dir.h"
#include "core/m_args.h"

#include <cstring>
#include <string>

// One row per resource class, picked by using the ResourceClass number as the index.
struct ResourceClassInfo {
    const char *folder;  // under the data path
    const char *option;  // the primary folder
    const char *option2; // the secondary folder
    const char *const *extensions;  // in the order tried; null ends them
};

// R_FindResource appends the mode and the name with no separator of its own, so a non-empty folder
// has to end in a slash.
struct ClassFolders {
    char primary[DIR_MAX_PATH];
    char secondary[DIR_MAX_PATH];  // may be empty
};

// The first existing file wins, so WALL.png hides a WALL.tga in the same folder.
static const char *const imageExtensions[] = {".png", ".tga", ".pcx", nullptr};
static const char *const musicExtensions[] = {".mp3", ".ogg", ".wav", ".xm", ".s3m",
                                              ".mod", ".it",  ".mid", nullptr};
static const char *const soundExtensions[] = {".wav", nullptr};

// The rows must keep the order of the ResourceClass enum: RC_SFX is 5 and reads the sixth row,
// "Sfx/".
static const ResourceClassInfo resourceClasses[NUM_RESOURCE_CLASSES] = {
    {"Textures/", "-texdir", "-texdir2", imageExtensions},
    {"Flats/", "-flatdir", "-flatdir2", imageExtensions},
    {"Patches/", "-patdir", "-patdir2", imageExtensions},
    {"LightMaps/", "-lmdir", "-lmdir2", imageExtensions},
    {"Music/", "-musdir", "-musdir2", musicExtensions},
    {"Sfx/", "-sfxdir", "-sfxdir2", soundExtensions},
    {"Graphics/", "-gfxdir", "-gfxdir2", imageExtensions},
};

// The places of a search, in order.
enum SearchFolder { SEARCH_SECONDARY, SEARCH_PRIMARY, SEARCH_BASE };

// The base directory has no game-mode entry, so files there are found whatever the mode is.
static const struct SearchPlace {
    SearchFolder folder;
    bool inModeFolder;  // the game mode's subfolder of the folder
} searchPlaces[] = {
    {SEARCH_SECONDARY, true}, {SEARCH_SECONDARY, false}, {SEARCH_PRIMARY, true},
    {SEARCH_PRIMARY, false},  {SEARCH_BASE, false},
};

static char dataPath[DIR_MAX_PATH];
static ClassFolders classFolders[NUM_RESOURCE_CLASSES];
static GameModeFunc gameModeSource;

static int R_IsClass(int32_t resClass)
{
    return resClass >= 0 && resClass < NUM_RESOURCE_CLASSES;
}

// Copies a text into a DIR_MAX_PATH buffer; 0 (and no change) when too long.
static int R_Store(const std::string &text, char *out)
{
    // The size leaves out the terminating null, so the longest text that fits has DIR_MAX_PATH - 1
    // characters.
    if (text.size() >= DIR_MAX_PATH)
        return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

void R_SetGameModeSource(GameModeFunc source)
{
    gameModeSource = source;
}

// The game mode of this moment, or null for none.
static const char *R_GameMode(void)
{
    const char *mode = gameModeSource ? gameModeSource() : nullptr;
    // An empty mode counts as none; otherwise the search would build a folder with a doubled
    // slash.
    return mode && mode[0] ? mode : nullptr;
}

// The option's translated argument when given, else the fallback; cleaned.
static void R_SetClassFolder(char *folder, const char *option, const std::string &fallback)
{
    int32_t at = Arg_FindWithParams(option, 1);
    // The option's argument replaces the fallback entirely, so a folder given on the command line
    // outlasts every later change of the data path.
    const char *path = at ? Argv(at + 1) : fallback.c_str();
    if (Util_TranslatePath(path, folder) && Dir_CleanPath(folder))
        return;
    Con_Message("R_SetDataPath: %s is too long.\n", path);
    folder[0] = 0;
}

void R_SetDataPath(const char *path, int32_t keepGraphics)
{
    // The work is done in a local buffer, so a failure leaves the data path and all class folders
    // as they were.
    char translated[DIR_MAX_PATH];
    if (!Util_TranslatePath(path, translated) || !Dir_CleanPath(translated)) {
        Con_Message("R_SetDataPath: %s is too long.\n", path);
        return;
    }
    std::strcpy(dataPath, translated);
    if (verbose >= 1)
        Con_Message("R_SetDataPath: %s\n", Util_DisplayPath(dataPath));
    for (int32_t i = 0; i < NUM_RESOURCE_CLASSES; i++) {
        if (i == RC_GRAPHICS && keepGraphics)
            continue;
        const ResourceClassInfo &info = resourceClasses[i];
        // With data path "D/" and no -texdir, the texture folder starts out as "D/Textures/".
        R_SetClassFolder(classFolders[i].primary, info.option, std::string(dataPath) + info.folder);
        R_SetClassFolder(classFolders[i].secondary, info.option2, "");
        if (verbose >= 2)
            Con_Message("  %i: %s (%s)\n", i, classFolders[i].primary, classFolders[i].secondary);
    }
}

void R_InitDataPaths(void)
{
    R_SetDataPath(R_DEFAULT_DATA_PATH, 0);
}

void R_SetGameDataPath(const char *path)
{
    R_SetDataPath(path, 1);
}

const char *R_GetDataPath(void)
{
    // The pointer is to the static buffer, so a later R_SetDataPath changes the text a caller
    // still holds.
    return dataPath;
}

int32_t R_PrependDataPath(const char *fileName, char *result)
{
    // The joined path is complete before result is written, so fileName may be the result buffer
    // itself.
    std::string path = Dir_IsAbsolutePath(fileName) ? fileName : std::string(dataPath) + fileName;
    if (R_Store(path, result))
        return 1;
    result[0] = 0;
    return 0;
}

int32_t R_TryResourceFile(int32_t resClass, const char *baseName, char *result)
{
    if (!R_IsClass(resClass))
        return 0;
    for (const char *const *ext = resourceClasses[resClass].extensions; *ext; ext++) {
        std::string path = std::string(baseName) + *ext;
        // A candidate that is too long is passed over, not an end to the loop, since a later
        // extension may be shorter (".it" after ".mp3"). The check also means R_Store below can't
        // fail for length.
        if (path.size() >= DIR_MAX_PATH || !F_Exists(path.c_str()))
            continue;
        if (result)
            R_Store(path, result);
        return 1;
    }
    return 0;
}

static const char *R_SearchFolderPath(int32_t resClass, SearchFolder folder)
{
    if (folder == SEARCH_BASE)
        return qxBaseDir;
    return folder == SEARCH_PRIMARY ? classFolders[resClass].primary : classFolders[resClass].secondary;
}

int32_t R_FindResource(int32_t resClass, const char *name, const char *suffix, char *result)
{
    if (!R_IsClass(resClass))
        return 0;
    // Asked once per search, so all five places use the same mode.
    const char *mode = R_GameMode();
    for (const SearchPlace &place : searchPlaces) {
        const char *folder = R_SearchFolderPath(resClass, place.folder);
        if ((place.folder == SEARCH_SECONDARY && !folder[0]) || (place.inModeFolder && !mode))
            continue;
        std::string base = folder;
        if (place.inModeFolder)
            base = base + mode + "/";
        base += name;
        // The place outranks the suffix: a plain name in the secondary folder is taken before a
        // suffixed one in the primary. For base "D/Textures/WALL" and suffix "-x",
        // "D/Textures/WALL-x.png", ".tga" and ".pcx" are tried before "D/Textures/WALL.png".
        if (suffix && suffix[0] && R_TryResourceFile(resClass, (base + suffix).c_str(), result))
            return 1;
        if (R_TryResourceFile(resClass, base.c_str(), result))
            return 1;
    }
    if (verbose >= 2)
        Con_Message("Failed to locate resource: %s\n", name);
    // On failure result keeps its old contents, unlike in R_PrependDataPath, which empties it.
    return 0;
}
