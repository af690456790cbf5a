// The external-music driver: music files and non-MUS lumps (module songs
// and streams alike) through the music output, and CD tracks through the
// track-file player. Its two interfaces are "Ext" and "CD" of the front end.
#ifndef MUS_EXT_H
#define MUS_EXT_H

#include "audio/mus_main.h"

extern MusicDriver musdFMod;
extern ExtInterface musdFModExt;
extern CDInterface musdFModCD;

#endif
