// The do-nothing rendering library: every QR_ function takes its call and
// draws nothing, while the counts a frame reports (triangles, texture names)
// are kept as a real library keeps them, so the engine runs its whole frame.
#define QRL_LIBRARY
#include "qx_qrl.h"

// The two limits are plain answers for QR_GetInteger; no function here checks a texture or a unit
// against them.
#define QRN_MAX_TEXTURE_SIZE 2048
#define QRN_TEXTURE_UNITS 2

// Names start at 1 and only count up, so the first three calls of QR_NewTexture give 1, 2 and 3.
// Deleting textures gives no name back for reuse.
static uint32_t nextTexture = 1;
// Running total since QRL_POLY_COUNT was last asked for, fed by both QR_End and QR_DrawElements.
static int32_t triangles;

// Integer division drops unfinished primitives: 7 vertices as QRL_TRIANGLES add 2 triangles, and
// 10 as QRL_QUADS add 4. Primitives without a case add nothing.
static void QRN_Count(int32_t primitive, int32_t vertices)
{
    switch (primitive) {
    case QRL_TRIANGLES:
        triangles += vertices / 3;
        break;
    case QRL_TRIANGLE_FAN:
    case QRL_TRIANGLE_STRIP:
        // The first triangle takes three vertices and each further vertex adds one, so 5 give 3.
        // Without the test an empty strip would take 2 off the total.
        triangles += vertices > 2 ? vertices - 2 : 0;
        break;
    case QRL_QUADS:
        triangles += vertices / 4 * 2;
        break;
    default:
        break;
    }
}

int32_t QR_Init(int32_t, int32_t, int32_t, int32_t) { return 1; }
void QR_Shutdown(void) {}
void QR_Clear(int32_t) {}
void QR_Show(void) {}
void QR_Viewport(int32_t, int32_t, int32_t, int32_t) {}
void QR_Scissor(int32_t, int32_t, int32_t, int32_t) {}

int32_t QR_GetInteger(int32_t name)
{
    switch (name) {
    case QRL_VERSION:
        return QRL_INTERFACE_VERSION;
    case QRL_MAX_TEXTURE_SIZE:
        return QRN_MAX_TEXTURE_SIZE;
    case QRL_MAX_TEXTURE_UNITS:
        return QRN_TEXTURE_UNITS;
    case QRL_MODULATE_ADD_COMBINE:
        return 1;
    // Reading the count resets it, so a second reader in the same frame gets only what was drawn
    // in between.
    case QRL_POLY_COUNT: {
        int32_t count = triangles;
        triangles = 0;
        return count;
    }
    default:
        return 0;
    }
}

void QR_GetIntegerv(int32_t name, int32_t *values)
{
    // Only the first element is written. A null pointer skips the query altogether, so a pending
    // triangle count is not reset.
    if (values)
        values[0] = QR_GetInteger(name);
}

void QR_SetInteger(int32_t, int32_t) {}
void QR_SetFloatv(int32_t, const float *) {}
const char *QR_GetString(int32_t) { return "Null rendering library"; }
int32_t QR_Enable(int32_t) { return 1; }
void QR_Disable(int32_t) {}
void QR_EnableArrays(int32_t, int32_t, int32_t) {}
void QR_DisableArrays(int32_t, int32_t, int32_t) {}
void QR_Arrays(const QRLVertex *, const QRLColor *, int32_t, const QRLTexCoord *const *, int32_t) {}
void QR_UnlockArrays(void) {}
void QR_Func(int32_t, int32_t, int32_t) {}
uint32_t QR_NewTexture(void) { return nextTexture++; }
void QR_DeleteTextures(int32_t, const uint32_t *) {}
int32_t QR_TexImage(int32_t, int32_t, int32_t, int32_t, const void *) { return 1; }
void QR_TexParameter(int32_t, int32_t) {}

void QR_GetTexParameterv(int32_t, int32_t *values)
{
    // Writes a definite 0 so that the caller does not go on with an unset variable.
    if (values)
        values[0] = 0;
}

void QR_Palette(int32_t, const void *) {}
void QR_Bind(uint32_t) {}
void QR_MatrixMode(int32_t) {}
void QR_PushMatrix(void) {}
void QR_PopMatrix(void) {}
void QR_LoadIdentity(void) {}
void QR_Translatef(float, float, float) {}
void QR_Rotatef(float, float, float, float) {}
void QR_Scalef(float, float, float) {}
void QR_Ortho(float, float, float, float, float, float) {}
void QR_Perspective(float, float, float, float) {}
void QR_Color3ub(int32_t, int32_t, int32_t) {}
void QR_Color3ubv(const uint8_t *) {}
void QR_Color4ub(int32_t, int32_t, int32_t, int32_t) {}
void QR_Color4ubv(const uint8_t *) {}
void QR_Color3f(float, float, float) {}
void QR_Color3fv(const float *) {}
void QR_Color4f(float, float, float, float) {}
void QR_Color4fv(const float *) {}

// Vertices are gathered here between QR_Begin and QR_End, because the triangles of a strip or fan
// follow from the whole number.
static int32_t openPrimitive, openVertices;

void QR_Begin(int32_t primitive)
{
    // QRL_SEQUENCE keeps the primitive and the vertices gathered so far; any other value starts
    // again from zero.
    if (primitive != QRL_SEQUENCE) {
        openPrimitive = primitive;
        openVertices = 0;
    }
}

void QR_End(void)
{
    QRN_Count(openPrimitive, openVertices);
    // Cleared so that a further QR_End without new vertices adds nothing.
    openPrimitive = openVertices = 0;
}

void QR_Vertex2f(float, float) { openVertices++; }
void QR_Vertex2fv(const float *) { openVertices++; }
void QR_Vertex3f(float, float, float) { openVertices++; }
void QR_Vertex3fv(const float *) { openVertices++; }
void QR_TexCoord2f(float, float) {}
void QR_TexCoord2fv(const float *) {}
void QR_MultiTexCoord2f(int32_t, float, float) {}
void QR_MultiTexCoord2fv(int32_t, const float *) {}
void QR_Vertices2ftv(int32_t count, const QRLVertex2ft *) { openVertices += count; }
void QR_Vertices3ftv(int32_t count, const QRLVertex3ft *) { openVertices += count; }
void QR_Vertices3fctv(int32_t count, const QRLVertex3fct *) { openVertices += count; }
void QR_ArrayElement(int32_t) { openVertices++; }
// Counts indices, not distinct vertices: 6 indices as QRL_TRIANGLES make 2 triangles even if they
// share corners. An open QR_Begin is left undisturbed.
void QR_DrawElements(int32_t primitive, int32_t count, const uint32_t *) { QRN_Count(primitive, count); }
int32_t QR_Grab(int32_t, int32_t, int32_t, int32_t, int32_t, void *) { return 0; }
void QR_Fog(int32_t, float) {}
void QR_Fogv(int32_t, const void *) {}
int32_t QR_Project(const float *, float *) { return 0; }
// Returns 0 and leaves the caller's buffer as it was.
int32_t QR_ReadPixels(int32_t, int32_t, int32_t, int32_t, int32_t, void *) { return 0; }
