// The console's first form, until its printing module exists: printing goes
// to standard output, a fatal error to standard error and exit status 1.
#include "qx_exports.h"

#include <cstdio>
#include <cstdlib>

void Con_Printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void Con_Message(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void Con_Error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::exit(1);
}
