// The label tables of the world blocks: Map Info, Text, Texture Environment,
// Values, Detail, Reflection and Generator. The reader finds them through
// qefBlockKinds.
#ifndef DEF_KINDS_WORLD_H
#define DEF_KINDS_WORLD_H

#include "defs/def_read.h"

extern const QEFBlockKind qefMapInfoBlock;
extern const QEFBlockKind qefTextBlock;
extern const QEFBlockKind qefTextureEnvBlock;
extern const QEFBlockKind qefValuesBlock;
extern const QEFBlockKind qefDetailBlock;
extern const QEFBlockKind qefReflectionBlock;
extern const QEFBlockKind qefGeneratorBlock;

#endif
