// A stand-in rendering library for the loader tests: every QR_ function
// does nothing. Built once per case, with QRL_STUB_VERSION as the reported
// version, and one name left out by defining it to QRStub_Missing.
#define QRL_LIBRARY
#include "qx_qrl.h"

#ifndef QRL_STUB_VERSION
#define QRL_STUB_VERSION QRL_INTERFACE_VERSION
#endif

template <typename T> static T QRStub_Nothing()
{
    return T();
}

#define QR_GetInteger QRStub_GenericGetInteger
#define QRL_STUB_DEFINE(slot, name, ret, params) \
    QX_API ret name params \
    { \
        return QRStub_Nothing<ret>(); \
    }
#define QRL_STUB_EMPTY(slot)
QRL_FUNCTION_LIST(QRL_STUB_DEFINE, QRL_STUB_EMPTY)
#undef QR_GetInteger

QX_API int32_t QR_GetInteger(int32_t name)
{
    return name == QRL_VERSION ? QRL_STUB_VERSION : 0;
}
