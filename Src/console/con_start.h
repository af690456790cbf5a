// The startup screen: a background picture under a vertical gradient, a
// title bar and the newest console lines, shown while the engine starts,
// loads a map or restarts its graphics; and the progress bar of long
// operations, which also drives the startup message window's bar.
#ifndef CON_START_H
#define CON_START_H

#include <cstdint>

// Bits of Con_Progress.
enum ProgressFlag {
    PBARF_SET = 0x2,           // set the value instead of adding
    PBARF_DONTFORCE = 0x4,     // redraw only past 5 more than last drawn, or at the end
    PBARF_NOBACKGROUND = 0x8,  // do not draw the startup screen and the UI first
    PBARF_NOBLIT = 0x10        // do not show the frame
};

#define PBAR_MESSAGE_SIZE 256

struct StartupProgress {
    int32_t active;
    int32_t lastDrawn;
    int32_t value;  // 0..max
    int32_t max;    // at least 1
    char message[PBAR_MESSAGE_SIZE];
};

extern int32_t startupScreen;     // startup mode is on
extern uint8_t conProgress;       // `con-progress`, registered by the central table
extern StartupProgress progress;

// Enters startup mode (nothing in no-video mode or when it is on): the
// variable font, the pixel projection, the title and the background picture.
void Con_StartupInit(void);
// Leaves it; nothing when it is off.
void Con_StartupDone(void);
// The title of the last Con_StartupInit.
const char *Con_StartupTitle(void);

void Con_DrawStartupBackground(void);
// The screen with the newest lines; with show also the progress bar, and
// the frame shown. Only in startup mode.
void Con_DrawStartupScreen(int32_t show);

// A negative max gives the startup window's bar its maximum and no bar.
void Con_InitProgress(const char *message, int32_t max);
void Con_Progress(int32_t amount, int32_t flags);
void Con_HideProgress(void);

#endif
