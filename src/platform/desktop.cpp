#include "platform/desktop.h"

#include <vector>

#ifdef MOXYL_X11
// Xlib calls a type of its own Screen, the name of the game's pages: here it is called
// XlibScreen instead, so that the program holds one type of that name (two would break the
// one-definition rule, which a link-time optimised build reports).
#define Screen XlibScreen
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Screen

namespace {

bool x11Window(SDL_Window* window, Display*& display, Window& handle) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    handle = info.info.x11.window;
    return display != nullptr;
}

// The words of a property of `window` (atoms, windows), empty when it has none.
std::vector<unsigned long> property(Display* display, Window window, Atom name, Atom type) {
    std::vector<unsigned long> words;
    if (name == None) return words;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 4096, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data && actual == type && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        words.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return words;
}

}  // namespace

bool desktopMakesFullscreen(SDL_Window* window) {
    Display* display = nullptr;
    Window handle = 0;
    if (!x11Window(window, display, handle)) return true;
    // A window manager that follows the desktop conventions names a window of its own on
    // the root window, and that window names itself; the list of what it supports then
    // says whether it makes windows full screen.
    const Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    std::vector<unsigned long> manager = property(display, root, check, XA_WINDOW);
    if (manager.empty()) return false;
    std::vector<unsigned long> itself = property(display, manager[0], check, XA_WINDOW);
    if (itself.empty() || itself[0] != manager[0]) return false;
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (fullscreen == None) return false;
    for (unsigned long atom : property(display, root, supported, XA_ATOM)) {
        if (atom == fullscreen) return true;
    }
    return false;
}

bool realWindowSize(SDL_Window* window, int& width, int& height) {
    Display* display = nullptr;
    Window handle = 0;
    if (!x11Window(window, display, handle)) return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, handle, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

#else

bool desktopMakesFullscreen(SDL_Window*) {
    return true;
}

bool realWindowSize(SDL_Window*, int&, int&) {
    return false;
}

#endif
