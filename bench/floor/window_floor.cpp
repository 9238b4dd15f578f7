// The floor of a window at 60 Hz: an 800 x 600 SDL window that does nothing each retrace but
// read its events and send the display one changed 8 x 8 square, drawn into the window's own
// surface as the game draws without a graphics card. bench/measure.sh builds it and plays it
// beside the game, so that the game's window is measured against what any window costs.
//   window_floor SECONDS
#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 25.0;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // as the game: no renderer
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("window floor", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 800, 600, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) return 1;
    const Uint64 start = SDL_GetPerformanceCounter();
    const double ticksPerRetrace = static_cast<double>(SDL_GetPerformanceFrequency()) / 60.0;
    const int retraces = static_cast<int>(seconds * 60);
    for (int n = 1; n <= retraces; ++n) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        SDL_Rect square{(n * 8) % 792, 296, 8, 8};
        SDL_FillRect(surface, &square, static_cast<Uint32>(n) * 2654435761u);
        SDL_UpdateWindowSurfaceRects(window, &square, 1);
        const auto next = start + static_cast<Uint64>(n * ticksPerRetrace);
        const Uint64 now = SDL_GetPerformanceCounter();
        if (next > now)
            SDL_Delay(static_cast<Uint32>((next - now) * 1000 / SDL_GetPerformanceFrequency()));
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
