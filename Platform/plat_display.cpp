// The display under the main window through SDL: window size, full-screen
// display modes and the window's gamma ramp.
#include "Platform/plat_display.h"

#include <SDL.h>

// Tries a size, checks what SDL really gave, and lets Plat_SetDisplayMode undo a refusal from the
// size and flag it saved beforehand. The gamma calls stand apart and pass straight through to SDL.
static int Plat_FullscreenMode(SDL_Window *window, int32_t width, int32_t height)
{
    SDL_DisplayMode wanted = {}, found;
    wanted.w = width;
    wanted.h = height;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || !SDL_GetClosestDisplayMode(display, &wanted, &found))
        return 0;
    // SDL offers the closest mode that is large enough: asking for 800 x 600 may yield 1024 x 768,
    // which counts as a refusal.
    if (found.w != width || found.h != height)
        return 0;
    return SDL_SetWindowDisplayMode(window, &found) == 0 &&
           SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}

static int Plat_Windowed(SDL_Window *window, int32_t width, int32_t height)
{
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)
        SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, width, height);
    // SDL_SetWindowSize returns nothing, so only reading the size back shows whether it was
    // granted.
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return w == width && h == height;
}

int Plat_SetDisplayMode(SDL_Window *window, int32_t width, int32_t height, int fullscreen)
{
    if (width < 1 || height < 1)
        return 0;
    if (!window)
        return 1;
    int oldWidth = 0, oldHeight = 0;
    SDL_GetWindowSize(window, &oldWidth, &oldHeight);
    Uint32 oldFlags = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    if (fullscreen ? Plat_FullscreenMode(window, width, height)
                   : Plat_Windowed(window, width, height))
        return 1;
    SDL_SetWindowFullscreen(window, oldFlags);
    SDL_SetWindowSize(window, oldWidth, oldHeight);
    return 0;
}

int Plat_GetGammaRamp(SDL_Window *window, uint16_t *ramp)
{
    // The three colours lie one after another, so green starts at 256 and blue at 512.
    return window && SDL_GetWindowGammaRamp(window, ramp, ramp + 256, ramp + 512) == 0;
}

int Plat_SetGammaRamp(SDL_Window *window, const uint16_t *ramp)
{
    return window && SDL_SetWindowGammaRamp(window, ramp, ramp + 256, ramp + 512) == 0;
}
