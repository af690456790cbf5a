// The running program on the host: the path of its file, and the handlers
// of the signals it takes.
#ifndef PLAT_PROCESS_H
#define PLAT_PROCESS_H

#include <stddef.h>
#include <stdint.h>

// The full path of the program's file into out (size bytes); 0 when it
// cannot be read or does not fit.
int32_t Plat_ProgramPath(char *out, size_t size);

// Sets the handler of a signal (SIG_IGN and SIG_DFL too). With restart set,
// calls the signal interrupts are restarted.
void Plat_SetSignalHandler(int signal, void (*handler)(int), int32_t restart);

#endif
