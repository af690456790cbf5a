// The map objects of the visible sectors made into vissprites once per
// frame: sprite lump and direction, the plane the sprite stands in, light,
// glow, translucency and smooth movement; the bob of floating objects and
// the entries of the player's weapon models.
#ifndef R_PROJECT_H
#define R_PROJECT_H

#include "qx_map.h"

#define BOB_PERIOD 1.8286  // seconds
#define BOB_HEIGHT 8       // map units up and down

// Set by R_SetupPlayerSprites when a player sprite is drawn as a model.
extern int32_t weaponModelsFound;

// The sector's map objects as vissprites, once per drawn frame; a sprite
// reaching above a sky ceiling raises the sector's sky fix.
void R_AddSprites(Sector *sector);
// One map object as a vissprite, unless it is hidden, has no such frame
// or lies behind solid walls.
void R_ProjectSprite(Mobj *mobj);
FixedPoint R_GetBobOffset(const Mobj *mobj);
// Clears the weapon-model marks and entries of the view player.
void R_SetupPlayerSprites(void);

#endif
