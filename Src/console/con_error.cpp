// The fatal-error path, in its first form: the message goes to standard
// error and the program exits with 1. The console's printing module replaces
// this with the full shutdown road.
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
