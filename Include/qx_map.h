// The engine parts of the map element records, the thinker head and the
// blockmap records that the engine shares with the game. Every record of the
// game's map arrays begins with its engine part; the engine steps through an
// array by the byte size the game declares, never by the sizes below.
// Field order and widths are an interface; the offsets below settle them.
#ifndef QX_MAP_H
#define QX_MAP_H

#include "qx_types.h"


struct Mobj;
struct Sector;
struct Subsector;
struct Polyobj;
struct State;   // a runtime state of the definitions' tables
struct Player;  // one of the players shared by engine and game

//===========================================================================
// Thinkers
//===========================================================================

struct Thinker;
typedef void (*ThinkerFunc)(struct Thinker *thinker);

// A thinker's function set to this is removed by the next thinker run.
#define THINKER_REMOVED ((ThinkerFunc)(intptr_t)-1)

// The head of everything that runs once per tic: a ring around the sentinel
// thinkerCap. A null function is inert.
typedef struct Thinker {
    struct Thinker *prev, *next;
    ThinkerFunc function;
    uint16_t id;  // the mobj ID of a map object, 0 for any other thinker
} Thinker;
QX_OFFSET(Thinker, prev, 0);
QX_OFFSET(Thinker, next, 8);
QX_OFFSET(Thinker, function, 16);
QX_OFFSET(Thinker, id, 24);
QX_SIZE(Thinker, 32);

//===========================================================================
// Map objects
//===========================================================================

// The leading fields of a map object. Blockmap ring roots, the sound origins
// of sectors and the start spots of polyobjects are laid out the same, so
// code that takes a Mobj pointer may read them as far as these fields.
#define QX_MOBJ_HEAD                     \
    Thinker thinker; /* id = mobj ID */ \
    FixedPoint x, y, z;                  \
    struct Mobj *blockNext, *blockPrev; /* ring of the blockmap cell */

typedef struct MobjHead {
    QX_MOBJ_HEAD
} MobjHead;
QX_OFFSET(MobjHead, thinker, 0);
QX_OFFSET(MobjHead, x, 32);
QX_OFFSET(MobjHead, y, 36);
QX_OFFSET(MobjHead, z, 40);
QX_OFFSET(MobjHead, blockNext, 48);
QX_OFFSET(MobjHead, blockPrev, 56);
QX_SIZE(MobjHead, 64);

// The root of one blockmap cell's ring of map objects; an empty ring points
// to itself both ways.
typedef MobjHead BlockRing;

// Engine flags of a map object.
#define MF_DONT_DRAW 0x1        // the renderer skips it (the viewer's own body)
#define MF_ALPHA_LOW 0x2        // its sprite is drawn at alpha 51
#define MF_ALPHA_HIGH 0x4       // its sprite is drawn at alpha 160
#define MF_ADDITIVE 0x8         // its sprite is added (rend-sprite-blend)
#define MF_SPRITE_ALIGN 0x10    // its sprite lies in the view plane
#define MF_FIT_TOP 0x20         // its sprite is kept below the ceiling
#define MF_NO_FIT_BOTTOM 0x40   // its sprite may sink into the floor
#define MF_BOB 0x40000          // floats up and down (R_GetBobOffset)
#define MF_TRANSLATED 0x1C000000  // colour translation bits; the class is in MF_TRANS_CLASS
#define MF_TRANSLATED_SHIFT 26
#define MF_TRANS_CLASS 0x30000
#define MF_TRANS_CLASS_SHIFT 16
#define MF_LOW_GRAVITY 0x80000  // falls at one eighth of the gravity
#define MF_MISSILE 0x100000     // passes blocking lines; no friction
#define MF_FLY 0x200000         // keeps friction in the air
#define MF_NO_GRAVITY 0x400000  // does not fall; collides in height like a player
#define MF_SOLID 0x20000000     // blocks objects and moving polyobjects

// The engine part of a map object; the game's record continues after it.
typedef struct Mobj {
    QX_MOBJ_HEAD
    uint16_t lineRoot;         // root of its line-link ring in the object pile, 0 = none
    struct Mobj *sectorNext;   // next in the sector's thing list
    struct Mobj **sectorPrev;  // the pointer that points here; null = in no list
    struct Subsector *subsector;
    FixedPoint momX, momY, momZ;
    BinAngle angle;
    int32_t sprite, frame;
    FixedPoint radius, height;
    uint32_t flags;  // MF_ bits and the game's
    FixedPoint floorClip;
    int32_t gameWord;  // the game's; not used by the engine
    int32_t type;      // thing number
    struct State *state;
    int32_t tics;
    FixedPoint floorZ, ceilingZ;
    struct Mobj *onMobj;  // the object it stands on
    int32_t wallHit;      // a position check found a crossing line
    struct Player *player;
    // The renderer's: a short-range visual offset and the upper 16 bits of
    // the angle last drawn.
    int16_t visualOffset[3];
    uint16_t visualAngle;
    int32_t selector;    // model selector
    int32_t validCount;  // visit stamp
    int32_t light;       // LumObj index of this frame, 0 = none
    uint8_t halo;        // halo fade
    uint8_t translucency;
} Mobj;
QX_OFFSET(Mobj, thinker, 0);
QX_OFFSET(Mobj, x, 32);
QX_OFFSET(Mobj, blockNext, 48);
QX_OFFSET(Mobj, blockPrev, 56);
QX_OFFSET(Mobj, lineRoot, 64);
QX_OFFSET(Mobj, sectorNext, 72);
QX_OFFSET(Mobj, sectorPrev, 80);
QX_OFFSET(Mobj, subsector, 88);
QX_OFFSET(Mobj, momX, 96);
QX_OFFSET(Mobj, angle, 108);
QX_OFFSET(Mobj, sprite, 112);
QX_OFFSET(Mobj, radius, 120);
QX_OFFSET(Mobj, flags, 128);
QX_OFFSET(Mobj, floorClip, 132);
QX_OFFSET(Mobj, gameWord, 136);
QX_OFFSET(Mobj, type, 140);
QX_OFFSET(Mobj, state, 144);
QX_OFFSET(Mobj, tics, 152);
QX_OFFSET(Mobj, floorZ, 156);
QX_OFFSET(Mobj, onMobj, 168);
QX_OFFSET(Mobj, wallHit, 176);
QX_OFFSET(Mobj, player, 184);
QX_OFFSET(Mobj, visualOffset, 192);
QX_OFFSET(Mobj, visualAngle, 198);
QX_OFFSET(Mobj, selector, 200);
QX_OFFSET(Mobj, validCount, 204);
QX_OFFSET(Mobj, light, 208);
QX_OFFSET(Mobj, halo, 212);
QX_OFFSET(Mobj, translucency, 213);
QX_SIZE(Mobj, 216);

//===========================================================================
// Map elements
//===========================================================================

typedef struct Vertex {
    FixedPoint x, y;
} Vertex;
QX_OFFSET(Vertex, y, 4);
QX_SIZE(Vertex, 8);

#define LF_BLOCKING 0x1   // blocks objects that are not missiles
#define LF_TWO_SIDED 0x4

enum SlopeType { ST_HORIZONTAL, ST_VERTICAL, ST_POSITIVE, ST_NEGATIVE };

typedef struct Line {
    Vertex *v1, *v2;
    int32_t flags;  // LF_ bits and the game's
    struct Sector *frontSector;
    struct Sector *backSector;  // null for a one-sided line
    FixedPoint dx, dy;          // v2 - v1
    int32_t slopeType;
    int32_t validCount;
    int16_t sideNum[2];  // front, back (-1 = none)
    FixedBox bbox;
} Line;
QX_OFFSET(Line, v1, 0);
QX_OFFSET(Line, v2, 8);
QX_OFFSET(Line, flags, 16);
QX_OFFSET(Line, frontSector, 24);
QX_OFFSET(Line, backSector, 32);
QX_OFFSET(Line, dx, 40);
QX_OFFSET(Line, slopeType, 48);
QX_OFFSET(Line, validCount, 52);
QX_OFFSET(Line, sideNum, 56);
QX_OFFSET(Line, bbox, 60);
QX_SIZE(Line, 80);

typedef struct Side {
    FixedPoint textureOffset;
    FixedPoint rowOffset;
    int16_t topTexture, bottomTexture, midTexture;
    struct Sector *sector;
} Side;
QX_OFFSET(Side, rowOffset, 4);
QX_OFFSET(Side, topTexture, 8);
QX_OFFSET(Side, bottomTexture, 10);
QX_OFFSET(Side, midTexture, 12);
QX_OFFSET(Side, sector, 16);
QX_SIZE(Side, 24);

enum { PLN_FLOOR, PLN_CEILING };

// A sector plane's movement as the network carries it, and the offsets of
// its flat.
typedef struct SectorPlane {
    FixedPoint destination;  // height the plane moves to
    FixedPoint speed;
    FixedPoint texMove[2];  // flat movement x, y per tic
    float texOffset[2];     // flat offsets x, y, map units
} SectorPlane;
QX_OFFSET(SectorPlane, speed, 4);
QX_OFFSET(SectorPlane, texMove, 8);
QX_OFFSET(SectorPlane, texOffset, 16);
QX_SIZE(SectorPlane, 24);

// Indexes of a sector's reverb values, each 0..1.
enum { SRD_VOLUME, SRD_SPACE, SRD_DECAY, SRD_DAMPING, NUM_REVERB_DATA };

typedef struct Sector {
    FixedPoint floorHeight, ceilingHeight;
    int16_t floorPic, ceilingPic;
    int16_t lightLevel;
    uint8_t rgb[3];
    int32_t validCount;
    struct Mobj *thingList;
    int32_t lineCount;
    struct Line **lines;
    // Beyond the map data:
    int32_t skyFix;             // whole map units added above a sky ceiling
    SectorPlane planes[2];      // PLN_FLOOR, PLN_CEILING
    float reverb[NUM_REVERB_DATA];
    MobjHead soundOrigin;       // emitter of the sector's sounds (mobj ID 0)
} Sector;
QX_OFFSET(Sector, ceilingHeight, 4);
QX_OFFSET(Sector, floorPic, 8);
QX_OFFSET(Sector, ceilingPic, 10);
QX_OFFSET(Sector, lightLevel, 12);
QX_OFFSET(Sector, rgb, 14);
QX_OFFSET(Sector, validCount, 20);
QX_OFFSET(Sector, thingList, 24);
QX_OFFSET(Sector, lineCount, 32);
QX_OFFSET(Sector, lines, 40);
QX_OFFSET(Sector, skyFix, 48);
QX_OFFSET(Sector, planes, 52);
QX_OFFSET(Sector, reverb, 100);
QX_OFFSET(Sector, soundOrigin, 120);
QX_SIZE(Sector, 184);

typedef struct Seg {
    Vertex *v1, *v2;
    float length;       // map units
    FixedPoint offset;  // along the line, to the seg's start
    Side *side;
    Line *line;  // null for a seg of no line
    struct Sector *frontSector;
    struct Sector *backSector;
    int32_t reserved;  // not used by the engine
    BinAngle angle;
} Seg;
QX_OFFSET(Seg, v2, 8);
QX_OFFSET(Seg, length, 16);
QX_OFFSET(Seg, offset, 20);
QX_OFFSET(Seg, side, 24);
QX_OFFSET(Seg, line, 32);
QX_OFFSET(Seg, frontSector, 40);
QX_OFFSET(Seg, backSector, 48);
QX_OFFSET(Seg, reserved, 56);
QX_OFFSET(Seg, angle, 60);
QX_SIZE(Seg, 64);

typedef struct Subsector {
    struct Sector *sector;
    uint16_t segCount;
    uint16_t firstSeg;  // index into the seg array
    struct Polyobj *polyobj;
    // The convex polygon, built by the renderer's level setup.
    uint8_t numVertices;
    Vec2 *vertices;
    FloatBox bbox;
    Vec2 midPoint;
    int32_t flags;
} Subsector;
QX_OFFSET(Subsector, segCount, 8);
QX_OFFSET(Subsector, firstSeg, 10);
QX_OFFSET(Subsector, polyobj, 16);
QX_OFFSET(Subsector, numVertices, 24);
QX_OFFSET(Subsector, vertices, 32);
QX_OFFSET(Subsector, bbox, 40);
QX_OFFSET(Subsector, midPoint, 56);
QX_OFFSET(Subsector, flags, 64);
QX_SIZE(Subsector, 72);

#define NF_SUBSECTOR 0x8000  // a node child with it is a subsector number

typedef struct Node {
    FixedPoint x, y, dx, dy;  // partition line
    FixedBox bbox[2];         // of the right and the left child
    uint16_t children[2];     // right (front), left (back)
} Node;
QX_OFFSET(Node, dy, 12);
QX_OFFSET(Node, bbox, 16);
QX_OFFSET(Node, children, 48);
QX_SIZE(Node, 52);

// Rows and columns of the polyobject blockmap that a polyobject covers.
typedef struct BlockBox {
    int32_t top, bottom, left, right;
} BlockBox;

typedef struct Polyobj {
    int32_t segCount;
    Seg **segs;
    int32_t validCount;
    MobjHead startSpot;  // rotation centre and sound emitter (mobj ID 0)
    BinAngle angle;
    Vertex *basePoints;  // per seg: its first vertex at angle 0, relative to the start spot
    Vertex *prevPoints;  // per seg: its first vertex before the last move
    int32_t tag;
    BlockBox blockBox;
    void *mover;  // the game's thinker that moves it
    // The move the network carries.
    FixedPoint destX, destY;
    FixedPoint speed;
    BinAngle destAngle;  // (BinAngle)-1 = no rotation target
    BinAngle angleSpeed;
} Polyobj;
QX_OFFSET(Polyobj, segs, 8);
QX_OFFSET(Polyobj, validCount, 16);
QX_OFFSET(Polyobj, startSpot, 24);
QX_OFFSET(Polyobj, angle, 88);
QX_OFFSET(Polyobj, basePoints, 96);
QX_OFFSET(Polyobj, prevPoints, 104);
QX_OFFSET(Polyobj, tag, 112);
QX_OFFSET(Polyobj, blockBox, 116);
QX_OFFSET(Polyobj, mover, 136);
QX_OFFSET(Polyobj, destX, 144);
QX_OFFSET(Polyobj, speed, 152);
QX_OFFSET(Polyobj, destAngle, 156);
QX_OFFSET(Polyobj, angleSpeed, 160);
QX_SIZE(Polyobj, 168);

//===========================================================================
// Blockmap
//===========================================================================

// One entry of a polyobject blockmap cell's list; a null polyobject marks an
// entry emptied by an unlink, ready for reuse.
typedef struct PolyBlockLink {
    Polyobj *polyobj;
    struct PolyBlockLink *next, *prev;
} PolyBlockLink;
QX_OFFSET(PolyBlockLink, next, 8);
QX_OFFSET(PolyBlockLink, prev, 16);
QX_SIZE(PolyBlockLink, 24);

// Callbacks of the cell iterators: 0 stops the iteration.
typedef int32_t (*LineIterFunc)(Line *line, void *data);
typedef int32_t (*PolyobjIterFunc)(Polyobj *polyobj, void *data);

//===========================================================================
// Traces, iterators and polyobject blocking
//===========================================================================

// A line in point-and-direction form.
typedef struct DivLine {
    FixedPoint x, y, dx, dy;
} DivLine;
QX_SIZE(DivLine, 16);

// One crossing of a trace: a line or a map object at a fraction along it
// (0 at the start, FRACUNIT at the end).
typedef struct Intercept {
    FixedPoint frac;
    int32_t isALine;
    union {
        struct Mobj *mobj;
        Line *line;
    } d;
} Intercept;
QX_OFFSET(Intercept, isALine, 4);
QX_OFFSET(Intercept, d, 8);
QX_SIZE(Intercept, 16);

// Flags of P_SetThingPosition.
#define PTL_SECTOR_LIST 0x1   // link into the sector's thing list
#define PTL_BLOCK_RING 0x2    // link into the blockmap cell's ring
#define PTL_NO_LINE_LINKS 0x4 // leave the line links alone

// Flags of P_PathTraverse.
#define PT_ADD_LINES 0x1
#define PT_ADD_THINGS 0x2
#define PT_EARLY_OUT 0x4  // stop at the first one-sided line

typedef int32_t (*MobjIterFunc)(struct Mobj *mobj, void *data);
typedef int32_t (*SectorIterFunc)(Sector *sector, void *data);
typedef int32_t (*TraverseFunc)(Intercept *intercept);

// Called for every map object that blocks a moving polyobject's seg.
typedef void (*PolyBlockingFunc)(struct Mobj *mobj, Seg *seg);

// A polyobject number with this bit selects the polyobject by index.
#define PO_INDEX_BIT 0x80000000u

// What a player's movement reads of its tic command.
typedef struct PlayerMove {
    int32_t forwardMove, sideMove;  // only tested for non-zero
    FixedPoint friction;
} PlayerMove;

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each export, X when built. Still to come: the P
// rows. qx_exports.h gathers every family's list into the ordinal table.
#define QX_MAP_EXPORTS(X, P) \
    X(57, P_AccurateDistance) \
    X(58, P_ApproxDistance) \
    X(59, P_PointOnLineSide) \
    X(60, P_BoxOnLineSide) \
    X(61, P_MakeDivline) \
    X(62, P_PointOnDivlineSide) \
    X(63, P_InterceptVector) \
    X(64, P_LineOpening) \
    X(65, P_GetBlockRing) \
    X(66, P_SetThingPosition) \
    X(67, P_UnsetThingPosition) \
    X(68, P_BlockLinesIterator) \
    X(69, P_BlockThingsIterator) \
    X(70, P_BlockPolyobjsIterator) \
    X(71, P_ThingLinesIterator) \
    X(72, P_ThingSectorsIterator) \
    X(73, P_LineThingsIterator) \
    X(74, P_SectorTouchingThingsIterator) \
    X(75, P_PathTraverse) \
    X(76, P_CheckSight) \
    X(77, P_LoadBlockMap) \
    X(78, P_LoadReject) \
    X(79, PO_MovePolyobj) \
    X(80, PO_RotatePolyobj) \
    X(81, PO_UnlinkPolyobj) \
    X(82, PO_LinkPolyobj) \
    X(83, PO_SetBlockingCallback) \
    X(84, P_RunThinkers) \
    X(85, P_InitThinkers) \
    X(86, P_AddThinker) \
    X(87, P_RemoveThinker) \
    X(207, P_SetState) \
    P(233, PG_SpawnDamageGenerators) \
    X(243, P_ApproxDistance3) \
    /* end of list */

// The length in map units, as a float.
QX_API float P_AccurateDistance(FixedPoint dx, FixedPoint dy);
// |dx| + |dy| - min(|dx|, |dy|) / 2.
QX_API FixedPoint P_ApproxDistance(FixedPoint dx, FixedPoint dy);
// 0 when the point is on the line's front side, 1 on its back.
QX_API int32_t P_PointOnLineSide(FixedPoint x, FixedPoint y, const Line *line);
// 0 or 1 when the box is on one side of the line, -1 when the line crosses it.
QX_API int32_t P_BoxOnLineSide(const FixedBox *box, const Line *line);
// The line's first vertex and direction.
QX_API void P_MakeDivline(const Line *line, DivLine *divline);
// 0 when the point is on the front side of the divline, 1 on its back.
QX_API int32_t P_PointOnDivlineSide(FixedPoint x, FixedPoint y, const DivLine *line);
// The fraction along the trace where the line's infinite line crosses it; 0 when parallel.
QX_API FixedPoint P_InterceptVector(const DivLine *trace, const DivLine *line);
// Sets openTop, openBottom, openRange and lowFloor for the two-sided line.
QX_API void P_LineOpening(const Line *line);
// The ring of a cell index inside the blockmap.
QX_API BlockRing *P_GetBlockRing(int32_t index);
// Links the object at its point anew: subsector, then (PTL_ flags) the sector list, the cell ring
// and, unless PTL_NO_LINE_LINKS, the line links.
QX_API void P_SetThingPosition(Mobj *mobj, int32_t flags);
// Takes the object out of everything it is linked to.
QX_API void P_UnsetThingPosition(Mobj *mobj);
// Passes each line of the cell (polyobject lines first) not yet stamped with validCount, which
// the caller advances; 0 as soon as the function returns 0, else 1 (also outside the grid).
QX_API int32_t P_BlockLinesIterator(int32_t x, int32_t y, LineIterFunc function, void *data);
// The objects of the cell's ring; 1 for a cell outside the grid. Every iterator copies what it
// visits before the calls, so a callback may move or remove objects; a 0 from a call stops it
// and it returns 0.
QX_API int32_t P_BlockThingsIterator(int32_t x, int32_t y, MobjIterFunc function, void *data);
// The same for the polyobjects linked in the cell.
QX_API int32_t P_BlockPolyobjsIterator(int32_t x, int32_t y, PolyobjIterFunc function, void *data);
// The lines the object's line links touch.
QX_API int32_t P_ThingLinesIterator(Mobj *mobj, LineIterFunc function, void *data);
// The sectors the object touches; does not advance validCount.
QX_API int32_t P_ThingSectorsIterator(Mobj *mobj, SectorIterFunc function, void *data);
// The objects linked to the line.
QX_API int32_t P_LineThingsIterator(Line *line, MobjIterFunc function, void *data);
// The objects touching the sector; does not advance validCount.
QX_API int32_t P_SectorTouchingThingsIterator(Sector *sector, MobjIterFunc function, void *data);
// The crossings (PT_ flags) from the start to the end in order of distance.
QX_API int32_t P_PathTraverse(FixedPoint x1, FixedPoint y1, FixedPoint x2, FixedPoint y2,
                              int32_t flags, TraverseFunc function);
// 1 when the target can be seen: both in a subsector, not rejected, the target not a camera
// player, and the window from 3/4 of the looker's height to the target's height stays open.
QX_API int32_t P_CheckSight(const Mobj *looker, const Mobj *target);
// Takes the BLOCKMAP lump; a malformed lump is a fatal error.
QX_API void P_LoadBlockMap(int32_t lump);
// Takes the REJECT lump; a missing one rejects nothing, a short one is filled up with "can see".
QX_API void P_LoadReject(int32_t lump);
// Moves or rotates the polyobject (a number with PO_INDEX_BIT is an index, any other a tag): 1
// when done, 0 when blocked and nothing changed. An unknown tag or index is a fatal error.
QX_API int32_t PO_MovePolyobj(uint32_t number, FixedPoint dx, FixedPoint dy);
QX_API int32_t PO_RotatePolyobj(uint32_t number, BinAngle angle);
// Out of the polyobject blockmap cells of its block box.
QX_API void PO_UnlinkPolyobj(Polyobj *polyobj);
// Into the cells of its block box, which is computed anew.
QX_API void PO_LinkPolyobj(Polyobj *polyobj);
// Called as function(mobj, seg) for each object that blocks a moving seg; null for none.
QX_API void PO_SetBlockingCallback(PolyBlockingFunc function);
// Runs every thinker once; frees those marked THINKER_REMOVED. Thinkers added in the run run too.
QX_API void P_RunThinkers(void);
// Empties the thinker list and frees the map-object IDs.
QX_API void P_InitThinkers(void);
// Appends the thinker; a map object gets a new map-object ID, any other thinker 0.
QX_API void P_AddThinker(Thinker *thinker);
// Frees the thinker's map-object ID and marks it THINKER_REMOVED (once).
QX_API void P_RemoveThinker(Thinker *thinker);
// The object enters the runtime state (tics, sprite, frame); the state's execute text runs as a
// silent command with the trust of data. A state outside the runtime table is refused, no change.
QX_API void P_SetState(Mobj *mobj, int32_t state);
// That of (P_ApproxDistance(dx, dy), 1.2 dz).
QX_API FixedPoint P_ApproxDistance3(FixedPoint dx, FixedPoint dy, FixedPoint dz);

#endif
