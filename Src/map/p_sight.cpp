// Line of sight between two map objects or two points: the reject matrix,
// then the blockmap cells along the 2D line, then the window of slopes.
#include "map/p_sight.h"

#include "core/m_fixed.h"
#include "map/p_blockmap.h"
#include "map/p_links.h"
#include "map/p_maps.h"
#include "map/p_maputil.h"
#include "map/p_think.h"

#include <cmath>

// Decides whether a straight line between two points is clear. The entry points first put the eye
// height and the slope window in the shared globals, then P_SightTrace walks the blockmap: a
// one-sided line stops it at once, and crossed two-sided lines are gathered as intercepts.
// PTR_SightOpening then runs over those and narrows the window until it closes or the trace ends.
// The callbacks return 1 to go on and 0 to stop, so a 0 comes out as blocked.
FixedPoint sightZStart, topSlope, bottomSlope;

int32_t P_CheckReject(const Sector *s1, const Sector *s2)
{
    return !P_IsRejected(P_MapElementIndex(MAP_SECTORS, s1), P_MapElementIndex(MAP_SECTORS, s2));
}

// Narrows the window at a two-sided line; 0 once it is closed.
static int32_t PTR_SightOpening(Intercept *in)
{
    const Line *line = in->d.line;
    P_LineOpening(line);
    if (openBottom >= openTop)
        return 0;
    if (line->frontSector->floorHeight != line->backSector->floorHeight) {
        // Dividing by the fraction projects the edge to the target's distance: a floor 18 below
        // the eye, met halfway, gives -36 and lifts a bottom slope of -42 to that.
        FixedPoint slope = Util_DivFixed(openBottom - sightZStart, in->frac);
        if (slope > bottomSlope)
            bottomSlope = slope;
    }
    if (line->frontSector->ceilingHeight != line->backSector->ceilingHeight) {
        FixedPoint slope = Util_DivFixed(openTop - sightZStart, in->frac);
        if (slope < topSlope)
            topSlope = slope;
    }
    return topSlope > bottomSlope;
}

// A crossed one-sided line ends the walk; a crossed two-sided one becomes
// an intercept whose fraction is found later.
static int32_t P_SightCrossLine(Line *line, void *data)
{
    (void)data;
    const DivLine *trace = &pathTrace;
    // Both tests are needed: this one treats the trace as endless, and the second makes sure that
    // the trace's own two ends lie on different sides of the line.
    if (P_PointOnDivlineSide(line->v1->x, line->v1->y, trace) ==
        P_PointOnDivlineSide(line->v2->x, line->v2->y, trace))
        return 1;
    DivLine divline;
    P_MakeDivline(line, &divline);
    if (P_PointOnDivlineSide(trace->x, trace->y, &divline) ==
        P_PointOnDivlineSide(trace->x + trace->dx, trace->y + trace->dy, &divline))
        return 1;
    if (!line->backSector)
        return 0;
    P_PushIntercept(0, 1, line);
    return 1;
}

static int32_t P_SightCellLines(int32_t column, int32_t row, void *data)
{
    (void)data;
    if (column < 0 || row < 0 || column >= blockmapWidth || row >= blockmapHeight)
        return 0;
    return P_BlockLinesIterator(column, row, P_SightCrossLine, nullptr);
}

static int32_t P_IsInBlockMap(FixedPoint x, FixedPoint y)
{
    // Coordinates below the origin are turned away here, so the column and row need only their
    // upper test.
    if ((int64_t)x < blockmapOriginX || (int64_t)y < blockmapOriginY)
        return 0;
    return P_BlockColumn(x) < blockmapWidth && P_BlockRow(y) < blockmapHeight;
}

int32_t P_SightTrace(FixedPoint x1, FixedPoint y1, FixedPoint x2, FixedPoint y2)
{
    // A line can be listed in several cells; the new stamp lets this walk take it once.
    validCount++;
    P_ResetIntercepts();
    // The nudge may move the start, so the trace is built after it and matches the cells walked.
    P_NudgeOffCellEdges(&x1, &y1);
    pathTrace = {x1, y1, x2 - x1, y2 - y1};
    if (!blockmapLump || !P_IsInBlockMap(x1, y1) || !P_IsInBlockMap(x2, y2))
        return 0;
    if (!P_WalkTraceCells(x1, y1, x2, y2, 1, P_SightCellLines, nullptr))
        return 0;
    return P_SightWalkIntercepts(&pathTrace, PTR_SightOpening);
}

int32_t P_CheckSight(const Mobj *looker, const Mobj *target)
{
    if (!looker->subsector || !target->subsector)
        return 0;
    if (!P_CheckReject(looker->subsector->sector, target->subsector->sector))
        return 0;
    if (target->player && (target->player->flags & PF_CAMERA))
        return 0;
    // A looker 56 high sees from 42; a target of that height on the same floor gives a window from
    // -42 to 14.
    sightZStart = looker->z + looker->height - (looker->height >> 2);
    topSlope = target->z + target->height - sightZStart;
    bottomSlope = target->z - sightZStart;
    return P_SightTrace(looker->x, looker->y, target->x, target->y);
}

// A map coordinate in fixed point, truncated; far values are clamped.
static FixedPoint P_FloatToFixed(float value)
{
    double fixed = std::trunc((double)value * FRACUNIT);
    // Written as a negated test so that NaN ends here too, before the cast.
    if (!(fixed > INT32_MIN))
        return INT32_MIN;
    return fixed >= INT32_MAX ? INT32_MAX : (FixedPoint)fixed;
}

int32_t P_CheckLineSight(const float from[3], const float to[3])
{
    sightZStart = P_FloatToFixed(from[2]);
    FixedPoint targetZ = P_FloatToFixed(to[2]);
    topSlope = targetZ + FRACUNIT - sightZStart;
    bottomSlope = targetZ - FRACUNIT - sightZStart;
    return P_SightTrace(P_FloatToFixed(from[0]), P_FloatToFixed(from[1]), P_FloatToFixed(to[0]),
                        P_FloatToFixed(to[1]));
}
