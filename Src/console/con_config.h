// Config files: console-command files read line by line, and the config
// file written with every variable, binding and alias.
#ifndef CON_CONFIG_H
#define CON_CONFIG_H

#include "qx_exports.h"

#include <string>

#define CON_CONFIG_LINE_MAX 511  // characters of one line read; more continue as the next
#define CON_MAX_COMMAND_FILE (16 << 20)  // bytes of a command file; a larger one is not read
#define CON_MAX_NESTED_READS 1024  // command files read under the outermost one

// Runs every line of the file that is not a comment. With def set the file
// becomes the config file written back at quit, and its commands run
// silently. 0 when the file cannot be opened (nothing is printed); 0 with a
// message when it is too large, is already being read (it runs itself), or
// the outermost file has had CON_MAX_NESTED_READS files read under it.
int32_t Con_ParseCommands(const char *fileName, int32_t def);

// The config file's text: the variables, the bindings and the aliases.
void Con_StateText(std::string &text);

// Writes the config file's text, through a temporary file that replaces the
// old file only once it is complete. 0 (reported) when it cannot be written.
int32_t Con_WriteState(const char *fileName);

// Con_WriteState of the remembered config file, at quit.
void Con_SaveDefaults(void);

int32_t CCmdExec(int32_t argc, char **argv);
int32_t CCmdWrite(int32_t argc, char **argv);

#endif
