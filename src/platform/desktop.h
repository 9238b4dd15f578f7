// What SDL cannot tell about the desktop a window is on: whether a window manager will
// make the window full screen when asked, and the window's size as the display has it.
#pragma once

#include <SDL.h>

// True when asking for full screen makes the window full screen: under X, a window manager
// that says it can (a bare X server has no one to ask); on any other desktop, always.
bool desktopMakesFullscreen(SDL_Window* window);

// The window's size as the display has it, which under X without a window manager need
// not be the size SDL believes. False when it cannot be told.
bool realWindowSize(SDL_Window* window, int& width, int& height);
