// A texture test on the real rendering library: the texture session's
// console and file layer, with the plug-in started on the offscreen window.
// Tests skip where the machine can make no OpenGL context.
#ifndef LIBRARY_SESSION_H
#define LIBRARY_SESSION_H

#include "texture_session.h"

#include "core/qx_main.h"
#include "fixtures/qrl_frame.h"
#include "render/gl_tex.h"

#include <SDL.h>

#include <string>

class LibrarySession : public TextureSession {
protected:
    void SetUp() override
    {
        TextureSession::SetUp();
        std::string why;
        SDL_Window *window = QrlFrame_OpenWindow(why);
        if (!window)
            GTEST_SKIP() << why;
        ASSERT_TRUE(QX_InitQRL(QX_BASE_DIR, nullptr));
        qrl.QR_SetInteger(QRL_WINDOW_HANDLE, (int32_t)SDL_GetWindowID(window));
        ASSERT_EQ(qrl.QR_Init(QRL_FRAME_WIDTH, QRL_FRAME_HEIGHT, 0, 0), 1);
        started = true;
        noVideo = 0;
        glMaxTexSize = qrl.QR_GetInteger(QRL_MAX_TEXTURE_SIZE);
    }
    void TearDown() override
    {
        GL_ShutdownTextureManager();
        if (started) {
            qrl.QR_Shutdown();
            QX_ShutdownQRL();
        }
        glMaxTexSize = 2048;
        TextureSession::TearDown();
    }
    bool started = false;
};

#endif
