// The running program on Linux: its file through /proc/self/exe, and the
// signal handlers through sigaction.
#include "Platform/plat_process.h"

#include <signal.h>
#include <unistd.h>

int32_t Plat_ProgramPath(char *out, size_t size)
{
    if (size < 2)
        return 0;
    ssize_t length = readlink("/proc/self/exe", out, size - 1);
    if (length <= 0 || (size_t)length >= size - 1) {
        out[0] = 0;
        return 0;
    }
    out[length] = 0;
    return 1;
}

void Plat_SetSignalHandler(int signal, void (*handler)(int), int32_t restart)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = restart ? SA_RESTART : 0;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}
