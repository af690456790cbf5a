// The masked objects: after the rendering lists, the vissprites are sorted
// and drawn far to near (sprite quads lit by their sector, the glow of its
// planes and nearby lights; masked walls with their brightest dynamic
// light), then the weapon sprites over the view.
#include "render/rend_masked.h"

#include "console/con_var.h"
#include "qx_deftables.h"  // State
#include "render/gl_draw.h"
#include "render/gl_main.h"
#include "render/gl_sprite.h"
#include "render/gl_tex.h"  // curTexInfo
#include "render/r_clipper.h"  // eyeX, eyeY, eyeZ
#include "render/r_main.h"
#include "render/r_qrl.h"
#include "render/r_setup.h"
#include "render/r_things.h"
#include "render/rend_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Gathers see-through walls and draws them with the sprites, each by its own path.
// Rend_AddMaskedWall copies a polygon into a vissprite during the world walk; later
// Rend_DrawMaskedObjects takes a snapshot of the settings, sorts, and sends each entry to the wall
// or sprite drawer. A sprite goes through texture, alpha, edge colours and heights before its quad
// is drawn, and a wall keeps a pointer to one light quad, which must stay valid until the wall is
// drawn. Both drawers change shared library state and put it back, since the next entry relies on
// it. Weapon sprites bypass the sorted list and go out through the 2D drawing functions.
int32_t weaponOffsetX, weaponOffsetY;
int32_t weaponHeightScale = 1000;

// A copy of the console variables, so drawing one sprite needs no lookups by name. Until the first
// read the drawers work with the start values given here.
static struct {
    int32_t spriteBlend, spriteLit, spriteNoZ, spriteAlign;
    float spriteAlignAngle;
    int32_t lightAmbient, lightRadiusMax, glowHeight, lightBlend;
} settings = {1, 1, 0, 0, 60, 0, 256, 100, 0};  // the start values

void Rend_ReadMaskedSettings(void)
{
    settings.spriteBlend = Con_GetInteger("rend-sprite-blend");
    settings.spriteLit = Con_GetInteger("rend-sprite-lit");
    settings.spriteNoZ = Con_GetInteger("rend-sprite-noz");
    settings.spriteAlign = Con_GetInteger("rend-sprite-align");
    settings.spriteAlignAngle = Con_GetFloat("rend-sprite-align-angle");
    settings.lightAmbient = Con_GetInteger("rend-light-ambient");
    // Held to at least 1 because Rend_SpriteLight divides by it.
    settings.lightRadiusMax = std::max(Con_GetInteger("rend-light-radius-max"), 1);
    settings.glowHeight = Con_GetInteger("rend-glow-height");
    settings.lightBlend = Con_GetInteger("rend-light-blend");
}

// ---------------------------------------------------------------------------
// Sprite light

static uint8_t Rend_AddChannel(uint8_t channel, float add)
{
    // The added light loses its fraction and the sum stops at 255 instead of wrapping: 200 + 80.7
    // becomes 280 and is stored as 255. Only the upper end is limited, so the caller skips amounts
    // that are not positive.
    return (uint8_t)std::min(255.0f, channel + std::trunc(add));
}

static int32_t Rend_IsWhite(const uint8_t rgb[3])
{
    return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
}

// How much each edge faces a light coming along l (unit, light to sprite).
static void Rend_EdgeAmounts(const float view[2], const float l[2], float amount[2])
{
    // For unit vectors b is the cosine of the angle between the view and the light direction, and
    // c is its signed sine, which tells the side the light comes from.
    float b = view[0] * l[0] + view[1] * l[1];
    float c = view[0] * l[1] - view[1] * l[0];
    if (b > 0) {
        // The light comes from the eye's side, so one edge gets it in full and the other by the
        // cosine. Straight along the view, b = 1 and c = 0 give 1 for both edges.
        amount[0] = c > 0 ? b : 1;
        amount[1] = c > 0 ? 1 : b;
    } else {
        // The light comes from beyond the sprite and reaches one edge only, by the sine. Exactly
        // opposite the eye, b = -1 and c = 0 leave both edges at 0; exactly from the side, c = 1
        // gives 0 and 1.
        amount[0] = c > 0 ? 0 : -c;
        amount[1] = c > 0 ? c : 0;
    }
}

// Works out one strength from the height difference and the distance, then shares it between the
// edges by direction. A light that adds nothing still returns 1, because later lights may count; 0
// comes only when both edges are already white on entry.
int32_t Rend_SpriteLight(SpriteLight *sprite, const float lightPos[3], int32_t radius,
                         const uint8_t rgb[3], float distance)
{
    if (Rend_IsWhite(sprite->edge[0]) && Rend_IsWhite(sprite->edge[1]))
        return 0;
    if (distance <= 0 || radius <= 0)
        return 1;
    // The height difference as a share of the largest light radius; beyond 1 the light is too far
    // above or below to matter.
    float m = std::fabs(sprite->centerZ - lightPos[2]) / settings.lightRadiusMax;
    if (m > 1)
        return 1;
    // The height factor stays 1 up to m = 0.5 and then falls to 0 at m = 1; the distance factor
    // reaches 0 at twice the radius. With m = 0.75, radius 128 and distance 128 this is 0.5 * 0.5
    // = 0.25, so a channel of 200 adds 50 to an edge whose amount is 1.
    float v = std::min(1.0f, 2 * (1 - m)) * std::min(1.0f, 1 - distance / (2.0f * radius));
    float l[2] = {sprite->pos[0] - lightPos[0], sprite->pos[1] - lightPos[1]};
    float length = std::sqrt(l[0] * l[0] + l[1] * l[1]);
    // A light exactly at the sprite's map position has no direction, and normalizing would divide
    // by zero.
    if (length <= 0)
        return 1;
    l[0] /= length;
    l[1] /= length;
    float amount[2];
    Rend_EdgeAmounts(sprite->view, l, amount);
    for (int32_t edge = 0; edge < 2; edge++) {
        float a = amount[edge] * v;
        // Past twice the radius v is negative; without this test the light would be subtracted
        // from the edge.
        if (a <= 0)
            continue;
        for (int32_t c = 0; c < 3; c++)
            sprite->edge[edge][c] = Rend_AddChannel(sprite->edge[edge][c], rgb[c] * a);
    }
    return 1;
}

// Raises both edges to the glow colour by a factor that fades with the
// distance from the glowing plane.
static void Rend_AddGlow(SpriteLight *light, const uint8_t glow[3], float distance)
{
    // A height of 0 switches the glow off and also keeps the division below from dividing by zero.
    if (settings.glowHeight <= 0)
        return;
    // With a glow height of 100, a sprite 25 units away gets 0.75, so a glow channel of 200 counts
    // as 150. The larger value wins instead of a sum: an edge at 120 rises to 150, one at 180
    // stays. A sprite reaching past the plane has a negative distance and is held at full glow.
    float factor = std::clamp(1 - distance / settings.glowHeight, 0.0f, 1.0f);
    for (auto &edge : light->edge) {
        for (int32_t c = 0; c < 3; c++)
            edge[c] = std::max(edge[c], (uint8_t)(glow[c] * factor));
    }
}

// ---------------------------------------------------------------------------
// Sprites

void Rend_SpriteTexCoord(int32_t spriteLump, float s, float t)
{
    const SpriteLump *sprite = R_GetSpriteLump(spriteLump);
    // A missing lump leaves the coordinates unscaled instead of reading through a null pointer.
    const float *scale = sprite ? sprite->texCoord[SPRITE_NORMAL] : nullptr;
    qrl.QR_TexCoord2f(scale ? s * scale[0] : s, scale ? t * scale[1] : t);
}

static void Rend_BindSpriteTexture(const VisObject &obj)
{
    // The translation number sits in a bit field of the object's flags; 0 selects the plain
    // texture.
    int32_t table = (int32_t)((obj.mobjFlags & MF_TRANSLATED) >> MF_TRANSLATED_SHIFT);
    if (table)
        GL_SetTranslatedSprite(obj.spriteLump, table, obj.translationClass);
    else
        GL_SetSprite(obj.spriteLump, SPRITE_NORMAL);
}

// The alpha byte; additive set for additive blending.
static uint8_t Rend_SpriteAlpha(const VisObject &obj, int32_t *additive)
{
    int32_t alpha = 255;
    *additive = settings.spriteBlend && (obj.mobjFlags & MF_ADDITIVE);
    // The cases exclude each other, in this order. With sprite blending switched off, an additive
    // object falls through to the other alpha flags.
    if (*additive)
        alpha = 204;
    else if (obj.mobjFlags & MF_ALPHA_LOW)
        alpha = 51;
    else if (obj.mobjFlags & MF_ALPHA_HIGH)
        alpha = 160;
    // A negative object alpha leaves the value from the flags alone. Otherwise it scales that
    // value, capped at 1 so it cannot overflow the byte: 160 at 0.5 gives 80.
    if (obj.alpha >= 0)
        alpha = (int32_t)(alpha * std::min(obj.alpha, 1.0f));
    return (uint8_t)alpha;
}

// The sector's light at the sprite's depth, in both edges.
static void Rend_SpriteSectorLight(const VisSprite *spr, SpriteLight *light)
{
    const VisObject &obj = spr->data.object;
    // A polygon with a single vertex stands in for the sprite, so that Rend_VertexColors can work
    // out its light from depth, level and colour.
    RenderPolygon poly = {};
    poly.numVertices = 1;
    poly.vertices[0].depth = spr->depth;
    // The ambient setting is a lower limit for the sector's level, not an addition to it.
    Rend_VertexColors(&poly, std::max(settings.lightAmbient, obj.lightLevel), obj.lightColor);
    std::memcpy(light->edge[0], poly.vertices[0].color, 3);
    std::memcpy(light->edge[1], poly.vertices[0].color, 3);
}

// The edge colours with the alpha; 1 when the two edges may differ.
static int32_t Rend_SpriteColors(const VisSprite *spr, uint8_t alpha, uint8_t color[2][4])
{
    const VisObject &obj = spr->data.object;
    int32_t lit = 0;
    SpriteLight light = {};
    // A negative level marks an object drawn in plain white; it also leaves lit at 0, so no glow
    // is added.
    if (obj.lightLevel < 0) {
        std::memset(light.edge, 255, sizeof(light.edge));
    } else {
        Rend_SpriteSectorLight(spr, &light);
        lit = settings.spriteLit;
    }
    if (lit) {
        light.pos[0] = obj.x / 65536.0f;
        light.pos[1] = obj.y / 65536.0f;
        // The cast makes the sum a float one; two large fixed-point heights added as integers
        // could overflow.
        light.centerZ = (obj.z + (float)obj.topZ) / 2 / 65536.0f;
        float dx = light.pos[0] - eyeX, dy = light.pos[1] - eyeY;
        float length = std::sqrt(dx * dx + dy * dy);
        // With the eye exactly at the sprite's map position the view vector stays zero, which
        // avoids a division by zero.
        if (length > 0) {
            light.view[0] = dx / length;
            light.view[1] = dy / length;
            // Still to come: the luminous objects within rend-light-radius-max
            // added with Rend_SpriteLight (Lum_IterateRadius), with the
            // dynamic lights.
        }
        if (obj.hasGlow) {
            // The floor glow is measured from the sprite's bottom, the ceiling glow from its top,
            // so a tall sprite can catch both.
            Rend_AddGlow(&light, obj.floorGlow, obj.z / 65536.0f - obj.visibleFloor);
            Rend_AddGlow(&light, obj.ceilingGlow, obj.visibleCeiling - obj.topZ / 65536.0f);
        }
    }
    for (int32_t edge = 0; edge < 2; edge++) {
        std::memcpy(color[edge], light.edge[edge], 3);
        color[edge][3] = alpha;
    }
    return lit;
}

// The top and bottom of the quad, fitted into the sector when it is taller
// than the sprite.
static void Rend_SpriteHeights(const VisObject &obj, float height, float *top, float *bottom)
{
    float t = obj.topZ / 65536.0f;
    float floor = obj.visibleFloor, ceiling = obj.visibleCeiling;
    // Fitting needs more room than the sprite's height, so lowering the top to the ceiling cannot
    // push the bottom through the floor. With floor 0, ceiling 128, height 56 and top 40, the
    // bottom would be at -16, so the top moves up to 56.
    if (ceiling - floor > height) {
        if ((obj.mobjFlags & MF_FIT_TOP) && ceiling < t)
            t = ceiling;
        if (obj.floorFollows && !(obj.mobjFlags & MF_NO_FIT_BOTTOM) && t - height < floor)
            t = floor + height;
    }
    // Taken off after the fitting; earlier, the floor test could lift the sprite again and cancel
    // the clip.
    t -= obj.floorClip / 65536.0f;
    *top = t;
    *bottom = t - height;
}

static int32_t Rend_HasVisualOffset(const VisObject &obj)
{
    return obj.visualOffset[0] || obj.visualOffset[1] || obj.visualOffset[2];
}

// The rotation that tilts a sprite towards the eye; 0 for none.
static float Rend_SpriteTilt(const VisObject &obj, float centerZ)
{
    // From 3 up, the tilt follows half the view pitch, wherever the sprite stands.
    if (settings.spriteAlign >= 3)
        return viewPitchDegrees / 2;
    float dx = obj.x / 65536.0f - eyeX, dy = obj.y / 65536.0f - eyeY;
    float elevation = (float)(std::atan2(centerZ - eyeZ, std::sqrt(dx * dx + dy * dy)) * 180 /
                              M_PI);
    float limit = settings.spriteAlignAngle;
    // Only the part beyond the limit tilts the sprite, so the tilt starts from 0 without a jump.
    // With a limit of 60, an elevation of 75 gives 15, -75 gives -15, and 40 gives none.
    if (elevation > limit)
        return elevation - limit;
    if (elevation < -limit)
        return elevation + limit;
    return 0;
}

// Pushes the model-view matrix and turns it about the sprite's centre.
static void Rend_TiltSprite(const VisObject &obj, float top, float bottom)
{
    float center[3] = {obj.x / 65536.0f, (top + bottom) / 2, obj.y / 65536.0f};
    // Pushed even when the angle turns out to be 0, because Rend_DrawSprite pops whenever it has
    // called this method.
    qrl.QR_PushMatrix();
    qrl.QR_Translatef(center[0], center[1], center[2]);
    if (obj.aligned) {
        qrl.QR_Rotatef(viewPitchDegrees, viewSideVec[0], viewSideVec[1], viewSideVec[2]);
    } else {
        float angle = Rend_SpriteTilt(obj, center[1]);
        // The axis runs along the quad's own bottom edge, so the sprite leans without turning
        // sideways.
        if (angle)
            qrl.QR_Rotatef(angle, obj.x1 - obj.x2, 0, obj.y1 - obj.y2);
    }
    // Moves the origin back, so the quad can still be given in world coordinates.
    qrl.QR_Translatef(-center[0], -center[1], -center[2]);
}

static void Rend_SpriteQuad(const VisObject &obj, const uint8_t color[2][4], int32_t lit,
                            float top, float bottom)
{
    // A flipped sprite runs s from 1 to 0 across the quad; the corners stay where they are.
    float flip = obj.flip ? 1.0f : 0.0f;
    qrl.QR_Begin(QRL_QUADS);
    qrl.QR_Color4ubv(color[0]);
    Rend_SpriteTexCoord(obj.spriteLump, flip, 1);
    qrl.QR_Vertex3f(obj.x1, bottom, obj.y1);
    Rend_SpriteTexCoord(obj.spriteLump, flip, 0);
    qrl.QR_Vertex3f(obj.x1, top, obj.y1);
    // When unlit, both edges have the same colour and the one already set serves for the whole
    // quad.
    if (lit)
        qrl.QR_Color4ubv(color[1]);
    Rend_SpriteTexCoord(obj.spriteLump, 1 - flip, 0);
    qrl.QR_Vertex3f(obj.x2, top, obj.y2);
    Rend_SpriteTexCoord(obj.spriteLump, 1 - flip, 1);
    qrl.QR_Vertex3f(obj.x2, bottom, obj.y2);
    qrl.QR_End();
}

void Rend_DrawSprite(const VisSprite *spr)
{
    const VisObject &obj = spr->data.object;
    const SpriteLump *sprite = R_GetSpriteLump(obj.spriteLump);
    if (!sprite)
        return;
    Rend_BindSpriteTexture(obj);
    float height = sprite->height;
    int32_t additive;
    uint8_t alpha = Rend_SpriteAlpha(obj, &additive);
    uint8_t color[2][4];
    int32_t lit = Rend_SpriteColors(spr, alpha, color);
    float top, bottom;
    Rend_SpriteHeights(obj, height, &top, &bottom);
    int32_t offset = Rend_HasVisualOffset(obj);
    if (offset) {
        // The outer of up to two pushed matrices, so the offset also moves the tilt's centre. The
        // third component is the height, which the library takes as its second axis.
        qrl.QR_PushMatrix();
        qrl.QR_Translatef(obj.visualOffset[0], obj.visualOffset[2], obj.visualOffset[1]);
    }
    int32_t tilt = obj.aligned || settings.spriteAlign >= 2;
    if (tilt)
        Rend_TiltSprite(obj, top, bottom);
    // See-through sprites are still depth-tested but do not write depth, so their faint pixels
    // cannot hide something drawn later.
    int32_t noDepth = additive || alpha < 250;
    if (additive)
        qrl.QR_Func(QRL_BLENDING, QRL_SRC_ALPHA, QRL_ONE);
    if (noDepth)
        qrl.QR_Disable(QRL_DEPTH_WRITE);
    Rend_SpriteQuad(obj, color, lit, top, bottom);
    if (noDepth)
        qrl.QR_Enable(QRL_DEPTH_WRITE);
    // Back to ordinary blending, which the following entries are drawn with.
    if (additive)
        qrl.QR_Func(QRL_BLENDING, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA);
    if (tilt)
        qrl.QR_PopMatrix();
    if (offset)
        qrl.QR_PopMatrix();
}

// ---------------------------------------------------------------------------
// Masked walls

void Rend_AddMaskedWall(const RenderPolygon *poly)
{
    VisSprite *spr = R_NewVisSprite();
    VisMaskedWall &wall = spr->data.wall;
    spr->type = VSPR_MASKED_WALL;
    // One depth stands for the whole wall in the sort: the mean of its two ends.
    spr->depth = (poly->vertices[0].depth + poly->vertices[1].depth) / 2;
    wall.texture = poly->texture;
    // Read from the global, not from the polygon, so it must describe this wall's texture at the
    // time of the call.
    wall.masked = curTexInfo.masked;
    wall.top = poly->top;
    wall.bottom = poly->bottom;
    for (int32_t end = 0; end < 2; end++) {
        wall.ends[end].x = poly->vertices[end].pos[0];
        wall.ends[end].y = poly->vertices[end].pos[1];
        std::memcpy(wall.ends[end].color, poly->vertices[end].color, 3);
        wall.ends[end].color[3] = 255;
    }
    // Offsets and sizes become texture repeats: an offset of 32 and a length of 128 on a texture
    // 64 wide give s0 = 0.5 and s1 = 2.5.
    wall.s0 = poly->texOffset[0] / poly->texWidth;
    wall.s1 = poly->length / poly->texWidth + wall.s0;
    wall.t0 = poly->texOffset[1] / poly->texHeight;
    wall.t1 = (poly->top - poly->bottom) / poly->texHeight + wall.t0;
    wall.light = nullptr;
    // The light needs a second texture unit and the combine modes; without them the wall is drawn
    // with its vertex colours alone.
    if (!poly->lights || qrl.QR_GetInteger(QRL_MAX_TEXTURE_UNITS) < 2 ||
        !qrl.QR_GetInteger(QRL_MODULATE_ADD_COMBINE))
        return;
    // Starting below 0 lets even a black light be chosen. Levels are channel averages, and on a
    // tie the earlier light in the list stays.
    int32_t brightest = -1;
    for (DynLight *light = poly->lights; light; light = light->next) {
        int32_t level = (light->color[0] + light->color[1] + light->color[2]) / 3;
        if (level > brightest) {
            brightest = level;
            wall.light = light;
        }
    }
}

// The texture units of a masked wall: the wall's and, with a light, the light's.
static void Rend_MaskedWallUnits(const VisMaskedWall &wall, int32_t *wallUnit, int32_t *lightUnit)
{
    if (!wall.light) {
        RList_SelectTexUnits(1);
        qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, QRL_ENV_MODULATE);
        RList_Bind(wall.texture);
        *wallUnit = 0;
        *lightUnit = -1;
        return;
    }
    RList_SelectTexUnits(2);
    // Decides which unit holds the wall. The environment mode must match the order, so both follow
    // from this one value.
    int32_t wallFirst = settings.lightBlend || glFogOn;
    qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE,
                      wallFirst ? QRL_ENV_TEXTURE_LIGHT : QRL_ENV_LIGHT_TEXTURE);
    *wallUnit = wallFirst ? 0 : 1;
    *lightUnit = 1 - *wallUnit;
    const DynLight *light = wall.light;
    RList_BindTo(*lightUnit, light->texture);
    // The light's colour goes in as the environment colour, since the vertex colours already carry
    // the wall's own light.
    float color[4] = {light->color[0] / 255.0f, light->color[1] / 255.0f,
                      light->color[2] / 255.0f, 1};
    qrl.QR_SetFloatv(QRL_ENV_COLOR, color);
    RList_BindTo(*wallUnit, wall.texture);
}

static void Rend_MaskedWallVertex(const VisMaskedWall &wall, int32_t wallUnit, int32_t lightUnit,
                                  int32_t end, int32_t upper)
{
    // t0 belongs to the top edge and t1 to the bottom; the light's t array has the same order, top
    // first.
    float s = end ? wall.s1 : wall.s0, t = upper ? wall.t0 : wall.t1;
    qrl.QR_MultiTexCoord2f(QRL_TEXTURE_UNIT_0 + wallUnit, s, t);
    if (lightUnit >= 0)
        qrl.QR_MultiTexCoord2f(QRL_TEXTURE_UNIT_0 + lightUnit, wall.light->s[end],
                               wall.light->t[upper ? 0 : 1]);
    qrl.QR_Vertex3f(wall.ends[end].x, upper ? wall.top : wall.bottom, wall.ends[end].y);
}

void Rend_DrawMaskedWall(const VisSprite *spr)
{
    const VisMaskedWall &wall = spr->data.wall;
    int32_t wallUnit, lightUnit;
    Rend_MaskedWallUnits(wall, &wallUnit, &lightUnit);
    if (wall.masked) {
        // The wrap mode applies to the active unit's texture, and with a light the wall may be in
        // unit 1.
        if (wall.light)
            qrl.QR_SetInteger(QRL_ACTIVE_TEXTURE, wallUnit);
        int32_t outside = wall.s0 < 0 || wall.s0 > 1 || wall.t0 < 0 || wall.t0 > 1;
        qrl.QR_TexParameter(QRL_WRAP_S, outside ? QRL_REPEAT : QRL_CLAMP);
    }
    qrl.QR_Begin(QRL_QUADS);
    qrl.QR_Color4ubv(wall.ends[0].color);
    Rend_MaskedWallVertex(wall, wallUnit, lightUnit, 0, 0);
    Rend_MaskedWallVertex(wall, wallUnit, lightUnit, 0, 1);
    qrl.QR_Color4ubv(wall.ends[1].color);
    Rend_MaskedWallVertex(wall, wallUnit, lightUnit, 1, 1);
    Rend_MaskedWallVertex(wall, wallUnit, lightUnit, 1, 0);
    qrl.QR_End();
    // Returns to one modulated texture in unit 0, as the sprites and unlit walls after this one
    // expect.
    if (wall.light) {
        RList_SelectTexUnits(1);
        qrl.QR_SetInteger(QRL_ACTIVE_TEXTURE, 0);
        qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, QRL_ENV_MODULATE);
        qrl.QR_DisableArrays(1, 1, -1);
    }
}

// ---------------------------------------------------------------------------
// The sorted walk

static void Rend_DrawMaskedObject(const VisSprite *spr)
{
    if (spr->type == VSPR_MASKED_WALL) {
        Rend_DrawMaskedWall(spr);
        return;
    }
    const VisObject &obj = spr->data.object;
    if (obj.model) {
        // Still to come: Rend_RenderModel, with the model renderer.
        return;
    }
    // A negative lump number means there is no picture to draw.
    if (obj.spriteLump < 0)
        return;
    if (settings.spriteNoZ)
        qrl.QR_Disable(QRL_DEPTH_WRITE);
    Rend_DrawSprite(spr);
    if (settings.spriteNoZ)
        qrl.QR_Enable(QRL_DEPTH_WRITE);
}

void Rend_DrawMaskedObjects(void)
{
    Rend_ReadMaskedSettings();
    if (numVisSprites <= 0)
        return;
    R_SortVisSprites();
    // The sorted list is a ring closed by visSortedHead, which is a marker and not a sprite; an
    // empty ring ends at once.
    for (VisSprite *spr = visSortedHead.next; spr != &visSortedHead; spr = spr->next) {
        Rend_DrawMaskedObject(spr);
        // Still to come: the object's halo, first pass (Halo_Render), with
        // the halos.
    }
    // Still to come: the halos' secondary pass while rend-halo is above 1
    // (Halo_SetFlareState around Halo_Render), with the halos.
}

// ---------------------------------------------------------------------------
// Weapon sprites

// The colour of a weapon sprite: white when full bright, else the light of
// the view player's sector at the sprite's light factor.
static void Rend_PlayerSpriteColor(const PlayerSprite *psp, int32_t fullBright)
{
    const Mobj *mobj = viewPlayer->mobj;
    const Sector *sector = mobj && mobj->subsector ? mobj->subsector->sector : nullptr;
    // A view player without an object or a subsector has no sector light to read, so the sprite is
    // drawn white.
    if (fullBright || !sector) {
        GL_SetColorRGBA(1, 1, 1, psp->alpha);
        return;
    }
    const uint8_t *rgb = R_GetSectorLightColor(sector);
    GL_SetColorRGBA(rgb[0] / 255.0f * psp->light, rgb[1] / 255.0f * psp->light,
                    rgb[2] / 255.0f * psp->light, psp->alpha);
}

void Rend_DrawPlayerSprites(void)
{
    if (!viewPlayer || (viewPlayer->flags & PF_CAMERA))
        return;
    float offsetX = weaponOffsetX / 16.0f, offsetY = weaponOffsetY / 16.0f;
    float heightScale = weaponHeightScale / 1000.0f;
    int32_t fullBright = levelFullBright;
    SpriteFrameInfo info[2] = {};
    int32_t described = 0;
    // Two passes are needed: a full-bright frame in either slot brightens both sprites, so both
    // must be examined before the first is drawn.
    for (int32_t i = 0; i < 2; i++) {
        PlayerSprite *psp = &viewPlayer->sprites[i];
        if (!psp->state || (psp->flags & PSF_DRAWN))
            continue;
        if (psp->state->frame & FRAME_FULL_BRIGHT)
            fullBright = 1;
        // Keeps the sprite from being drawn a second time while the flag stays set.
        psp->flags |= PSF_DRAWN;
        R_DescribeSpriteFrame(psp->state->sprite, psp->state->frame & FRAME_NUMBER_MASK,
                              &info[i]);
        described = 1;
    }
    if (!described)
        return;
    for (int32_t i = 0; i < 2; i++) {
        const PlayerSprite *psp = &viewPlayer->sprites[i];
        // Slots skipped by the first pass still hold the zeroed info and are left out here.
        if (!info[i].lump)
            continue;
        Rend_PlayerSpriteColor(psp, fullBright);
        float x = psp->x - info[i].offsetX + offsetX;
        // Blends the sprite's y towards 32. A scale of 1 keeps y; a scale of 0.5 turns 100 into 50
        // + 16 = 66, while 32 itself does not move.
        float y = heightScale * psp->y + (1 - heightScale) * 32 - info[i].offsetY + offsetY;
        GL_DrawPSprite(x, y, 1, info[i].flip, info[i].spriteLump);
    }
}
