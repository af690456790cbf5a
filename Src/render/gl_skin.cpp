// The model-skin registry and the upload of skin images: grey images are
// widened to RGB first, since skins upload as colour data.
#include "render/gl_skin.h"

#include "console/con_print.h"
#include "console/con_var.h"
#include "core/fs_dir.h"
#include "core/m_path.h"
#include "core/m_util.h"
#include "core/qx_state.h"
#include "render/gl_image.h"
#include "render/gl_tex.h"
#include "render/r_qrl.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <deque>

// Keeps one entry for each skin path and makes its texture on demand. SkinTex finds or appends the
// entry; GL_PrepareSkinTex loads the file, widens grey to colour, uploads it and stores the name,
// which later calls return at once. An entry's index and the pointers handed out stay good until
// GL_ShutdownSkins clears the list.
static std::deque<ModelSkin> modelSkins;  // entries keep their place as it grows

static int32_t GL_FindSkin(const char *fullPath)
{
    for (size_t i = 0; i < modelSkins.size(); i++) {
        if (!strcasecmp(modelSkins[i].path, fullPath))
            return (int32_t)i;
    }
    return -1;
}

ModelSkin *SkinTex(const char *fileName)
{
    char full[DIR_MAX_PATH];
    if (!fileName || !fileName[0])
        return nullptr;
    // At most 255 characters pass, which leaves room for the terminator in the strcpy below.
    if (!Dir_MakeFullPath(fileName, full) || std::strlen(full) >= SKIN_MAX_PATH) {
        Con_Message("SkinTex: %s is too long.\n", fileName);
        return nullptr;
    }
    int32_t index = GL_FindSkin(full);
    if (index >= 0)
        return &modelSkins[index];
    ModelSkin &skin = modelSkins.emplace_back();
    std::strcpy(skin.path, full);
    skin.texture = 0;
    if (verbose >= 1)
        Con_Message("SkinTex: %s => %i\n", Util_DisplayPath(full), (int32_t)modelSkins.size() - 1);
    return &skin;
}

ModelSkin *GL_GetSkinTex(int32_t index)
{
    return index >= 0 && (size_t)index < modelSkins.size() ? &modelSkins[index] : nullptr;
}

int32_t GL_GetSkinTexIndex(const char *fileName)
{
    // Asking for an index also registers the file when it is new.
    const ModelSkin *skin = SkinTex(fileName);
    return skin ? GL_FindSkin(skin->path) : -1;
}

// Grey (one plane) and grey with alpha (two planes) become RGB and RGBA.
static void GL_WidenGrey(Image *image)
{
    if (image->pixelSize > 2)
        return;
    size_t count = (size_t)image->width * image->height;
    // Alpha sits in a second plane, count bytes further on. In a 100-pixel image, pixel 1 becomes
    // bytes 4 to 6 from grey byte 1 and byte 7 from byte 101.
    int32_t size = image->pixelSize == 2 ? 4 : 3;
    uint8_t *wide = (uint8_t *)Util_Calloc(count * 4);
    for (size_t i = 0; i < count; i++) {
        std::memset(wide + i * size, image->pixels[i], 3);
        if (size == 4)
            wide[i * 4 + 3] = image->pixels[count + i];
    }
    Util_Free(image->pixels);
    image->pixels = wide;
    image->pixelSize = size;
}

uint32_t GL_PrepareSkinTex(int32_t index, int32_t allowHint)
{
    ModelSkin *skin = GL_GetSkinTex(index);
    if (!skin)
        return 0;
    if (skin->texture)
        return skin->texture;
    Image image;
    if (!LoadImage(&image, skin->path, 0))
        Con_Error("GL_PrepareSkin: %s not found.\n", Util_DisplayPath(skin->path));
    GL_WidenGrey(&image);
    // The hint is library state, not an argument, so it is switched off before the upload and on
    // again afterwards.
    if (!allowHint)
        qrl.QR_Disable(QRL_UPLOAD_HINT);
    skin->texture = GL_UploadTexture(image.pixels, image.width, image.height,
                                     image.pixelSize == 4, 1, 1, 0);
    int32_t mode = std::clamp(Con_GetInteger("rend-tex-mipmap"), 0, TEX_FILTER_COUNT - 1);
    qrl.QR_TexParameter(QRL_MIN_FILTER, glFilterModes[mode]);
    qrl.QR_TexParameter(QRL_MAG_FILTER, QRL_LINEAR);
    qrl.QR_Enable(QRL_UPLOAD_HINT);
    GL_DestroyImage(&image);
    return skin->texture;
}

void GL_DeleteSkinTextures(void)
{
    for (ModelSkin &skin : modelSkins) {
        if (skin.texture)
            qrl.QR_DeleteTextures(1, &skin.texture);
        // 0 makes GL_PrepareSkinTex load and upload the file again on its next use.
        skin.texture = 0;
    }
}

void GL_ShutdownSkins(void)
{
    // Only forgets the texture names, so GL_DeleteSkinTextures has to run first for the textures
    // to be released.
    modelSkins.clear();
}
