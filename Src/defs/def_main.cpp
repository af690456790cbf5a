// The definitions module: the engine's database, the definition file list
// and its own registry of files read, the files and lumps read in order, the
// plug-ins' hook, the second pass over the database and the shutdown.
#include "defs/def_main.h"

#include "console/con_print.h"
#include "core/fs_dir.h"
#include "core/fs_find.h"
#include "core/m_args.h"
#include "core/m_path.h"
#include "core/qx_state.h"
#include "core/w_wad.h"
#include "defs/def_lex.h"
#include "defs/def_read.h"
#include "defs/def_tables.h"
#include "render/r_anim.h"
#include "render/r_setup.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#define DEF_ENGINE_FILE "Defs/Quellmar.qef"  // under the base directory

DefinitionDatabase qxDefs;
const char *defFiles[DEF_MAX_FILES + 1];

static char engineDefsFile[UTIL_MAX_PATH];
static int32_t defsRead;  // QX_ReadDefs has built the tables

// The definition files read since the database was last emptied. The data
// files' registry is never emptied, so definitions keep a registry of their
// own: reading them again lets no data file load twice.
static std::vector<FileId> readDefFiles;

// ---------------------------------------------------------------------------
// The file list

static void Def_AddFile(int32_t *count, const char *path)
{
    if (*count == DEF_MAX_FILES) {
        Con_Message("Def_Init: Too many definition files; %s is left out.\n", path);
        return;
    }
    defFiles[(*count)++] = path;
}

// The arguments after the option, up to the next one beginning with '-'.
static void Def_AddFollowingFiles(int32_t *count, const char *option)
{
    int32_t index = Arg_Find(option);
    if (!index)
        return;
    for (int32_t i = index + 1; i < Arg_Count() && !Arg_IsOption(i); i++)
        Def_AddFile(count, Argv(i));
}

static void Def_BuildFileList(void)
{
    std::memset(defFiles, 0, sizeof(defFiles));
    int32_t count = 0;
    if (std::snprintf(engineDefsFile, sizeof(engineDefsFile), "%s" DEF_ENGINE_FILE, qxBaseDir) >=
        (int)sizeof(engineDefsFile))
        engineDefsFile[0] = 0;  // refused, not cut
    Def_AddFile(&count, engineDefsFile);
    if (Arg_Present("-defs"))
        Def_AddFollowingFiles(&count, "-defs");  // in the game's place
    else
        Def_AddFile(&count, defsFileName);
    Def_AddFollowingFiles(&count, "-def");
}

void Def_Init(void)
{
    Def_ClearTables();
    QEF_Init(&qxDefs);
    qefFlagDatabase = &qxDefs;
    Def_BuildFileList();
}

void Def_GetAutoPath(char *path)
{
    path[0] = 0;
    const char *slash = std::strrchr(defsFileName, '/');
    if (!slash)
        return;
    int folder = (int)(slash + 1 - defsFileName);
    std::snprintf(path, UTIL_MAX_PATH, "%.*sAuto/", folder, defsFileName);
    if (std::strlen(path) != (size_t)folder + 5)
        path[0] = 0;  // too long: refused, not cut
}

// ---------------------------------------------------------------------------
// Reading files and lumps

// 1 when the file exists and was not read since the registry was emptied.
static int32_t Def_CheckFile(const char *path)
{
    if (!F_Exists(path)) {
        if (verbose >= 1)
            Con_Message("Def_CheckFile: %s not found.\n", path);
        return 0;
    }
    FileId id = Dir_FileID(path);
    if (std::find(readDefFiles.begin(), readDefFiles.end(), id) != readDefFiles.end())
        return 0;
    if (readDefFiles.size() == DIR_MAX_FILES) {
        Con_Message("Def_CheckFile: Too many files.\n");
        return 0;
    }
    readDefFiles.push_back(id);
    return 1;
}

int32_t Def_ReadQEFFile(const char *path, int32_t type, void *ignored)
{
    if (type == FIND_FOLDER || !Def_CheckFile(path))
        return 1;
    if (!QEF_ReadFile(&qxDefs, path))
        Con_Error("Def_ReadQEFFile: %s\n", qefError);
    if (verbose > 0)
        Con_Message("QEF done: %s\n", Util_DisplayPath(path));
    return 1;
}

void Def_ReadPath(const char *path)
{
    char full[DIR_MAX_PATH];
    if (!path || !path[0])
        return;
    if (!Dir_MakeFullPath(path, full)) {
        Con_Message("Def_ReadPath: The path is too long: %s\n", path);
        return;
    }
    if (std::strpbrk(std::strrchr(full, '/') + 1, "*?"))
        F_FindFiles(full, nullptr, Def_ReadQEFFile);
    else
        Def_ReadQEFFile(full, 0, nullptr);
}

void QX_ReadLumpDefs(void)
{
    int32_t count = 0;
    for (int32_t i = 0; i < W_NumLumps(); i++) {
        if (strncasecmp(W_GetLumpInfo(i)->name, DEF_LUMP_NAME, 8))
            continue;
        if (!QEF_ReadLump(&qxDefs, i))
            Con_Error("QX_ReadLumpDefs: Parse error when reading " DEF_LUMP_NAME " from\n  %s.\n",
                      W_LumpSourceFile(i)->path);
        count++;
    }
    if (count || verbose > 0)
        Con_Message("ReadLumpDefs: %i definition lump%s read.\n", count, count == 1 ? "" : "s");
}

void QX_ReadDefs(void)
{
    // Still to come: R_ClearModelSearchPath, first, with the model files.
    if (defsRead)
        Def_Destroy();
    QEF_Destroy(&qxDefs);
    QEF_Init(&qxDefs);
    readDefFiles.clear();
    for (int32_t i = 0; defFiles[i]; i++) {
        Con_Message("Reading definition file: %s\n", Util_DisplayPath(defFiles[i]));
        Def_ReadPath(defFiles[i]);
    }
    QX_ReadLumpDefs();
    QX_CallHooks(HOOK_DEFS, 0, &qxDefs);
    Def_BuildRuntimeTables();
    // Still to come: the database's model path and -modeldir join the model
    // search path here, with the model files.
    defsRead = 1;
}

// ---------------------------------------------------------------------------
// The second pass

// The surface number of a texture or flat name.
static int32_t Def_SurfaceNumber(const char *name, int32_t isTexture)
{
    return isTexture ? R_CheckTextureNumForName(name) : W_CheckNumForName(name);
}

static void Def_ResolveDecorations(void)
{
    for (int32_t i = 0; i < qxDefs.counts[DK_DECORATIONS].count; i++) {
        DecorationDefinition *decor = &qxDefs.decorations[i];
        decor->surfaceIndex = Def_SurfaceNumber(decor->name, decor->isTexture);
        decor->surface = nullptr;
    }
}

// The first reflection up to ref whose map in the field has that name.
static ReflectionDefinition *Def_MapOwner(ReflectionDefinition *ref,
                                          char (ReflectionDefinition::*map)[129])
{
    for (ReflectionDefinition *other = qxDefs.reflections;; other++) {
        if (!strcasecmp(other->*map, ref->*map))
            return other;
    }
}

static void Def_ResolveReflections(void)
{
    for (int32_t i = 0; i < qxDefs.counts[DK_REFLECTIONS].count; i++) {
        ReflectionDefinition *ref = &qxDefs.reflections[i];
        ref->surfaceIndex = Def_SurfaceNumber(ref->name, ref->isTexture);
        ref->shinyTexture = ref->maskTexture = 0;
        ref->shinyOwner = ref->shinyMap[0] ? Def_MapOwner(ref, &ReflectionDefinition::shinyMap) : nullptr;
        ref->maskOwner = ref->maskMap[0] ? Def_MapOwner(ref, &ReflectionDefinition::maskMap) : nullptr;
    }
}

void Def_PostInit(void)
{
    // Still to come: the models of the particle stages are found here
    // (R_FindModelDefById, R_ModelFrameNumForName), with the model definitions.
    Def_BuildDetailTable();
    Def_ResolveDecorations();
    Def_ResolveReflections();
    for (int32_t i = 0; i < qxDefs.counts[DK_GROUPS].count; i++)
        R_InitAnimGroup(&qxDefs.groups[i]);
}

static void Def_SetLightMap(LightMapDefinition *map, const char *name, uint32_t texture)
{
    if (!strcasecmp(map->name, name))
        map->texture = texture;
}

template <typename Light>
static void Def_SetLightMaps(Light *light, const char *name, uint32_t texture)
{
    Def_SetLightMap(&light->topMap, name, texture);
    Def_SetLightMap(&light->bottomMap, name, texture);
    Def_SetLightMap(&light->sideMap, name, texture);
}

// A decoration's lights end at the first one without colour.
static int Def_IsLightInUse(const DecorLightDefinition *light)
{
    return light->color[0] || light->color[1] || light->color[2];
}

void Def_LightMapLoaded(const char *name, uint32_t texture)
{
    for (int32_t i = 0; i < qxDefs.counts[DK_LIGHTS].count; i++)
        Def_SetLightMaps(&qxDefs.lights[i], name, texture);
    for (int32_t i = 0; i < qxDefs.counts[DK_DECORATIONS].count; i++) {
        for (DecorLightDefinition &light : qxDefs.decorations[i].lights) {
            if (!Def_IsLightInUse(&light))
                break;
            Def_SetLightMaps(&light, name, texture);
        }
    }
}

// ---------------------------------------------------------------------------
// Shutdown

void Def_Destroy(void)
{
    QEF_Destroy(&qxDefs);
    QEF_Init(&qxDefs);
    Def_FreeTables();
    readDefFiles.clear();
    defsRead = 0;
    mapInfo = nullptr;  // it was one of the records just freed
}
