// The dedicated text console: 80 columns of messages in colour scrolling
// above a command row, with typed keys posted as key events. Without a
// terminal it writes plain lines and reads nothing.
#ifndef SYS_TEXTCON_H
#define SYS_TEXTCON_H

#include "qx_exports.h"

#define TEXTCON_WIDTH 80

// Takes the terminal of Plat_Terminal and draws an empty command row.
void Sys_ConOpen(void);
// Gives the terminal back as it was.
void Sys_ConClose(void);

// Prints into the scrolling rows; ConLineFlag bits give the colour.
void Sys_ConPrint(uint32_t flags, const char *text);
// '>' and the text on the bottom row, the cursor after the text.
void Sys_ConDrawCmdLine(const char *text);
// Typed keys as key-down and key-up events, as far as the queue has room.
void Sys_ConPostEvents(void);

#endif
