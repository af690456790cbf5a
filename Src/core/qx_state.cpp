// The start-up state that the lower modules read; the engine main and the
// game interface fill it.
#include "core/qx_state.h"

#include "core/fs_dir.h"

#include <cstring>
#include <string>

Directory exeDir;
Directory userDir;
char qxBaseDir[UTIL_MAX_PATH];
int32_t isDedicated;
int32_t noVideo;
int32_t debugMode;
int32_t windowedMode;
int32_t useTextures = 1;
int32_t verbose;
char *startupFiles[QX_MAX_STARTUP_FILES];
char *iwadList[QX_MAX_IWADS];
char configFileName[UTIL_MAX_PATH] = QX_DEFAULT_CONFIG_FILE;
char defsFileName[UTIL_MAX_PATH];
SDL_Window *mainWindow;

GameLinks gameLinks;
EngineLinks engineLinks;

int32_t Util_SetBaseDir(const char *path)
{
    std::string dir(path);
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    if (dir.size() >= UTIL_MAX_PATH)
        return 0;
    std::memcpy(qxBaseDir, dir.c_str(), dir.size() + 1);
    Dir_ToBackslashes(qxBaseDir);
    return 1;
}
