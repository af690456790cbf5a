// The program's entry point: the path of the program file, then the start.
#include "core/qx_main.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

int main(int argc, char **argv)
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0 || length >= (ssize_t)sizeof(path) - 1) {
        std::fprintf(stderr, "The program's path cannot be read.\n");
        return 1;
    }
    path[length] = 0;
    QX_Start(argc, argv, path);
    return 1;  // start-up failed; the message has been shown
}
