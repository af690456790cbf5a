// The rendering-library loader: loads the renderer plug-in, fetches its QR_
// functions into the engine's table and checks the interface version.
#ifndef R_QRL_H
#define R_QRL_H

#include "qx_exports.h"
#include "qx_qrl.h"

// The functions of the loaded library; all null while none is loaded.
extern QRLInterface qrl;

// Loads fileName (QRL_DEFAULT_LIBRARY when null) from programDir, an absolute
// directory, or from fileName itself when that is absolute. 1 on success;
// 0 after a message, with nothing loaded. The start-up code does not call
// this with -dedicated: then no library is loaded and no QR_ function may
// be called.
int QX_InitQRL(const char *programDir, const char *fileName);

// Fills qrl from the loaded library; 0 at the first name not found.
int QX_GetQRLFunctions(void);

// Unloads the library and clears qrl.
void QX_ShutdownQRL(void);

// Exported, declared with their contracts in qx_render.h: QX_GetQRLProcAddress.

#endif
