// Position links: each map object in its sector's thing list, its blockmap
// cell's ring and the line-link rings of the two-sided lines that cross its
// box; the iterators over them and the trace that collects the lines and
// objects along a segment in distance order. Main thread only.
#ifndef P_LINKS_H
#define P_LINKS_H

#include "qx_exports.h"  // P_SetThingPosition ... P_PathTraverse

struct NodePile;

// Exported, declared with their contracts in qx_map.h: P_SetThingPosition,
//   P_UnsetThingPosition, P_BlockThingsIterator, P_ThingLinesIterator,
//   P_ThingSectorsIterator, P_LineThingsIterator, P_SectorTouchingThingsIterator,
//   P_PathTraverse.

// The line-link piles and one ring root per line, for the map now
// published; the level setup makes them. Until then objects get no line
// links.
void P_InitLineLinks(void);
// The empty polyobject blockmap and the line links (P_InitLineLinks): what
// map objects and polyobjects are linked into, before anything is spawned.
void P_InitMapLinks(void);
// Forgets them (their memory goes with the map's zone tag).
void P_ClearLineLinks(void);

extern NodePile *mobjLinkPile, *lineLinkPile;

// The trace of the running P_PathTraverse or sight check.
extern DivLine pathTrace;

void P_ResetIntercepts(void);
void P_PushIntercept(FixedPoint frac, int32_t isALine, void *what);
int32_t P_InterceptCount(void);
Intercept *P_InterceptAt(int32_t index);

// Calls function for each intercept in order of fraction (the first added
// among equals) up to the maximum; 0 as soon as a call returns 0, else 1.
int32_t P_WalkIntercepts(TraverseFunc function, FixedPoint maximum);

// Sets each (line) intercept's fraction along the trace, then calls the
// function on each in order; no maximum.
int32_t P_SightWalkIntercepts(const DivLine *sightTrace, TraverseFunc function);

// Takes the start point off the cell edges (1.0 further when it lies on
// one), as every blockmap trace does.
void P_NudgeOffCellEdges(FixedPoint *x, FixedPoint *y);

// The grid walk of a trace from (x1, y1) to (x2, y2): visit(column, row,
// data) for each cell from the start cell on, at most 64 cells, until the
// end cell; a 0 from visit stops the walk with 0. With stopPastEnd the walk
// also ends once the cell has passed the end cell in both x and y.
typedef int32_t (*CellVisitFunc)(int32_t column, int32_t row, void *data);
int32_t P_WalkTraceCells(FixedPoint x1, FixedPoint y1, FixedPoint x2, FixedPoint y2,
                         int32_t stopPastEnd, CellVisitFunc visit, void *data);

#endif
