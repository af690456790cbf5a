// The renderer plug-in's frame: the OpenGL context in the engine's SDL
// window, the off-screen frame buffer that everything is drawn into, and
// presenting, grabbing and clearing that frame.
#include "qr_local.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Owns the shared state and runs the life of the frame. QR_Init needs a window id set beforehand
// through QR_SetInteger; it then makes the context, fetches functions, builds the off-screen frame
// and sets qr.inited, on which the drawing modules depend. Drawing lands in that frame until
// QR_Show copies it to the window and binds it again. Failure and shutdown both go through
// QR_ReleaseFrame, which zeroes the state but keeps the window id. Rectangles arrive with y
// counted from the top and pass through QR_FlipY.
QRState qr;
QRGLProcs qrgl;

struct QRProcName {
    const char *name;
    int frameBuffer; // named with the frame-buffer extension's suffix
    // Byte position of the pointer inside QRGLProcs, where QR_FetchProcs stores the address. A new
    // function needs a field there and a row in the table below.
    size_t offset;
};

#define QR_PROC(name, fb, field) {name, fb, offsetof(QRGLProcs, field)}
static const QRProcName qrProcNames[] = {
    QR_PROC("glActiveTexture", 0, ActiveTexture),
    QR_PROC("glClientActiveTexture", 0, ClientActiveTexture),
    QR_PROC("glMultiTexCoord2f", 0, MultiTexCoord2f),
    QR_PROC("glBlendEquation", 0, BlendEquation),
    QR_PROC("glGenFramebuffers", 1, GenFramebuffers),
    QR_PROC("glDeleteFramebuffers", 1, DeleteFramebuffers),
    QR_PROC("glBindFramebuffer", 1, BindFramebuffer),
    QR_PROC("glCheckFramebufferStatus", 1, CheckFramebufferStatus),
    QR_PROC("glGenRenderbuffers", 1, GenRenderbuffers),
    QR_PROC("glDeleteRenderbuffers", 1, DeleteRenderbuffers),
    QR_PROC("glBindRenderbuffer", 1, BindRenderbuffer),
    QR_PROC("glRenderbufferStorage", 1, RenderbufferStorage),
    QR_PROC("glFramebufferRenderbuffer", 1, FramebufferRenderbuffer),
    QR_PROC("glBlitFramebuffer", 1, BlitFramebuffer),
};
#undef QR_PROC

void QR_Message(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

int32_t QR_Clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : value > high ? high : value;
}

// OpenGL wants the rectangle's bottom row counted from the frame's bottom. In a 480-row frame, y
// 10 and height 100 give 480 - 10 - 100 = 370.
GLint QR_FlipY(int32_t y, int32_t height)
{
    return qr.height - y - height;
}

// Calls through a fetched pointer, so it may run only after QR_FetchProcs has succeeded.
void QR_SelectUnit(int32_t unit)
{
    qrgl.ActiveTexture(GL_TEXTURE0 + unit);
}

static bool QR_HasExtension(const char *name)
{
    const char *list = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    size_t length = std::strlen(name);
    for (const char *p = list; p && (p = std::strstr(p, name)); p += length) {
        // Matches whole names only: a search for GL_EXT_texture must not be satisfied by
        // GL_EXT_texture3D, so the match has to start at the list's start or after a space and end
        // at a space or the end.
        bool starts = p == list || p[-1] == ' ';
        if (starts && (p[length] == ' ' || p[length] == '\0'))
            return true;
    }
    return false;
}

// Chooses the frame-buffer functions' suffix; null when there are none.
static const char *QR_FrameBufferSuffix(int major)
{
    // The ARB extension uses the core names without a suffix. The EXT route needs the blit
    // extension as well, because QR_Show copies the frame with it.
    if (major >= 3 || QR_HasExtension("GL_ARB_framebuffer_object"))
        return "";
    if (QR_HasExtension("GL_EXT_framebuffer_object") && QR_HasExtension("GL_EXT_framebuffer_blit"))
        return "EXT";
    return nullptr;
}

// Needs a current context, since both the version and the extension list are read from it. Stops
// at the first missing function; the caller then releases everything, including pointers already
// stored.
static bool QR_FetchProcs(void)
{
    int major = 0, minor = 0;
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    // The version text starts with major.minor: "1.3" gives 13 and is refused, "2.1" gives 21 and
    // passes.
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2 ||
        major * 10 + minor < 14) {
        QR_Message("QR_Init: OpenGL 1.4 or later is needed (found %s).\n",
                   version ? version : "none");
        return false;
    }
    const char *suffix = QR_FrameBufferSuffix(major);
    if (!suffix) {
        QR_Message("QR_Init: OpenGL offers no frame buffer objects.\n");
        return false;
    }
    for (const QRProcName &entry : qrProcNames) {
        char name[64];
        std::snprintf(name, sizeof(name), "%s%s", entry.name, entry.frameBuffer ? suffix : "");
        void *address = SDL_GL_GetProcAddress(name);
        if (!address) {
            QR_Message("QR_Init: OpenGL function %s is missing.\n", name);
            return false;
        }
        // Copies the address as bytes because C++ has no portable cast from an object pointer to a
        // function pointer.
        std::memcpy(reinterpret_cast<char *>(&qrgl) + entry.offset, &address, sizeof(address));
    }
    return true;
}

// Builds a colour and a depth buffer of the same size and leaves the frame bound, so that later
// drawing goes there. On failure the names stay in qr for QR_ReleaseFrame to delete.
static bool QR_MakeFrame(int32_t width, int32_t height)
{
    qrgl.GenFramebuffers(1, &qr.frameBuffer);
    qrgl.GenRenderbuffers(1, &qr.colorBuffer);
    qrgl.GenRenderbuffers(1, &qr.depthBuffer);
    qrgl.BindFramebuffer(GL_FRAMEBUFFER, qr.frameBuffer);
    qrgl.BindRenderbuffer(GL_RENDERBUFFER, qr.colorBuffer);
    qrgl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    qrgl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 qr.colorBuffer);
    qrgl.BindRenderbuffer(GL_RENDERBUFFER, qr.depthBuffer);
    qrgl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    qrgl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                 qr.depthBuffer);
    if (qrgl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        QR_Message("QR_Init: No %i x %i frame buffer could be made.\n", width, height);
        return false;
    }
    qr.width = width;
    qr.height = height;
    return true;
}

// Works from any stage of a failed start as well as from a running state. A non-zero frameBuffer
// also proves the functions were fetched, so the calls inside are possible. The buffers go before
// the context they belong to. The window is the engine's and is not destroyed.
static void QR_ReleaseFrame(void)
{
    if (qr.frameBuffer) {
        qrgl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        qrgl.DeleteFramebuffers(1, &qr.frameBuffer);
        qrgl.DeleteRenderbuffers(1, &qr.colorBuffer);
        qrgl.DeleteRenderbuffers(1, &qr.depthBuffer);
    }
    if (qr.context)
        SDL_GL_DeleteContext(qr.context);
    // The id outlives the wipe so that QR_Init can be called again without the engine giving the
    // window once more.
    uint32_t windowId = qr.windowId;
    std::memset(&qr, 0, sizeof(qr));
    std::memset(&qrgl, 0, sizeof(qrgl));
    qr.windowId = windowId;
}

static void QR_SetWindowMode(int32_t width, int32_t height, int32_t bits, int32_t fullscreen)
{
    if (fullscreen) {
        // SDL_PIXELFORMAT_UNKNOWN leaves the choice of format to SDL; only a request for 16 bits
        // names one.
        Uint32 format = bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_UNKNOWN;
        SDL_DisplayMode mode = {format, width, height, 0, nullptr};
        if (SDL_SetWindowDisplayMode(qr.window, &mode) == 0 &&
            SDL_SetWindowFullscreen(qr.window, SDL_WINDOW_FULLSCREEN) == 0)
            return;
        QR_Message("QR_Init: No full-screen mode %i x %i (%s); using a window.\n", width, height,
                   SDL_GetError());
    }
    // Reached for windowed mode and when full screen was refused, so a missing display mode does
    // not fail QR_Init. Full screen is left first, so that the size applies to an ordinary window.
    SDL_SetWindowFullscreen(qr.window, 0);
    SDL_SetWindowSize(qr.window, width, height);
}

// The starting state: OpenGL's, with clockwise front faces, byte-aligned
// pixel rows, modulation on every unit and a black frame.
static void QR_InitState(void)
{
    GLint units = 1, maxSize = 64;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Bounds the count for loops and bit masks over units, such as the one in QR_SwitchArrays,
    // even if the driver reports more.
    qr.units = QR_Clamp(units, 1, QR_MAX_UNITS);
    qr.maxTextureSize = maxSize;
    qr.modulateAdd = QR_HasExtension("GL_ATI_texture_env_combine3");
    // 255 means no fading: QR_UploadChain then multiplies by 255 / 255 = 1 per level.
    qr.greyFade = 255;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFrontFace(GL_CW);
    glViewport(0, 0, qr.width, qr.height);
    QR_ApplyEnvMode(QRL_ENV_MODULATE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

static int32_t QR_InitFailed(void)
{
    QR_ReleaseFrame();
    return 0;
}

int32_t QR_Init(int32_t width, int32_t height, int32_t bits, int32_t fullscreen)
{
    // The old frame goes before the new arguments are checked, so a call with a bad size leaves
    // the renderer shut down.
    if (qr.inited)
        QR_Shutdown();
    if (width < 1 || height < 1) {
        QR_Message("QR_Init: Bad frame size %i x %i.\n", width, height);
        return 0;
    }
    qr.window = SDL_GetWindowFromID(qr.windowId);
    if (!qr.window) {
        QR_Message("QR_Init: No window was given (QRL_WINDOW_HANDLE).\n");
        return QR_InitFailed();
    }
    QR_SetWindowMode(width, height, bits, fullscreen);
    qr.context = SDL_GL_CreateContext(qr.window);
    if (!qr.context) {
        QR_Message("QR_Init: No OpenGL context could be made (%s).\n", SDL_GetError());
        return QR_InitFailed();
    }
    if (!QR_FetchProcs() || !QR_MakeFrame(width, height))
        return QR_InitFailed();
    QR_InitState();
    // Set last, because the other calls take it as proof that the context, functions and frame
    // exist.
    qr.inited = 1;
    return 1;
}

void QR_Shutdown(void)
{
    if (qr.inited)
        QR_ReleaseFrame();
}

void QR_Show(void)
{
    if (!qr.inited || qr.primitive)
        return;
    int width = 0, height = 0;
    // The drawable's size in pixels can differ from both the frame and the window's nominal size,
    // as on high-density displays, hence the scaling copy.
    SDL_GL_GetDrawableSize(qr.window, &width, &height);
    // The scissor test would also clip the blit. qr.scissor remembers whether to turn it back on
    // afterwards.
    if (qr.scissor)
        glDisable(GL_SCISSOR_TEST);
    qrgl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A window without area gets no copy, but the swap still takes place.
    if (width > 0 && height > 0) {
        GLenum filter = width == qr.width && height == qr.height ? GL_NEAREST : GL_LINEAR;
        qrgl.BlitFramebuffer(0, 0, qr.width, qr.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                             filter);
    }
    SDL_GL_SwapWindow(qr.window);
    // GL_FRAMEBUFFER binds the frame for both drawing and reading, which QR_Grab and the next blit
    // rely on.
    qrgl.BindFramebuffer(GL_FRAMEBUFFER, qr.frameBuffer);
    if (qr.scissor)
        glEnable(GL_SCISSOR_TEST);
}

// The buffer must hold width * height * 3 bytes for QRL_RGB or * 4 for QRL_RGBA, with no row
// padding, as QR_InitState set the pack alignment to 1. Rows arrive bottom first, in OpenGL's
// order.
int32_t QR_Grab(int32_t x, int32_t y, int32_t width, int32_t height, int32_t format, void *buffer)
{
    GLenum glFormat = format == QRL_RGB ? GL_RGB : format == QRL_RGBA ? GL_RGBA : 0;
    if (!qr.inited || qr.primitive || !glFormat || !buffer)
        return 0;
    // Subtracting instead of adding x and width avoids overflow. In a 640-wide frame, x 600 with
    // width 64 is refused because 600 > 576.
    if (x < 0 || y < 0 || width < 1 || height < 1 || x > qr.width - width ||
        y > qr.height - height)
        return 0;
    glReadPixels(x, QR_FlipY(y, height), width, height, glFormat, GL_UNSIGNED_BYTE, buffer);
    return 1;
}

int32_t QR_ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                      void *buffer)
{
    return QR_Grab(x, y, width, height, format, buffer);
}

void QR_Clear(int32_t bits)
{
    if (!qr.inited || qr.primitive)
        return;
    GLbitfield mask = 0;
    if (bits & QRL_COLOR_BUFFER_BIT) {
        // The clear colour is the current drawing colour, so callers set it with QR_Color4ub or
        // its kin before clearing.
        GLfloat color[4];
        glGetFloatv(GL_CURRENT_COLOR, color);
        glClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (bits & QRL_DEPTH_BUFFER_BIT)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (!mask)
        return;
    // The depth buffer is cleared whether depth writing is on or not.
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    // glClear obeys the depth mask, so it is opened for the clear and then put back as it was.
    glDepthMask(GL_TRUE);
    glClear(mask);
    glDepthMask(depthWrite);
}

void QR_Viewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!qr.inited || width < 0 || height < 0)
        return;
    glViewport(x, QR_FlipY(y, height), width, height);
}

void QR_Scissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!qr.inited)
        return;
    // An empty or negative rectangle means no scissoring, not that everything is cut off.
    qr.scissor = width > 0 && height > 0;
    if (!qr.scissor) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glScissor(x, QR_FlipY(y, height), width, height);
    glEnable(GL_SCISSOR_TEST);
}
