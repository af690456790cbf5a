// Start-up and shutdown: the start-up state, the loading of the game and the
// general plug-ins, the main window, the engine main's ordered steps, the
// start-up file lists, and the normal quit and the engine shutdown.
#ifndef QX_MAIN_H
#define QX_MAIN_H

#include "core/qx_state.h"  // the start-up state it fills

#define QX_MAX_PLUGINS 32
#define QX_GAME_ENTRY "GetGameAPI"
#define QX_PLUGIN_PATTERN "qp*.so"
#define QX_ENGINE_DATA_FILE "}Data/Quellmar.wad"

// The program's start with its words and the path of its file: the command
// line, the rendering library, the game, the plug-ins, the main window and
// the zone; then the engine main, which never returns. 0 when start-up
// fails before it (a message has been shown).
int QX_Start(int argc, char **argv, const char *programPath);

// Loads the game named by -game (a bare name beside the program) and
// exchanges the links with it. 1 on success; 0 after a message.
int32_t InitGameDLL(void);

// Loads every "qp*.so" of the program's directory, in name order; always 1.
int32_t QX_LoadPlugins(void);
// Loads one library by absolute path into the first free slot; 1 when it loaded.
int32_t QX_LoadPlugin(const char *path);

// SDL's video: 1 on success. The main window, hidden until shown, is handed
// to the system layer and the rendering library.
int32_t QX_RegisterWindowClass(void);
int32_t QX_CreateMainWindow(void);
// "Quellmar 1.9.0-beta3 : <the game's name>", at most size - 1 characters.
void QX_WindowTitle(char *buffer, size_t size);

// For messages before the console exists: error icon with isError 1,
// warning otherwise.
void QX_MessageBox(int32_t isError, const char *format, ...) QX_PRINTF(2, 3);

// 0 when the option is absent; else 1, and when an argument follows it the
// argument is stored through value (left alone otherwise).
int32_t QX_GetOption(const char *name, const char **value);

void QX_SetVerbosity(void);
// Which start-up options QX_ParseStartupOptions reads.
enum StartupOptions {
    STARTUP_MODES = 0,  // debug, windowed and use textures
    STARTUP_FILES = 1,  // the arguments after each -file, -iwad and -f that
                        // are not options join the start-up files
};
void QX_ParseStartupOptions(StartupOptions which);
// Splits the text at ',', ';', space and tab and adds each start-up file.
void QX_AddStartupFileList(const char *text);

// The engine main: every start-up step in order, then the main loop.
QX_NORETURN void QX_Main(void);

// Once: with -timedemo or -playdemo and a name, plays that demo.
void QX_StartDemoOption(void);

// The shutdown of the subsystems, then the game and the plug-ins freed.
void QX_Shutdown(void);
void QX_ShutdownSubsystems(void);

// Exported, declared with their contracts in qx_game.h: QX_AddIWAD,
//   QX_AddStartupFile, QX_SetConfigFile, QX_SetDefsFile, Sys_Quit
//   (qx_system.h).

#endif
