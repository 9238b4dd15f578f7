// The window as the player left it, kept in the user data folder as window.txt, a few
// `key value` lines ('#' starts a comment):
//
//   size 1000 750        # the window's size, in the display's pixels
//   position 120 80      # the top left corner of its frame on the desktop
//   fullscreen no        # yes: the game starts full screen
//   scaling smooth       # smooth: the picture fills the window; whole: whole multiples only
//
// Read at the start and written at the end of a game played with --user-data. A line it
// cannot use is told once, with the file and the line, and leaves that setting as it was.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/window_picture.h"

constexpr const char* kWindowMemoryFile = "window.txt";

struct WindowMemory {
    bool hasSize = false;  // a size was remembered
    int width = 0, height = 0;
    bool hasPosition = false;  // a place was remembered
    int x = 0, y = 0;
    bool fullscreen = false;
    Scaling scaling = Scaling::kSmooth;

    bool operator==(const WindowMemory&) const = default;
};

// The memory the lines of `text` give; each line it cannot use adds "name:line: what is
// wrong" to `warnings`, and the settings of the other lines still count.
WindowMemory parseWindowMemory(std::string_view text, const std::string& name,
                               std::vector<std::string>& warnings);

// The file's text for `memory`, with a comment that says what each line means.
std::string windowMemoryText(const WindowMemory& memory);

// The memory kept in `folder`: the defaults when there is no file yet, and when it cannot
// be read (then with the cause in `warnings`).
WindowMemory loadWindowMemory(const std::string& folder, std::vector<std::string>& warnings);

// Keeps `memory` in `folder`, atomically; false with the cause in `error`.
bool saveWindowMemory(const std::string& folder, const WindowMemory& memory, std::string& error);

// The smallest window the picture may be shown in: three quarters of 800 x 600. There the
// font's 8 x 14 glyphs are 6 pixels wide and 10.5 high, and the strokes of a letter one
// pixel apart still fall on pixels of their own; smaller, they run together and the
// options screen's lines and the display's read-outs blur past reading.
constexpr int kMinimumWindowWidth = 600;
constexpr int kMinimumWindowHeight = 450;

// How a window first opens.
struct WindowStart {
    SDL_Rect place{0, 0, 0, 0};  // x and y are SDL_WINDOWPOS_CENTERED when none is kept
    bool fullscreen = false;
    std::string note;  // why --scale was not taken as asked; empty when it was
};

// Where and how the window opens: --scale (`scale` > 0) and --fullscreen win over the
// memory; --scale alone opens a window. A remembered size is taken when it fits the usable
// area of the desktop (`usable`), raised to the smallest window at least; a remembered place
// when a corner of the window of 64 x 64 pixels at least, or the whole window, falls on one
// of `displays`.
WindowStart chooseWindowStart(const WindowMemory& memory, int scale, bool fullscreen,
                              const SDL_Rect& usable, const std::vector<SDL_Rect>& displays);

// The same, asking SDL for the desktop's displays.
WindowStart windowStartOnDesktop(const WindowMemory& memory, int scale, bool fullscreen);

// What is remembered of a window as it is now: its size and place as a window (before it
// went full screen, when it is), and whether it is full screen.
class WindowKeeper {
public:
    // Notes the window's size and place as a window: at the start, and before it goes full
    // screen, whose size and place are the display's.
    void noteWindowed(SDL_Window* window);
    // The memory to keep at the end: `kept` with the window's size and place as a window.
    WindowMemory memoryAtEnd(SDL_Window* window, bool fullscreen, WindowMemory kept) const;

private:
    SDL_Rect windowed_{0, 0, 0, 0};
    bool noted_ = false;
};
