/*
 * Switches a window to full screen through the window manager where that can work, and otherwise
 * stretches a borderless window over the display. A request to the manager starts a countdown that
 * check() runs down; if the real size then differs from SDL's, the borderless way takes over.
 */
#include "platform/fullscreen.h"

#include <algorithm>

#include "platform/desktop.h"

namespace {

// Pictures (at 60 a second) a window manager is given to make the window full screen.
constexpr int kManagerPictures = 60;

}  // namespace

bool Fullscreen::on(SDL_Window* window) const {
    return borderless_ || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Fullscreen::set(SDL_Window* window, bool full) {
    if (full == on(window)) return;
    // A switch either way drops a countdown still running, so check() cannot act on an earlier
    // request.
    checks_ = 0;
    if (!full) {
        if (borderless_) {
            borderless_ = false;
            SDL_SetWindowBordered(window, SDL_TRUE);
            SDL_SetWindowSize(window, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
        } else {
            SDL_SetWindowFullscreen(window, 0);
        }
        return;
    }
    if (desktopMakesFullscreen(window) &&
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        checks_ = kManagerPictures;
        return;
    }
    becomeBorderless(window);
}

void Fullscreen::becomeBorderless(SDL_Window* window) {
    SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
    SDL_Rect bounds{0, 0, 0, 0};
    // borderless_ is set only once the bounds are known: on failure the window keeps its frame and
    // size.
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds) != 0) return;
    borderless_ = true;
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
}

void Fullscreen::check(SDL_Window* window) {
    if (checks_ == 0) return;
    // Only the call that brings 60 down to 0 goes on, so the sizes are compared once per request.
    if (--checks_ > 0) return;
    int believed = 0, believedHeight = 0, width = 0, height = 0;
    SDL_GetWindowSize(window, &believed, &believedHeight);
    if (!realWindowSize(window, width, height)) return;
    if (width == believed && height == believedHeight) return;
    // Asked, the window manager did not: SDL draws for a size the window does not have.
    SDL_SetWindowFullscreen(window, 0);
    becomeBorderless(window);
}
