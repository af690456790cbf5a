// Polyobjects: groups of segs that the game moves and rotates as one. Moves
// and rotations keep the lines' boxes and slopes current, relink the
// polyobject blockmap and are undone whole when a solid object is in the
// way, which the blocking callback hears of. Main thread only.
#ifndef P_POLYOBJ_H
#define P_POLYOBJ_H

#include "qx_exports.h"  // PO_MovePolyobj ... PO_SetBlockingCallback

// Exported, declared with their contracts in qx_map.h: PO_MovePolyobj,
//   PO_RotatePolyobj, PO_UnlinkPolyobj, PO_LinkPolyobj, PO_SetBlockingCallback.

// The polyobject of a PO_MovePolyobj number; null when there is none (a tag
// that no polyobject has, an index at or beyond the count).
Polyobj *PO_GetPolyobj(uint32_t number);

// The first polyobject with the tag, null when none.
Polyobj *PO_GetPolyobjByTag(int32_t tag);

// The index of the polyobject whose start spot is at the address, -1.
int32_t PO_GetIndexForOrigin(const void *origin);

// Tells the bias lighting that the polyobject's segs moved.
void PO_NotifyMoved(Polyobj *polyobj);

// The seg's line gets the box, direction and slope type of the seg's
// vertices.
void PO_UpdateSegLine(Seg *seg);

#endif
