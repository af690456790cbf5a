// CD audio through the media-control command strings: the "CD" interface of
// the front end when the external-music driver is not used. The engine
// loops a track itself, by its length on the engine's clock.
#ifndef MUS_CD_H
#define MUS_CD_H

#include "audio/mus_main.h"

#include <stddef.h>

extern CDInterface musdWinCD;

// Closes the device with the music front end.
void QU_WinCDShutdown(void);

// Sends one formatted command string; the answer (when wanted) goes to
// answer. 1 on success; on failure "QU_WinCD: <reason>" is printed and 0.
int32_t QU_WinCD(char *answer, size_t answerSize, const char *format, ...) QX_PRINTF(3, 4);

#endif
