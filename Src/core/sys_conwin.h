// The startup message window: every console message while the engine
// starts, and a progress bar under it. With no dialog on this host the
// window is a text model, and what it is given is shown on standard error.
#ifndef SYS_CONWIN_H
#define SYS_CONWIN_H

#include "qx_exports.h"

#define SW_BAR_WIDTH 341     // of the bar control, in dialog units
#define SW_TEXT_LIMIT 32768  // past this count a message replaces the text

// Opens the window unless it is open or -nostwin is given.
void SW_Init(void);
int32_t SW_IsOpen(void);
// Appends the formatted text, each line feed as CR LF; nothing when closed.
QX_PRINTF(1, 2) void SW_Print(const char *format, ...);
// Clears the bar and keeps the maximum; nothing when closed.
void SW_SetProgressMax(int32_t maximum);
void SW_SetProgress(int32_t value);
void SW_Close(void);

// The model: the window's whole text, and how much of the bar is filled.
const char *SW_Text(void);
int32_t SW_BarFilled(void);

#endif
