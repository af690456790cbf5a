// The engine's own movement of map objects: state changes, the position
// check, single and stepped moves, horizontal movement with friction and
// wall sliding, vertical movement with gravity, and the height re-fit.
#include "map/p_mobj.h"

#include "console/con_exec.h"
#include "core/m_fixed.h"
#include "core/qx_game.h"  // mapGravity, the gravity per tic squared
#include "core/qx_state.h"
#include "defs/def_main.h"
#include "defs/def_tables.h"
#include "map/p_blockmap.h"
#include "map/p_links.h"
#include "map/p_maputil.h"
#include "map/p_think.h"
#include "render/r_geom.h"

#include <cstdlib>

// Moves an object by proposing a place, measuring what is there, then accepting or refusing it.
// P_CheckPosition gathers floor, ceiling and blocker into the pos globals, and P_TryMove reads
// them at once to decide and to relink the object. Stepped, sliding and horizontal moves are built
// on P_TryMove, while P_ZMovement works from the floorZ and ceilingZ left in the object. The
// iterator callbacks return 1 to go on and 0 to stop. The next check overwrites the globals, so
// they must be read before anything else moves.
FixedPoint posFloorZ, posCeilingZ, posDropoffZ;
Mobj *posBlocker;
int32_t dontHitMobjs;
PlayerView playerViews[MAXPLAYERS];

//===========================================================================
// States
//===========================================================================

void P_SetState(Mobj *mobj, int32_t state)
{
    if (state < 0 || state >= stateTable.count) {
        Con_Message("P_SetState: There is no state %i.\n", state);
        return;
    }
    const State *entered = &stateTable.items[state];
    mobj->state = &stateTable.items[state];
    // One call enters one state: a state of zero tics is not followed on to its successor here.
    mobj->tics = entered->tics;
    mobj->sprite = entered->sprite;
    mobj->frame = entered->frame;
    // Still to come: the particle generators of the state
    // (PG_SpawnMobjGenerator).
    if (state < qxDefs.counts[DK_STATES].count) {
        // The execute texts lie in a second table with its own count, hence the second range test.
        // The text runs last, when the object already carries the new state's values.
        const char *execute = qxDefs.states[state].execute;
        // Definitions are data: what they run cannot write outside the
        // user directory nor name any path it likes.
        if (execute && execute[0])
            Con_ExecuteFrom(CMDO_DATA, execute, 1);
    }
}

//===========================================================================
// The position check
//===========================================================================

struct PositionCheck {
    Mobj *mobj;
    // The mover's square at the tested place, not at its present one.
    FixedBox box;
    FixedPoint x, y, z, height;
    // These start from the sector under the tested centre and are then adjusted by the objects and
    // lines the box touches.
    FixedPoint floorZ, ceilingZ, dropoffZ;
};

// Tests one object against the mover's box. Without a height test a solid object blocks at any
// height, as if it were endlessly tall; with one, the mover may pass over or under it, stand on it
// or walk out of it.
static int32_t PIT_CheckThing(Mobj *thing, void *data)
{
    PositionCheck *check = (PositionCheck *)data;
    Mobj *mover = check->mobj;
    if (thing == mover || !(thing->flags & MF_SOLID))
        return 1;
    int32_t heightMatters = 0;
    if (check->z != DDMAXINT && (mover->player || (thing->flags & MF_NO_GRAVITY))) {
        // The comparisons are strict, so a mover whose feet are exactly at the other's top is not
        // passed over here but goes on to the standing test below, which needs that contact to set
        // onMobj.
        if (check->z + check->height < thing->z || thing->z + thing->height < check->z)
            return 1;
        heightMatters = 1;
    }
    // Both objects are squares, so they overlap only when the centres are closer than the summed
    // radii on both axes. Radii of 16 and 20 units give a reach of 36, and a distance of exactly
    // 36 is still free.
    FixedPoint reach = thing->radius + mover->radius;
    if (std::abs(thing->x - check->x) >= reach || std::abs(thing->y - check->y) >= reach)
        return 1;
    if (!heightMatters)
        return 0;
    FixedPoint top = thing->z + thing->height;
    // Feet at most one step below the top count as standing on the object. With a top at 56 units
    // the limit is 32: a mover at 40 gets a floor of 56, one at 20 goes on to the blocking tests.
    if (check->z >= top - MAXSTEP) {
        mover->onMobj = thing;
        check->floorZ = top;
        return 1;
    }
    // A player may always walk away from what it overlaps.
    if (mover->player && mover->momZ >= -0xBFFFF &&
        P_ApproxDistance(thing->x - mover->x, thing->y - mover->y) <
            P_ApproxDistance(thing->x - check->x, thing->y - check->y))
        return 1;
    // Reached when heights were compared and the mover neither stands on the object nor walks away
    // from it. P_BlockedPiece later uses this pointer to tell an object from a wall.
    posBlocker = thing;
    return 0;
}

// Tests one line against the mover's box and narrows the vertical opening by it. Lines outside the
// box, or with the whole box on one side, are skipped.
static int32_t PIT_CheckLine(Line *line, void *data)
{
    PositionCheck *check = (PositionCheck *)data;
    FixedBox lineBox;
    P_LineVertexBox(line, &lineBox);
    if (!P_FixedBoxesOverlap(&check->box, &lineBox) || P_BoxOnLineSide(&check->box, line) != -1)
        return 1;
    // Set ahead of the tests and cleared at the end, so that either early return of 0 leaves it at
    // 1. As a 0 also stops the search, the flag survives only for a line that blocked.
    check->mobj->wallHit = 1;
    if (!line->backSector)
        return 0;
    // A missile passes a two-sided line flagged as blocking; the height of the opening still
    // limits it.
    if ((line->flags & LF_BLOCKING) && !(check->mobj->flags & MF_MISSILE))
        return 0;
    // P_LineOpening leaves its answer in openTop, openBottom and lowFloor, which must be used
    // before the next call replaces them.
    P_LineOpening(line);
    if (openTop < check->ceilingZ)
        check->ceilingZ = openTop;
    if (openBottom > check->floorZ)
        check->floorZ = openBottom;
    if (lowFloor < check->dropoffZ)
        check->dropoffZ = lowFloor;
    check->mobj->wallHit = 0;
    return 1;
}

// The blockmap columns and rows a box covers.
struct BlockCellRange {
    int32_t left, right, bottom, top;
};

// The margin widens the search on all four sides, to reach objects whose centres lie outside the
// box but whose radius extends into it.
static BlockCellRange P_BoxCells(const FixedBox &box, FixedPoint margin)
{
    return {P_BlockColumn(box.left - margin), P_BlockColumn(box.right + margin),
            P_BlockRow(box.bottom - margin), P_BlockRow(box.top + margin)};
}

// Visits the cells column by column, both ends included, and stops at the first 0 from the
// iterator. It is a template so that the thing and line iterators can share the loop.
template <typename F, typename T>
static int32_t P_EachCell(const BlockCellRange &cells,
                          int32_t (*iterator)(int32_t, int32_t, F, void *), F function, T *data)
{
    for (int32_t x = cells.left; x <= cells.right; x++) {
        for (int32_t y = cells.bottom; y <= cells.top; y++) {
            if (!iterator(x, y, function, data))
                return 0;
        }
    }
    return 1;
}

// Objects are tested before lines because PIT_CheckThing assigns floorZ outright while
// PIT_CheckLine only raises it; the other way round, a higher floor found at a line could be lost.
// A blocking object ends the check before any line is seen.
static int32_t P_RunPositionCheck(PositionCheck *check)
{
    validCount++;
    if (!dontHitMobjs &&
        !P_EachCell(P_BoxCells(check->box, MAXRADIUS), P_BlockThingsIterator, PIT_CheckThing, check))
        return 0;
    return P_EachCell(P_BoxCells(check->box, 0), P_BlockLinesIterator, PIT_CheckLine, check);
}

// Measures the place without moving the object, though it does rewrite its onMobj and wallHit. The
// box is filled in the order top, bottom, left, right.
int32_t P_CheckPosition(Mobj *mobj, FixedPoint x, FixedPoint y, FixedPoint z)
{
    posBlocker = nullptr;
    mobj->onMobj = nullptr;
    mobj->wallHit = 0;
    PositionCheck check = {mobj, {y + mobj->radius, y - mobj->radius, x - mobj->radius,
                                  x + mobj->radius},
                           x, y, z, mobj->height, 0, 0, 0};
    const Sector *sector = R_SubsectorAtPoint(x, y)->sector;
    check.floorZ = check.dropoffZ = sector->floorHeight;
    check.ceilingZ = sector->ceilingHeight;
    int32_t result = P_RunPositionCheck(&check);
    // Published even when the check failed, because P_TryMove may still accept the place. After an
    // early stop they cover only what was visited up to then.
    posFloorZ = check.floorZ;
    posCeilingZ = check.ceilingZ;
    posDropoffZ = check.dropoffZ;
    return result;
}

//===========================================================================
// Moves
//===========================================================================

static int32_t P_FitsAt(const Mobj *mobj, FixedPoint z)
{
    // Two tests of room: the whole gap must hold the object, and so must the space above its feet.
    // A gap of 64 units holds a height of 56, but with the feet 10 above the floor only 54 remain
    // and the move is refused.
    if (posCeilingZ - posFloorZ < mobj->height || posCeilingZ - z < mobj->height)
        return 0;
    if (!mobj->player)
        return z >= posFloorZ;
    // A player may be up to one step below the new floor: at z 0 a floor of 16 is accepted, one of
    // 25 is not. The move leaves z as asked, and P_ZMovement raises it afterwards.
    return posFloorZ - z <= MAXSTEP;
}

// Checks the place and, if it is accepted, moves the object there with its links. A move to the
// present place succeeds at once without a check, so the pos heights then still belong to an
// earlier one.
int32_t P_TryMove(Mobj *mobj, FixedPoint x, FixedPoint y, FixedPoint z)
{
    posBlocker = nullptr;
    if (x == mobj->x && y == mobj->y && z == mobj->z)
        return 1;
    int32_t clear = P_CheckPosition(mobj, x, y, z);
    if (!mobj->player || !(mobj->player->flags & PF_NO_CLIP)) {
        // A failed check is let through when the object stands on another one and no wall was hit.
        // A player with PF_NO_CLIP skips both refusals but still takes the heights just measured.
        if (!clear && (!mobj->onMobj || mobj->wallHit))
            return 0;
        if (!P_FitsAt(mobj, z))
            return 0;
    }
    // Notes which lists hold the object, before it is unlinked, so that one kept out of the sector
    // list or block ring is not put into it by moving. The coordinates change between unlinking
    // and linking, as the links depend on them.
    int32_t links = (mobj->sectorPrev ? PTL_SECTOR_LIST : 0) | (mobj->blockNext ? PTL_BLOCK_RING : 0);
    P_UnsetThingPosition(mobj);
    mobj->floorZ = posFloorZ;
    mobj->ceilingZ = posCeilingZ;
    mobj->x = x;
    mobj->y = y;
    mobj->z = z;
    P_SetThingPosition(mobj, links);
    return 1;
}

static int32_t P_IsLargerThan(const FixedPoint v[3], FixedPoint limit)
{
    return std::abs(v[0]) > limit || std::abs(v[1]) > limit || std::abs(v[2]) > limit;
}

// Halving all three parts together keeps the direction of the move.
static void P_Halve(FixedPoint v[3])
{
    for (int32_t i = 0; i < 3; i++)
        v[i] /= 2;
}

// Takes the largest step that fits under the limit, then looks again at what is left. A move of
// 100 units along x goes 25, 18.75, 28.125 and 28.125 when nothing is in the way.
int32_t P_StepMove(Mobj *mobj, FixedPoint dx, FixedPoint dy, FixedPoint dz)
{
    FixedPoint remaining[3] = {dx, dy, dz};
    int32_t whole = 1;
    while (remaining[0] || remaining[1] || remaining[2]) {
        FixedPoint step[3] = {remaining[0], remaining[1], remaining[2]};
        while (P_IsLargerThan(step, MAXMOVE))
            P_Halve(step);
        if (!step[0] && !step[1] && !step[2])
            break;
        while (!P_TryMove(mobj, mobj->x + step[0], mobj->y + step[1], mobj->z + step[2])) {
            whole = 0;
            FixedPoint half[3] = {step[0] / 2, step[1] / 2, step[2] / 2};
            // Gives up once the next half would be no more than 512, which is 1/128 of a unit, on
            // each axis. This bounds the search for the contact point.
            if (!P_IsLargerThan(half, 512))
                return 0;
            for (int32_t i = 0; i < 3; i++) {
                // The failed step becomes all that is left to do, and what lay beyond it is
                // dropped. If 16 units fail and 8 succeed, the other 8 are tried next, so the
                // object closes in on the obstacle.
                remaining[i] = step[i];
                step[i] = half[i];
            }
        }
        for (int32_t i = 0; i < 3; i++)
            remaining[i] -= step[i];
    }
    return whole;
}

//===========================================================================
// Sliding
//===========================================================================

struct Slide {
    Mobj *mobj;
    FixedPoint bestFrac;
    Line *bestLine;
    FixedPoint moveX, moveY;
};
// Shared by the slide functions because the traverse callback receives only the intercept and has
// no data pointer.
static Slide slide;

// Keeps the nearest line the object could not pass. A one-sided line seen from its back is
// ignored, and a two-sided one is passed if the object fits through and the step up is at most
// MAXSTEP.
static int32_t PTR_SlideTraverse(Intercept *in)
{
    if (!in->isALine)
        Con_Error("PTR_SlideTraverse: not a line?");
    Line *line = in->d.line;
    const Mobj *mobj = slide.mobj;
    if (!(line->flags & LF_TWO_SIDED)) {
        if (P_PointOnLineSide(mobj->x, mobj->y, line))
            return 1;
    } else {
        P_LineOpening(line);
        if (openRange >= mobj->height && openTop - mobj->z >= mobj->height &&
            openBottom - mobj->z <= MAXSTEP)
            return 1;
    }
    // Compared across all three corner traces, so a later corner replaces the line only if it hits
    // sooner.
    if (in->frac < slide.bestFrac) {
        slide.bestFrac = in->frac;
        slide.bestLine = line;
    }
    return 0;
}

// A BinAngle of a direction; the renderer's view origin is kept.
static BinAngle P_DirectionAngle(FixedPoint dx, FixedPoint dy)
{
    FixedPoint savedX = viewX, savedY = viewY;
    BinAngle angle = R_AngleBetweenPoints(0, 0, dx, dy);
    viewX = savedX;
    viewY = savedY;
    return angle;
}

// Turns the slide move along the line.
static void P_HitSlideLine(const Line *line)
{
    if (line->slopeType == ST_HORIZONTAL) {
        slide.moveY = 0;
        return;
    }
    if (line->slopeType == ST_VERTICAL) {
        slide.moveX = 0;
        return;
    }
    BinAngle lineAngle = P_DirectionAngle(line->dx, line->dy);
    // From the back side the line is taken in the opposite direction, a half turn added, so the
    // angles below are measured alike from both sides.
    if (P_PointOnLineSide(slide.mobj->x, slide.mobj->y, line))
        lineAngle += 0x80000000u;
    BinAngle delta = P_DirectionAngle(slide.moveX, slide.moveY) - lineAngle;
    if (delta > 0x80000000u)
        delta += 0x80000000u;
    FixedPoint length = P_ApproxDistance(slide.moveX, slide.moveY);
    // Projects the move onto the line. Ten units due north against a line at 45 degrees have a
    // delta of 45, giving a length of about 7.07 and a new move of about 5 east and 5 north.
    FixedPoint newLength = FixedMul(length, fineCosine[delta >> FINE_ANGLE_SHIFT]);
    slide.moveX = FixedMul(newLength, fineCosine[lineAngle >> FINE_ANGLE_SHIFT]);
    slide.moveY = FixedMul(newLength, fineSine[lineAngle >> FINE_ANGLE_SHIFT]);
}

// Traces the leading corners along the momentum for the nearest wall.
static void P_FindSlideLine(Mobj *mobj)
{
    FixedPoint r = mobj->radius;
    FixedPoint leadX = mobj->momX > 0 ? mobj->x + r : mobj->x - r;
    FixedPoint trailX = mobj->momX > 0 ? mobj->x - r : mobj->x + r;
    FixedPoint leadY = mobj->momY > 0 ? mobj->y + r : mobj->y - r;
    FixedPoint trailY = mobj->momY > 0 ? mobj->y - r : mobj->y + r;
    // One more than a full move, meaning no wall found; P_SlideMove compares with this very value.
    slide.bestFrac = FRACUNIT + 1;
    // Three corners of the box are enough: the fourth trails on both axes.
    const FixedPoint starts[3][2] = {{leadX, leadY}, {trailX, leadY}, {leadX, trailY}};
    for (const auto &start : starts)
        P_PathTraverse(start[0], start[1], start[0] + mobj->momX, start[1] + mobj->momY,
                       PT_ADD_LINES, PTR_SlideTraverse);
}

static void P_SlideMove(Mobj *mobj)
{
    slide.mobj = mobj;
    for (int32_t attempt = 0; attempt < 2; attempt++) {
        P_FindSlideLine(mobj);
        // With no wall found, the loop ends in the attempt to move on each axis alone.
        if (slide.bestFrac == FRACUNIT + 1)
            break;
        // Stops 1/32 of the move short of the wall, so that the object does not end up touching
        // it. With a hit at 0x8000 it first advances 0x7800, about 0.47 of its momentum.
        FixedPoint frac = slide.bestFrac - 0x800;
        if (frac > 0 && !P_TryMove(mobj, mobj->x + FixedMul(mobj->momX, frac),
                                   mobj->y + FixedMul(mobj->momY, frac), mobj->z))
            break;
        // The share of the momentum left for sliding: a hit at 0x8000 leaves 0x7800. From 0xF800
        // on nothing is left, and the slide ends with the momentum unchanged.
        FixedPoint remaining = 0xF800 - slide.bestFrac;
        if (remaining > FRACUNIT)
            remaining = FRACUNIT;
        if (remaining <= 0)
            return;
        slide.moveX = FixedMul(mobj->momX, remaining);
        slide.moveY = FixedMul(mobj->momY, remaining);
        P_HitSlideLine(slide.bestLine);
        // The turned move becomes the momentum, so if it is blocked as well, the second attempt
        // traces along the new direction and can find the other wall of a corner.
        mobj->momX = slide.moveX;
        mobj->momY = slide.moveY;
        if (P_TryMove(mobj, mobj->x + slide.moveX, mobj->y + slide.moveY, mobj->z))
            return;
    }
    // The stair step: each axis alone.
    if (!P_TryMove(mobj, mobj->x, mobj->y + mobj->momY, mobj->z))
        P_TryMove(mobj, mobj->x + mobj->momX, mobj->y, mobj->z);
}

//===========================================================================
// Horizontal and vertical movement
//===========================================================================

static FixedPoint P_ClampMove(FixedPoint value)
{
    return value > MAXMOVE ? MAXMOVE : value < -MAXMOVE ? -MAXMOVE : value;
}

// After a piece that did not fit: a player slides or tries each axis.
static void P_BlockedPiece(Mobj *mobj, FixedPoint tryX, FixedPoint tryY)
{
    if (!mobj->player) {
        mobj->momX = mobj->momY = 0;
        return;
    }
    // The blocker is read before any new attempt, since P_TryMove resets it. Null is taken as a
    // wall and leads to a slide; for an object the y move alone is tried first, then x, and the
    // momentum of the refused axis is dropped.
    if (!posBlocker)
        P_SlideMove(mobj);
    else if (P_TryMove(mobj, mobj->x, tryY, mobj->z))
        mobj->momX = 0;
    else if (P_TryMove(mobj, tryX, mobj->y, mobj->z))
        mobj->momY = 0;
    else
        mobj->momX = mobj->momY = 0;
}

static void P_ApplyFriction(Mobj *mobj, const PlayerMove *move)
{
    if (mobj->flags & MF_MISSILE)
        return;
    // In the air there is no friction, unless the object flies or stands on another.
    if (mobj->z > mobj->floorZ && !mobj->onMobj && !(mobj->flags & MF_FLY))
        return;
    int32_t still = mobj->momX > -STOPSPEED && mobj->momX < STOPSPEED &&
                    mobj->momY > -STOPSPEED && mobj->momY < STOPSPEED;
    // Slow momentum is cut to zero only without input; otherwise a player starting from rest could
    // be held at a standstill. A null record counts as no input.
    if (still && (!move || (!move->forwardMove && !move->sideMove))) {
        mobj->momX = mobj->momY = 0;
        return;
    }
    FixedPoint friction = move ? move->friction : DEFAULT_FRICTION;
    // Friction is a factor per call: with the default, 8 units become 7.25.
    mobj->momX = FixedMul(mobj->momX, friction);
    mobj->momY = FixedMul(mobj->momY, friction);
}

void P_XYMovement(Mobj *mobj, const PlayerMove *move)
{
    if (!mobj->momX && !mobj->momY)
        return;
    mobj->momX = P_ClampMove(mobj->momX);
    mobj->momY = P_ClampMove(mobj->momY);
    // Copies, so a slide or stop that changes the momentum does not alter the pieces still to
    // come. Each piece starts from wherever the previous one left the object.
    FixedPoint moveX = mobj->momX, moveY = mobj->momY;
    do {
        FixedPoint pieceX = moveX, pieceY = moveY;
        if (moveX > MAXMOVE / 2 || moveY > MAXMOVE / 2) {
            pieceX = moveX / 2;
            pieceY = moveY / 2;
        }
        moveX -= pieceX;
        moveY -= pieceY;
        FixedPoint tryX = mobj->x + pieceX, tryY = mobj->y + pieceY;
        if (!P_TryMove(mobj, tryX, tryY, mobj->z))
            P_BlockedPiece(mobj, tryX, tryY);
    } while (moveX || moveY);
    P_ApplyFriction(mobj, move);
}

static PlayerView *P_ViewOf(const Mobj *mobj)
{
    if (!mobj->player)
        return nullptr;
    // The distance from the first player's record is the player number; one outside the array
    // yields no view.
    ptrdiff_t number = mobj->player - QX_GetPlayer(0);
    return number >= 0 && number < MAXPLAYERS ? &playerViews[number] : nullptr;
}

// The end of a fall on a floor or an object.
static void P_Land(Mobj *mobj)
{
    if (mobj->momZ >= 0)
        return;
    PlayerView *view = P_ViewOf(mobj);
    // Only a fall faster than eight times the gravity dips the view. With a gravity of 1 unit,
    // landing at -16 sets a delta of -2.
    if (view && mobj->momZ < -mapGravity * 8)
        view->delta = mobj->momZ >> 3;
    mobj->momZ = 0;
}

void P_ZMovement(Mobj *mobj)
{
    PlayerView *view = P_ViewOf(mobj);
    // The object was moved onto a step and is about to be lifted. Lowering the view by the same
    // amount keeps the eye from jumping: a step of 16 takes the height from 41 to 25 and sets a
    // delta of 2 to bring it back.
    if (view && mobj->z < mobj->floorZ) {
        view->height -= mobj->floorZ - mobj->z;
        view->delta = (VIEWHEIGHT - view->height) >> 3;
    }
    mobj->z += mobj->momZ;
    const Mobj *under = mobj->onMobj;
    if (under && mobj->z <= under->z + under->height) {
        P_Land(mobj);
        // Momentum is still there only when the object is rising, and then it must not be pulled
        // back onto the one below.
        if (!mobj->momZ)
            mobj->z = under->z + under->height;
    }
    if (mobj->z <= mobj->floorZ) {
        P_Land(mobj);
        mobj->z = mobj->floorZ;
    } else if (mobj->flags & MF_LOW_GRAVITY) {
        // A fall from rest starts with twice the pull; later tics add it once. As z was already
        // moved above, the new momentum first shows in the next call.
        mobj->momZ = mobj->momZ ? mobj->momZ - (mapGravity >> 3) : -(mapGravity >> 3) * 2;
    } else if (!(mobj->flags & MF_NO_GRAVITY)) {
        mobj->momZ = mobj->momZ ? mobj->momZ - mapGravity : -mapGravity * 2;
    }
    // The ceiling comes last and so wins over the floor when the gap is too small for the object.
    if (mobj->z + mobj->height > mobj->ceilingZ) {
        if (mobj->momZ > 0)
            mobj->momZ = 0;
        mobj->z = mobj->ceilingZ - mobj->height;
    }
}

//===========================================================================
// Height clipping
//===========================================================================

int32_t P_HeightClip(Mobj *mobj)
{
    // Still to come: demo playback, during which the console player's
    // object is left alone.
    int32_t onFloor = mobj->floorZ >= mobj->z;
    // Called for its heights, so the result is ignored. Whether the object was on the floor had to
    // be noted before, as floorZ is replaced next: a standing object follows the floor up or down,
    // another is only pushed down by the ceiling.
    P_CheckPosition(mobj, mobj->x, mobj->y, mobj->z);
    mobj->floorZ = posFloorZ;
    mobj->ceilingZ = posCeilingZ;
    if (onFloor)
        mobj->z = mobj->floorZ;
    else if (mobj->ceilingZ < mobj->z + mobj->height)
        mobj->z = mobj->ceilingZ - mobj->height;
    // Still to come: a network client copies a player's object to its
    // client object here.
    return mobj->ceilingZ - mobj->floorZ >= mobj->height;
}

static int32_t PIT_ClipMobj(Mobj *mobj, void *data)
{
    if (!P_HeightClip(mobj))
        *(int32_t *)data = 1;
    // Goes on after an object that no longer fits, so the rest of the sector is re-fitted too.
    return 1;
}

int32_t P_ClipSectorMobjs(Sector *sector)
{
    int32_t crushed = 0;
    validCount++;
    P_SectorTouchingThingsIterator(sector, PIT_ClipMobj, &crushed);
    return crushed;
}
