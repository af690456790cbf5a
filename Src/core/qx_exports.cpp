// The ordinal table of the exports, generated from the list in qx_exports.h.
#include "qx_exports.h"

#define QX_BUILT_ROW(ordinal, name, ret, params) {ordinal, #name, 1},
#define QX_PLANNED_ROW(ordinal, name) {ordinal, #name, 0},

const QxExportEntry qxExportTable[] = {
    QX_EXPORT_LIST(QX_BUILT_ROW, QX_PLANNED_ROW)
    {0, nullptr, 0},
};
