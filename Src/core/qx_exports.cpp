// The ordinal table of the exports, generated from the list in qx_exports.h.
#include "qx_exports.h"

// Naming a built function checks that its family header declares it.
#define QX_BUILT_ROW(ordinal, name) {ordinal, #name, sizeof(&name) > 0},
#define QX_PLANNED_ROW(ordinal, name) {ordinal, #name, 0},

const QxExportEntry qxExportTable[] = {
    QX_EXPORT_LIST(QX_BUILT_ROW, QX_PLANNED_ROW)
    {0, nullptr, 0},
};
