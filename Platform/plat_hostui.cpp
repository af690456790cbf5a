// Message boxes and the yes/no question through SDL when someone can see
// them, standard error otherwise.
#include "Platform/plat_hostui.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static const Uint32 platBoxFlags[] = {
    SDL_MESSAGEBOX_INFORMATION,  // PLAT_BOX_INFORMATION
    SDL_MESSAGEBOX_WARNING,      // PLAT_BOX_WARNING
    SDL_MESSAGEBOX_ERROR,        // PLAT_BOX_ERROR
};

static int Plat_IsSet(const char *value)
{
    return value && value[0];
}

int Plat_HostHasUserFor(const char *display, const char *waylandDisplay, const char *videoDriver,
                        int interactive)
{
    if (!interactive)
        return 0;
    if (!Plat_IsSet(display) && !Plat_IsSet(waylandDisplay))
        return 0;
    if (Plat_IsSet(videoDriver) &&
        (!SDL_strcasecmp(videoDriver, "dummy") || !SDL_strcasecmp(videoDriver, "offscreen")))
        return 0;
    return 1;
}

int Plat_HostHasUser(void)
{
    // Once video is up the driver in use decides, whichever way it was chosen.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        driver = std::getenv("SDL_VIDEODRIVER");
    return Plat_HostHasUserFor(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), driver,
                               isatty(STDIN_FILENO));
}

// On standard error, after what standard output holds: output captured in
// one file is not cut mid-line.
[[gnu::format(printf, 1, 2)]] static void PlatPrintError(const char *format, ...)
{
    std::fflush(stdout);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

// Caption and text as one block on standard error.
static void Plat_PrintBox(const char *caption, const char *text)
{
    size_t length = std::strlen(text);
    const char *end = length && text[length - 1] == '\n' ? "" : "\n";
    PlatPrintError("%s: %s%s", caption, text, end);
}

void Plat_MessageBox(SDL_Window *owner, const char *caption, const char *text, PlatBoxIcon icon)
{
    if (Plat_HostHasUser() && SDL_ShowSimpleMessageBox(platBoxFlags[icon], caption, text, owner) == 0)
        return;
    Plat_PrintBox(caption, text);
}

// Shows the question; -1 when no box could be shown or it was closed unanswered.
static int Plat_AskInBox(SDL_Window *owner, const char *caption, const char *text)
{
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = owner;
    box.title = caption;
    box.message = text;
    box.numbuttons = 2;
    box.buttons = buttons;
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) != 0)
        return -1;
    return answer;
}

int Plat_AskYesNo(SDL_Window *owner, const char *caption, const char *text, int defaultAnswer)
{
    int answer = Plat_HostHasUser() ? Plat_AskInBox(owner, caption, text) : -1;
    if (answer == 0 || answer == 1)
        return answer;
    Plat_PrintBox(caption, text);
    PlatPrintError("Nobody can answer here: taken as %s.\n", defaultAnswer ? "Yes" : "No");
    return defaultAnswer ? 1 : 0;
}

void Plat_ShowFile(const char *path)
{
    PlatPrintError("The messages are in %s\n", path);
}
