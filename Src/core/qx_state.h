// The start-up state: what the command line and the start-up set once and
// the lower modules read (directories, log level, mode flags, start-up file
// lists, the config and definitions files, the main window), and the links
// records exchanged with the game.
#ifndef QX_STATE_H
#define QX_STATE_H

#include "core/m_path.h"  // UTIL_MAX_PATH
#include "qx_exports.h"   // GameLinks, EngineLinks

struct Directory;
struct SDL_Window;

#define QX_MAX_STARTUP_FILES 1024  // entries; a null one ends the list
#define QX_MAX_IWADS 64            // entries; a null one ends the list
#define QX_DEFAULT_CONFIG_FILE "Quellmar.cfg"

extern struct Directory exeDir;   // the program's directory; plug-ins are looked for here
extern struct Directory userDir;  // the current directory after -userdir
// The prefix of paths that begin with '}' or '>': a full path ending in '/',
// or empty before the engine main sets it.
extern char qxBaseDir[UTIL_MAX_PATH];
extern int32_t isDedicated;  // -dedicated: no window, no drawing
extern int32_t noVideo;      // -novideo or dedicated: nothing is drawn
extern int32_t debugMode;    // -debug
extern int32_t windowedMode; // -nofullscreen or -window
extern int32_t useTextures;  // 0 with -notex
// The log level: the number of -verbose options. Detail messages print at 1
// or more, file-by-file traces at 2 or more.
extern int32_t verbose;
extern char *startupFiles[QX_MAX_STARTUP_FILES];
extern char *iwadList[QX_MAX_IWADS];
extern char configFileName[UTIL_MAX_PATH];
extern char defsFileName[UTIL_MAX_PATH];
extern SDL_Window *mainWindow;  // null with -dedicated or -novideo

// The engine's copy of the game's record (all null until the exchange), and
// the engine's record handed to the game.
extern GameLinks gameLinks;
extern EngineLinks engineLinks;

// Sets the base directory, adding the final '/' when missing; 0 (and no
// change) when it does not fit.
int32_t Util_SetBaseDir(const char *path);

#endif
