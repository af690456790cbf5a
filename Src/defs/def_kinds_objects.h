// The label tables of the object blocks: Thing, State, Sprite, Light, Model,
// Sound and Music. The reader finds them through qefBlockKinds.
#ifndef DEF_KINDS_OBJECTS_H
#define DEF_KINDS_OBJECTS_H

#include "defs/def_read.h"

extern const QEFBlockKind qefThingBlock;
extern const QEFBlockKind qefStateBlock;
extern const QEFBlockKind qefSpriteBlock;
extern const QEFBlockKind qefLightBlock;
extern const QEFBlockKind qefModelBlock;
extern const QEFBlockKind qefSoundBlock;
extern const QEFBlockKind qefMusicBlock;

#endif
