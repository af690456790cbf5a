// The console prompt: opening and closing it, the command line with its
// editing keys, the history of lines run, and Tab completion of names.
#ifndef CON_LINE_H
#define CON_LINE_H

#include "qx_exports.h"  // InputEvent, Con_Open

#include <string>

#define CON_CMDLINE_SIZE 256      // the command line and its terminator
#define CON_WORD_MAX 63           // characters of a completion word
#define CON_HEIGHT_MAX 200        // the virtual screen height
#define CON_DEFAULT_OPEN_HEIGHT 90
#define CON_DEFAULT_MOVE_STEP 9   // one text line, until the drawer measures it

// The settings of the prompt, registered by the central variable table.
extern int32_t conCompletion;   // `con-completion`: 0 list, 1 cycle
extern int32_t conKeyActivate;  // `con-key-activate`
extern uint8_t conKeyShow;      // `con-key-show`

// The open state, in units of the 200-unit virtual screen height. The
// console drawer moves the edge towards the target and draws the prompt.
extern int32_t conActive;       // the prompt takes the keys
extern float conHeight;         // where the bottom edge is now
extern float conTargetHeight;   // where it moves to
extern float conOpenHeight;     // the target while open
extern float conMoveStep;       // one text line
extern int32_t conFade;         // the drawer's fade while opening and closing
extern double conBlinkSeconds;  // since the prompt opened or the line changed
extern double conBlinkTics;

extern char conCommandLine[CON_CMDLINE_SIZE];
extern int32_t conCursor;  // 0: before the first character

// Closed, at the default heights, with an empty line, history and word list.
void Con_InitLine(void);
// Frees the history and the word list.
void Con_ShutdownLine(void);

// The console's step of the input road; 1 when it takes the event.
int32_t Con_Responder(InputEvent *event);

// The completion words: commands, visible variables, aliases and binding
// classes, sorted case-insensitively.
void Con_UpdateKnownWords(void);
// Tab: lists or cycles through the names that begin with the word typed.
void Con_Complete(void);

// The line as shown: after `login` or a secret variable's name the rest of
// the command becomes "****".
void Con_MaskSecrets(const char *line, std::string &shown);

// Exported, declared with their contracts in qx_console.h: Con_Open.

#endif
