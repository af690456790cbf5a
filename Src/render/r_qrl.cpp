// The rendering-library loader: loads the renderer plug-in by absolute path,
// fetches its 62 QR_ functions by name and checks the interface version.
#include "render/r_qrl.h"

#include "core/m_util.h"
#include "core/sys_library.h"
#include "core/sys_system.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

// Filled by QX_GetQRLFunctions and zeroed by QX_ShutdownQRL; a lookup that fails midway leaves the
// earlier entries set until that shutdown.
QRLInterface qrl;

static void *qrlLibrary;
// Keeps the reason of the failed lookup for QX_InitQRL's message, since the buffer it comes from
// ends with the loop pass.
static std::string qrlLookupError;

struct QRLName {
    const char *name;
    size_t offset;
};

// Each row pairs a function's name with its byte offset in qrl, so one loop can fill members of
// different function types; slots without a name give no row.
#define QRL_NAME_ROW(slot, name, ret, params) {#name, offsetof(QRLInterface, name)},
#define QRL_NO_NAME(slot)
static const QRLName qrlNames[] = {QRL_FUNCTION_LIST(QRL_NAME_ROW, QRL_NO_NAME)};
#undef QRL_NAME_ROW
#undef QRL_NO_NAME

static_assert(sizeof(qrlNames) / sizeof(qrlNames[0]) == QRL_FUNCTION_COUNT);
// The table must be pointer-sized entries without padding: the 62 named functions and room for one
// more.
static_assert(sizeof(QRLInterface) == (QRL_FUNCTION_COUNT + 1) * sizeof(void *));

// Start-up failures are shown in a box, since the console does not exist yet.
static void QX_QRLFailure(const char *format, ...) QX_PRINTF(1, 2);
static void QX_QRLFailure(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = Util_FormatV(format, args);
    va_end(args);
    Sys_MessageBox(text.c_str(), 1);
}

int QX_GetQRLFunctions(void)
{
    for (const QRLName &entry : qrlNames) {
        char why[SYS_LIBRARY_ERROR_SIZE];
        void *address = Sys_LibrarySymbol(qrlLibrary, entry.name, why);
        if (!address) {
            qrlLookupError = why;
            return 0;
        }
        // The address is copied as bytes because the members are function pointers of differing
        // types, while the lookup returns a void pointer.
        std::memcpy(reinterpret_cast<char *>(&qrl) + entry.offset, &address, sizeof(address));
    }
    return 1;
}

int QX_InitQRL(const char *programDir, const char *fileName)
{
    QX_ShutdownQRL();
    if (!fileName)
        fileName = QRL_DEFAULT_LIBRARY;
    // Only the first character decides: "lib/x.so" is relative and needs a programDir that starts
    // with '/'.
    bool absolute = fileName[0] == '/' || fileName[0] == '\\';
    if (!absolute && (!programDir || programDir[0] != '/')) {
        QX_QRLFailure("QX_InitQRL: Loading of %s failed (no absolute program directory).\n",
                      fileName);
        return 0;
    }
    char why[SYS_LIBRARY_ERROR_SIZE];
    qrlLibrary = Sys_LoadLibrary(programDir, fileName, why);
    if (!qrlLibrary) {
        QX_QRLFailure("QX_InitQRL: Loading of %s failed (%s).\n", fileName, why);
        return 0;
    }
    if (!QX_GetQRLFunctions()) {
        QX_QRLFailure("QX_InitQRL: Rendering library %s is incompatible.\n  %s\n", fileName,
                      qrlLookupError.c_str());
        QX_ShutdownQRL();
        return 0;
    }
    // This call goes through the table, so it must follow the successful lookup.
    int32_t version = qrl.QR_GetInteger(QRL_VERSION);
    // An equal or newer version passes; only an older one is refused.
    if (version < QRL_INTERFACE_VERSION) {
        QX_QRLFailure("QX_InitQRL: Version %i renderer found. Version %i is required.\n",
                      version, QRL_INTERFACE_VERSION);
        QX_ShutdownQRL();
        return 0;
    }
    return 1;
}

void QX_ShutdownQRL(void)
{
    std::memset(&qrl, 0, sizeof(qrl));
    Sys_FreeLibrary(qrlLibrary);
    qrlLibrary = nullptr;
}

void *QX_GetQRLProcAddress(const char *name)
{
    if (!qrlLibrary || !name)
        return nullptr;
    // The reason for a failed lookup is dropped here; the caller sees just the result.
    char why[SYS_LIBRARY_ERROR_SIZE];
    return Sys_LibrarySymbol(qrlLibrary, name, why);
}
