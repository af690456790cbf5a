// Start-up and shutdown: the program's start (command line, rendering
// library, game, plug-ins, main window, zone), the engine main's steps in
// their fixed order, the start-up file lists, the dump options, the normal
// quit and the engine shutdown that the fatal-error path shares.
#include "core/qx_main.h"

#include "Platform/plat_files.h"
#include "Platform/plat_hostui.h"
#include "console/con_bind.h"
#include "console/con_config.h"
#include "console/con_exec.h"
#include "console/con_line.h"
#include "console/con_main.h"
#include "console/con_print.h"
#include "console/con_start.h"
#include "console/con_var.h"
#include "core/fs_dir.h"
#include "core/fs_find.h"
#include "core/fs_hash.h"
#include "core/fs_vfile.h"
#include "core/fs_vmap.h"
#include "core/fs_zip.h"
#include "core/m_args.h"
#include "core/m_fixed.h"
#include "core/m_util.h"
#include "core/qx_event.h"
#include "core/qx_game.h"
#include "core/qx_loop.h"
#include "core/qx_version.h"
#include "core/sys_conwin.h"
#include "core/sys_library.h"
#include "core/sys_system.h"
#include "core/sys_textcon.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "defs/def_main.h"
#include "render/gl_main.h"
#include "render/r_data.h"
#include "render/r_main.h"
#include "render/r_qrl.h"

#include <SDL.h>
#include <fnmatch.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define QX_DEFAULT_OUTPUT_FILE "Quellmar.out"
#define QX_WINDOW_WIDTH 640
#define QX_WINDOW_HEIGHT 480


static void *gameLibrary;
static void *plugins[QX_MAX_PLUGINS];  // the first null ends the list
static int32_t demoOptionDone;

// ---------------------------------------------------------------------------
// Small helpers

// Copies text into a buffer of UTIL_MAX_PATH with every '\' turned into
// '/'; 0 (and no change) when it does not fit.
static int32_t QX_CopyPath(char *dest, const std::string &text)
{
    if (text.size() >= UTIL_MAX_PATH)
        return 0;
    std::memcpy(dest, text.c_str(), text.size() + 1);
    Dir_ToBackslashes(dest);
    return 1;
}

void QX_MessageBox(int32_t isError, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = Util_FormatV(format, args);
    va_end(args);
    Plat_MessageBox(nullptr, QX_VERSION_TEXT, text.c_str(),
                    isError == 1 ? PLAT_BOX_ERROR : PLAT_BOX_WARNING);
}

int32_t QX_GetOption(const char *name, const char **value)
{
    if (!Arg_Find(name))
        return 0;
    if (const char *next = Arg_Following())
        *value = next;
    return 1;
}

// The argument after the option, or null when the option is absent or last.
static const char *QX_OptionArgument(const char *name)
{
    const char *value = nullptr;
    QX_GetOption(name, &value);
    return value;
}

// Runs "command "argument"" with the argument quoted, so that it stays one
// argument whatever it holds.
static void QX_ExecuteWithArgument(const char *command, const char *argument)
{
    char text[CON_MAX_QUEUED + 1];
    std::snprintf(text, sizeof(text), "%s ", command);
    if (!Util_AppendQuoted(text, sizeof(text), argument)) {
        Con_Message("%s: The argument is too long.\n", command);
        return;
    }
    Con_Execute(text, 0);
}

// ---------------------------------------------------------------------------
// Start-up files and names

static int32_t QX_AddToList(char **list, size_t capacity, const char *path, const char *caller)
{
    char translated[UTIL_MAX_PATH];
    if (!path || !Util_TranslatePath(path, translated)) {
        Con_Message("%s: The path is too long: %.64s...\n", caller, path ? path : "");
        return 0;
    }
    for (size_t i = 0; i + 1 < capacity; i++) {
        if (!list[i]) {
            list[i] = strdup(translated);
            return 1;
        }
    }
    Con_Message("%s: The list is full; %s is left out.\n", caller, translated);
    return 0;
}

int32_t QX_AddStartupFile(const char *path)
{
    return QX_AddToList(startupFiles, QX_MAX_STARTUP_FILES, path, "QX_AddStartupFile");
}

int32_t QX_AddIWAD(const char *path)
{
    return QX_AddToList(iwadList, QX_MAX_IWADS, path, "QX_AddIWAD");
}

void QX_AddStartupFileList(const char *text)
{
    std::string pieces(text ? text : "");
    for (char *piece = std::strtok(pieces.data(), ",; \t"); piece;
         piece = std::strtok(nullptr, ",; \t"))
        QX_AddStartupFile(piece);
}

void QX_SetConfigFile(const char *name)
{
    if (name && !QX_CopyPath(configFileName, name))
        Con_Message("QX_SetConfigFile: The name is too long.\n");
}

void QX_SetDefsFile(const char *name)
{
    if (name && !QX_CopyPath(defsFileName, std::string(qxBaseDir) + "Defs/" + name))
        Con_Message("QX_SetDefsFile: The name is too long.\n");
}

// ---------------------------------------------------------------------------
// The Auto folders

// The mapped folders are searched with the data path's own Auto folder.
static void QX_MapAutoDirs(void)
{
    F_AddMapping("Auto", (std::string(R_GetDataPath()) + "Auto").c_str());
    char defsAuto[UTIL_MAX_PATH];
    Def_GetAutoPath(defsAuto);
    if (defsAuto[0])
        F_AddMapping("Auto", defsAuto);
}

// What QX_AutoLoad does with the files it finds.
enum AutoLoadMode {
    AUTOLOAD_LIST = 0,  // they join the start-up list
    AUTOLOAD_NOW = 1,   // they are loaded now
};

struct AutoLoadState {
    AutoLoadMode mode;
    int32_t loaded;  // files AUTOLOAD_NOW loaded
};

static int32_t QX_AutoLoadFile(const char *path, int32_t kind, void *parameter)
{
    AutoLoadState *state = static_cast<AutoLoadState *>(parameter);
    if (kind == FIND_FOLDER)
        return 1;
    if (state->mode == AUTOLOAD_LIST)
        QX_AddStartupFile(path);
    else if (W_AddFile(path, 0))
        state->loaded++;
    return 1;
}

// The data path's Auto folder, by extension, listed or loaded as mode says.
// The number AUTOLOAD_NOW loaded.
static int32_t QX_AutoLoad(AutoLoadMode mode)
{
    static const char *const extensions[] = {"wad", "lmp", "pk3", "zip"};
    AutoLoadState state = {mode, 0};
    for (const char *extension : extensions) {
        std::string pattern = std::string(R_GetDataPath()) + "Auto/*." + extension;
        F_FindFiles(pattern.c_str(), &state, QX_AutoLoadFile);
    }
    return state.loaded;
}

// ---------------------------------------------------------------------------
// The command line

void QX_SetVerbosity(void)
{
    verbose = 0;
    for (int32_t i = 1; i < Arg_Count(); i++) {
        if (Arg_Matches("-verbose", Argv(i)))
            verbose++;
    }
}

// The arguments after the one at index, up to the next option.
template <typename Action>
static void QX_ForFollowingArguments(int32_t index, Action action)
{
    for (int32_t i = index + 1; i < Arg_Count() && !Arg_IsOption(i); i++)
        action(Argv(i));
}

static int QX_IsFileOption(const char *argument)
{
    return !strcasecmp(argument, "-file") || !strcasecmp(argument, "-iwad") ||
           !strcasecmp(argument, "-f");
}

void QX_ParseStartupOptions(StartupOptions which)
{
    if (which == STARTUP_MODES) {
        debugMode = Arg_Present("-debug");
        windowedMode = Arg_Present("-nofullscreen") || Arg_Present("-window");
        useTextures = !Arg_Present("-notex");
        return;
    }
    for (int32_t i = 1; i < Arg_Count(); i++) {
        if (QX_IsFileOption(Argv(i)))
            QX_ForFollowingArguments(i, [](const char *file) { QX_AddStartupFile(file); });
    }
}

// -cparse and -parse: the files after the option, up to the next option.
static void QX_ParseFileOption(const char *option)
{
    int32_t at = Arg_Find(option);
    if (!at)
        return;
    QX_ForFollowingArguments(at, [](const char *file) {
        Con_Message("Parsing: %s\n", file);
        Con_ParseCommands(file, 0);
    });
}

// Every argument after each -command or -cmd, up to the next option, runs
// as a command line.
static void QX_ExecuteCommandOptions(void)
{
    for (int32_t i = 1; i < Arg_Count() - 1; i++) {
        if (strcasecmp(Argv(i), "-command") && strcasecmp(Argv(i), "-cmd"))
            continue;
        QX_ForFollowingArguments(i, [](const char *line) { Con_Execute(line, 0); });
    }
}

// ---------------------------------------------------------------------------
// The game and the general plug-ins

int32_t InitGameDLL(void)
{
    const char *name = QX_OptionArgument("-game");
    if (!name) {
        QX_MessageBox(1, "InitGameDLL: No game DLL was specified.\n");
        return 0;
    }
    char why[SYS_LIBRARY_ERROR_SIZE];
    gameLibrary = Sys_LoadLibrary(exeDir.path, name, why);
    if (!gameLibrary) {
        QX_MessageBox(1, "InitGameDLL: Loading of %s failed (%s).\n", name, why);
        return 0;
    }
    void *entry = Sys_LibrarySymbol(gameLibrary, QX_GAME_ENTRY, why);
    if (!entry) {
        QX_MessageBox(1, "InitGameDLL: Failed to get proc address of GetGameAPI (%s).\n", why);
        return 0;
    }
    if (QX_ExchangeLinks(reinterpret_cast<GetGameAPIFunc>(entry)) == LINKS_NO_RECORD) {
        QX_MessageBox(1, "InitGameDLL: GetGameAPI of %s gave no record.\n", name);
        return 0;
    }
    int32_t declared = 0, enginePart = 0;
    if (const char *small = QX_SmallRecordSize(&declared, &enginePart)) {
        QX_MessageBox(1, "InitGameDLL: The game %s declares a %s of %i bytes, less than the "
                      "engine's part of %i.\n", name, small, declared, enginePart);
        return 0;
    }
    if (const char *missing = QX_MissingGameFunction()) {
        QX_MessageBox(1, "InitGameDLL: The game %s does not fill %s.\n", name, missing);
        return 0;
    }
    return 1;
}

int32_t QX_LoadPlugin(const char *path)
{
    void **slot = std::find(plugins, plugins + QX_MAX_PLUGINS, nullptr);
    if (slot == plugins + QX_MAX_PLUGINS) {
        QX_MessageBox(0, "QX_LoadPlugin: No room for %s.\n", path);
        return 0;
    }
    char why[SYS_LIBRARY_ERROR_SIZE];
    *slot = Sys_LoadLibrary(exeDir.path, path, why);
    if (!*slot) {
        QX_MessageBox(0, "QX_LoadPlugin: Loading of %s failed (%s).\n", path, why);
        return 0;
    }
    return 1;
}

static void QX_NotePluginName(const char *name, void *data)
{
    std::string path = std::string(exeDir.path) + name;
    if (fnmatch(QX_PLUGIN_PATTERN, name, 0) == 0 && Plat_PathKind(path.c_str()) == PLAT_PATH_FILE)
        ((std::vector<std::string> *)data)->push_back(name);
}

// The names of the program directory's regular files that match the pattern.
static std::vector<std::string> QX_PluginNames(void)
{
    std::vector<std::string> names;
    Plat_ListFolder(exeDir.path, QX_NotePluginName, &names);
    std::sort(names.begin(), names.end());
    return names;
}

int32_t QX_LoadPlugins(void)
{
    for (const std::string &name : QX_PluginNames())
        QX_LoadPlugin((exeDir.path + name).c_str());
    return 1;
}

// ---------------------------------------------------------------------------
// The main window

int32_t QX_RegisterWindowClass(void)
{
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// The game's mode text, for the data paths.
static const char *QX_GameMode(void)
{
    return reinterpret_cast<const char *>(gameLinks.getGameValue(GAME_VALUE_MODE));
}

void QX_WindowTitle(char *buffer, size_t size)
{
    const char *name = reinterpret_cast<const char *>(gameLinks.getGameValue(GAME_VALUE_NAME));
    std::snprintf(buffer, size, "%s : %s", QX_VERSION_TEXT, name ? name : "");
}

int32_t QX_CreateMainWindow(void)
{
    char title[UTIL_MAX_PATH];
    QX_WindowTitle(title, sizeof(title));
    mainWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  QX_WINDOW_WIDTH, QX_WINDOW_HEIGHT,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!mainWindow)
        return 0;
    Sys_SetMainWindow(mainWindow);
    if (qrl.QR_SetInteger)
        qrl.QR_SetInteger(QRL_WINDOW_HANDLE, (int32_t)SDL_GetWindowID(mainWindow));
    return 1;
}

// ---------------------------------------------------------------------------
// The program's start

int QX_Start(int argc, char **argv, const char *programPath)
{
    if (!Dir_OfFile(programPath, &exeDir)) {
        QX_MessageBox(1, "The program's directory cannot be used: %s\n", programPath);
        return 0;
    }
    Arg_Startup(argc, argv);
    Arg_AddDefaultAliases();
    if (!Arg_Present("-dedicated") && !QX_InitQRL(exeDir.path, QX_OptionArgument("-gl")))
        return 0;
    if (!InitGameDLL())
        return 0;
    QX_LoadPlugins();
    if (!Arg_Present("-dedicated") && !Arg_Present("-novideo")) {
        if (!QX_RegisterWindowClass()) {
            QX_MessageBox(1, "Couldn't initialize application.");
            return 0;
        }
        if (!QX_CreateMainWindow()) {
            QX_MessageBox(1, "Couldn't initialize instance.");
            return 0;
        }
    }
    Z_Init();
    QX_Main();
}

// ---------------------------------------------------------------------------
// The engine main's steps

// -userdir; 1 also without it.
static int32_t QX_ChangeToUserDir(void)
{
    const char *path = QX_OptionArgument("-userdir");
    if (!path)
        return 1;
    return Dir_FromPath(path, &userDir) && Dir_ChDir(&userDir);
}

static void QX_OpenMessageFile(void)
{
    const char *name = QX_DEFAULT_OUTPUT_FILE;
    QX_GetOption("-out", &name);
    if (!Con_OpenOutputFile(name))
        QX_MessageBox(0, "Couldn't open message output file.");
}

// Empty, "../../" with -stdbasedir, or the -basedir argument; made full
// under the user directory (empty: the user directory itself).
static void QX_SetBaseDirectory(void)
{
    char base[UTIL_MAX_PATH] = "";
    if (Arg_Present("-stdbasedir"))
        std::strcpy(base, "../../");
    if (const char *path = QX_OptionArgument("-basedir")) {
        if (!QX_CopyPath(base, path) || !Dir_CleanPath(base)) {
            QX_MessageBox(0, "The base directory is too long: %.64s...", path);
            base[0] = 0;
        }
    }
    if (!Dir_ToFullPath(base) || !Dir_CleanPath(base))
        std::strcpy(base, userDir.path);
    Util_SetBaseDir(base);
}

static void QX_PrintCommandLine(void)
{
    if (verbose <= 0)
        return;
    Con_Message("Command line (%i strings):\n", Arg_Count());
    for (int32_t i = 0; i < Arg_Count(); i++)
        Con_Message("  %i: %s\n", i, Argv(i));
}

static void QX_ReadConfigFiles(void)
{
    Con_Message("Parsing configuration files.\n");
    if (const char *name = QX_OptionArgument("-config")) {
        QX_SetConfigFile(name);
        Con_Message("Custom config file: %s\n", configFileName);
    }
    Con_ParseCommands(configFileName, 1);
    QX_ParseFileOption("-cparse");
}

static void QX_LoadStartupFiles(void)
{
    QX_AddStartupFileList(Con_GetString("file-startup"));
    QX_ParseStartupOptions(STARTUP_FILES);
    Con_Message("W_Init: Init WADfiles.\n");
    QX_AutoLoad(AUTOLOAD_LIST);
    W_InitMultipleFiles(startupFiles, iwadList);
    F_ReadDirecLumps();
    // Packages may bring more files into the Auto folders.
    while (int32_t loaded = QX_AutoLoad(AUTOLOAD_NOW)) {
        if (verbose >= 1)
            Con_Message("Autoload round completed with %i new files.\n", loaded);
    }
    W_EndStartup();
    if (verbose >= 1)
        W_PrintLoadedMaps();
    Con_ParseCommands("Startup.cfg", 0);
}

// -dumplump (name): the lump into "name.dum", then the fatal error.
static void QX_DumpLump(void)
{
    const char *name = QX_OptionArgument("-dumplump");
    if (!name)
        return;
    int32_t lump = W_GetNumForName(name);
    const void *data = W_CacheLumpNum(lump, TAG_STATIC);
    size_t length = (size_t)W_LumpLength(lump);
    std::string fileName = std::string(name) + ".dum";
    FILE *file = std::fopen(fileName.c_str(), "wb");
    if (!file)
        Con_Error("Couldn't open %s for writing. %s\n", fileName.c_str(), std::strerror(errno));
    int written = (!length || std::fwrite(data, length, 1, file) == 1);
    if (std::fclose(file) != 0 || !written)
        Con_Error("Couldn't write %s. %s\n", fileName.c_str(), std::strerror(errno));
    Con_Error("%s dumped to %s.\n", name, fileName.c_str());
}

// -dumpwaddir: the lump directory on standard output, then the fatal error.
static void QX_DumpWadDir(void)
{
    if (!Arg_Present("-dumpwaddir"))
        return;
    std::printf("Lumps (%d total):\n", W_NumLumps());
    for (int32_t i = 0; i < W_NumLumps(); i++) {
        const LumpInfo *info = W_GetLumpInfo(i);
        std::printf("%04i - %-8.8s (hndl: %p, pos: %i, size: %i)\n", i, info->name,
                    (void *)info->handle, info->position, info->size);
    }
    Con_Error("---End of lumps---\n");
}

static void QX_StartConsole(int32_t userDirFound)
{
    Con_Init();
    Con_Message("Con_Init: Initializing the console.\n");
    SW_Init();
    Con_Message("Executable: " QX_EXECUTABLE_VERSION ".\n");
    QX_PrintCommandLine();
    F_InitMappings();
    QX_DefaultKeyMap();
    QX_CallHooks(HOOK_STARTUP, 0, nullptr);
    QX_AddStartupFile(QX_ENGINE_DATA_FILE);
    R_SetGameModeSource(QX_GameMode);
    R_InitDataPaths();
    QX_CopyPath(configFileName, QX_DEFAULT_CONFIG_FILE);
    QX_SetDefsFile("Quellmar.qef");
    if (!userDirFound)
        Con_Message("--(!)-- User directory not found (check -userdir).\n");
    Util_InitAtanTable();
    Zip_Init();
    Def_Init();
}

static void QX_EnterMode(void)
{
    if (Arg_Present("-dedicated")) {
        SW_Close();
        isDedicated = 1;
        Sys_ConOpen();
    } else {
        // Still to come: QH_Init reads the control-panel help.
    }
    QX_ParseStartupOptions(STARTUP_MODES);
    noVideo = Arg_Present("-novideo") || isDedicated;
    if (gameLinks.startEarly)
        gameLinks.startEarly();
    QX_MapAutoDirs();
    // Still to come: Net_Init, with the network.
    Sys_HideCursorIfFullscreen();
}

static void QX_StartMachine(void)
{
    // -nowsk: this host has no system-keys switch.
    QX_DumpLump();
    QX_DumpWadDir();
    Con_Message("Sys_Init: Setting up machine state.\n");
    Sys_Init();
    Con_Message("R_Init: Init the refresh daemon.\n");
    R_Init();
    // Still to come: Net_InitGame and Demo_Init (with their messages), with
    // the network game data and the demos.
    SW_Close();
    if (!isDedicated) {
        Sys_ShowMainWindow(1);
        GL_Init();
        GL_InitRefresh(1);
    }
    Con_StartupInit();
    Con_Message("Con_StartupInit: Init startup screen.\n");
}

static void QX_FinishStartup(void)
{
    if (gameLinks.startLate)
        gameLinks.startLate();
    Con_ParseCommands("Autoexec.cfg", 0);
    QX_ParseFileOption("-parse");
    QX_ExecuteCommandOptions();
    if (isDedicated)
        Con_Open(1);
    QX_CallHooks(HOOK_INIT_END, 0, nullptr);
    Con_UpdateKnownWords();
    if (const char *server = QX_OptionArgument("-connect"))
        QX_ExecuteWithArgument("connect", server);
    // Still to come: -server (N_InitService (1), then "net server start"),
    // with the network.
}

void QX_Main(void)
{
    QX_SetVerbosity();
    int32_t userDirFound = QX_ChangeToUserDir();
    QX_OpenMessageFile();
    Dir_GetCurrent(&userDir);
    QX_SetBaseDirectory();
    QX_StartConsole(userDirFound);
    QX_EnterMode();
    QX_ReadConfigFiles();
    QX_LoadStartupFiles();
    gameLinks.stateChanged(STATE_BEFORE_DEFINITIONS);
    QX_ReadDefs();
    QX_StartMachine();
    QX_FinishStartup();
    QX_MainLoop();
}

void QX_StartDemoOption(void)
{
    if (demoOptionDone)
        return;
    demoOptionDone = 1;
    const char *demo = QX_OptionArgument("-timedemo");
    if (!demo)
        demo = QX_OptionArgument("-playdemo");
    if (demo)
        QX_ExecuteWithArgument("playdemo", demo);
}

// ---------------------------------------------------------------------------
// The ways out

void Sys_Quit(void)
{
    // Still to come: leaving a network game ("net server close" or "net
    // disconnect") and Demo_StopPlayback, with the network and the demos.
    Con_SaveDefaults();
    Sys_Shutdown();
    B_ClearBindings();
    Con_Shutdown();
    QX_Shutdown();
    std::exit(0);
}

void QX_ShutdownSubsystems(void)
{
    // Still to come: QH_Shutdown, with the help texts.
    Zip_Shutdown();
    SW_Close();
    // This host has no system-keys switch to turn back on.
    // Still to come: Demo_StopRecording for every player and Sv_Shutdown,
    // with the demos and the server.
    R_Shutdown();
    // Still to come: the lobby's shutdown hook, with the lobby.
    Def_Destroy();
    W_Shutdown();
    F_Shutdown();
    FH_Reset();
    Arg_FreeAll();
    Z_Shutdown();
    QX_ShutdownQRL();
    Con_CloseOutputFile();
}

// The libraries go; nothing may call into them afterwards.
static void QX_FreeLibraries(void)
{
    std::memset(&gameLinks, 0, sizeof(gameLinks));
    QX_ClearHooks();
    if (gameLibrary)
        Sys_FreeLibrary(gameLibrary);
    gameLibrary = nullptr;
    for (void *&plugin : plugins) {
        if (plugin)
            Sys_FreeLibrary(plugin);
        plugin = nullptr;
    }
}

void QX_Shutdown(void)
{
    QX_ShutdownSubsystems();
    QX_FreeLibraries();
}
