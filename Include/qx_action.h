// Game actions: the on/off states of the game's tic-command builder, in a
// table the game owns and hands to the engine for the console to switch.
#ifndef QX_ACTION_H
#define QX_ACTION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ACTION_NAME_LENGTH 8

// One row of the game's table; the table ends at the first row whose name
// begins with a NUL.
typedef struct ActionCommand {
    char name[ACTION_NAME_LENGTH];  // NUL-padded; a full-length name has no NUL
    int32_t reserved;               // not used by the engine
    int32_t on;                     // 1 while on: written by the engine, read by the game
} ActionCommand;

#ifdef __cplusplus
}
#endif

#endif
