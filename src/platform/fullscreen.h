// Full screen and back for a window, on every desktop: where a window manager makes
// windows full screen it is asked to; where none will (a bare X server), the window
// itself is made a borderless window of the display's size, so that the picture drawn
// for the size SDL believes is the picture the display shows.
#pragma once

#include <SDL.h>

class Fullscreen {
public:
    bool on(SDL_Window* window) const;
    void set(SDL_Window* window, bool on);
    void toggle(SDL_Window* window) { set(window, !on(window)); }
    // Called once a picture: where a window manager was asked and the window is still not
    // the size asked for a second later, the window takes the size itself.
    void check(SDL_Window* window);

private:
    void becomeBorderless(SDL_Window* window);

    bool borderless_ = false;        // full screen as a borderless window of the display's size
    SDL_Rect windowed_{0, 0, 0, 0};  // where the window was before
    int checks_ = 0;                 // pictures left in which to check the size asked for
};
