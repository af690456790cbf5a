// The model-skin registry: one entry per skin file by full path, found
// case-blind, its index the skin's identity, and the textures of skins.
#ifndef GL_SKIN_H
#define GL_SKIN_H

#include <cstdint>

#define SKIN_MAX_PATH 256

typedef struct ModelSkin {
    char path[SKIN_MAX_PATH];  // full path
    uint32_t texture;          // 0 until prepared
} ModelSkin;

// The entry of the file's full path, appended when new; null for an empty
// name or a full path longer than 255 characters.
ModelSkin *SkinTex(const char *fileName);

// The entry, or null out of range.
ModelSkin *GL_GetSkinTex(int32_t index);

// The index of SkinTex (the file), or -1.
int32_t GL_GetSkinTexIndex(const char *fileName);

// The texture of the entry, loaded and uploaded on first use with mipmaps
// (the upload hint only when allowHint); 0 for no entry. A skin file that
// does not load is a fatal error.
uint32_t GL_PrepareSkinTex(int32_t index, int32_t allowHint);

// Still to come: GL_PrepareSkin (model, skin number) and GL_PrepareShinySkin
// (model definition, sub-model) once the model files and definitions exist;
// they prepare the entry the model's skin index names.

// Deletes every skin's texture; the entries stay.
void GL_DeleteSkinTextures(void);

// Forgets every entry (the refresh's shutdown).
void GL_ShutdownSkins(void);

#endif
