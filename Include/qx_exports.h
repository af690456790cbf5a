// The functions the executable exports to the game and the plug-ins.
//
// Each family's header declares its exports with their contracts and lists
// them by ordinal:
//   X(ordinal, name)  an export that is built
//   P(ordinal, name)  Still to come: an export not built yet
// This header gathers the lists into one, which makes the ordinal table
// (qx_exports.cpp). Plug-ins resolve the functions by name; the ordinal is
// kept as the stable number of each. Ordinals 46, 158 and 175 are unused.
#ifndef QX_EXPORTS_H
#define QX_EXPORTS_H

#include "qx_types.h"
#include "qx_action.h"
#include "qx_bind.h"
#include "qx_console.h"
#include "qx_defs.h"
#include "qx_deftables.h"
#include "qx_game.h"
#include "qx_input.h"
#include "qx_map.h"
#include "qx_render.h"
#include "qx_sound.h"
#include "qx_system.h"
#include "qx_texture.h"
#include "qx_util.h"
#include "qx_wad.h"
#include "qx_zone.h"
#include <stdarg.h>

// The families that have no header yet. Still to come: all their exports.
#define QX_NET_EXPORTS(X, P) \
    P(53, Net_SendPacket) \
    P(54, Net_GetTicCmd) \
    P(55, Net_GetPlayerName) \
    P(56, Net_GetPlayerID) \
    /* end of list */

#define QX_EXPORT_LIST(X, P) \
    QX_GAME_EXPORTS(X, P) \
    QX_DEFS_EXPORTS(X, P) \
    QX_WAD_EXPORTS(X, P) \
    QX_ZONE_EXPORTS(X, P) \
    QX_CONSOLE_EXPORTS(X, P) \
    QX_BIND_EXPORTS(X, P) \
    QX_SYSTEM_EXPORTS(X, P) \
    QX_UTIL_EXPORTS(X, P) \
    QX_MAP_EXPORTS(X, P) \
    QX_RENDER_EXPORTS(X, P) \
    QX_NET_EXPORTS(X, P) \
    QX_SOUND_EXPORTS(X, P)

typedef struct QxExportEntry {
    int ordinal;
    const char *name;
    int built;
} QxExportEntry;

// Every ordinal of the list, built or not, ending with a row of ordinal 0.
QX_EXTERN_C const QxExportEntry qxExportTable[];

#endif
