// The world walk: one frame of the 3D world. The BSP is walked front to
// back; each visible subsector's walls and planes become render polygons
// for the lists, and solid walls close their directions in the clipper.
#include "render/rend_world.h"

#include "console/con_print.h"
#include "console/con_var.h"
#include "core/m_fixed.h"
#include "map/p_maps.h"
#include "render/gl_main.h"
#include "render/gl_tex.h"
#include "render/gl_walltex.h"
#include "render/r_clipper.h"
#include "render/r_geom.h"
#include "render/r_main.h"
#include "render/r_project.h"
#include "render/r_qrl.h"
#include "render/r_setup.h"
#include "render/r_texture.h"
#include "render/rend_sky.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Bits of a line's flags. The first two decide which edge a texture is measured from; the last is
// set once a seg of the line has been drawn.
#define LF_UPPER_UNPEGGED 0x8
#define LF_LOWER_UNPEGGED 0x10
#define LF_DRAWN 0x100
// The parts of a wall, passed to Rend_WallDivisions, which compares them for equality and does not
// combine them.
#define SECTION_MIDDLE 1
#define SECTION_UPPER 2
#define SECTION_LOWER 4

float viewYawDegrees, viewPitchDegrees;
// A unit vector along the view plane, at a right angle to the view direction. Rend_DrawWorld sets
// it before the walk, since Rend_PointDepth depends on it.
float viewPlaneDir[2];
int32_t levelFullBright;
float rendCameraFov = 95;

static int32_t rendDevFreeze;
static uint8_t rendTexAnimSmooth = 1;
static int32_t rendTexShiny = 1;
// 1 until the walk has accepted its first subsector, which is drawn without asking the clipper.
static int32_t firstSubsector;

// Settings of other modules, read once a frame.
static int32_t lightAmbient;
static float lightWallAngle = 1;
static int32_t textureUnits;

// The list is passed without a count, so the entry with the null name has to stay last.
static const CVar worldVariables[] = {
    {"rend-dev-freeze", 0, CVT_INT, &rendDevFreeze, 0, 1, "1=Stop updating rendering lists."},
    {"rend-camera-fov", 0, CVT_FLOAT, &rendCameraFov, 1, 179, "Field of view."},
    {"rend-tex-anim-smooth", 0, CVT_BYTE, &rendTexAnimSmooth, 0, 1,
     "1=Enable interpolated texture animation."},
    {"rend-tex-shiny", 0, CVT_INT, &rendTexShiny, 0, 1,
     "1=Enable shiny textures on surfaces of the map."},
    {nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

void Rend_Register(void)
{
    Con_AddVariableList(worldVariables);
    // Still to come: the settings of the bias lighting, the light grid, the
    // model renderer and the radiosity, with those modules.
}

void Rend_Init(void)
{
    Clip_Init();
    RList_Init();
    Rend_InitSky();
}

void R_ClearRuntimeData(void)
{
    GL_ClearRuntimeTextures();
    // Still to come: the luminous objects and their blockmap freed, with the
    // dynamic lights.
}

// ---------------------------------------------------------------------------
// The view

void Rend_ModelViewMatrix(int32_t rotate)
{
    // From 16.16 fixed point to map units. The facing, depth and height tests of the walk read
    // these, so this method has to run before them.
    eyeX = viewX / 65536.0f;
    eyeY = viewY / 65536.0f;
    eyeZ = viewZ / 65536.0f;
    // The full 32-bit range is one turn: 0x40000000 is 90 degrees and gives a yaw of 0.
    viewYawDegrees = (float)(viewAngle / 4294967296.0 * 360 - 90);
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    qrl.QR_LoadIdentity();
    if (rotate) {
        // A pitch of 110 units becomes 85 degrees. Rend_ClipFieldOfView uses the same conversion,
        // and the two must agree or the clipper hides directions that are on screen.
        viewPitchDegrees = viewPitch * 85 / 110;
        // The last matrix call acts on a vertex first: move to the eye, stretch the height, turn
        // by yaw, then tilt by pitch. Swapping the rotations would make the view roll.
        qrl.QR_Rotatef(viewPitchDegrees, 1, 0, 0);
        qrl.QR_Rotatef(viewYawDegrees, 0, 1, 0);
    }
    qrl.QR_Scalef(1, HEIGHT_STRETCH, 1);
    // The map's height is the second axis here, and the map's y is the third.
    qrl.QR_Translatef(-eyeX, -eyeZ, -eyeY);
}

float Rend_PointDepth(float x, float y)
{
    // Distance along the view direction, not the straight distance. Looking along +x the plane
    // vector is (0, 1), so a point 100 units ahead gives 100 however far it lies to the side. The
    // absolute value makes points behind the eye positive too.
    return std::fabs((eyeY - y) * viewPlaneDir[0] - (eyeX - x) * viewPlaneDir[1]);
}

float Rend_PointDist3D(const float point[3])
{
    // The height difference is stretched as in the model view matrix, so that the distance matches
    // the drawn scene.
    return Util_ApproxDistance3(eyeX - point[0], eyeY - point[1],
                                (eyeZ - point[2]) * HEIGHT_STRETCH);
}

int32_t Rend_IsEyeInFront(const float a[2], const float b[2])
{
    // Positive when the eye is to the right of the way from a to b. With a (0, 0), b (10, 0) and
    // the eye at (5, -5) the sum is 10 * 5 = 50. An eye exactly on the line gives 0 and is not in
    // front.
    return (a[1] - b[1]) * (a[0] - eyeX) + (b[0] - a[0]) * (a[1] - eyeY) > 0;
}

int32_t Rend_SegFacingEye(const Seg *seg)
{
    // The same test as Rend_IsEyeInFront, in fixed point. The coordinates are widened first
    // because the product of two 16.16 differences does not fit in 32 bits.
    int64_t ax = seg->v1->x, ay = seg->v1->y, bx = seg->v2->x, by = seg->v2->y;
    return (ay - by) * (ax - viewX) + (bx - ax) * (ay - viewY) > 0;
}

// ---------------------------------------------------------------------------
// Light

int32_t Rend_SectorLight(const Sector *sector)
{
    // The ambient level is a lower bound and is not added: a sector at 100 with ambient 120 gives
    // 120. The upper limit also holds back an ambient setting above 255.
    int32_t level = levelFullBright ? 255 : sector->lightLevel;
    return std::min(std::max(level, lightAmbient), 255);
}

static float Rend_VertexIntensity(float level, float depth)
{
    // At depth 32 the intensity equals the level, and it falls by 1 - level over the next 1024
    // units. Level 0.5 at depth 544 gives 0.5 - 0.5 * 0.5 = 0.25. A level of 1 does not fade at
    // all.
    float intensity = level - (depth - 32) / 1024 * (1 - level);
    // Sets how dark distance can make it: for level 0.5 the bound is 0.25 - 0.065 = 0.185. For low
    // levels the bound is negative, so the caller has to clamp the result.
    intensity = std::max(intensity, level * level + (level - .63f) / 2);
    intensity += extraLight / 16.0f;
    return intensity;
}

void Rend_VertexColors(RenderPolygon *poly, int32_t lightLevel, const uint8_t *rgb)
{
    // Two vertices mean a wall, whose heights are in top and bottom; planes have at least three.
    // The vertex depths, and for walls the length, must be set before this call.
    int32_t wall = poly->numVertices == 2;
    if (wall && poly->length > 0) {
        float dy = poly->vertices[1].pos[1] - poly->vertices[0].pos[1];
        // Walls are shaded by their direction: with a factor of 1, one running along +y gains 18
        // levels, one along -y loses 18, and one along x is unchanged. The zero length test above
        // prevents a division by zero.
        lightLevel += (int32_t)(dy / poly->length * 18 * lightWallAngle);
    }
    lightLevel = std::clamp(lightLevel, 0, 255);
    float level = lightLevel / 255.0f;
    int32_t fixedMap = viewPlayer ? viewPlayer->fixedColorMap : 0;
    for (int32_t i = 0; i < poly->numVertices; i++) {
        RenderVertex &vertex = poly->vertices[i];
        float intensity = Rend_VertexIntensity(level, vertex.depth);
        int32_t grey = 0;
        if (fixedMap) {
            // A fixed colour map sets a minimum that fades with depth. For map 1 it is 1 at depth
            // 512, 0.5 at depth 768 and nothing from 1024 on. Where it wins, the vertex turns grey
            // and the sector's colour is dropped.
            float floor = (16 - fixedMap) * ((1024 - vertex.depth) / 512) / 15;
            if (intensity < floor) {
                intensity = floor;
                grey = 1;
            }
        }
        intensity = std::clamp(intensity, 0.0f, 1.0f);
        for (int32_t c = 0; c < 3; c++)
            vertex.color[c] = (uint8_t)(grey ? intensity * 255 : rgb[c] * intensity);
    }
    if (wall) {
        // Light does not vary with height here, so the second set of colours of a wall end is a
        // copy of the first.
        for (int32_t end = 0; end < 2; end++)
            std::memcpy(poly->lowerColors[end], poly->vertices[end].color, 4);
    }
}

// ---------------------------------------------------------------------------
// Textures of sections

// The prepared wall texture of the number (through its animation) into the
// polygon.
static void Rend_PrepareWallTexture(RenderPolygon *poly, int32_t number)
{
    // Preparing a texture leaves its description in curTexInfo, so the size and detail have to be
    // copied before another texture is prepared.
    poly->texture = GL_PrepareTexture(number, 1);
    poly->texWidth = curTexInfo.width;
    poly->texHeight = curTexInfo.height;
    poly->detail = curTexInfo.detail && curTexInfo.detail->texture ? curTexInfo.detail : nullptr;
}

static void Rend_PrepareFlatTexture(RenderPolygon *poly, int32_t lump)
{
    // As for wall textures, but the number is a flat's lump.
    poly->texture = GL_PrepareFlat(lump, 1);
    poly->texWidth = curTexInfo.width;
    poly->texHeight = curTexInfo.height;
    poly->detail = curTexInfo.detail && curTexInfo.detail->texture ? curTexInfo.detail : nullptr;
}

static void Rend_ClearBlend(RenderPolygon *poly)
{
    poly->blendTexture = 0;
    poly->blendWidth = poly->blendHeight = 0;
    poly->blendDetail = nullptr;
    poly->blendPos = 0;
}

// The next frame of an animation blended over the current one.
static void Rend_SetBlend(RenderPolygon *poly, int32_t isTexture, int32_t number)
{
    // Cleared before any of the early returns, so a polygon that gets no second frame cannot keep
    // blend values from an earlier use.
    Rend_ClearBlend(poly);
    // Blending needs a second texture unit. Number 0 means no texture for walls, while for flats
    // it is looked up like other numbers.
    if (!rendTexAnimSmooth || textureUnits < 2 || (isTexture && !number))
        return;
    const TextureTranslation *translation = R_GetTranslation(isTexture, number);
    // Nothing to blend when both frames are the same. At position 0 the blend is skipped as well,
    // except while fog is on.
    if (!translation || translation->current == translation->next ||
        (!glFogOn && translation->inter <= 0))
        return;
    // Preparing the next frame overwrites curTexInfo; restoring it keeps the description of the
    // current frame for the callers.
    CurrentTextureInfo saved = curTexInfo;
    poly->blendTexture = isTexture ? GL_PrepareTexture(translation->next, 0)
                                   : GL_PrepareFlat(translation->next, 0);
    poly->blendWidth = curTexInfo.width;
    poly->blendHeight = curTexInfo.height;
    poly->blendDetail =
        curTexInfo.detail && curTexInfo.detail->texture ? curTexInfo.detail : nullptr;
    poly->blendPos = translation->inter;
    curTexInfo = saved;
}

static void Rend_AddSection(RenderPolygon *poly, int32_t isTexture, int32_t number)
{
    // The last step for a textured section: the polygon must already have its texture, offsets,
    // heights and colours.
    Rend_SetBlend(poly, isTexture, number);
    // Still to come: the section's dynamic lights, with the dynamic lights;
    // its shadow-bias lighting, with the bias lights.
    RList_AddPoly(poly);
    // Still to come: its radiosity shadows, with the radiosity; its shiny
    // copy, with the reflection maps.
}

// ---------------------------------------------------------------------------
// Walls

void Rend_WallDivisions(RenderPolygon *poly, const Seg *seg, const Sector *front, int32_t section)
{
    // Collects the heights at which neighbouring sectors' planes touch the two ends of the
    // section. Splitting the edges there gives adjoining walls common vertices; without them, thin
    // cracks could show between the polygons.
    const SectorRenderInfo *fi = R_SectorInfo(front);
    const SectorRenderInfo *bi = seg->backSector ? R_SectorInfo(seg->backSector) : nullptr;
    float low = fi->visFloor, high = fi->visCeiling;
    // Low and high are the section's own limits. An upper section starts at the back ceiling and a
    // lower one ends at the back floor, both held within the front sector.
    if (section == SECTION_UPPER && bi)
        low = std::max(bi->visCeiling, fi->visFloor);
    else if (section == SECTION_LOWER && bi)
        high = std::min(bi->visFloor, fi->visCeiling);
    const Vertex *ends[2] = {seg->v1, seg->v2};
    int32_t frontIndex = P_MapElementIndex(MAP_SECTORS, front);
    int32_t backIndex = seg->backSector ? P_MapElementIndex(MAP_SECTORS, seg->backSector) : -1;
    for (int32_t end = 0; end < 2; end++) {
        WallDivisions &division = poly->divisions[end];
        division.count = 0;
        int32_t vertex = P_MapElementIndex(MAP_VERTEXES, ends[end]);
        // The count is already zero here, so an end without owner data is simply left unsplit.
        if (vertex < 0 || !vertexOwners)
            continue;
        const VertexOwners &owners = vertexOwners[vertex];
        if (owners.count <= 1)
            continue;
        for (int32_t k = 0; k < owners.count && division.count < RL_MAX_DIVISIONS; k++) {
            int32_t owner = owners.list[k];
            // The seg's own two sectors bound its sections already and would add no useful split.
            if (owner == frontIndex || owner == backIndex)
                continue;
            const SectorRenderInfo *oi = &sectorInfo[owner];
            for (float height : {oi->visCeiling, oi->visFloor}) {
                // The limits themselves are excluded, since a split there would make an empty
                // piece. The count is tested again because one owner can add two heights.
                if (division.count == RL_MAX_DIVISIONS || height <= low || height >= high)
                    continue;
                float *listed = division.heights + division.count;
                // Several owners often share a height; repeated ones are dropped so that no two
                // splits coincide.
                if (std::find(division.heights, listed, height) == listed)
                    division.heights[division.count++] = height;
            }
        }
    }
    // Left runs upward and right downward, so both follow the outline in one direction. In a
    // section from 0 to 128, a neighbour with floor 24 and ceiling 96 gives 24, 96 on the left and
    // 96, 24 on the right.
    WallDivisions &left = poly->divisions[0], &right = poly->divisions[1];
    std::sort(left.heights, left.heights + left.count);
    std::sort(right.heights, right.heights + right.count, [](float a, float b) { return a > b; });
    if (left.count || right.count)
        poly->type = RP_DIVQUAD;
}

// Narrows the opening to a single height of the texture, which is not repeated vertically. The
// height comes from curTexInfo, so the middle texture must be the one prepared last. Returns 0,
// with the values untouched, when the opening is empty.
int32_t Rend_MidTexturePos(float *top, float *bottom, float *texOffsetY, float rowOffset,
                           int32_t lowerUnpegged)
{
    if (*top <= *bottom)
        return 0;
    // The row offset moves the quad rather than the texture, so the texture offset restarts at
    // zero. In an opening from 0 to 128, a 64 high texture with row offset 16 spans 80 to 144 when
    // hung from the top; it is cut to 128 and the texture offset becomes 16.
    float givenTop = *top, givenBottom = *bottom, height = curTexInfo.height;
    *texOffsetY = 0;
    if (lowerUnpegged) {
        *bottom += rowOffset;
        *top = *bottom + height;
    } else {
        *top += rowOffset;
        *bottom = *top - height;
    }
    // Cutting the bottom needs no texture offset, because rows are counted from the top.
    if (*bottom < givenBottom)
        *bottom = givenBottom;
    if (*top > givenTop) {
        *texOffsetY += *top - givenTop;
        *top = givenTop;
    }
    return 1;
}

// What every section of a seg shares.
struct WallSeg {
    const Seg *seg;
    const Side *side;
    Line *line;
    // back is null for a one-sided seg.
    Sector *front, *back;
    int32_t isPolyobj;
    // C and F belong to the front sector, BC and BF to the back. The back pair stays 0 when there
    // is no back sector.
    float C, F, BC, BF;  // visible heights
    // Position, length, offsets and colours, filled once by Rend_DrawWallSeg. Sections work on
    // copies, so a change for one does not reach the next.
    RenderPolygon base;
};

static void Rend_AddSkyMask(WallSeg &wall, float bottom, float top)
{
    // Keeps the position of the wall but drops its texture, and goes to the lists directly because
    // there is nothing to blend.
    RenderPolygon poly = wall.base;
    poly.flags = RPF_SKY_MASK;
    poly.texture = 0;
    poly.detail = nullptr;
    Rend_ClearBlend(&poly);
    poly.lights = nullptr;
    poly.top = top;
    poly.bottom = bottom;
    RList_AddPoly(&poly);
}

static void Rend_ClipSeg(const WallSeg &wall)
{
    // Takes effect for the subsectors visited later; the remaining segs of the current one are not
    // tested against the clipper.
    Clip_AddRangeFromPoints(wall.seg->v1->x / 65536.0f, wall.seg->v1->y / 65536.0f,
                            wall.seg->v2->x / 65536.0f, wall.seg->v2->y / 65536.0f);
}

// A section of one texture from bottom to top; the texture is prepared.
static RenderPolygon Rend_Section(WallSeg &wall, int32_t texture, float top, float bottom)
{
    // Leaves curTexInfo describing this texture, which Rend_TwoSidedMiddle relies on. The vertical
    // texture offset is still the side's plain row offset, for the caller to adjust.
    RenderPolygon poly = wall.base;
    Rend_PrepareWallTexture(&poly, texture);
    poly.flags = (R_TextureFlags(texture) & TXF_GLOW) ? RPF_GLOW : 0;
    poly.top = top;
    poly.bottom = bottom;
    return poly;
}

static void Rend_OneSidedMiddle(WallSeg &wall)
{
    float rowOffset = wall.base.texOffset[1];
    RenderPolygon poly = Rend_Section(wall, wall.side->midTexture, wall.C, wall.F);
    // Lower unpegged puts the texture's last row on the floor: a 128 high texture on a 72 high
    // wall starts at row 56 and ends at 56 + 72 = 128. Otherwise its first row is at the ceiling.
    poly.texOffset[1] = (wall.line->flags & LF_LOWER_UNPEGGED)
                            ? poly.texHeight - (wall.C - wall.F) + rowOffset
                            : rowOffset;
    Rend_WallDivisions(&poly, wall.seg, wall.front, SECTION_MIDDLE);
    Rend_AddSection(&poly, 1, wall.side->midTexture);
    Rend_ClipSeg(wall);
}

// The middle texture of a two-sided line; 1 when the upper section is
// suppressed by it.
static int32_t Rend_TwoSidedMiddle(WallSeg &wall, int32_t upperVisible)
{
    const Sector *front = wall.front, *back = wall.back;
    // The opening comes from the sectors' real heights, while the wall's other sections use the
    // visible ones.
    float openTop = std::min(front->ceilingHeight, back->ceilingHeight) / 65536.0f;
    float openBottom = std::max(front->floorHeight, back->floorHeight) / 65536.0f;
    float top = openTop, bottom = openBottom;
    // Prepared before the placing below, which needs the texture's height.
    RenderPolygon poly = Rend_Section(wall, wall.side->midTexture, top, bottom);
    float rowOffset = wall.base.texOffset[1];
    int32_t suppressUpper = 0;
    if (upperVisible && !wall.side->topTexture) {
        top = wall.C;
        if (top - bottom < poly.texHeight) {
            suppressUpper = 1;
            rowOffset -= top - openTop;
        }
    }
    if (!Rend_MidTexturePos(&top, &bottom, &poly.texOffset[1], rowOffset,
                            wall.line->flags & LF_LOWER_UNPEGGED))
        return suppressUpper;
    poly.top = top;
    poly.bottom = bottom;
    int32_t masked = curTexInfo.masked;
    poly.flags |= masked ? RPF_MASKED : 0;
    // Closes the direction when an unmasked texture fills the whole opening. A masked or shorter
    // one leaves something behind it to be seen.
    if (!masked && top >= openTop && bottom <= openBottom)
        Rend_ClipSeg(wall);
    Rend_AddSection(&poly, 1, wall.side->midTexture);
    return suppressUpper;
}

static void Rend_UpperSection(WallSeg &wall)
{
    const Sector *front = wall.front, *back = wall.back;
    int32_t texture = wall.side->topTexture;
    float rowOffset = wall.base.texOffset[1];
    RenderPolygon poly;
    if (texture) {
        // The section ends at the front floor when the back ceiling lies below it.
        poly = Rend_Section(wall, texture, wall.C, std::max(wall.BC, wall.F));
    } else {
        // Without an upper texture the gap is filled with the ceiling's flat, taken from the back
        // sector when the front one has sky. The number passed on below is then 0, so this fill is
        // not blended.
        int32_t pic = R_IsSkyFlat(front->ceilingPic) ? back->ceilingPic : front->ceilingPic;
        poly = wall.base;
        Rend_PrepareFlatTexture(&poly, pic);
        poly.flags = 0;
        poly.top = wall.C;
        poly.bottom = std::max(wall.BC, wall.F);
    }
    // By default the texture's last row meets the back ceiling: a 64 high texture between 128 and
    // 104 starts at row 64 - 24 = 40. Upper unpegged starts it at the front ceiling instead.
    poly.texOffset[1] = (wall.line->flags & LF_UPPER_UNPEGGED)
                            ? rowOffset
                            : poly.texHeight - (wall.C - wall.BC) + rowOffset;
    Rend_WallDivisions(&poly, wall.seg, wall.front, SECTION_UPPER);
    Rend_AddSection(&poly, 1, texture);
}

static void Rend_LowerSection(WallSeg &wall)
{
    int32_t texture = wall.side->bottomTexture;
    float rowOffset = wall.base.texOffset[1];
    RenderPolygon poly;
    if (texture) {
        poly = Rend_Section(wall, texture, wall.BF, wall.F);
    } else {
        poly = wall.base;
        Rend_PrepareFlatTexture(&poly, wall.front->floorPic);
        poly.flags = 0;
        poly.top = wall.BF;
        poly.bottom = wall.F;
    }
    // Lower unpegged counts rows from the front ceiling: with the ceiling at 128 and the step's
    // top at 32, the section starts at row 96. Otherwise row 0 is at the top of the step.
    poly.texOffset[1] =
        (wall.line->flags & LF_LOWER_UNPEGGED) ? (wall.C - wall.BF) + rowOffset : rowOffset;
    // A back floor above the front ceiling is cut there, and the offset grows by the part cut, so
    // the texture does not shift. With 136 over 128, the section starts 8 rows further down.
    if (wall.BF > wall.C) {
        poly.texOffset[1] += wall.BF - wall.C;
        poly.top = wall.C;
    }
    Rend_WallDivisions(&poly, wall.seg, wall.front, SECTION_LOWER);
    Rend_AddSection(&poly, 1, texture);
}

static void Rend_TwoSidedSeg(WallSeg &wall)
{
    const Sector *front = wall.front, *back = wall.back;
    const Side *side = wall.side;
    float C = wall.C, F = wall.F, BC = wall.BC, BF = wall.BF;
    int32_t upperVisible = BC < C, lowerVisible = BF > F;
    // There is no way through when the back sector has no height, when its ceiling is at or below
    // the front floor, or when its floor is at or above the front ceiling.
    int32_t closed = BC - BF <= 0 || BC <= F || BF >= C;
    // A part without a texture on a side that has a middle texture counts as a view through, so
    // such a seg does not close its direction even when the back sector is shut.
    int32_t seeUpper = upperVisible && !side->topTexture && side->midTexture;
    int32_t seeLower = lowerVisible && !side->bottomTexture && side->midTexture;
    if (closed && !seeUpper && !seeLower)
        Rend_ClipSeg(wall);
    int32_t skyFix = front->skyFix;
    // Over a shut back sector the sky is masked from its ceiling up to the raised front sky. An
    // upper texture prevents this unless the back ceiling is sky too.
    if (BC - BF <= 0 && R_IsSkyFlat(front->ceilingPic) && skyFix + C > BC &&
        (!side->topTexture || R_IsSkyFlat(back->ceilingPic)))
        Rend_AddSkyMask(wall, BC, C + skyFix);
    // The middle goes first because its result decides whether the upper section is drawn.
    int32_t suppressUpper = side->midTexture ? Rend_TwoSidedMiddle(wall, upperVisible) : 0;
    // A step between two sky planes gets no wall, so the sky appears unbroken across it.
    int32_t skyCeilings = R_IsSkyFlat(front->ceilingPic) && R_IsSkyFlat(back->ceilingPic);
    int32_t skyFloors = R_IsSkyFlat(front->floorPic) && R_IsSkyFlat(back->floorPic);
    if (upperVisible && !skyCeilings && !suppressUpper)
        Rend_UpperSection(wall);
    if (lowerVisible && !skyFloors)
        Rend_LowerSection(wall);
}

static void Rend_DrawWallSeg(const Seg *seg, Sector *front, int32_t isPolyobj)
{
    if (!seg->side || !seg->line || !Rend_SegFacingEye(seg))
        return;
    // Zeroed so that the back heights, blend, lights and divisions start empty for a seg that does
    // not set them.
    WallSeg wall = {};
    wall.seg = seg;
    wall.side = seg->side;
    wall.line = seg->line;
    wall.front = front;
    wall.back = seg->backSector;
    wall.isPolyobj = isPolyobj;
    const SectorRenderInfo *fi = R_SectorInfo(front);
    wall.C = fi->visCeiling;
    wall.F = fi->visFloor;
    if (wall.back) {
        wall.BC = R_SectorInfo(wall.back)->visCeiling;
        wall.BF = R_SectorInfo(wall.back)->visFloor;
    }
    RenderPolygon &poly = wall.base;
    poly.type = RP_QUAD;
    poly.sector = front;
    poly.numVertices = 2;
    const Vertex *ends[2] = {seg->v1, seg->v2};
    for (int32_t end = 0; end < 2; end++) {
        RenderVertex &vertex = poly.vertices[end];
        vertex.pos[0] = ends[end]->x / 65536.0f;
        vertex.pos[1] = ends[end]->y / 65536.0f;
        vertex.depth = Rend_PointDepth(vertex.pos[0], vertex.pos[1]);
    }
    wall.line->flags |= LF_DRAWN;
    poly.length = seg->length;
    // The seg's own offset along the line is added, so the pieces of a split line continue one
    // texture.
    poly.texOffset[0] = (wall.side->textureOffset + seg->offset) / 65536.0f;
    poly.texOffset[1] = wall.side->rowOffset / 65536.0f;
    // Comes after the depths and the length, which it reads. The sections inherit these colours
    // through the base.
    Rend_VertexColors(&poly, Rend_SectorLight(front), R_GetSectorLightColor(front));
    // A one-sided seg without a middle texture adds no wall here and does not close its direction.
    if (!wall.back && wall.side->midTexture)
        Rend_OneSidedMiddle(wall);
    // Masks the strip between the ceiling and the raised sky. It is left out where the neighbour's
    // raised ceiling is at least as high: 128 + 64 against 192 needs none.
    if (front->skyFix &&
        (!wall.back || front->skyFix + wall.C > wall.back->skyFix + wall.BC))
        Rend_AddSkyMask(wall, wall.C, wall.C + front->skyFix);
    if (wall.back)
        Rend_TwoSidedSeg(wall);
}

// ---------------------------------------------------------------------------
// Planes

static void Rend_DrawPlane(PlaneRenderInfo *plane, const Subsector *subsector)
{
    Sector *sector = subsector->sector;
    int32_t isFloor = plane->isFloor;
    const SectorRenderInfo *info = R_SectorInfo(sector);
    Sector *link = isFloor ? info->floorLink : info->ceilingLink;
    // With a link, the picture comes from the sector at its end, while light and texture offsets
    // stay those of the subsector's own sector.
    Sector *source = link ? R_FollowPlaneLink(sector, isFloor) : sector;
    // The visible heights already follow the links.
    float height = isFloor ? info->visFloor : info->visCeiling + (link ? 0 : sector->skyFix);
    int32_t pic = isFloor ? source->floorPic : source->ceilingPic;
    // The flags are remembered with the picture and worked out again when it changes, as with an
    // animated or switched flat.
    if (pic != plane->pic) {
        plane->pic = pic;
        plane->flags = (uint16_t)((R_IsSkyFlat(pic) ? PLF_SKY : 0) |
                                  ((R_FlatFlags(pic) & FLF_GLOW) ? PLF_GLOW : 0));
    }
    // A floor is seen from above and a ceiling from below; an eye exactly at the height sees
    // neither.
    if (isFloor ? eyeZ <= height : eyeZ >= height)
        return;
    // Fewer than three vertices enclose no area, and more than the limit would run past the
    // polygon's vertex array.
    if (plane->numVertices < 3 || plane->numVertices > RL_MAX_VERTICES)
        return;
    RenderPolygon poly = {};
    poly.type = RP_FLAT;
    poly.sector = sector;
    poly.top = height;
    if (plane->flags & PLF_SKY) {
        // The same bits as SKYHEMI_LOWER and SKYHEMI_UPPER: a sky floor asks for the lower
        // hemisphere, a sky ceiling for the upper.
        skyRequest |= isFloor ? 2 : 1;
        poly.flags = RPF_SKY_MASK;
    } else {
        Rend_PrepareFlatTexture(&poly, pic);
        poly.flags = (plane->flags & PLF_GLOW) ? RPF_GLOW : 0;
        const SectorPlane &own = sector->planes[isFloor ? PLN_FLOOR : PLN_CEILING];
        poly.texOffset[0] = own.texOffset[0];
        poly.texOffset[1] = own.texOffset[1];
    }
    poly.numVertices = (uint8_t)plane->numVertices;
    for (int32_t i = 0; i < plane->numVertices; i++) {
        RenderVertex &vertex = poly.vertices[i];
        vertex.pos[0] = plane->vertices[i].x;
        vertex.pos[1] = plane->vertices[i].y;
        vertex.depth = Rend_PointDepth(vertex.pos[0], vertex.pos[1]);
    }
    Rend_VertexColors(&poly, Rend_SectorLight(sector), R_GetSectorLightColor(sector));
    // A sky mask has no texture, so it skips the blend step.
    if (plane->flags & PLF_SKY) {
        RList_AddPoly(&poly);
        return;
    }
    // Still to come: the plane's shadow-bias lighting, with the bias lights.
    Rend_AddSection(&poly, 0, pic);
}

// ---------------------------------------------------------------------------
// The walk

static int32_t Rend_IsSkyPair(int32_t a, int32_t b)
{
    return R_IsSkyFlat(a) && R_IsSkyFlat(b);
}

// Adds the floor and ceiling edges that hide what lies beyond them. It is called for segs facing
// away and then for those facing the eye, before the subsector's walls are drawn.
static void Rend_OccludeSubsector(const Subsector *subsector, int32_t facing)
{
    const Sector *front = subsector->sector;
    float frontFloor = front->floorHeight / 65536.0f, frontCeil = front->ceilingHeight / 65536.0f;
    for (int32_t i = 0; i < subsector->segCount; i++) {
        const Seg *seg = P_Seg(subsector->firstSeg + i);
        if (!seg->line || !seg->backSector)
            continue;
        float p1[2] = {seg->v1->x / 65536.0f, seg->v1->y / 65536.0f};
        float p2[2] = {seg->v2->x / 65536.0f, seg->v2->y / 65536.0f};
        if (Rend_IsEyeInFront(p1, p2) != facing)
            continue;
        // The ends are swapped for segs facing away, so that a to b runs in the same sense as seen
        // from the eye in both calls.
        const float *a = facing ? p1 : p2, *b = facing ? p2 : p1;
        const Sector *back = seg->backSector;
        float backFloor = back->floorHeight / 65536.0f, backCeil = back->ceilingHeight / 65536.0f;
        // A floor edge hides something when the eye is not above a step up, or not below the near
        // floor at a drop. From floor 0 to 32 with the eye at 20, directions below height 32 are
        // covered. Equal floors, and two sky floors, add nothing.
        if (!Rend_IsSkyPair(front->floorPic, back->floorPic) &&
            ((backFloor > frontFloor && eyeZ <= backFloor) ||
             (backFloor < frontFloor && eyeZ >= frontFloor)))
            Clip_AddViewRelOcclusion(a, b, std::max(frontFloor, backFloor), 0);
        // The mirror case for ceilings: from 128 down to 96 with the eye at 100, the lower height,
        // 96, is the edge.
        if (!Rend_IsSkyPair(front->ceilingPic, back->ceilingPic) &&
            ((backCeil < frontCeil && eyeZ >= backCeil) ||
             (backCeil > frontCeil && eyeZ <= frontCeil)))
            Clip_AddViewRelOcclusion(a, b, std::min(frontCeil, backCeil), 1);
    }
}

static void Rend_DrawSubsector(int32_t index)
{
    Subsector *subsector = P_Subsector(index);
    Sector *sector = subsector->sector;
    SectorRenderInfo *info = R_SectorInfo(sector);
    // Leaves before firstSubsector is cleared, so an empty subsector does not use up the exemption
    // from the visibility test.
    if (info->visCeiling <= info->visFloor || subsector->numVertices < 3)
        return;
    if (firstSubsector)
        firstSubsector = 0;
    else if (!Clip_IsSubsectorVisible(subsector))
        return;
    info->flags |= SIF_VISIBLE;
    // Still to come: the dynamic lights of the subsector, with the dynamic
    // lights; the radiosity of the sector, with the radiosity.
    Rend_OccludeSubsector(subsector, 0);
    // Still to come: the hidden flags of the luminous objects, with the
    // dynamic lights.
    Rend_OccludeSubsector(subsector, 1);
    // Still to come: the polyobject's luminous objects and the particle
    // generators marked visible, with their modules.
    R_AddSprites(sector);
    for (int32_t i = 0; i < subsector->segCount; i++) {
        const Seg *seg = P_Seg(subsector->firstSeg + i);
        // Segs without a line are cuts through open space made by the node builder and have no
        // wall.
        if (seg->line)
            Rend_DrawWallSeg(seg, sector, 0);
    }
    // The segs of a polyobject take the sector they currently stand in as their front.
    if (const Polyobj *polyobj = subsector->polyobj) {
        for (int32_t i = 0; i < polyobj->segCount; i++)
            Rend_DrawWallSeg(polyobj->segs[i], sector, 1);
    }
    for (PlaneRenderInfo &plane : subsectorInfo[index].planes)
        Rend_DrawPlane(&plane, subsector);
}

static void Rend_DrawBspNode(uint32_t number)
{
    // Walked with an explicit stack: a damaged tree cannot overflow ours.
    uint32_t stack[512];
    int32_t depth = 0;
    stack[depth++] = number;
    while (depth > 0) {
        uint32_t node = stack[--depth];
        // With each direction closed, nothing further back can be seen. This works because nearer
        // subsectors come first.
        if (Clip_IsFull())
            return;
        if (node & NF_SUBSECTOR) {
            int32_t index = (int32_t)(node & ~NF_SUBSECTOR);
            if (index < P_MapCount(MAP_SUBSECTORS))
                Rend_DrawSubsector(index);
            continue;
        }
        // Both children need a slot, so a node is skipped unless two are free.
        if ((int32_t)node >= P_MapCount(MAP_NODES) || depth + 2 > 512)
            continue;
        const Node *bsp = P_Node((int32_t)node);
        int32_t side = R_PointOnSide(viewX, viewY, bsp);
        stack[depth++] = bsp->children[side ^ 1];  // drawn second
        // Pushed last and so taken first: the child on the eye's side is finished before the far
        // one, which gives the front to back order the clipper needs.
        stack[depth++] = bsp->children[side];
    }
}

// Hides the directions outside the field of view.
static void Rend_ClipFieldOfView(void)
{
    float vertical = glFieldOfView, pitch = viewPitch * 85 / 110;
    float limit = 90 - vertical / 2;
    // Looking this steeply brings the point straight above or below into view, and then any
    // compass direction may be on screen, so nothing is hidden.
    if (limit <= 0 || pitch < -limit || pitch > limit)
        return;
    // In these units 65536 is a full turn and 8192 is 45 degrees, so this is half the field of
    // view: 95 degrees gives 8647.
    uint16_t base = (uint16_t)(uint32_t)(8192 * rendCameraFov / 90);
    // Tilting the view widens the range of directions it takes in. At half the limit the factor is
    // 1.5, turning 8647 into 12970. The factor is at most 2, so the setting's maximum of 179
    // degrees keeps the result below 0x8000 and the width below positive.
    uint16_t half = (uint16_t)(uint32_t)(base * (1 + std::fabs(pitch) / limit));
    uint16_t left = (uint16_t)((viewAngle >> 16) + half);
    uint16_t width = (uint16_t)(0x8000 - half);
    // The hidden part is added as two equal ranges, each under half a turn, from the left edge of
    // the view round the back to its right edge. The 16-bit sums wrap on purpose.
    Clip_SafeAddRange(left, (uint16_t)(left + width));
    Clip_SafeAddRange((uint16_t)(left + width), (uint16_t)(left + 2 * width));
}

static void Rend_ReadSettings(void)
{
    lightAmbient = Con_GetInteger("rend-light-ambient");
    lightWallAngle = Con_GetFloat("rend-light-wall-angle");
    textureUnits = qrl.QR_GetInteger(QRL_MAX_TEXTURE_UNITS);
}

void Rend_DrawWorld(void)
{
    // Still to come: the luminous objects' valid flag cleared, with the
    // dynamic lights.
    qrl.QR_Clear(QRL_DEPTH_BUFFER_BIT);
    // Done even when the lists are frozen, so the eye can move about in the world collected
    // earlier.
    Rend_ModelViewMatrix(1);
    if (!rendDevFreeze && sectorInfo && subsectorInfo) {  // a map is set up
        Rend_ReadSettings();
        R_UpdatePlanes();
        RList_ClearLists();
        Clip_ClearRanges();
        R_ClearSectorVisibility();
        // Still to come: the luminous objects, the light grid, the bias
        // lights' frame and the surface decorations, with their modules.
        Rend_ClipFieldOfView();
        // Must be set before the walk, where the depth of each vertex is measured with it.
        viewPlaneDir[0] = -viewSin / 65536.0f;
        viewPlaneDir[1] = viewCos / 65536.0f;
        firstSubsector = 1;
        int32_t nodes = P_MapCount(MAP_NODES);
        // The root is the last node. A map without nodes has a single subsector, number 0, which
        // the flag alone stands for.
        Rend_DrawBspNode(nodes > 0 ? (uint32_t)(nodes - 1) : NF_SUBSECTOR);
        // Still to come: halos, decorations, object shadows and the bias
        // editor's work, with their modules.
    }
    RList_DrawAll();
    // Still to come: the bias editor's markers, with the bias editor.
}

// ---------------------------------------------------------------------------
// The fog command

static int32_t Rend_FogMode(const char *name)
{
    // The result becomes the command's own: 1 for a known mode, 0 for an unknown name.
    static const struct {
        const char *name;
        int32_t mode;
    } modes[] = {{"linear", QRL_LINEAR}, {"exp", QRL_EXP}, {"exp2", QRL_EXP2}};
    for (const auto &mode : modes) {
        if (!strcasecmp(name, mode.name)) {
            // The fog entry points can be null, so they are tested before use.
            if (qrl.QR_Fog)
                qrl.QR_Fog(QRL_FOG_MODE, (float)mode.mode);
            Con_Printf("Fog mode set to %s.\n", mode.name);
            return 1;
        }
    }
    return 0;
}

static int32_t Rend_FogValue(const char *subcommand, const char *value)
{
    static const struct {
        const char *name;
        int32_t fogName;
        const char *reply;
    } values[] = {
        {"start", QRL_FOG_START, "Fog start distance set.\n"},
        {"end", QRL_FOG_END, "Fog end distance set.\n"},
        {"density", QRL_FOG_DENSITY, "Fog density set.\n"},
    };
    for (const auto &entry : values) {
        if (strcasecmp(subcommand, entry.name))
            continue;
        // Text that is not a number is read as 0.
        if (qrl.QR_Fog)
            qrl.QR_Fog(entry.fogName, (float)std::strtod(value, nullptr));
        Con_Printf("%s", entry.reply);
        return 1;
    }
    return 0;
}

// Returns 1 when the command was handled and 0 for an unknown word or a wrong number of arguments.
// argc includes the command's own name.
int32_t CCmdFog(int32_t argc, char **argv)
{
    if (argc == 1) {
        Con_Printf("Usage: %s (cmd) (args)\n", argv[0]);
        Con_Printf("Commands: on, off, mode, color, start, end, density.\n");
        Con_Printf("Modes: linear, exp, exp2.\n");
        Con_Printf("Color is given as RGB (0-255).\n");
        Con_Printf("Start and end are for linear fog, density for exponential.\n");
        return 1;
    }
    const char *subcommand = argv[1];
    if (argc == 2 && (!strcasecmp(subcommand, "on") || !strcasecmp(subcommand, "off"))) {
        int32_t on = !strcasecmp(subcommand, "on");
        if (qrl.QR_Enable)
            GL_UseFog(on);
        Con_Printf(on ? "Fog is now active.\n" : "Fog is now disabled.\n");
        return 1;
    }
    if (argc == 3 && !strcasecmp(subcommand, "mode"))
        return Rend_FogMode(argv[2]);
    if (argc == 5 && !strcasecmp(subcommand, "color")) {
        // Base 0 also accepts hexadecimal with 0x and octal with a leading 0. The low byte is
        // kept, so 256 becomes 0.
        for (int32_t i = 0; i < 3; i++)
            glFogColor[i] = (uint8_t)std::strtol(argv[2 + i], nullptr, 0);
        glFogColor[3] = 255;
        if (qrl.QR_Fogv)
            qrl.QR_Fogv(QRL_FOG_COLOR, glFogColor);
        Con_Printf("Fog color set.\n");
        return 1;
    }
    // Has to follow the mode test, which takes three arguments as well; the table searched here
    // does not know that word.
    if (argc == 3)
        return Rend_FogValue(subcommand, argv[2]);
    return 0;
}
