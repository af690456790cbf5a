// A texture test on the real renderer plug-in: the texture session with the
// plug-in started on the shared offscreen window, and the texture manager
// and the plug-in stopped again afterwards; replacements are looked for in
// the test's folder. Skips on a machine that can make no OpenGL context.
#ifndef PLUGIN_TEXTURE_SESSION_H
#define PLUGIN_TEXTURE_SESSION_H

#include "texture_session.h"

#include "core/qx_state.h"
#include "fixtures/freedoom.h"
#include "fixtures/qrl_frame.h"
#include "render/gl_tex.h"
#include "render/r_data.h"


class PluginTextureSession : public TextureSession {
protected:
    void SetUp() override
    {
        TextureSession::SetUp();
        Printed([] { R_InitDataPaths(); });
        std::string why;
        if (!QrlFrame_OpenWindow(why))
            GTEST_SKIP() << why;
        ASSERT_TRUE(QrlFrame_LoadPlugin(why)) << why;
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

    // Loads the Freedoom WAD as the IWAD, reads the catalogue and starts
    // the texture manager, their messages dropped; false when the WAD is
    // not here.
    bool StartFreedoom(const char *name)
    {
        std::string path;
        if (!Freedoom_Path(name, path))
            return false;
        Printed([&] {
            EXPECT_EQ(W_AddFile(path.c_str(), 1), 1);
            R_InitData();
            GL_InitTextureManager();
        });
        return true;
    }

    bool started = false;
};

#endif
