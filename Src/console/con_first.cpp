// The console's first form of the fatal error, until its shutdown path
// exists: the message to standard error and exit status 1.
#include "qx_exports.h"

#include <cstdio>
#include <cstdlib>

void Con_Error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::exit(1);
}
