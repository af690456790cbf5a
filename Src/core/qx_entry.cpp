// The program's entry point.
#include "qx_exports.h"

#include <cstdio>

int main(int argc, char **argv)
{
    std::printf("Quellmar 1.9.0-beta3\n");
    return 0;
}
