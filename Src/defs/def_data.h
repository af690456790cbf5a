// The definitions database: growable record arrays, the adders that give new
// records their defaults, the removers, and freeing what records own.
// The exported QEF_ functions and the records are declared in qx_exports.h.
#ifndef DEF_DATA_H
#define DEF_DATA_H

#include "qx_exports.h"

// Adders for the reader only; each returns the new record's index.
int32_t QEF_AddFinale(DefinitionDatabase *db);
int32_t QEF_AddDecoration(DefinitionDatabase *db);
int32_t QEF_AddReflection(DefinitionDatabase *db);
int32_t QEF_AddGroup(DefinitionDatabase *db);
int32_t QEF_AddGeneratorStage(GeneratorDefinition *gen);

// Frees the heap texts and lists that a record of the kind owns and clears
// their pointers, so a second call frees nothing. Records of the kinds that
// own nothing are left alone.
void QEF_FreeRecord(DefinitionKind kind, void *record);

// A heap copy (malloc) of a text, null for null; running out of memory is
// fatal. Owned texts of the records are made this way and freed with free().
char *QEF_DupText(const char *text);

#endif
