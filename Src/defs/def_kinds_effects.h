// The label tables of the effect blocks: Finale, Decoration, Group, Line Type
// and Sector Type. The reader finds them through qefBlockKinds.
#ifndef DEF_KINDS_EFFECTS_H
#define DEF_KINDS_EFFECTS_H

#include "defs/def_read.h"

extern const QEFBlockKind qefFinaleBlock;
extern const QEFBlockKind qefDecorationBlock;
extern const QEFBlockKind qefGroupBlock;
extern const QEFBlockKind qefLineTypeBlock;
extern const QEFBlockKind qefSectorTypeBlock;

#endif
