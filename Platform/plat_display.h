// The display under the main window: its size and full-screen mode, and the
// hardware gamma ramp (3 x 256 16-bit values: red, green, blue).
#ifndef PLAT_DISPLAY_H
#define PLAT_DISPLAY_H

#include <cstdint>

struct SDL_Window;

#define PLAT_RAMP_SIZE (3 * 256)

// Makes the window width x height, full screen in the display mode of that
// size or windowed. 1 when the display took it; 0 when it refused, with the
// window as it was. Without a window there is nothing to change: 1.
int Plat_SetDisplayMode(SDL_Window *window, int32_t width, int32_t height, int fullscreen);

// 1 with the display's current ramp; 0 when it has none to read.
int Plat_GetGammaRamp(SDL_Window *window, uint16_t *ramp);

// 1 when the display took the ramp.
int Plat_SetGammaRamp(SDL_Window *window, const uint16_t *ramp);

#endif
