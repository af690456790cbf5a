// The rendering lists: world surfaces sorted by texture into lists of
// primitives over shared vertex arrays, and the passes that draw them, each
// with its own drawing state, through the rendering library.
#include "render/rend_list.h"

#include "console/con_print.h"
#include "console/con_var.h"
#include "core/qx_state.h"
#include "core/z_zone.h"
#include "defs/def_main.h"
#include "render/gl_main.h"
#include "render/r_clipper.h"  // eyeX, eyeY, eyeZ
#include "render/r_qrl.h"
#include "render/rend_masked.h"
#include "render/rend_sky.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// World polygons are queued while the view is built and drawn afterwards in batches that share a
// texture. RList_AddPoly picks a list by flags, lighting and texture, writes vertices to arrays
// common to all lists, and appends a primitive with its indices to the list's byte buffer.
// RList_DrawAll then runs passes over each table: RList_SetupPass sets the state common to a pass
// and RList_SetupList what depends on the list. RList_ClearLists must come before a frame's
// polygons, since it empties the lists and reads the settings that writing and drawing share.
#define RL_FIRST_BUFFER 1024
#define RL_FIRST_VERTICES 16
// Spare bytes behind each reservation, which leave room for the zero word RList_AddPoly writes
// after the new primitive.
#define RL_BUFFER_SLACK 16
#define RL_MAX_UNITS 8

// Lists stay in their buckets from frame to frame and are emptied, not freed, until
// RList_DeleteLists.
RenderListBucket listTables[RL_NUM_TABLES][RL_HASH_SIZE];
RenderList skyMaskList;
int32_t skyRequest;

QRLVertex *rlPositions;
QRLColor *rlColors;
QRLTexCoord *rlCoords[RL_NUM_COORDS];
int32_t rlNumVertices, rlMaxVertices;

// The settings of the frame, read when the lists are cleared.
static struct {
    int32_t lightBlend;
    int32_t texDetail, detailMultitex, lightMultitex;
    float detailScale;
    int32_t units, modulateAdd, details;
} frame;

// ---------------------------------------------------------------------------
// Vertex arrays

static void *RList_Grow(void *array, size_t bytes)
{
    // Vertices already written survive the move, but their address may change. Primitives
    // therefore refer to vertices by index, and no pointer into these arrays may be kept across an
    // allocation.
    void *grown = std::realloc(array, bytes);
    if (!grown)
        Con_Error("RList_AllocateVertices: Out of memory for %zu bytes of vertices.\n", bytes);
    return grown;
}

// The first of count new vertices; the arrays double until they hold them.
static int32_t RList_AllocateVertices(int32_t count)
{
    int32_t base = rlNumVertices;
    // With 14 of 16 vertices used, a request for 4 needs 18, so the capacity becomes 32 and the
    // new vertices start at 14. All arrays grow together because one index addresses them all.
    if (base + count > rlMaxVertices) {
        int32_t capacity = rlMaxVertices ? rlMaxVertices : RL_FIRST_VERTICES;
        while (base + count > capacity)
            capacity *= 2;
        rlPositions = (QRLVertex *)RList_Grow(rlPositions, sizeof(QRLVertex) * capacity);
        rlColors = (QRLColor *)RList_Grow(rlColors, sizeof(QRLColor) * capacity);
        for (QRLTexCoord *&coords : rlCoords)
            coords = (QRLTexCoord *)RList_Grow(coords, sizeof(QRLTexCoord) * capacity);
        rlMaxVertices = capacity;
    }
    rlNumVertices += count;
    return base;
}

static void RList_FreeVertices(void)
{
    std::free(rlPositions);
    std::free(rlColors);
    rlPositions = nullptr;
    rlColors = nullptr;
    for (QRLTexCoord *&coords : rlCoords) {
        std::free(coords);
        coords = nullptr;
    }
    // Null arrays and a capacity of zero let the next allocation start afresh, as realloc on null
    // allocates a new block.
    rlNumVertices = rlMaxVertices = 0;
}

// ---------------------------------------------------------------------------
// Lists

void RList_Init(void)
{
    // This drops the bucket pointers without freeing what they lead to, so existing lists must be
    // freed beforehand, as RList_DeleteLists does.
    std::memset(listTables, 0, sizeof(listTables));
    skyMaskList = {};
    // Zero is the offset of a list's first primitive, so an empty list has to be marked with -1.
    skyMaskList.last = -1;
}

// The texture, its size, the buffer and its capacity are kept for the next frame. The blend is
// dropped, which lets RList_FindList give the emptied list to another blend.
static void RList_Rewind(RenderList *list)
{
    list->cursor = 0;
    list->last = -1;
    list->detail = nullptr;
    list->blendTexture = 0;
    list->blendWidth = list->blendHeight = 0;
    list->blendDetail = nullptr;
    list->blendPos = 0;
    if (list->buffer)
        std::memset(list->buffer, 0, sizeof(uint32_t));
}

static void RList_ReadSettings(void)
{
    frame.lightBlend = Con_GetInteger("rend-light-blend");
    frame.texDetail = Con_GetInteger("rend-tex-detail");
    frame.detailMultitex = Con_GetInteger("rend-tex-detail-multitex");
    frame.lightMultitex = Con_GetInteger("rend-light-multitex");
    frame.detailScale = Con_GetFloat("rend-tex-detail-scale");
    // Without the query function the code assumes one unit and no modulate-add, which leads
    // RList_DrawAll to the passes for a single unit.
    frame.units = qrl.QR_GetInteger ? qrl.QR_GetInteger(QRL_MAX_TEXTURE_UNITS) : 1;
    frame.modulateAdd = qrl.QR_GetInteger ? qrl.QR_GetInteger(QRL_MODULATE_ADD_COMBINE) : 0;
    frame.details = qxDefs.counts[DK_DETAILS].count;
}

void RList_ClearLists(void)
{
    // The count alone is reset; the arrays keep their capacity and are overwritten by the next
    // frame.
    rlNumVertices = 0;
    for (auto &table : listTables) {
        for (RenderListBucket &bucket : table) {
            for (RenderList *list = bucket.head; list; list = list->next)
                RList_Rewind(list);
        }
    }
    RList_Rewind(&skyMaskList);
    skyRequest = 0;
    RList_ReadSettings();
}

void RList_DeleteLists(void)
{
    for (auto &table : listTables) {
        for (RenderListBucket &bucket : table) {
            for (RenderList *list = bucket.head, *next; list; list = next) {
                // The successor must be read before the list holding it is freed. The buffer comes
                // from realloc and the list from the zone, so each goes back to its own allocator.
                next = list->next;
                std::free(list->buffer);
                Z_Free(list);
            }
            bucket = {};
        }
    }
    std::free(skyMaskList.buffer);
    // RList_Init also clears the pointer to the sky mask buffer just freed, which a later polygon
    // would otherwise write through.
    RList_Init();
    RList_FreeVertices();
}

static int32_t RList_IsEmpty(const RenderList *list)
{
    return list->last < 0;
}

// New lists go to the tail, so the lists of a bucket are drawn in the order they were created. The
// size given by the first polygon serves later ones of the same texture.
static RenderList *RList_NewList(RenderListBucket *bucket, const RenderPolygon *poly)
{
    RenderList *list = (RenderList *)Z_Calloc(sizeof(RenderList), TAG_STATIC, nullptr);
    list->texture = poly->texture;
    list->width = poly->texWidth;
    list->height = poly->texHeight;
    list->last = -1;
    if (bucket->tail)
        bucket->tail->next = list;
    else
        bucket->head = list;
    bucket->tail = list;
    return list;
}

static void RList_TakeBlend(RenderList *list, const RenderPolygon *poly)
{
    list->blendTexture = poly->blendTexture;
    list->blendWidth = poly->blendWidth;
    list->blendHeight = poly->blendHeight;
    list->blendDetail = poly->blendDetail;
    list->blendPos = poly->blendPos;
}

// A list sends one blend position for all its primitives, so polygons of the same two textures at
// 0.25 and 0.5 need separate lists. Without a blend on either side the position doesn't matter.
static int32_t RList_SameBlend(const RenderList *list, const RenderPolygon *poly)
{
    if (!list->blendTexture && !poly->blendTexture)
        return 1;
    return list->blendTexture == poly->blendTexture && list->blendPos == poly->blendPos;
}

// The list of the polygon's texture (and blend) in the table.
static RenderList *RList_FindList(int32_t table, const RenderPolygon *poly)
{
    // Masking reaches every bucket only while RL_HASH_SIZE is a power of two.
    RenderListBucket *bucket = &listTables[table][poly->texture & (RL_HASH_SIZE - 1)];
    RenderList *reusable = nullptr;
    for (RenderList *list = bucket->head; list; list = list->next) {
        if (list->texture != poly->texture)
            continue;
        if (RList_SameBlend(list, poly))
            return list;
        // An empty list of the right texture can take over a new blend. As the blend position
        // moves from frame to frame, this reuses lists instead of adding one for each position.
        if (!reusable && poly->blendTexture && RList_IsEmpty(list))
            reusable = list;
    }
    RenderList *list = reusable ? reusable : RList_NewList(bucket, poly);
    if (reusable || poly->blendTexture)
        RList_TakeBlend(list, poly);
    return list;
}

static int32_t RList_IsLit(const RenderPolygon *poly)
{
    if (!poly->lights || (poly->flags & (RPF_SKY_MASK | RPF_SHADOW | RPF_SHINY)))
        return 0;
    // With no light blending and no fog, glowing surfaces and those in sectors of light level 250
    // or more are treated as unlit and go to the normal table; level 249 still counts as lit.
    if (!frame.lightBlend && !glFogOn &&
        ((poly->flags & RPF_GLOW) || (poly->sector && poly->sector->lightLevel >= 250)))
        return 0;
    return 1;
}

static RenderList *RList_ChooseList(const RenderPolygon *poly, int32_t lit)
{
    if (poly->flags & RPF_SKY_MASK)
        return &skyMaskList;
    // The order of the tests decides for a polygon with several flags: shiny comes before shadow,
    // and both before lit.
    int32_t table = (poly->flags & RPF_SHINY)    ? RLT_SHINY
                    : (poly->flags & RPF_SHADOW) ? RLT_SHADOW
                    : lit                        ? RLT_LIT
                                                 : RLT_NORMAL;
    return RList_FindList(table, poly);
}

// Room for bytes more in the list's buffer (and the end word).
static uint8_t *RList_AllocateData(RenderList *list, size_t bytes)
{
    // At cursor 1000 a request for 64 bytes needs 1080 with the slack, so a buffer of 1024 grows
    // to 2048. The returned pointer holds only until the next reservation in the same list.
    size_t needed = list->cursor + bytes + RL_BUFFER_SLACK;
    if (needed > list->capacity) {
        size_t capacity = list->capacity ? list->capacity : RL_FIRST_BUFFER;
        while (capacity < needed)
            capacity *= 2;
        uint8_t *grown = (uint8_t *)std::realloc(list->buffer, capacity);
        if (!grown)
            Con_Error("RList_AllocateData: Out of memory for a list of %zu bytes.\n", capacity);
        list->buffer = grown;
        list->capacity = capacity;
    }
    return list->buffer + list->cursor;
}

// The indices lie directly behind the header in the list's buffer, where RList_AddPoly wrote them.
const uint32_t *RList_PrimitiveIndices(const ListPrimitive *primitive)
{
    return (const uint32_t *)(primitive + 1);
}

// ---------------------------------------------------------------------------
// Writing polygons

struct Corner {
    float x, y, height;  // map x, map y, height
    float s, t;          // along the wall and down from the top, 0..1 of the section
    const uint8_t *color;
};

// A negative alpha keeps the one in rgba; any other value replaces it.
static void RList_SetColor(int32_t v, const uint8_t *rgba, int32_t alpha)
{
    std::memcpy(rlColors[v].rgba, rgba, 3);
    rlColors[v].rgba[3] = (uint8_t)(alpha < 0 ? rgba[3] : alpha);
}

// Coordinates of a wall point at fractions (u along, w down) of the section
// for a texture of size (width, height) placed at the offsets.
static void RList_WallCoords(QRLTexCoord *out, const RenderPolygon *poly, float width,
                             float height, float u, float w, float scale, int32_t turned)
{
    // An offset of 16 and a length of 128 on a texture 64 wide give s from 0.25 to 2.25. The
    // offsets and sizes are in map units, so the texture repeats by coordinates above 1.
    float s0 = poly->texOffset[0] / width, s1 = s0 + poly->length / width;
    float t0 = poly->texOffset[1] / height, t1 = t0 + (poly->top - poly->bottom) / height;
    if (turned) {
        // For a turned texture the axes change places: s grows from the bottom of the section to
        // its top, and t runs along the wall. The scale isn't applied here.
        float c = poly->texOffset[1] / height, d = poly->texOffset[0] / width;
        out->st[0] = (c + (poly->top - poly->bottom) / height) * (1 - w) + c * w;
        out->st[1] = d + u * poly->length / width;
        return;
    }
    out->st[0] = (s0 + (s1 - s0) * u) * scale;
    out->st[1] = (t0 + (t1 - t0) * w) * scale;
}

// The reflection coordinates of a wall end: s from the reflected view, t
// from the height seen from the eye.
static void RList_ShinyWallEnd(const RenderPolygon *poly, int32_t end, float *s, float tTop[2])
{
    const RenderVertex &a = poly->vertices[end], &b = poly->vertices[end ^ 1];
    float qx = eyeX - a.pos[0], qy = eyeY - a.pos[1];
    // The lower limits here and on the wall's length keep the divisions finite when the eye stands
    // on the wall's end or the wall has no length.
    float d = std::max(std::sqrt(qx * qx + qy * qy), 1.0f);
    float vx = -qx / d, vy = -qy / d;  // view direction
    float wx = b.pos[0] - a.pos[0], wy = b.pos[1] - a.pos[1];
    float len = std::max(std::sqrt(wx * wx + wy * wy), 1e-6f);
    // The other end sees the wall in the opposite direction and gets the opposite normal, but
    // reflection about either normal gives the same vector.
    float nx = wy / len, ny = -wx / len;  // the wall's normal
    float dot = vx * nx + vy * ny;
    float rx = vx - 2 * dot * nx, ry = vy - 2 * dot * ny;
    // Rounding can push ry slightly past 1, where acos would return NaN, so it is clamped first.
    // The result runs from 0 to 1 over half a turn, and the sign of rx picks the half.
    float angle = std::acos(std::clamp(ry, -1.0f, 1.0f)) / (float)M_PI;
    *s = rx < 0 ? 1 - angle : angle;
    // The arctangent brings any height difference into the range 0 to 1. A height level with the
    // eye gives 0.5, and one above the eye gives less.
    tTop[0] = (std::atan((eyeZ - poly->top) / d) / (float)(M_PI / 2) + 1) / 2;
    tTop[1] = (std::atan((eyeZ - poly->bottom) / d) / (float)(M_PI / 2) + 1) / 2;
}

// Every coordinate set of a wall vertex at fractions (u, w) of the section.
static void RList_WallVertex(int32_t v, const RenderList *list, const RenderPolygon *poly,
                             float u, float w, const float shinyS[2], const float shinyT[2][2])
{
    int32_t shiny = poly->flags & RPF_SHINY, shadow = poly->flags & RPF_SHADOW;
    // Shadows are mapped by the polygon's own size, so shadows that share a list may differ in
    // size.
    float width = shadow ? poly->texWidth : list->width;
    float height = shadow ? poly->texHeight : list->height;
    if (shiny) {
        rlCoords[TCA_MAIN][v].st[0] = shinyS[0] + (shinyS[1] - shinyS[0]) * u + 0.3f;
        // The t of both edges is first found at this point along the wall, then mixed by the depth
        // w, since the two ends have different distances from the eye.
        float top = shinyT[0][0] + (shinyT[1][0] - shinyT[0][0]) * u;
        float bottom = shinyT[0][1] + (shinyT[1][1] - shinyT[0][1]) * u;
        rlCoords[TCA_MAIN][v].st[1] = top + (bottom - top) * w;
    } else if (width > 0 && height > 0) {
        // A list without a texture may have size 0, which would divide by zero in
        // RList_WallCoords.
        RList_WallCoords(&rlCoords[TCA_MAIN][v], poly, width, height, u, w, 1,
                         poly->flags & RPF_TEXTURE_TURNED);
    }
    if (list->blendTexture) {
        float bw = shiny ? poly->blendWidth : list->blendWidth;
        float bh = shiny ? poly->blendHeight : list->blendHeight;
        if (bw > 0 && bh > 0)
            RList_WallCoords(&rlCoords[TCA_BLEND][v], poly, bw, bh, u, w, 1, 0);
    }
    const SurfaceDetail *details[2] = {list->detail, list->blendDetail};
    // Each detail texture has a coordinate array of its own, repeated by its size and by the
    // product of the global and its own scale.
    for (int32_t k = 0; k < 2; k++) {
        const SurfaceDetail *detail = details[k];
        if (detail && detail->width > 0 && detail->height > 0)
            RList_WallCoords(&rlCoords[TCA_DETAIL + k][v], poly, (float)detail->width,
                             (float)detail->height, u, w, frame.detailScale * detail->scale, 0);
    }
}

// The colours of a wall's corners: upper from the vertices, lower from the
// lower colours; none for a sky mask, white when glowing.
static const uint8_t *RList_WallColor(const RenderPolygon *poly, int32_t end, int32_t lower,
                                      int32_t *alpha)
{
    static const uint8_t white[4] = {255, 255, 255, 255};
    *alpha = 255;
    if (poly->flags & RPF_GLOW)
        return white;
    // Shadows and reflections take the vertex colour for the bottom as well as the top, so their
    // lower colours aren't read. The -1 tells RList_SetColor to keep the alpha of the colour.
    if (poly->flags & (RPF_SHADOW | RPF_SHINY)) {
        *alpha = -1;
        return poly->vertices[end].color;
    }
    return lower ? poly->lowerColors[end] : poly->vertices[end].color;
}

static void RList_SetWallVertex(int32_t v, const RenderList *list, const RenderPolygon *poly,
                                int32_t end, float u, float height, const float shinyS[2],
                                const float shinyT[2][2])
{
    const RenderVertex &a = poly->vertices[0], &b = poly->vertices[1];
    rlPositions[v].xyz[0] = a.pos[0] + (b.pos[0] - a.pos[0]) * u;
    // The drawing axes put height in the middle, with map y as the third coordinate.
    rlPositions[v].xyz[1] = height;
    rlPositions[v].xyz[2] = a.pos[1] + (b.pos[1] - a.pos[1]) * u;
    float span = poly->top - poly->bottom;
    // For a section from 128 to 0, height 96 gives w = 0.25. An upper red of 200 and a lower of
    // 100 then mix to 175. A section without height uses w = 0, which avoids dividing by zero.
    float w = span > 0 ? (poly->top - height) / span : 0;
    RList_WallVertex(v, list, poly, u, w, shinyS, shinyT);
    // The sky mask's blend factors are zero and one, which keep the colours already drawn, so its
    // vertices need none.
    if (poly->flags & RPF_SKY_MASK)
        return;
    int32_t upperAlpha, lowerAlpha;
    const uint8_t *upper = RList_WallColor(poly, end, 0, &upperAlpha);
    const uint8_t *lower = RList_WallColor(poly, end, 1, &lowerAlpha);
    uint8_t mixed[4];
    for (int32_t c = 0; c < 4; c++)
        mixed[c] = (uint8_t)(lower[c] + (upper[c] - lower[c]) * (1 - w));
    RList_SetColor(v, mixed, w < 0.5f ? upperAlpha : lowerAlpha);
}

// A quad (one fan) or a divided quad (two fans); the count of indices of
// the first fan.
static int32_t RList_WriteWall(const RenderList *list, const RenderPolygon *poly,
                               uint32_t *indices, int32_t *numIndices)
{
    const WallDivisions &left = poly->divisions[0], &right = poly->divisions[1];
    int32_t divided = poly->type == RP_DIVQUAD;
    int32_t count = 4 + (divided ? left.count + right.count : 0);
    int32_t base = RList_AllocateVertices(count);
    float shinyS[2] = {}, shinyT[2][2] = {};
    if (poly->flags & RPF_SHINY) {
        RList_ShinyWallEnd(poly, 0, &shinyS[0], shinyT[0]);
        RList_ShinyWallEnd(poly, 1, &shinyS[1], shinyT[1]);
        // The s of a reflection wraps at 1. Ends at 0.1 and 0.9 become 0.1 and -0.1, so the image
        // crosses the seam the short way instead of running back across its whole width.
        if (shinyS[1] > shinyS[0])
            shinyS[1] -= 1;
    }
    // Corners: 0 top of the first end, 1 top of the second, 2 bottom of the
    // second, 3 bottom of the first.
    RList_SetWallVertex(base + 0, list, poly, 0, 0, poly->top, shinyS, shinyT);
    RList_SetWallVertex(base + 1, list, poly, 1, 1, poly->top, shinyS, shinyT);
    RList_SetWallVertex(base + 2, list, poly, 1, 1, poly->bottom, shinyS, shinyT);
    RList_SetWallVertex(base + 3, list, poly, 0, 0, poly->bottom, shinyS, shinyT);
    if (!divided) {
        for (int32_t i = 0; i < 4; i++)
            indices[i] = (uint32_t)(base + i);
        *numIndices = 4;
        return 4;
    }
    // The right end's division points come first, from base + 4, followed by the left end's. The
    // index loops below count on this layout.
    int32_t v = base + 4;
    for (int32_t i = 0; i < right.count; i++)
        RList_SetWallVertex(v++, list, poly, 1, 1, right.heights[i], shinyS, shinyT);
    for (int32_t i = 0; i < left.count; i++)
        RList_SetWallVertex(v++, list, poly, 0, 0, left.heights[i], shinyS, shinyT);
    int32_t n = 0;
    // The first fan runs from the top left corner down the right side, the second from the bottom
    // right corner up the left side. Right heights must therefore descend and left heights ascend.
    // With 2 right and 1 left divisions the fans are 0 1 4 5 2 and 2 3 6 0, counted from base.
    indices[n++] = (uint32_t)base;
    indices[n++] = (uint32_t)(base + 1);
    for (int32_t i = 0; i < right.count; i++)
        indices[n++] = (uint32_t)(base + 4 + i);
    indices[n++] = (uint32_t)(base + 2);
    int32_t first = n;
    indices[n++] = (uint32_t)(base + 2);
    indices[n++] = (uint32_t)(base + 3);
    for (int32_t i = 0; i < left.count; i++)
        indices[n++] = (uint32_t)(base + 4 + right.count + i);
    indices[n++] = (uint32_t)base;
    *numIndices = n;
    return first;
}

static void RList_FlatCoords(QRLTexCoord *out, const RenderPolygon *poly, float x, float y,
                             float width, float height, float scale)
{
    out->st[0] = (x + poly->texOffset[0]) / width * scale;
    // Map y and the vertical offset are negated, so t grows as y falls. With no offset, y = 32 on
    // a flat 64 high gives -0.5.
    out->st[1] = (-y - poly->texOffset[1]) / height * scale;
}

static void RList_ShinyFlatCoords(QRLTexCoord *out, const RenderPolygon *poly, float x, float y)
{
    float dx = eyeX - x, dy = eyeY - y;
    float d = std::max(std::sqrt(dx * dx + dy * dy), 10.0f);
    // This projects the eye's offset on a fixed direction of length 1, so p / d stays between -1
    // and 1. The arctangent is then at most an eighth of a turn, and s stays between 0 and 1.
    float p = dy * std::sin(0.4f) - dx * std::cos(0.4f);
    out->st[0] = ((std::atan(p / d) / (float)(M_PI / 2) + 1) / 2 - 0.5f) * 2 + 0.5f;
    out->st[1] = (std::atan((eyeZ - poly->top) / d) / (float)(M_PI / 2) + 1) / 2;
}

// The vertices keep the polygon's order and form one fan, all at the height in poly->top. The
// arrays are grown once for the whole polygon, before the loop takes any index.
static void RList_WriteFlat(const RenderList *list, const RenderPolygon *poly, uint32_t *indices)
{
    int32_t base = RList_AllocateVertices(poly->numVertices);
    int32_t shiny = poly->flags & RPF_SHINY, shadow = poly->flags & RPF_SHADOW;
    float width = shadow ? poly->texWidth : list->width;
    float height = shadow ? poly->texHeight : list->height;
    for (int32_t i = 0; i < poly->numVertices; i++) {
        const RenderVertex &vertex = poly->vertices[i];
        int32_t v = base + i;
        float x = vertex.pos[0], y = vertex.pos[1];
        indices[i] = (uint32_t)v;
        rlPositions[v].xyz[0] = x;
        rlPositions[v].xyz[1] = poly->top;
        rlPositions[v].xyz[2] = y;
        if (shiny)
            RList_ShinyFlatCoords(&rlCoords[TCA_MAIN][v], poly, x, y);
        else if (width > 0 && height > 0)
            RList_FlatCoords(&rlCoords[TCA_MAIN][v], poly, x, y, width, height, 1);
        float bw = shiny ? poly->blendWidth : list->blendWidth;
        float bh = shiny ? poly->blendHeight : list->blendHeight;
        if (list->blendTexture && bw > 0 && bh > 0)
            RList_FlatCoords(&rlCoords[TCA_BLEND][v], poly, x, y, bw, bh, 1);
        const SurfaceDetail *details[2] = {list->detail, list->blendDetail};
        for (int32_t k = 0; k < 2; k++) {
            if (details[k] && details[k]->width > 0 && details[k]->height > 0)
                RList_FlatCoords(&rlCoords[TCA_DETAIL + k][v], poly, x, y,
                                 (float)details[k]->width, (float)details[k]->height,
                                 frame.detailScale * details[k]->scale);
        }
        if (poly->flags & RPF_SKY_MASK)
            continue;
        if (poly->flags & RPF_GLOW) {
            static const uint8_t white[4] = {255, 255, 255, 255};
            RList_SetColor(v, white, 255);
        } else {
            RList_SetColor(v, vertex.color, (poly->flags & (RPF_SHADOW | RPF_SHINY)) ? -1 : 255);
        }
    }
}

// A primitive with its indices, rounded up so that the next header is aligned.
static size_t RList_PrimitiveBytes(int32_t indices)
{
    // With an alignment of 8, a header and indices of 44 bytes together take up 48, so the next
    // header can be read in place.
    const size_t align = alignof(ListPrimitive);
    return (sizeof(ListPrimitive) + sizeof(uint32_t) * indices + align - 1) / align * align;
}

void RList_AddPoly(const RenderPolygon *poly)
{
    // Masked walls take no vertices or list space here; they are handed over for the masked
    // objects.
    if (poly->flags & RPF_MASKED) {
        Rend_AddMaskedWall(poly);
        return;
    }
    int32_t lit = RList_IsLit(poly);
    RenderList *list = RList_ChooseList(poly, lit);
    // Both details must be set before the vertices are written, because the writers read them from
    // the list to make the detail coordinates. The last polygon added decides which details the
    // whole list is drawn with.
    list->detail = poly->detail;
    list->blendDetail = poly->blendDetail;
    int32_t flat = poly->type == RP_FLAT;
    // The exact count isn't known before writing, so room is reserved for the larger case: a
    // divided quad has its four corners, two of them used twice, and the division points.
    int32_t maxIndices =
        flat ? poly->numVertices : 6 + poly->divisions[0].count + poly->divisions[1].count;
    // This pointer stays good while the vertices are written, since that grows the vertex arrays
    // and not the list's buffer.
    ListPrimitive *primitive =
        (ListPrimitive *)RList_AllocateData(list, RList_PrimitiveBytes(maxIndices));
    std::memset(primitive, 0, sizeof(*primitive));
    uint32_t *indices = (uint32_t *)(primitive + 1);
    int32_t numIndices = poly->numVertices;
    int32_t first = numIndices;
    if (flat)
        RList_WriteFlat(list, poly, indices);
    else
        first = RList_WriteWall(list, poly, indices, &numIndices);
    primitive->kind = poly->type == RP_DIVQUAD ? 2 : 1;
    primitive->flags = poly->flags;
    primitive->blendMode = (uint8_t)poly->blendMode;
    primitive->numVertices = (uint16_t)(flat ? poly->numVertices : numIndices);
    primitive->numIndices = (uint16_t)numIndices;
    primitive->firstFanCount = (uint16_t)first;
    primitive->light = lit ? poly->lights : nullptr;
    // The cursor moves by the indices really used, which for a plain quad is 4 of the 6 or more
    // reserved. The same size in next leads the drawing loop to the following header.
    size_t used = RList_PrimitiveBytes(numIndices);
    primitive->next = (uint32_t)used;
    // Storing the offset of this primitive is what makes the list count as filled in
    // RList_IsEmpty.
    list->last = (int32_t)list->cursor;
    list->cursor += used;
    std::memset(list->buffer + list->cursor, 0, sizeof(uint32_t));
    // Still to come: a light primitive in the light lists for each of the
    // polygon's dynamic lights, with the dynamic lights.
}

// ---------------------------------------------------------------------------
// Texture units

void RList_SelectTexUnits(int32_t count)
{
    // Spare units are switched off before the wanted ones are switched on. With 4 units and a
    // count of 1, units 3, 2 and 1 go off and unit 0 goes on; a count of 0 switches all of them
    // off.
    for (int32_t unit = frame.units - 1; unit >= count; unit--) {
        qrl.QR_Disable(QRL_TEXTURE_UNIT_0 + unit);
        qrl.QR_DisableArrays(0, 0, 1 << unit);
    }
    for (int32_t unit = count - 1; unit >= 0; unit--) {
        qrl.QR_Enable(QRL_TEXTURE_UNIT_0 + unit);
        qrl.QR_EnableArrays(0, 0, 1 << unit);
    }
}

void RList_Bind(uint32_t texture)
{
    // With textures switched off, binding 0 draws surfaces in their vertex colours alone.
    // RList_DrawAll turns the switch on for the shadow pass.
    qrl.QR_Bind(useTextures ? texture : 0);
}

// The unit stays active afterwards. The helpers for two textures bind unit 1 first and unit 0
// last, so that unit 0 is active when they return.
void RList_BindTo(int32_t unit, uint32_t texture)
{
    qrl.QR_SetInteger(QRL_ACTIVE_TEXTURE, unit);
    RList_Bind(texture);
}

// ---------------------------------------------------------------------------
// Passes

enum {
    PASS_SKY_MASK = 0,
    PASS_TEXTURE = 1,
    PASS_LIGHT_TEXTURE = 2,
    PASS_FIRST_LIGHT = 3,
    PASS_TEXTURE_LIGHT = 4,
    PASS_TEXTURE_DETAIL = 5,
    PASS_BLEND_TEXTURE = 6,
    PASS_ADD_LIGHT = 7,
    PASS_UNTEXTURED = 9,
    PASS_DYNLIGHTS = 10,
    PASS_TEXTURE_OVER_LIGHT = 11,
    PASS_TEXTURE_OVER_LIGHT_MT = 12,
    PASS_DETAIL_OVER_LIGHT = 13,
    PASS_BLEND_OVER_LIGHT = 14,
    PASS_DETAIL = 15,
    PASS_BLEND_DETAIL = 16,
    PASS_SHADOW = 17,
    PASS_SHINY = 18,
    PASS_MASKED_SHINY = 19,
    PASS_SHINY_ONE_UNIT = 20,
    NUM_PASSES = 21
};

// Fog of a pass.
enum { FOG_OFF, FOG_AS_SET, FOG_GREY, FOG_COLOR, FOG_BLACK };

#define BY_LIST (-1)
#define NO_ARRAY (-1)

struct PassState {
    int8_t units;      // BY_LIST: the list state selects them
    int8_t coords[2];  // arrays of units 0 and 1
    int8_t envMode;    // BY_LIST or a QRLEnvMode
    uint8_t alphaTest, depthWrite;
    int32_t depthFunc;
    uint8_t fog;
    int32_t blendSrc, blendDst;  // 0: blending off
};

// Rows are found by pass number, so their order must match the enumeration, with a filler at the
// unused 8. The passes that lay down a surface test for less and write depth. Those drawn over it
// test for less or equal without writing, so the same vertices pass again at equal depth. Factors
// of destination colour and zero multiply the texture into the light already there.
static const PassState passStates[NUM_PASSES] = {
    {0, {NO_ARRAY, NO_ARRAY}, BY_LIST, 0, 1, QRL_LESS, FOG_OFF, QRL_ZERO, QRL_ONE},
    {BY_LIST, {TCA_MAIN, TCA_BLEND}, BY_LIST, 0, 1, QRL_LESS, FOG_AS_SET, 0, 0},
    {2, {TCA_LIGHT, TCA_MAIN}, 4, 0, 1, QRL_LESS, FOG_AS_SET, 0, 0},
    {1, {TCA_LIGHT, NO_ARRAY}, 6, 0, 1, QRL_LESS, FOG_OFF, 0, 0},
    {2, {TCA_MAIN, TCA_LIGHT}, 5, 0, 1, QRL_LESS, FOG_AS_SET, 0, 0},
    {BY_LIST, {TCA_MAIN, TCA_DETAIL}, BY_LIST, 0, 1, QRL_LESS, FOG_AS_SET, 0, 0},
    {2, {TCA_MAIN, TCA_BLEND}, BY_LIST, 0, 1, QRL_LESS, FOG_AS_SET, 0, 0},
    {1, {TCA_LIGHT, NO_ARRAY}, 7, 1, 0, QRL_LEQUAL, FOG_OFF, QRL_ONE, QRL_ONE},
    {0, {NO_ARRAY, NO_ARRAY}, BY_LIST, 0, 1, QRL_LESS, FOG_OFF, 0, 0},  // none
    {0, {NO_ARRAY, NO_ARRAY}, 1, 0, 1, QRL_LESS, FOG_OFF, 0, 0},
    {1, {TCA_MAIN, NO_ARRAY}, 1, 1, 0, QRL_LEQUAL, FOG_OFF, QRL_SRC_ALPHA, QRL_ONE},
    {BY_LIST, {TCA_MAIN, TCA_BLEND}, BY_LIST, 0, 0, QRL_LEQUAL, FOG_OFF, QRL_DST_COLOR, QRL_ZERO},
    {BY_LIST, {TCA_MAIN, TCA_BLEND}, BY_LIST, 0, 0, QRL_LEQUAL, FOG_OFF, QRL_DST_COLOR, QRL_ZERO},
    {BY_LIST, {TCA_MAIN, TCA_DETAIL}, BY_LIST, 0, 0, QRL_LEQUAL, FOG_OFF, QRL_DST_COLOR, QRL_ZERO},
    {BY_LIST, {TCA_MAIN, TCA_BLEND}, BY_LIST, 0, 0, QRL_LEQUAL, FOG_OFF, QRL_DST_COLOR, QRL_ZERO},
    {1, {TCA_DETAIL, NO_ARRAY}, 0, 0, 0, QRL_LEQUAL, FOG_GREY, QRL_DST_COLOR, QRL_SRC_COLOR},
    {2, {TCA_DETAIL, TCA_BLEND_DETAIL}, 3, 0, 0, QRL_LEQUAL, FOG_GREY, QRL_DST_COLOR,
     QRL_SRC_COLOR},
    {1, {TCA_MAIN, NO_ARRAY}, 1, 1, 0, QRL_LEQUAL, FOG_COLOR, QRL_SRC_ALPHA,
     QRL_ONE_MINUS_SRC_ALPHA},
    {1, {TCA_MAIN, NO_ARRAY}, 1, 0, 0, QRL_LEQUAL, FOG_BLACK, QRL_SRC_ALPHA, QRL_ONE},
    {2, {TCA_MAIN, TCA_BLEND}, 8, 0, 0, QRL_LEQUAL, FOG_BLACK, QRL_SRC_ALPHA, QRL_ONE},
    {1, {TCA_MAIN, NO_ARRAY}, 1, 0, 0, QRL_LEQUAL, FOG_BLACK, QRL_SRC_ALPHA, QRL_ONE},
};

// Draw conditions of a list.
enum {
    // RList_SetupList returns these bits. DCF_SKIP and DCF_SKIP_BLENDED are tested for the whole
    // list in RList_RenderLists, the others in RList_DrawPrimitives.
    DCF_SKIP_BLENDED = 0x1,
    DCF_BLENDED_ALL = 0x2,
    DCF_LIGHT_UNIT0 = 0x4,
    DCF_LIGHT_UNIT1 = 0x8,
    DCF_ONE_LIGHT = 0x10,
    DCF_MORE_LIGHTS = 0x20,
    DCF_BLEND_MODE = 0x40,
    DCF_SKIP = (int32_t)0x80000000
};

static void RList_SetFog(int32_t mode)
{
    static const uint8_t grey[4] = {128, 128, 128, 0}, black[4] = {0, 0, 0, 0};
    // FOG_AS_SET falls through the tests below: fog goes on with whatever colour was set last.
    if (mode == FOG_OFF || !glFogOn) {
        qrl.QR_Disable(QRL_FOG);
        return;
    }
    qrl.QR_Enable(QRL_FOG);
    // Detail is blended as twice the product of source and destination, so 128 leaves the surface
    // nearly unchanged, and distant detail fades out instead of darkening it.
    if (mode == FOG_GREY) {
        uint8_t color[4] = {grey[0], grey[1], grey[2], glFogColor[3]};
        qrl.QR_Fogv(QRL_FOG_COLOR, color);
    } else if (mode == FOG_COLOR) {
        qrl.QR_Fogv(QRL_FOG_COLOR, glFogColor);
    } else if (mode == FOG_BLACK) {
        // Reflections are added to the picture, so fading them to black makes them vanish in the
        // fog without adding the fog's colour a second time.
        qrl.QR_Fogv(QRL_FOG_COLOR, black);
    }
}

static void RList_SetupPass(int32_t pass)
{
    const PassState &state = passStates[pass];
    // A pass marked BY_LIST leaves units or environment mode alone here, and RList_SetupList sets
    // them for each list.
    if (state.units != BY_LIST)
        RList_SelectTexUnits(state.units);
    const QRLTexCoord *coords[2] = {
        state.coords[0] == NO_ARRAY ? nullptr : rlCoords[state.coords[0]],
        state.coords[1] == NO_ARRAY ? nullptr : rlCoords[state.coords[1]]};
    // Positions and colours are passed as null, since RList_DrawAll has already set them; a pass
    // changes just the coordinates of the two units.
    qrl.QR_Arrays(nullptr, nullptr, 2, coords, 0);
    if (state.envMode != BY_LIST)
        qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, state.envMode);
    if (state.alphaTest) {
        qrl.QR_Enable(QRL_ALPHA_TEST);
        qrl.QR_Func(QRL_ALPHA_TEST, QRL_GREATER, 1);
    } else {
        qrl.QR_Disable(QRL_ALPHA_TEST);
    }
    state.depthWrite ? (void)qrl.QR_Enable(QRL_DEPTH_WRITE) : qrl.QR_Disable(QRL_DEPTH_WRITE);
    qrl.QR_Func(QRL_DEPTH_TEST, state.depthFunc, 0);
    RList_SetFog(state.fog);
    if (state.blendSrc) {
        qrl.QR_Enable(QRL_BLENDING);
        qrl.QR_Func(QRL_BLENDING, state.blendSrc, state.blendDst);
    } else {
        qrl.QR_Disable(QRL_BLENDING);
    }
}

static void RList_TwoTextureBlend(const RenderList *list, int32_t mode)
{
    RList_SelectTexUnits(2);
    RList_BindTo(1, list->blendTexture);
    RList_BindTo(0, list->texture);
    qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, mode);
    // The blend position is sent in 256ths, so 0.5 becomes 128. RList_FindList guarantees that the
    // value holds for each primitive in the list.
    qrl.QR_SetInteger(QRL_ENV_ALPHA, (int32_t)(list->blendPos * 256));
}

static void RList_OneTexture(const RenderList *list, int32_t mode)
{
    RList_SelectTexUnits(1);
    RList_BindTo(0, list->texture);
    qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, mode);
}

// The caller must have checked that the list has a detail with a texture.
static void RList_TextureAndDetail(const RenderList *list, int32_t mode)
{
    RList_SelectTexUnits(2);
    RList_BindTo(1, list->detail->texture);
    RList_BindTo(0, list->texture);
    qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, mode);
}

// The mode goes to the texture bound at the moment, so this has to follow the bind it is meant
// for.
static void RList_Wrap(int32_t mode)
{
    qrl.QR_TexParameter(QRL_WRAP_S, mode);
    qrl.QR_TexParameter(QRL_WRAP_T, mode);
}

// Eye-centred scale of the shadows' model view.
static void RList_PushShadowMatrix(void)
{
    // Everything is drawn one hundredth nearer to the eye: a point 100 units away moves to 99 but
    // keeps its place on the screen. This lets a shadow lying on a surface pass the depth test.
    // RList_FinishList must pop the matrix.
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    qrl.QR_PushMatrix();
    qrl.QR_Translatef(eyeX, eyeZ, eyeY);
    qrl.QR_Scalef(.99f, .99f, .99f);
    qrl.QR_Translatef(-eyeX, -eyeZ, -eyeY);
}

static int32_t RList_SetupList(int32_t pass, const RenderList *list)
{
    // These two facts split the work of paired passes: one of them skips blended lists and the
    // other skips the rest, so a list isn't drawn by both.
    int32_t blended = list->blendTexture != 0;
    int32_t detailed = list->detail && list->detail->texture;
    switch (pass) {
    case PASS_TEXTURE:
        blended ? RList_TwoTextureBlend(list, QRL_ENV_BLEND_MODULATE)
                : RList_OneTexture(list, QRL_ENV_MODULATE);
        return 0;
    case PASS_LIGHT_TEXTURE:
        RList_BindTo(1, list->texture);
        return DCF_SKIP_BLENDED | DCF_LIGHT_UNIT0 | DCF_ONE_LIGHT;
    case PASS_FIRST_LIGHT:
        return DCF_BLENDED_ALL | DCF_LIGHT_UNIT0 | DCF_MORE_LIGHTS;
    case PASS_TEXTURE_LIGHT:
        RList_BindTo(0, list->texture);
        return DCF_SKIP_BLENDED | DCF_LIGHT_UNIT1;
    case PASS_TEXTURE_DETAIL:
    case PASS_DETAIL_OVER_LIGHT:
        // A blend already takes both units, leaving none for the detail. Such lists are drawn by
        // PASS_BLEND_TEXTURE or PASS_BLEND_OVER_LIGHT, which RList_DrawAll runs right after this
        // pass.
        if (blended)
            return DCF_SKIP;
        if (detailed)
            RList_TextureAndDetail(list, pass == PASS_TEXTURE_DETAIL ? QRL_ENV_DETAIL_MODULATE
                                                                     : QRL_ENV_DETAIL);
        else
            RList_OneTexture(list, pass == PASS_TEXTURE_DETAIL ? QRL_ENV_MODULATE
                                                               : QRL_ENV_REPLACE);
        return 0;
    case PASS_BLEND_TEXTURE:
    case PASS_BLEND_OVER_LIGHT:
        if (!blended)
            return DCF_SKIP;
        RList_TwoTextureBlend(list, pass == PASS_BLEND_TEXTURE ? QRL_ENV_BLEND_MODULATE
                                                               : QRL_ENV_BLEND);
        return 0;
    case PASS_ADD_LIGHT:
        // Blended lists had both units in use for their textures, so their first light needs a
        // pass of its own; the others received it in PASS_TEXTURE_LIGHT.
        return blended ? DCF_LIGHT_UNIT0 : DCF_SKIP;
    case PASS_DYNLIGHTS:
        RList_Bind(list->texture);
        // Clamping keeps a light's image from repeating where the coordinates leave the range 0 to
        // 1.
        RList_Wrap(QRL_CLAMP);
        return 0;
    case PASS_TEXTURE_OVER_LIGHT:
    case PASS_TEXTURE_OVER_LIGHT_MT:
        blended ? RList_TwoTextureBlend(list, QRL_ENV_BLEND) : RList_OneTexture(list, QRL_ENV_REPLACE);
        // Primitives with one light in unblended lists get their texture in PASS_LIGHT_TEXTURE, so
        // this pass asks for those with more. Blended lists were left out there and are textured
        // here whole.
        return pass == PASS_TEXTURE_OVER_LIGHT_MT && !blended ? DCF_MORE_LIGHTS : 0;
    case PASS_DETAIL:
        if (!detailed)
            return DCF_SKIP;
        RList_Bind(list->detail->texture);
        return 0;
    case PASS_BLEND_DETAIL:
        if (!blended || !detailed || !list->blendDetail || !list->blendDetail->texture)
            return DCF_SKIP;
        RList_BindTo(0, list->detail->texture);
        RList_BindTo(1, list->blendDetail->texture);
        qrl.QR_SetInteger(QRL_ENV_ALPHA, (int32_t)(list->blendPos * 256));
        return 0;
    case PASS_SHADOW:
        RList_Bind(list->texture);
        // The pushed matrix stays in force while the list is drawn. RList_FinishList tests the
        // same condition, and the two must change together or the matrix stack goes out of
        // balance.
        if (!list->texture)
            RList_PushShadowMatrix();
        return 0;
    case PASS_SHINY:
        RList_BindTo(0, list->texture);
        RList_Wrap(QRL_REPEAT);
        // Reflections without a mask are drawn here and masked ones in PASS_MASKED_SHINY, where
        // the mask is the blend texture on unit 1.
        return DCF_SKIP_BLENDED | DCF_BLEND_MODE;
    case PASS_MASKED_SHINY:
        RList_BindTo(1, list->blendTexture);
        RList_Wrap(QRL_REPEAT);
        qrl.QR_SetInteger(QRL_ENV_ALPHA, 255);
        RList_BindTo(0, list->texture);
        RList_Wrap(QRL_REPEAT);
        return DCF_BLENDED_ALL | DCF_BLEND_MODE;
    case PASS_SHINY_ONE_UNIT:
        RList_BindTo(0, list->texture);
        RList_Wrap(QRL_REPEAT);
        return DCF_BLEND_MODE;
    default:  // the sky mask and the untextured pass need no list state
        return 0;
    }
}

static void RList_FinishList(int32_t pass, const RenderList *list)
{
    if (pass == PASS_SHADOW && !list->texture) {
        qrl.QR_MatrixMode(QRL_MODELVIEW);
        qrl.QR_PopMatrix();
    }
    // The range test needs the three shiny passes to keep neighbouring numbers. Their primitives
    // set blend modes of their own, so the normal one is put back for what follows.
    if (pass >= PASS_SHINY && pass <= PASS_SHINY_ONE_UNIT)
        GL_BlendMode(BM_NORMAL);
}

static void RList_DrawPrimitives(const RenderList *list, int32_t conditions)
{
    // A list with a blend texture and DCF_BLENDED_ALL draws every primitive.
    int32_t all = (conditions & DCF_BLENDED_ALL) && list->blendTexture;
    for (size_t at = 0; at < list->cursor;) {
        const ListPrimitive *primitive = (const ListPrimitive *)(list->buffer + at);
        // The step comes before any continue, so a primitive that is passed over still moves the
        // loop on. Offsets are used because primitives differ in size.
        at += primitive->next;
        if (!all && (conditions & (DCF_ONE_LIGHT | DCF_MORE_LIGHTS))) {
            // Still to come: the primitive's first light and whether it has a
            // successor decide, with the dynamic lights; none exist yet.
            continue;
        }
        // Still to come: DCF_LIGHT_UNIT0 and DCF_LIGHT_UNIT1 bind the first
        // light's texture and colour, with the dynamic lights.
        if (conditions & DCF_BLEND_MODE)
            GL_BlendMode(primitive->blendMode);
        const uint32_t *indices = RList_PrimitiveIndices(primitive);
        if (primitive->kind == 1) {
            qrl.QR_DrawElements(QRL_TRIANGLE_FAN, primitive->numIndices, indices);
        } else {
            qrl.QR_DrawElements(QRL_TRIANGLE_FAN, primitive->firstFanCount, indices);
            // For 9 indices with 5 in the first fan, the second draws 4 starting at index 5.
            qrl.QR_DrawElements(QRL_TRIANGLE_FAN, primitive->numIndices - primitive->firstFanCount,
                                indices + primitive->firstFanCount);
        }
    }
}

static void RList_RenderLists(int32_t pass, RenderList **lists, int32_t count)
{
    // The count is tested first because an empty table leaves lists[0] without a meaning. Nothing
    // is set up when there is nothing to draw.
    if (!count || RList_IsEmpty(lists[0]))
        return;
    RList_SetupPass(pass);
    for (int32_t i = 0; i < count; i++) {
        RenderList *list = lists[i];
        int32_t conditions = RList_SetupList(pass, list);
        // A skipped list also misses RList_FinishList, so RList_SetupList must not change anything
        // that needs undoing before it returns DCF_SKIP.
        if (conditions & DCF_SKIP)
            continue;
        if ((conditions & DCF_SKIP_BLENDED) && list->blendTexture)
            continue;
        RList_DrawPrimitives(list, conditions);
        RList_FinishList(pass, list);
    }
}

int32_t RList_CollectLists(int32_t table, RenderList **lists)
{
    int32_t count = 0;
    for (const RenderListBucket &bucket : listTables[table]) {
        for (RenderList *list = bucket.head; list; list = list->next) {
            if (RList_IsEmpty(list))
                continue;
            // Lists beyond RL_MAX_COLLECTED are left out of the drawing. The caller's array must
            // have room for that many.
            if (count == RL_MAX_COLLECTED)
                return count;
            lists[count++] = list;
        }
    }
    return count;
}

// The passes of one table, in order.
static void RList_RenderTable(int32_t table, std::initializer_list<int32_t> passes)
{
    // The lists are collected once, so all the passes see the same ones in the same order, and
    // each pass covers the whole table before the next begins. The array is shared by all calls,
    // so calls must not nest.
    static RenderList *lists[RL_MAX_COLLECTED];
    int32_t count = RList_CollectLists(table, lists);
    for (int32_t pass : passes)
        RList_RenderLists(pass, lists, count);
}

static void RList_RestoreDefaultState(void)
{
    RList_SelectTexUnits(1);
    qrl.QR_DisableArrays(1, 1, -1);
    qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, QRL_ENV_MODULATE);
    qrl.QR_Enable(QRL_DEPTH_WRITE);
    qrl.QR_Enable(QRL_DEPTH_TEST);
    qrl.QR_Func(QRL_DEPTH_TEST, QRL_LESS, 0);
    qrl.QR_Enable(QRL_ALPHA_TEST);
    qrl.QR_Func(QRL_ALPHA_TEST, QRL_GREATER, 0);
    qrl.QR_Enable(QRL_BLENDING);
    qrl.QR_Func(QRL_BLENDING, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA);
    // This leaves the fog's own colour set, for later drawing with FOG_AS_SET, after passes that
    // may have used grey or black.
    RList_SetFog(FOG_COLOR);
}

void RList_DrawAll(void)
{
    // Detail and light both want the second unit, so detail takes it first, and lightMT is
    // possible only without it. Fog also rules out lightMT.
    int32_t detailMT = frame.texDetail && frame.detailMultitex && frame.details > 0 &&
                       frame.units >= 2;
    int32_t lightMT = !detailMT && !glFogOn && frame.lightMultitex && frame.units >= 2 &&
                      frame.modulateAdd;
    int32_t blendLights = frame.lightBlend || glFogOn;
    Rend_DrawSky(skyRequest);
    qrl.QR_DisableArrays(1, 1, -1);
    const QRLTexCoord *coords[RL_NUM_COORDS] = {};
    // The arrays are handed over after the polygons have been written, because growing them could
    // move them.
    qrl.QR_Arrays(rlPositions, rlColors, 0, coords, 0);
    qrl.QR_EnableArrays(1, 1, 0);
    if (!RList_IsEmpty(&skyMaskList)) {
        RenderList *sky = &skyMaskList;
        // The sky is already on the screen. The mask now writes depth over it, so that surfaces
        // lying behind the sky are hidden by the later depth tests.
        RList_RenderLists(PASS_SKY_MASK, &sky, 1);
    }
    if (detailMT)
        RList_RenderTable(RLT_NORMAL, {PASS_TEXTURE_DETAIL, PASS_BLEND_TEXTURE});
    else
        RList_RenderTable(RLT_NORMAL, {PASS_TEXTURE});
    if (!lightMT) {
        if (blendLights && detailMT)
            RList_RenderTable(RLT_LIT, {PASS_TEXTURE_DETAIL, PASS_BLEND_TEXTURE,
                                        PASS_BLEND_DETAIL});
        else
            RList_RenderTable(RLT_LIT, {blendLights ? PASS_TEXTURE : PASS_UNTEXTURED});
    } else if (frame.lightBlend) {
        RList_RenderTable(RLT_LIT, {PASS_TEXTURE_LIGHT, PASS_BLEND_TEXTURE, PASS_ADD_LIGHT});
    } else {
        RList_RenderTable(RLT_LIT, {PASS_LIGHT_TEXTURE, PASS_FIRST_LIGHT});
    }
    RList_RenderTable(RLT_LIGHT, {PASS_DYNLIGHTS});
    // The texture now multiplies the summed light: a surface at 0.5 with 0.25 of added light and a
    // texture value of 0.8 ends at 0.6. With blendLights the texture is already there and the
    // light was added on top.
    if (!blendLights) {
        if (detailMT)
            RList_RenderTable(RLT_LIT, {PASS_DETAIL_OVER_LIGHT, PASS_BLEND_OVER_LIGHT,
                                        PASS_BLEND_DETAIL});
        else
            RList_RenderTable(RLT_LIT, {lightMT ? PASS_TEXTURE_OVER_LIGHT_MT
                                                : PASS_TEXTURE_OVER_LIGHT});
    }
    if (frame.texDetail) {
        if (detailMT) {
            // Single details were drawn together with the texture, so only lists with a blend and
            // two details are left. The lit table had this pass in one of the branches above.
            RList_RenderTable(RLT_NORMAL, {PASS_BLEND_DETAIL});
        } else {
            RList_RenderTable(RLT_NORMAL, {PASS_DETAIL});
            RList_RenderTable(RLT_LIT, {PASS_DETAIL});
        }
    }
    // A single unit can't apply the mask, so PASS_SHINY_ONE_UNIT draws all reflections without it.
    if (frame.units >= 2)
        RList_RenderTable(RLT_SHINY, {PASS_SHINY, PASS_MASKED_SHINY});
    else
        RList_RenderTable(RLT_SHINY, {PASS_SHINY_ONE_UNIT});
    // RList_Bind reads this switch. Shadows keep their texture even when textures are off, and the
    // former value is put back for the masked objects.
    int32_t textures = useTextures;
    useTextures = 1;
    RList_RenderTable(RLT_SHADOW, {PASS_SHADOW});
    useTextures = textures;
    // The masked objects start from this state, not from what the last pass happened to leave, so
    // the reset must come before them.
    RList_RestoreDefaultState();
    Rend_DrawMaskedObjects();
    // Still to come: the particles, with the particle drawing.
}
