// Console execution: lines split into commands and queued in the delayed
// execution buffer, the buffer run, the tokenizer, alias arguments and the
// executor of one command. Every command carries the origin of its text.
#ifndef CON_EXEC_H
#define CON_EXEC_H

#include "qx_exports.h"  // Con_Execute, Con_Executef

#include <string>

#define CON_MAX_LINE 2047        // characters of one command line
#define CON_MAX_ARGS 256         // arguments of one command line
#define CON_MAX_QUEUED 1023      // characters of one queued command
#define CON_MAX_EXEC_BUFFER 16384  // queued commands at once
#define CON_EXECF_SIZE 4096      // Con_Executef's text, terminator included

// A tokenized command line; argv points into cmdLine.
struct CmdArgs {
    char cmdLine[CON_MAX_LINE + 1];
    int32_t argc;
    char *argv[CON_MAX_ARGS];
};

// Where the text of a command came from, from the most trusted on.
enum CmdOrigin {
    CMDO_USER,     // typed, bound, or from the user's own command files
    CMDO_DATA,     // definitions, map information and other data
    CMDO_NETWORK   // received from another computer
};

// Splits the text at semicolons outside double quotes and queues each
// command with the origin of the command now running, due delay seconds
// from now. 0 when a command was too long to queue (it is reported).
int32_t Con_SplitToBuffer(const char *text, double delay);

// Queues one command, due at the given time of Con_ExecClock. 0 (reported)
// when it is too long or the buffer is full; a full buffer is cancelled.
int32_t Con_QueueCommand(const char *text, double when);

// Runs every due command in the order queued, pass after pass while a pass
// runs any; what a pass queues waits for the next one. Called by the console
// ticker once per time step. 1 when every command that ran succeeded; 0 also
// when runaway commands cancelled the whole buffer.
int32_t Con_CheckExecBuffer(void);

// Drops every queued command, delayed ones included.
void Con_ClearExecBuffer(void);

// The clock of the due times: real time in seconds.
double Con_ExecClock(void);

// Tokenizes and runs one command: game actions, then commands, variables
// and aliases. 1 on success.
int32_t Con_ExecuteCommand(const char *command);

// Splits a command line into arguments: white space separates; "..." and
// {...} (nested) are one argument each, "" and {} an empty one; a backslash
// makes a following '"', '\', '{' or '}' ordinary (inside a group only the
// braces). 0 (reported, args empty) when the line holds more than
// CON_MAX_LINE characters or more than CON_MAX_ARGS arguments.
int32_t Con_SplitArgs(CmdArgs *args, const char *text);

// Puts the call's arguments into an alias text: %1 to %9 become that
// argument (nothing when missing), %0 all of them, each after a space.
void Con_ExpandAlias(std::string &text, const CmdArgs *args);

// Con_Execute for text of the given origin. A command can only lower the
// trust of what it runs: the origin used is the less trusted of this one
// and that of the command now running.
int32_t Con_ExecuteFrom(CmdOrigin origin, const char *text, int32_t silent);

// The origin of the command now running; CMDO_USER outside any.
CmdOrigin Con_CommandOrigin(void);

// The check of every command that opens or writes a file by a path it was
// given. A command that did not come from the user may not name an
// absolute path or a ".." component, nor write outside the user directory
// (a '}' or '>' prefix means the base directory). Prints why and returns 0
// when refused.
int32_t Con_CheckPathForOrigin(const char *path, int32_t forWriting);

#endif
