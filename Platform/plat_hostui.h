// Message boxes and the yes/no question. A real box appears only when a
// display is present and the run is interactive; otherwise the text goes to
// standard error and a question takes its default, so nothing ever blocks.
#ifndef PLAT_HOSTUI_H
#define PLAT_HOSTUI_H

struct SDL_Window;

enum PlatBoxIcon { PLAT_BOX_INFORMATION, PLAT_BOX_WARNING, PLAT_BOX_ERROR };

// The decision itself: a display (X11 or Wayland), a video driver that is not
// "dummy" or "offscreen", and a terminal on standard input. Null means unset.
int Plat_HostHasUserFor(const char *display, const char *waylandDisplay, const char *videoDriver,
                        int interactive);
// The same for this process's environment.
int Plat_HostHasUser(void);

// Owner may be null.
void Plat_MessageBox(SDL_Window *owner, const char *caption, const char *text, PlatBoxIcon icon);

// 1 for Yes, 0 for No; defaultAnswer when nobody can answer.
int Plat_AskYesNo(SDL_Window *owner, const char *caption, const char *text, int defaultAnswer);

// Tells the user where a file is, instead of opening it in an editor.
void Plat_ShowFile(const char *path);

#endif
