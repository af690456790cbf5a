// The renderer plug-in's drawing: matrices, colours, primitives with their
// vertices, the engine's vertex arrays, and the triangle counter.
#include "qr_local.h"

#include <cmath>

static const QREnumPair qrPrimitives[] = {
    {QRL_LINES, GL_LINES},
    {QRL_TRIANGLES, GL_TRIANGLES},
    {QRL_TRIANGLE_FAN, GL_TRIANGLE_FAN},
    {QRL_TRIANGLE_STRIP, GL_TRIANGLE_STRIP},
    {QRL_QUADS, GL_QUADS},
    {QRL_QUAD_STRIP, GL_QUAD_STRIP},
};

static const QREnumPair qrMatrixModes[] = {
    {QRL_MODELVIEW, GL_MODELVIEW},
    {QRL_PROJECTION, GL_PROJECTION},
    {QRL_TEXTURE_MATRIX, GL_TEXTURE},
};

// Integer division drops vertices that do not finish a shape, as OpenGL does. Lines and unknown
// primitives count as no triangles.
static int32_t QR_PrimitiveTriangles(int32_t primitive, int32_t vertices)
{
    switch (primitive) {
    case QRL_TRIANGLES:
        return vertices / 3;
    case QRL_TRIANGLE_FAN:
    case QRL_TRIANGLE_STRIP:
        return vertices >= 3 ? vertices - 2 : 0;
    case QRL_QUADS:
        // Each full quad is two triangles: 10 vertices give 10 / 4 * 2 = 4.
        return vertices / 4 * 2;
    case QRL_QUAD_STRIP:
        // After the first two vertices, each further pair adds a quad: 7 vertices give (7 - 2) / 2
        // * 2 = 4, the odd one being dropped.
        return vertices >= 4 ? (vertices - 2) / 2 * 2 : 0;
    }
    return 0;
}

// Clamps before narrowing, so that 300 becomes 255 and not 44.
static GLubyte QR_Byte(int32_t value)
{
    return static_cast<GLubyte>(QR_Clamp(value, 0, 255));
}

// --- Matrices ---------------------------------------------------------------

void QR_MatrixMode(int32_t mode)
{
    GLenum glMode;
    if (qr.inited && QR_MAP(qrMatrixModes, mode, &glMode))
        glMatrixMode(glMode);
}

void QR_PushMatrix(void)
{
    if (qr.inited)
        glPushMatrix();
}

void QR_PopMatrix(void)
{
    if (qr.inited)
        glPopMatrix();
}

void QR_LoadIdentity(void)
{
    if (qr.inited)
        glLoadIdentity();
}

void QR_Translatef(float x, float y, float z)
{
    if (qr.inited)
        glTranslatef(x, y, z);
}

void QR_Rotatef(float angle, float x, float y, float z)
{
    if (qr.inited)
        glRotatef(angle, x, y, z);
}

void QR_Scalef(float x, float y, float z)
{
    if (qr.inited)
        glScalef(x, y, z);
}

// The parameters run left, top, right, bottom, while glOrtho wants left, right, bottom, top. With
// top 0 and bottom 480, y grows downwards as in window coordinates. The result multiplies the
// current matrix, so callers load the identity first if they want it alone.
void QR_Ortho(float left, float top, float right, float bottom, float nearClip, float farClip)
{
    if (qr.inited)
        glOrtho(left, right, bottom, top, nearClip, farClip);
}

void QR_Perspective(float fovY, float aspect, float nearClip, float farClip)
{
    if (!qr.inited)
        return;
    // fovY is the full vertical angle in degrees, so dividing by 360 gives half of it in radians.
    // At 90 degrees the tangent is 1 and top equals nearClip.
    double top = nearClip * std::tan(fovY * M_PI / 360.0);
    double right = top * aspect;
    glFrustum(-right, right, -top, top, nearClip, farClip);
}

// out = matrix (column-major) x in, four components each.
static void QR_Transform(const GLfloat *matrix, const float *in, float *out)
{
    for (int row = 0; row < 4; row++) {
        out[row] = matrix[row] * in[0] + matrix[4 + row] * in[1] + matrix[8 + row] * in[2] +
                   matrix[12 + row] * in[3];
    }
}

// Projects a point of three floats to window x and y, with y counted from the top, and a depth
// that is 0 at the near plane and 1 at the far one. Returns 0 and leaves out untouched when it
// cannot. Reading the matrices back stalls no drawing state but is refused inside an open
// primitive, where glGet calls are errors.
int32_t QR_Project(const float *in, float *out)
{
    if (!qr.inited || qr.primitive || !in || !out)
        return 0;
    GLfloat modelView[16], projection[16];
    GLint viewport[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    float point[4] = {in[0], in[1], in[2], 1}, eye[4], clip[4];
    QR_Transform(modelView, point, eye);
    QR_Transform(projection, eye, clip);
    // A w of zero or less means the point is level with or behind the eye; dividing by it would
    // fail or mirror the point onto the screen.
    if (clip[3] <= 0)
        return 0;
    out[0] = viewport[0] + (clip[0] / clip[3] + 1) * viewport[2] / 2;
    // OpenGL counts rows from the bottom, so the result is taken from the frame's height. With a
    // 480-row frame and viewport, a normalised y of 0.5 gives 480 - 1.5 * 240 = 120.
    out[1] = qr.height - (viewport[1] + (clip[1] / clip[3] + 1) * viewport[3] / 2);
    out[2] = (clip[2] / clip[3] + 1) / 2;
    return 1;
}

// --- Colours ----------------------------------------------------------------
// Colour and vertex calls go straight to OpenGL, which ignores them while no
// context is current.

void QR_Color3ub(int32_t r, int32_t g, int32_t b)
{
    glColor3ub(QR_Byte(r), QR_Byte(g), QR_Byte(b));
}

void QR_Color3ubv(const uint8_t *rgb)
{
    if (rgb)
        glColor3ubv(rgb);
}

void QR_Color4ub(int32_t r, int32_t g, int32_t b, int32_t a)
{
    glColor4ub(QR_Byte(r), QR_Byte(g), QR_Byte(b), QR_Byte(a));
}

void QR_Color4ubv(const uint8_t *rgba)
{
    if (rgba)
        glColor4ubv(rgba);
}

void QR_Color3f(float r, float g, float b)
{
    glColor3f(r, g, b);
}

void QR_Color3fv(const float *rgb)
{
    if (rgb)
        glColor3fv(rgb);
}

void QR_Color4f(float r, float g, float b, float a)
{
    glColor4f(r, g, b, a);
}

void QR_Color4fv(const float *rgba)
{
    if (rgba)
        glColor4fv(rgba);
}

// --- Primitives -------------------------------------------------------------

// A sequence brackets a frame's drawing and changes nothing itself.
void QR_Begin(int32_t primitive)
{
    GLenum mode;
    if (!qr.inited || qr.primitive || !QR_MAP(qrPrimitives, primitive, &mode))
        return;
    qr.primitive = primitive;
    // Vertices sent outside a primitive also raise the count, so it must restart here.
    qr.primitiveVertices = 0;
    glBegin(mode);
}

void QR_End(void)
{
    // No check of qr.inited is needed: QR_Begin sets qr.primitive only after start-up, and
    // QR_ReleaseFrame clears it.
    if (!qr.primitive)
        return;
    glEnd();
    qr.triangles += QR_PrimitiveTriangles(qr.primitive, qr.primitiveVertices);
    qr.primitive = 0;
}

void QR_Vertex2f(float x, float y)
{
    glVertex2f(x, y);
    qr.primitiveVertices++;
}

void QR_Vertex2fv(const float *xy)
{
    if (xy)
        QR_Vertex2f(xy[0], xy[1]);
}

void QR_Vertex3f(float x, float y, float z)
{
    glVertex3f(x, y, z);
    qr.primitiveVertices++;
}

void QR_Vertex3fv(const float *xyz)
{
    if (xyz)
        QR_Vertex3f(xyz[0], xyz[1], xyz[2]);
}

void QR_TexCoord2f(float s, float t)
{
    glTexCoord2f(s, t);
}

void QR_TexCoord2fv(const float *st)
{
    if (st)
        glTexCoord2f(st[0], st[1]);
}

void QR_MultiTexCoord2f(int32_t unit, float s, float t)
{
    int32_t n = unit - QRL_TEXTURE_UNIT_0;
    // The function pointer is null until QR_Init has fetched it, so this check must come before
    // the call, unlike for the plain OpenGL 1.1 calls above.
    if (qr.inited && n >= 0 && n < qr.units)
        qrgl.MultiTexCoord2f(GL_TEXTURE0 + n, s, t);
}

void QR_MultiTexCoord2fv(int32_t unit, const float *st)
{
    if (st)
        QR_MultiTexCoord2f(unit, st[0], st[1]);
}

void QR_Vertices2ftv(int32_t count, const QRLVertex2ft *vertices)
{
    for (int32_t i = 0; vertices && i < count; i++) {
        // glVertex captures the current texture coordinate and colour, so these must be set before
        // the vertex they belong to.
        glTexCoord2fv(vertices[i].st);
        QR_Vertex2f(vertices[i].xy[0], vertices[i].xy[1]);
    }
}

void QR_Vertices3ftv(int32_t count, const QRLVertex3ft *vertices)
{
    for (int32_t i = 0; vertices && i < count; i++) {
        glTexCoord2fv(vertices[i].st);
        QR_Vertex3fv(vertices[i].xyz);
    }
}

void QR_Vertices3fctv(int32_t count, const QRLVertex3fct *vertices)
{
    for (int32_t i = 0; vertices && i < count; i++) {
        glColor4ubv(vertices[i].rgba);
        glTexCoord2fv(vertices[i].st);
        QR_Vertex3fv(vertices[i].xyz);
    }
}

// --- Vertex arrays ----------------------------------------------------------

void QR_Arrays(const QRLVertex *vertices, const QRLColor *colours, int32_t coordCount,
               const QRLTexCoord *const *coords, int32_t lock)
{
    if (!qr.inited || qr.primitive)
        return;
    if (vertices)
        glVertexPointer(3, GL_FLOAT, sizeof(QRLVertex), vertices);
    if (colours)
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(QRLColor), colours);
    for (int32_t unit = 0; coords && unit < coordCount && unit < qr.units; unit++) {
        if (!coords[unit])
            continue;
        qrgl.ClientActiveTexture(GL_TEXTURE0 + unit);
        glTexCoordPointer(2, GL_FLOAT, sizeof(QRLTexCoord), coords[unit]);
    }
    // Unit 0 is the resting client unit; each function that changes it puts it back.
    qrgl.ClientActiveTexture(GL_TEXTURE0);
}

// Bit n of unitMask stands for unit n, so 5 switches units 0 and 2. Arrays that are not named keep
// their state; enabling one set does not disable another.
static void QR_SwitchArrays(bool on, int32_t vertices, int32_t colours, int32_t unitMask)
{
    if (!qr.inited || qr.primitive)
        return;
    void (*change)(GLenum) = on ? glEnableClientState : glDisableClientState;
    if (vertices)
        change(GL_VERTEX_ARRAY);
    if (colours)
        change(GL_COLOR_ARRAY);
    // Unsigned, so that bit 31 shifts down without sign bits. qr.units is at most QR_MAX_UNITS,
    // 32, which keeps the shift in range.
    uint32_t mask = static_cast<uint32_t>(unitMask);
    for (int32_t unit = 0; unit < qr.units; unit++) {
        if (!(mask >> unit & 1))
            continue;
        qrgl.ClientActiveTexture(GL_TEXTURE0 + unit);
        change(GL_TEXTURE_COORD_ARRAY);
    }
    qrgl.ClientActiveTexture(GL_TEXTURE0);
}

void QR_EnableArrays(int32_t vertices, int32_t colours, int32_t unitMask)
{
    QR_SwitchArrays(true, vertices, colours, unitMask);
}

void QR_DisableArrays(int32_t vertices, int32_t colours, int32_t unitMask)
{
    QR_SwitchArrays(false, vertices, colours, unitMask);
}

void QR_UnlockArrays(void)
{
    // Arrays are never locked.
}

void QR_ArrayElement(int32_t index)
{
    if (index < 0)
        return;
    glArrayElement(index);
    // glArrayElement sends a vertex when the vertex array is enabled, so it counts towards
    // QR_End's total like QR_Vertex3f.
    qr.primitiveVertices++;
}

void QR_DrawElements(int32_t primitive, int32_t count, const uint32_t *indices)
{
    GLenum mode;
    if (!qr.inited || qr.primitive || count < 1 || !indices ||
        !QR_MAP(qrPrimitives, primitive, &mode))
        return;
    glDrawElements(mode, count, GL_UNSIGNED_INT, indices);
    // There is no QR_End here to do the counting; 36 indices of QRL_TRIANGLES add 12.
    qr.triangles += QR_PrimitiveTriangles(primitive, count);
}
