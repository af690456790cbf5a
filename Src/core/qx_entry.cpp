// The program's entry point: the path of the program file, then the start.
#include "core/qx_main.h"

#include "Platform/plat_process.h"

#include <climits>
#include <cstdio>

int main(int argc, char **argv)
{
    char path[PATH_MAX];
    if (!Plat_ProgramPath(path, sizeof(path))) {
        std::fprintf(stderr, "The program's path cannot be read.\n");
        return 1;
    }
    QX_Start(argc, argv, path);
    return 1;  // start-up failed; the message has been shown
}
