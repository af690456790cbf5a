// Polyobjects: groups of segs that the game moves and rotates as one. Moves
// and rotations keep the lines' boxes and slopes current, relink the
// polyobject blockmap and are undone whole when a solid object is in the
// way, which the blocking callback hears of. Main thread only.
#ifndef P_POLYOBJ_H
#define P_POLYOBJ_H

#include "qx_exports.h"  // PO_MovePolyobj ... PO_SetBlockingCallback

// Exported:
//   PO_MovePolyobj (number, dx, dy), PO_RotatePolyobj (number, angle): 1
//     when done, 0 when blocked (nothing changed). A number with
//     PO_INDEX_BIT is an index, any other a tag; a tag that no polyobject
//     has, or an index beyond the count, is a fatal error.
//   PO_UnlinkPolyobj, PO_LinkPolyobj: out of and into the polyobject
//     blockmap cells of its block box (the link recomputes the box).
//   PO_SetBlockingCallback (function): called as function(mobj, seg) for
//     each object that blocks a seg; null for none.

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
