// The world walk: the model-view matrix from the view, the BSP walked front
// to back with the angle clipper, walls and planes turned into render
// polygons for the lists, vertex light colours, and the fog command.
#ifndef REND_WORLD_H
#define REND_WORLD_H

#include "qx_exports.h"  // R_ClearRuntimeData
#include "render/rend_list.h"

#define HEIGHT_STRETCH 1.2f  // heights are drawn this much taller

extern float viewYawDegrees, viewPitchDegrees;
extern float viewPlaneDir[2];     // (-sin, cos) of the view angle
extern int32_t levelFullBright;   // EV_FULLBRIGHT
extern float rendCameraFov;       // rend-camera-fov, degrees

void Rend_Register(void);
void Rend_Init(void);
// Exported, declared with its contract in qx_render.h: R_ClearRuntimeData.

void Rend_ModelViewMatrix(int32_t rotate);
void Rend_DrawWorld(void);

// The sector's light level, 0..255.
int32_t Rend_SectorLight(const Sector *sector);
// The vertex colours of the polygon lit at the level with the colour; a
// wall's lower corners get the same.
void Rend_VertexColors(RenderPolygon *poly, int32_t lightLevel, const uint8_t *rgb);
float Rend_PointDist3D(const float point[3]);
// 1 when the eye lies on the front (right) side of the line a -> b.
int32_t Rend_IsEyeInFront(const float a[2], const float b[2]);
int32_t Rend_SegFacingEye(const Seg *seg);
// Places a middle texture of the height of the texture prepared last in
// the opening top..bottom; 0 when the opening is empty.
int32_t Rend_MidTexturePos(float *top, float *bottom, float *texOffsetY, float rowOffset,
                           int32_t lowerUnpegged);
// The heights of the owner sectors' planes strictly inside the section of
// the seg (1 middle, 2 upper, 4 lower); any found divide the quad.
void Rend_WallDivisions(RenderPolygon *poly, const Seg *seg, const Sector *front, int32_t section);

// The depth of a map point along the view direction.
float Rend_PointDepth(float x, float y);

int32_t CCmdFog(int32_t argc, char **argv);

#endif
