// Line and sector type definitions turned into the records the game reads,
// with every name resolved to a number; a line type's integer parameters
// are resolved by the rules of its class.
#ifndef DEF_LINETYPE_H
#define DEF_LINETYPE_H

#include "qx_defs.h"

// Kinds of a class rule, in the high bits; none of them is a flag text.
#define LTR_SOUND 0x1000000
#define LTR_MUSIC 0x2000000
#define LTR_TEXTURE 0x4000000
#define LTR_LUMP 0x8000000
#define LTR_INDEX_MASK 0xFFFFFF

// Rows of the class rules: the class, its rules, a negative word; the
// table ends with the class -1.
extern const int32_t lineClassRules[];

// The newest line or sector type of the number; null when none.
LineTypeDefinition *Def_GetLineType(int32_t number);
SectorTypeDefinition *Def_GetSectorType(int32_t number);

void Def_CopyLineType(LineTypeInfo *info, const LineTypeDefinition *def);
void Def_CopySectorType(SectorTypeInfo *info, const SectorTypeDefinition *def);

#endif
