/*
 * Switches one window between windowed and fullscreen. toggle() undoes whichever fullscreen is
 * active before it considers entering one, and covering_ tells its own kind from SDL's.
 */
#include "engine/os/fullscreen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef PARKING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace pk::engine {

bool Fullscreen::windowManagerPresent(SDL_Window* window) {
#ifdef PARKING_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Other display systems count as managed, leaving fullscreen to SDL.
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* dpy = info.info.x11.display;
  // An EWMH window manager names its check window on the root window.
  Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
  // The atom is looked up without creating it, so None means no client has ever named it. An
  // existing atom can outlast its manager, hence the property check below.
  if (check == None) return false;
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                  &count, &after, &data) == Success &&
               count == 1;
  if (data) XFree(data);
  return found;
#else
  (void)window;
  return true;
#endif
}

bool Fullscreen::on() const { return covering_ || (SDL_GetWindowFlags(win_) & SDL_WINDOW_FULLSCREEN_DESKTOP); }

void Fullscreen::toggle() {
  if (covering_) {
    SDL_SetWindowBordered(win_, SDL_TRUE);
    SDL_SetWindowSize(win_, w_, h_);
    SDL_SetWindowPosition(win_, x_, y_);
    covering_ = false;
    return;
  }
  if (SDL_GetWindowFlags(win_) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
    SDL_SetWindowFullscreen(win_, 0);
    return;
  }
  if (windowManagerPresent(win_)) {
    SDL_SetWindowFullscreen(win_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_Rect display;
  // Failing here leaves the window untouched.
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(win_), &display) != 0) return;
  // Position and size are saved before the border goes, as toggle() restores from them.
  SDL_GetWindowPosition(win_, &x_, &y_);
  SDL_GetWindowSize(win_, &w_, &h_);
  SDL_SetWindowBordered(win_, SDL_FALSE);
  SDL_SetWindowPosition(win_, display.x, display.y);
  SDL_SetWindowSize(win_, display.w, display.h);
  covering_ = true;
}

}  // namespace pk::engine
