// A stand-in rendering library for the loader tests and the whole-program
// runs: every QR_ function does nothing, but QR_GetInteger reports
// QRL_STUB_VERSION as the version. Built once per case, with one name left
// out by defining it to QRStub_Missing. When QRL_STUB_MARKER names a file,
// the library writes a line there when it is loaded and at every call.
#define QRL_LIBRARY
#include "qx_qrl.h"

#include <cstdio>
#include <cstdlib>

#ifndef QRL_STUB_VERSION
#define QRL_STUB_VERSION QRL_INTERFACE_VERSION
#endif

static void QRStub_Note(const char *what)
{
    const char *path = std::getenv("QRL_STUB_MARKER");
    if (!path || !path[0])
        return;
    if (FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", what);
        std::fclose(file);
    }
}

__attribute__((constructor)) static void QRStub_Loaded(void)
{
    QRStub_Note("loaded");
}

template <typename T> static T QRStub_Nothing()
{
    return T();
}

// The version query has its own QR_GetInteger below, unless this case
// leaves the name out.
#ifndef QR_GetInteger
#define QR_GetInteger QRStub_GenericGetInteger
#define QRL_STUB_ANSWERS_VERSION
#endif

#define QRL_STUB_DEFINE(slot, function, ret, params) \
    QX_API ret function params \
    { \
        QRStub_Note(#function); \
        return QRStub_Nothing<ret>(); \
    }
#define QRL_STUB_EMPTY(slot)
QRL_FUNCTION_LIST(QRL_STUB_DEFINE, QRL_STUB_EMPTY)

#ifdef QRL_STUB_ANSWERS_VERSION
#undef QR_GetInteger
QX_API int32_t QR_GetInteger(int32_t name)
{
    QRStub_Note("QR_GetInteger");
    return name == QRL_VERSION ? QRL_STUB_VERSION : 0;
}
#endif
