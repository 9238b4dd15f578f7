// Putting the game's picture, already turned into 32-bit pixels, into an SDL window:
// sharply scaled, 4:3 kept with black bars, and no more work than the picture needs.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kit/shown_picture.h"

// How the 800 x 600 picture fills a window or the screen.
enum class Scaling {
    kSmooth,  // as large as fits, 4:3 kept, smoothed between whole multiples
    kWhole,   // the largest whole multiple that fits, sharp, with black around it
};

// Where an 800 x 600 picture lands in a window of width x height pixels: the largest
// whole multiple `scale` that fits, and the 4:3 rectangle `dest` it is then smoothed to.
// With kWhole, `dest` is that whole multiple itself, in the middle; only a window smaller
// than the picture, where no multiple fits, still has it smoothed down.
struct Placement {
    int scale = 1;
    SDL_Rect dest{0, 0, 0, 0};
    // True when the whole multiple is itself the size shown: nothing to smooth.
    bool sharp() const { return dest.w == kScreenWidth * scale && dest.h == kScreenHeight * scale; }
};
Placement placePicture(int width, int height, Scaling scaling = Scaling::kSmooth);

// Where a window would have the picture kept: its own pixels, when the picture lands
// there at its own size in its own words, rows `pitch` words apart; `fresh` when they are
// new since last asked (a new surface, though perhaps at the same place). None elsewhere.
struct PictureMemory {
    uint32_t* pixels = nullptr;
    std::size_t pitch = 0;
    bool fresh = false;
    // The window smooths the page as last shown through its colours' words itself, and
    // the picture goes to showPage: no words are kept anywhere (ShownPicture::keepNoWords).
    bool fromPage = false;
};

class WindowPicture {
public:
    virtual ~WindowPicture() = default;
    // Asked before each picture, which is then kept where it says (see
    // ShownPicture::keepIn).
    virtual PictureMemory memory() { return {}; }
    // `pixels` holds the 800 x 600 picture as 0xAARRGGBB words, rows 800 words apart or,
    // when it is the window's own memory, as memory() gave them; `changes` are new since
    // the last call. With `whole` the entire window is drawn again (the first picture, a
    // resize, an uncovered window); otherwise only what changed.
    virtual void show(const uint32_t* pixels, const Changes& changes, bool whole) = 0;
    // The same, where memory() said fromPage, from the page `shown` last converted.
    virtual void showPage(const ShownPicture& shown, const Changes& changes, bool whole) {
        (void)shown, (void)changes, (void)whole;
    }
};

// With a graphics card, an SDL renderer scales on the card. Without one (a virtual
// display, a remote session) the picture is written into the window's own surface and
// only what changed is sent to the display. nullptr with the cause in `error`.
std::unique_ptr<WindowPicture> makeWindowPicture(SDL_Window* window, Scaling scaling,
                                                 std::string& error);
