// Machine state: the ordered start and shutdown of the machine-level
// subsystems, signals, message boxes, the mouse pointer and the main window.
#ifndef SYS_SYSTEM_H
#define SYS_SYSTEM_H

#include "qx_exports.h"  // Sys_AskYesNo

struct SDL_Window;

void Sys_Init(void);
void Sys_Shutdown(void);

// Turns a pending interrupt or termination into the fatal error. The main
// loop calls it once per pass; it returns at once when none is pending.
void Sys_CheckPendingSignal(void);

// The engine main tells the system layer its main window when it has made it
// (never in dedicated mode). Boxes are owned by it and take its title as their
// caption; before it exists, and after it is gone, the caption is the version text.
void Sys_SetMainWindow(SDL_Window *window);

void Sys_MessageBox(const char *text, int isError);

// One show (1) or hide (0) of the pointer; it is visible while the count of
// shows minus hides is 0 or more.
void Sys_ShowCursor(int show);
int Sys_CursorShowCount(void);
// Hides the pointer twice when the video is up and the main window is fullscreen.
void Sys_HideCursorIfFullscreen(void);

// 1 shows and raises the main window, 0 hides it; nothing without one.
void Sys_ShowMainWindow(int show);

// Tells the user where the file is (the log is never opened in an editor).
void Sys_ShowFileInEditor(const char *path);

#endif
