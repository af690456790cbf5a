// The renderer plug-in's own state, the OpenGL functions it fetches at start
// and the helpers its modules share.
#ifndef QR_LOCAL_H
#define QR_LOCAL_H

#define QRL_LIBRARY
#include "qx_qrl.h"

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#define QR_MAX_UNITS 32

// OpenGL functions past 1.1, fetched by QR_Init.
struct QRGLProcs {
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    decltype(&glClientActiveTexture) ClientActiveTexture;
    decltype(&glMultiTexCoord2f) MultiTexCoord2f;
    PFNGLBLENDEQUATIONPROC BlendEquation;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
};

struct QRState {
    int inited;
    uint32_t windowId;
    SDL_Window *window;
    SDL_GLContext context;
    int32_t width, height;  // the frame
    GLuint frameBuffer, colorBuffer, depthBuffer;
    int32_t units;
    int32_t maxTextureSize;
    int modulateAdd;        // GL_ATI_texture_env_combine3
    int32_t activeUnit;
    int32_t envMode;
    float envColor[4];
    int32_t greyFade;       // 0..255
    uint8_t palette[256 * 3];
    int32_t primitive;      // open primitive, 0 when none
    int32_t primitiveVertices;
    int32_t triangles;      // since the last QRL_POLY_COUNT read
    int scissor;
};

extern QRState qr;
extern QRGLProcs qrgl;

// A pair of an interface number and its OpenGL number.
struct QREnumPair {
    int32_t qrl;
    GLenum gl;
};

// Finds value in a table of pairs: false when it is not there.
bool QR_MapEnum(const QREnumPair *table, size_t count, int32_t value, GLenum *out);
// The interface number of an OpenGL value; 0 when it is not there.
int32_t QR_UnmapEnum(const QREnumPair *table, size_t count, GLenum value);
#define QR_MAP(table, value, out) QR_MapEnum(table, sizeof(table) / sizeof(table[0]), value, out)
#define QR_UNMAP(table, value) QR_UnmapEnum(table, sizeof(table) / sizeof(table[0]), value)

// Texture-combine modes (qr_combine.cpp).
void QR_ApplyEnvMode(int32_t mode);
void QR_ApplyEnvColor(void);

// Points OpenGL's texture calls at unit; QR_SelectUnit(qr.activeUnit)
// points them back.
void QR_SelectUnit(int32_t unit);

int32_t QR_Clamp(int32_t value, int32_t low, int32_t high);

// The frame's OpenGL row of a rectangle at window row y, height rows tall.
GLint QR_FlipY(int32_t y, int32_t height);

void QR_Message(const char *format, ...) QX_PRINTF(1, 2);

#endif
