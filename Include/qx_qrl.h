// The rendering-library interface: the table of QR_ functions that a renderer
// plug-in exports by name, and the numbers the engine passes to them.
#ifndef QX_QRL_H
#define QX_QRL_H

#include "qx_types.h"

// The interface version the library reports and the engine requires.
#define QRL_INTERFACE_VERSION 14

// The library the engine loads when no other is named.
#define QRL_DEFAULT_LIBRARY "vrOpenGL.so"

// --- Vertex arrays -------------------------------------------------------
// QR_Arrays takes the engine's arrays as they are laid out here. Position i
// is a 16-byte slot of which three floats are used; colour i is four bytes;
// each coordinate array holds (s, t) pairs. Coordinate array n of the call
// feeds texture unit n. QR_DrawElements and QR_ArrayElement index all of
// them with the same vertex number.
typedef struct QRLVertex {
    float xyz[3];
    float unused;
} QRLVertex;
QX_SIZE(QRLVertex, 16);

typedef struct QRLColor {
    uint8_t rgba[4];
} QRLColor;
QX_SIZE(QRLColor, 4);

typedef struct QRLTexCoord {
    float st[2];
} QRLTexCoord;
QX_SIZE(QRLTexCoord, 8);

// Interleaved records of QR_Vertices2ftv, QR_Vertices3ftv, QR_Vertices3fctv.
typedef struct QRLVertex2ft {
    float xy[2];
    float st[2];
} QRLVertex2ft;
QX_OFFSET(QRLVertex2ft, st, 8);
QX_SIZE(QRLVertex2ft, 16);

typedef struct QRLVertex3ft {
    float xyz[3];
    float st[2];
} QRLVertex3ft;
QX_OFFSET(QRLVertex3ft, st, 12);
QX_SIZE(QRLVertex3ft, 20);

typedef struct QRLVertex3fct {
    float xyz[3];
    uint8_t rgba[4];
    float st[2];
} QRLVertex3fct;
QX_OFFSET(QRLVertex3fct, rgba, 12);
QX_OFFSET(QRLVertex3fct, st, 16);
QX_SIZE(QRLVertex3fct, 24);

// --- Names ----------------------------------------------------------------

// Queries: QR_GetInteger, QR_GetIntegerv, QR_SetInteger, QR_GetString.
enum QRLQuery {
    QRL_VERSION = 0x2000,           // interface version; QR_GetString: description
    QRL_WINDOW_HANDLE = 0x2001,     // QR_SetInteger: the SDL window id
    QRL_MAX_TEXTURE_SIZE = 0x2003,  // largest texture side
    QRL_POLY_COUNT = 0x2005,        // triangles drawn since the last read
    QRL_MAX_TEXTURE_UNITS = 0x2007, // number of texture units
    QRL_ACTIVE_TEXTURE = 0x2008     // QR_SetInteger: unit number 0, 1, ...
};

// Capabilities: QR_Enable, QR_Disable and some queries and QR_Func selectors.
enum QRLCapability {
    QRL_TEXTURING = 0x5000,            // texturing of the active unit
    QRL_BLENDING = 0x5001,             // QR_Func: source and destination factor
    QRL_DEPTH_TEST = 0x5002,           // QR_Func: depth compare
    QRL_ALPHA_TEST = 0x5003,           // QR_Func: alpha compare and reference
    QRL_CULL_FACE = 0x5005,            // QR_SetInteger: front face QRL_CW, QRL_CCW
    QRL_DEPTH_WRITE = 0x5007,
    QRL_FOG = 0x5008,
    QRL_PALETTED_TEXTURES = 0x5009,    // QR_GetInteger: nonzero when in use
    QRL_PALETTED_GENMIPS = 0x500B,     // QR_GetIntegerv: mip levels made for indexes
    QRL_MODULATE_ADD_COMBINE = 0x500C, // QR_GetInteger: modes 4, 5, 6, 10 available
    QRL_TEXTURE_ENV_MODE = 0x500D,     // QR_SetInteger: a QRLEnvMode
    QRL_BLEND_OP = 0x500E,             // QR_Func: blend equation
    QRL_WIREFRAME = 0x500F,            // polygons drawn as outlines
    QRL_UPLOAD_HINT = 0x5010,          // uploads may trade quality for speed
    QRL_TEXTURE_UNIT_0 = 0x5F00        // + n: texturing of unit n; unit argument
};

// QR_Clear bits. The colour buffer is filled with the current colour.
enum QRLBufferBit {
    QRL_COLOR_BUFFER_BIT = 1,
    QRL_DEPTH_BUFFER_BIT = 2
};

// Primitives of QR_Begin and QR_DrawElements.
enum QRLPrimitive {
    QRL_LINES = 0x3000,
    QRL_TRIANGLES = 0x3001,
    QRL_TRIANGLE_FAN = 0x3002,
    QRL_TRIANGLE_STRIP = 0x3003,
    QRL_QUADS = 0x3004,
    QRL_QUAD_STRIP = 0x3005,
    QRL_SEQUENCE = 0x3006
};

enum QRLMatrixMode {
    QRL_MODELVIEW = 0x4000,
    QRL_PROJECTION = 0x4001,
    QRL_TEXTURE_MATRIX = 0x4002 // of the active unit
};

// Pixel formats. Rows run top to bottom: the first row is texture t = 0.
// The two-byte formats are planar, as the engine's images are: all the
// indexes or luminances first, then all the alphas. Index formats are
// turned into colours through the QR_Palette palette when uploaded.
enum QRLPixelFormat {
    QRL_RGB = 0x1000,
    QRL_RGBA = 0x1001,
    QRL_COLOR_INDEX_8 = 0x1002,
    QRL_COLOR_INDEX_8_A8 = 0x1003,
    QRL_LUMINANCE = 0x1004,
    QRL_LUMINANCE_A8 = 0x1011
};

// Blend factors (QR_Func(QRL_BLENDING, source, destination)) and equations
// (QR_Func(QRL_BLEND_OP, equation, 0)).
enum QRLBlendValue {
    QRL_ZERO = 0x6000,
    QRL_ONE = 0x6001,
    QRL_DST_COLOR = 0x6002,
    QRL_SRC_COLOR = 0x6006,
    QRL_ONE_MINUS_SRC_COLOR = 0x6007,
    QRL_SRC_ALPHA = 0x6008,
    QRL_ONE_MINUS_SRC_ALPHA = 0x6009,
    QRL_ADD = 0x600B,
    QRL_SUBTRACT = 0x600C,        // source - destination
    QRL_REVERSE_SUBTRACT = 0x600D // destination - source
};

// Compares of QR_Func(QRL_DEPTH_TEST, compare, 0) and
// QR_Func(QRL_ALPHA_TEST, compare, reference). An alpha reference is in
// 1/255 steps: (QRL_GREATER, 0) drops only fully transparent texels,
// (QRL_GREATER, 1) also those of alpha 1.
enum QRLCompare {
    QRL_LESS = 0x7002,   // the normal depth test
    QRL_LEQUAL = 0x7004, // passes drawn again over the same surfaces
    QRL_GREATER = 0x7005 // the alpha test
};

// Texture parameters of QR_TexParameter and their values. QRL_CLAMP clamps
// to the edge texels. QRL_LINEAR is also a fog mode.
enum QRLTexParam {
    QRL_MIN_FILTER = 0xF000,
    QRL_MAG_FILTER = 0xF001,
    QRL_NEAREST = 0xF002,
    QRL_LINEAR = 0xF003,
    QRL_NEAREST_MIPMAP_NEAREST = 0xF004,
    QRL_LINEAR_MIPMAP_NEAREST = 0xF005,
    QRL_NEAREST_MIPMAP_LINEAR = 0xF006,
    QRL_LINEAR_MIPMAP_LINEAR = 0xF007,
    QRL_WRAP_S = 0xF008,
    QRL_WRAP_T = 0xF009,
    QRL_CLAMP = 0xF00A,
    QRL_REPEAT = 0xF00B
};

// Fog: QR_Fog(name, value) with a mode passed as its number converted to
// float; QR_Fogv(QRL_FOG_COLOR, four bytes r, g, b, a).
enum QRLFogName {
    QRL_FOG_MODE = 0xF00C,
    QRL_FOG_DENSITY = 0xF00D,
    QRL_FOG_START = 0xF00E,
    QRL_FOG_END = 0xF00F,
    QRL_FOG_COLOR = 0xF010,
    QRL_EXP = 0xF011,
    QRL_EXP2 = 0xF012
};

enum QRLOtherName {
    QRL_ENV_COLOR = 0xF015,   // QR_SetFloatv: four floats, shared by all units
    QRL_ENV_ALPHA = 0xF016,   // QR_SetInteger: 0..255, the alpha of that colour
    QRL_GREY_MIPMAP = 0xF017, // QR_SetInteger: fade 0..255; QR_TexImage mipmap mode
    QRL_CW = 0xF018,          // front faces wind clockwise (the starting state)
    QRL_CCW = 0xF019
};

// Texture-combine modes of QR_SetInteger(QRL_TEXTURE_ENV_MODE); a mode sets
// units 0 and 1 together. T0 and T1 are the textures of units 0 and 1, P the
// vertex colour, C the environment colour and A its alpha; La is a light
// texture's alpha, which carries the light's shape. mix(X, Y by A) is
// X x (1 - A) + Y x A. Results are clamped to 0..1; the alpha is T0 x P
// where no other is given. In modes 0, 1, 6 and 7 an enabled unit 1
// multiplies the result. Modes 4, 5, 6 and 10 need QRL_MODULATE_ADD_COMBINE.
enum QRLEnvMode {
    QRL_ENV_REPLACE = 0,         // T0, alpha T0
    QRL_ENV_MODULATE = 1,        // T0 x P
    QRL_ENV_BLEND_MODULATE = 2,  // mix(T0, T1 by A) x P, alpha likewise
    QRL_ENV_BLEND = 3,           // mix(T0, T1 by A), alpha likewise
    QRL_ENV_LIGHT_TEXTURE = 4,   // (P + La0 x C) x T1, alpha P x T1; light on unit 0
    QRL_ENV_TEXTURE_LIGHT = 5,   // T0 x (P + La1 x C); light on unit 1
    QRL_ENV_ADD_LIGHT = 6,       // P + La0 x C, alpha P
    QRL_ENV_LIGHT = 7,           // La0 x C, alpha La0
    QRL_ENV_DETAIL_MODULATE = 8, // T0 x P x T1 x 2, alpha P x T1 x A
    QRL_ENV_DETAIL = 9,          // T0 x T1 x 2, alpha T0
    QRL_ENV_SHINY_ADD = 10,      // T0 x P + T1 x C
    QRL_ENV_SHINY_MASK = 11,     // T1 x P, alpha T0 x P
    QRL_ENV_MODE_COUNT = 12
};

// --- The interface ----------------------------------------------------------
// Slot, name, result and parameters of each function, in table order; slot
// 18 is empty. Texture names are unsigned and 0 is never one: QR_Bind(0)
// binds no texture and QR_DeleteTextures skips 0.
//
// QR_Init (width, height, bits, fullscreen) opens the frame on the window
//   given by QR_SetInteger(QRL_WINDOW_HANDLE, SDL window id), which must be
//   made with SDL_WINDOW_OPENGL; 1 on success, 0 with a message on stderr.
//   The frame is width x height pixels kept off screen; QR_Show presents it
//   scaled to the window and the frame stays as it was. The state starts as
//   OpenGL's, with clockwise front faces and mode QRL_ENV_MODULATE.
//   QR_Shutdown forgets everything but the window.
// QR_Viewport, QR_Scissor and QR_Grab take window pixels with the origin at
//   the top left; a scissor of width or height 0 switches it off. QR_Grab
//   (x, y, width, height, QRL_RGB or QRL_RGBA, buffer) fills the buffer with
//   the rectangle's rows from the bottom row up (the order of TGA files);
//   1 when done, 0 for a rectangle outside the frame or a bad format.
//   QR_ReadPixels is the same as QR_Grab.
// QR_Begin(QRL_SEQUENCE) and its QR_End bracket the drawing of a frame and
//   change nothing themselves; they do not nest, and other primitives are
//   begun and ended inside. QR_End ends the open primitive, or the sequence
//   when no primitive is open.
// QRL_POLY_COUNT counts per primitive: n / 3 for triangles, n - 2 for fans
//   and strips, 2 per quad, none for lines.
// QR_Ortho (left, top, right, bottom, near, far): y may grow downwards.
// QR_TexImage (format, width, height, mipmap, pixels) uploads to the texture
//   bound on the active unit. Sides are powers of two up to
//   QRL_MAX_TEXTURE_SIZE. Mipmap 0 uploads level 0 only, 1 makes every level,
//   QRL_GREY_MIPMAP makes levels whose difference from mid grey shrinks by
//   the set fade (0..255 for 0..1) once per level, -n uploads level n. 1 on
//   success, 0 for bad input.
// QR_EnableArrays, QR_DisableArrays (vertices, colours, unit mask): bit n of
//   the mask is unit n's coordinate array; -1 is all units.
// QR_Arrays (vertices, colours, count, coordinate arrays, lock): null entries
//   leave an array as it was; lock is ignored, so QR_UnlockArrays does nothing.
// QR_GetTexParameterv (name, out) reads a QRLTexParam of the bound texture.
// QR_Vertices2ftv, QR_Vertices3ftv, QR_Vertices3fctv (count, records) give
//   count vertices inside an open primitive.
// QR_Project (in[3], out[3]) maps a point through the current matrices to
//   window pixels (top-left origin) and depth 0..1; 0 when it lies behind.
#define QRL_FUNCTION_LIST(F, E) \
    F(0, QR_Init, int32_t, (int32_t width, int32_t height, int32_t bits, int32_t fullscreen)) \
    F(1, QR_Shutdown, void, (void)) \
    F(2, QR_Clear, void, (int32_t bits)) \
    F(3, QR_Show, void, (void)) \
    F(4, QR_Viewport, void, (int32_t x, int32_t y, int32_t width, int32_t height)) \
    F(5, QR_Scissor, void, (int32_t x, int32_t y, int32_t width, int32_t height)) \
    F(6, QR_GetInteger, int32_t, (int32_t name)) \
    F(7, QR_GetIntegerv, void, (int32_t name, int32_t *values)) \
    F(8, QR_SetInteger, void, (int32_t name, int32_t value)) \
    F(9, QR_SetFloatv, void, (int32_t name, const float *values)) \
    F(10, QR_GetString, const char *, (int32_t name)) \
    F(11, QR_Enable, int32_t, (int32_t capability)) \
    F(12, QR_Disable, void, (int32_t capability)) \
    F(13, QR_EnableArrays, void, (int32_t vertices, int32_t colours, int32_t unitMask)) \
    F(14, QR_DisableArrays, void, (int32_t vertices, int32_t colours, int32_t unitMask)) \
    F(15, QR_Arrays, void, (const QRLVertex *vertices, const QRLColor *colours, \
                            int32_t coordCount, const QRLTexCoord *const *coords, int32_t lock)) \
    F(16, QR_UnlockArrays, void, (void)) \
    F(17, QR_Func, void, (int32_t function, int32_t param1, int32_t param2)) \
    E(18) \
    F(19, QR_NewTexture, uint32_t, (void)) \
    F(20, QR_DeleteTextures, void, (int32_t count, const uint32_t *names)) \
    F(21, QR_TexImage, int32_t, (int32_t format, int32_t width, int32_t height, int32_t mipmap, \
                                 const void *pixels)) \
    F(22, QR_TexParameter, void, (int32_t name, int32_t value)) \
    F(23, QR_GetTexParameterv, void, (int32_t name, int32_t *values)) \
    F(24, QR_Palette, void, (int32_t format, const void *colours)) \
    F(25, QR_Bind, void, (uint32_t texture)) \
    F(26, QR_MatrixMode, void, (int32_t mode)) \
    F(27, QR_PushMatrix, void, (void)) \
    F(28, QR_PopMatrix, void, (void)) \
    F(29, QR_LoadIdentity, void, (void)) \
    F(30, QR_Translatef, void, (float x, float y, float z)) \
    F(31, QR_Rotatef, void, (float angle, float x, float y, float z)) \
    F(32, QR_Scalef, void, (float x, float y, float z)) \
    F(33, QR_Ortho, void, (float left, float top, float right, float bottom, float nearClip, \
                           float farClip)) \
    F(34, QR_Perspective, void, (float fovY, float aspect, float nearClip, float farClip)) \
    F(35, QR_Color3ub, void, (int32_t r, int32_t g, int32_t b)) \
    F(36, QR_Color3ubv, void, (const uint8_t *rgb)) \
    F(37, QR_Color4ub, void, (int32_t r, int32_t g, int32_t b, int32_t a)) \
    F(38, QR_Color4ubv, void, (const uint8_t *rgba)) \
    F(39, QR_Color3f, void, (float r, float g, float b)) \
    F(40, QR_Color3fv, void, (const float *rgb)) \
    F(41, QR_Color4f, void, (float r, float g, float b, float a)) \
    F(42, QR_Color4fv, void, (const float *rgba)) \
    F(43, QR_Begin, void, (int32_t primitive)) \
    F(44, QR_End, void, (void)) \
    F(45, QR_Vertex2f, void, (float x, float y)) \
    F(46, QR_Vertex2fv, void, (const float *xy)) \
    F(47, QR_Vertex3f, void, (float x, float y, float z)) \
    F(48, QR_Vertex3fv, void, (const float *xyz)) \
    F(49, QR_TexCoord2f, void, (float s, float t)) \
    F(50, QR_TexCoord2fv, void, (const float *st)) \
    F(51, QR_MultiTexCoord2f, void, (int32_t unit, float s, float t)) \
    F(52, QR_MultiTexCoord2fv, void, (int32_t unit, const float *st)) \
    F(53, QR_Vertices2ftv, void, (int32_t count, const QRLVertex2ft *vertices)) \
    F(54, QR_Vertices3ftv, void, (int32_t count, const QRLVertex3ft *vertices)) \
    F(55, QR_Vertices3fctv, void, (int32_t count, const QRLVertex3fct *vertices)) \
    F(56, QR_ArrayElement, void, (int32_t index)) \
    F(57, QR_DrawElements, void, (int32_t primitive, int32_t count, const uint32_t *indices)) \
    F(58, QR_Grab, int32_t, (int32_t x, int32_t y, int32_t width, int32_t height, int32_t format, \
                             void *buffer)) \
    F(59, QR_Fog, void, (int32_t name, float value)) \
    F(60, QR_Fogv, void, (int32_t name, const void *values)) \
    F(61, QR_Project, int32_t, (const float *in, float *out)) \
    F(62, QR_ReadPixels, int32_t, (int32_t x, int32_t y, int32_t width, int32_t height, \
                                   int32_t format, void *buffer))

#define QRL_SLOT(slot, name, ret, params) ret (*name) params;
#define QRL_EMPTY_SLOT(slot) void *unused##slot;
typedef struct QRLInterface {
    QRL_FUNCTION_LIST(QRL_SLOT, QRL_EMPTY_SLOT)
} QRLInterface;
QX_OFFSET(QRLInterface, QR_Init, 0);
QX_OFFSET(QRLInterface, unused18, 144);
QX_OFFSET(QRLInterface, QR_NewTexture, 152);
QX_OFFSET(QRLInterface, QR_ReadPixels, 496);
QX_SIZE(QRLInterface, 504);
#undef QRL_SLOT
#undef QRL_EMPTY_SLOT

#define QRL_FUNCTION_COUNT 62

// A library defines QRL_LIBRARY before including this header to have its
// exports declared with the interface's signatures.
#ifdef QRL_LIBRARY
#define QRL_DECLARE(slot, name, ret, params) QX_API ret name params;
#define QRL_DECLARE_EMPTY(slot)
QRL_FUNCTION_LIST(QRL_DECLARE, QRL_DECLARE_EMPTY)
#undef QRL_DECLARE
#undef QRL_DECLARE_EMPTY
#endif

#endif
