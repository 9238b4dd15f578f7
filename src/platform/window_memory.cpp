/*
 * Keeps a window's size, place, full screen state and scaling as lines of text, and works out from
 * them how the next window opens. Loading reads and parses the text, and chooseWindowStart then
 * weighs the result against the command line's wishes and the displays present. Unusable lines
 * become warnings, so a damaged file costs only the settings on those lines. WindowKeeper holds
 * the last windowed frame, which must be noted before going full screen because SDL then reports
 * the full screen one. What memoryAtEnd returns is what saveWindowMemory can write for the next
 * start.
 */
#include "platform/window_memory.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "kit/kit.h"
#include "machine/files.h"
#include "platform/window_size.h"

namespace {

// Sizes and places beyond any desktop are not a window's.
constexpr int kLargest = 1 << 15;

std::string_view trimmed(std::string_view s) {
    // The parser splits at '\n' alone, so the '\r' of a CRLF line end is still on the line and has
    // to count as blank.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The next word of `s`, taken off its front.
std::string_view nextWord(std::string_view& s) {
    s = trimmed(s);
    std::size_t end = s.find_first_of(" \t");
    std::string_view word = s.substr(0, end);
    // After the last word `end` is npos, and substr(npos) would throw, so the rest becomes an
    // empty view. "size 1000 750" gives "size" and leaves " 1000 750".
    s = end == std::string_view::npos ? std::string_view() : s.substr(end);
    return word;
}

bool wholeNumber(std::string_view word, int low, int high, int& value) {
    int v = 0;
    const char* end = word.data() + word.size();
    auto [at, ec] = std::from_chars(word.data(), end, v);
    // from_chars stops at the first character that is no digit, so `at != end` refuses "100px" and
    // "12.5"; a number too big for int comes back as an error, not wrapped. `value` is untouched
    // unless all of this passes.
    if (ec != std::errc() || at != end || word.empty() || v < low || v > high) return false;
    value = v;
    return true;
}

// Reads two whole numbers from `rest`; the cause when they are not there.
std::string twoNumbers(std::string_view rest, int low, int high, int& a, int& b) {
    std::string_view first = nextWord(rest), second = nextWord(rest);
    // Too many words get their own message. Too few leave `second` empty, which wholeNumber
    // refuses, so "size 1000" is answered with the range. `a` may already be set when `b` fails,
    // so callers use the pair only when the returned cause is empty.
    if (!trimmed(rest).empty()) return "takes two numbers, not more";
    if (!wholeNumber(first, low, high, a) || !wholeNumber(second, low, high, b))
        return "takes two whole numbers from " + std::to_string(low) + " to " +
               std::to_string(high);
    return {};
}

}  // namespace

WindowMemory parseWindowMemory(std::string_view text, const std::string& name,
                               std::vector<std::string>& warnings) {
    WindowMemory memory;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without '\n' ends at the text's size; `start` then lands one past it and the
        // loop stops.
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Blank and comment lines are counted too, so the number in a warning matches what an
        // editor shows.
        ++number;
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        std::string_view rest = line;
        const std::string key(nextWord(rest));
        std::string wrong;
        if (key == "size") {
            int w = 0, h = 0;
            wrong = twoNumbers(rest, 1, kLargest, w, h);
            if (wrong.empty()) {
                memory.hasSize = true;
                memory.width = w;
                memory.height = h;
            }
        } else if (key == "position") {
            int x = 0, y = 0;
            // Negative places are valid: a display can lie to the left of or above the main one.
            // When a key appears twice, the later usable line wins.
            wrong = twoNumbers(rest, -kLargest, kLargest, x, y);
            if (wrong.empty()) {
                memory.hasPosition = true;
                memory.x = x;
                memory.y = y;
            }
        } else if (key == "fullscreen") {
            const std::string_view value = trimmed(rest);
            if (value == "yes" || value == "no") {
                memory.fullscreen = value == "yes";
            } else {
                wrong = "is yes or no";
            }
        } else if (key == "scaling") {
            const std::string_view value = trimmed(rest);
            if (value == "smooth" || value == "whole") {
                memory.scaling = value == "whole" ? Scaling::kWhole : Scaling::kSmooth;
            } else {
                wrong = "is smooth or whole";
            }
        } else {
            warnings.push_back(name + ":" + std::to_string(number) + ": '" + key +
                               "' is not a setting of the window (size, position, fullscreen, "
                               "scaling)");
            continue;
        }
        if (!wrong.empty()) {
            warnings.push_back(name + ":" + std::to_string(number) + ": " + key + " " + wrong +
                               ": '" + std::string(line) + "'");
        }
    }
    return memory;
}

std::string windowMemoryText(const WindowMemory& memory) {
    std::string text =
        "# MOXYL II's window as it was left, written when the game ends and read when it\n"
        "# starts. --fullscreen and --scale win over it. scaling: smooth fills the window,\n"
        "# whole shows the picture at the largest whole multiple that fits, black around it.\n";
    // Left out when nothing was remembered: "size 0 0" would be refused with a warning at the next
    // start, and "position 0 0" would be taken for a real place.
    if (memory.hasSize)
        text += "size " + std::to_string(memory.width) + " " + std::to_string(memory.height) + "\n";
    if (memory.hasPosition)
        text += "position " + std::to_string(memory.x) + " " + std::to_string(memory.y) + "\n";
    text += std::string("fullscreen ") + (memory.fullscreen ? "yes" : "no") + "\n";
    text += std::string("scaling ") + (memory.scaling == Scaling::kWhole ? "whole" : "smooth") +
            "\n";
    return text;
}

WindowMemory loadWindowMemory(const std::string& folder, std::vector<std::string>& warnings) {
    const std::string path = (std::filesystem::path(folder) / kWindowMemoryFile).string();
    // symlink_status looks at the link itself, so a link whose target is gone still goes on to the
    // reader instead of passing for a first game.
    std::error_code ec;
    // No file yet: the first game in this folder.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return {};
    std::string error;
    std::optional<std::string> text = readWholeFile(path, error);
    if (!text) {
        // The reader's causes mostly name the file already.
        if (error.find(path) == std::string::npos) error = path + ": " + error;
        warnings.push_back(error + "; the window starts as it would without it");
        return {};
    }
    return parseWindowMemory(*text, path, warnings);
}

bool saveWindowMemory(const std::string& folder, const WindowMemory& memory, std::string& error) {
    const std::string path = (std::filesystem::path(folder) / kWindowMemoryFile).string();
    return saveFileAtomically(path, windowMemoryText(memory), error);
}

namespace {

// The least of a window that must fall on a display for its place to be used: enough to
// take hold of it and drag it back.
constexpr int kVisibleCorner = 64;

bool onSomeDisplay(const SDL_Rect& window, const std::vector<SDL_Rect>& displays) {
    const int wantWidth = std::min(window.w, kVisibleCorner);
    const int wantHeight = std::min(window.h, kVisibleCorner);
    for (const SDL_Rect& d : displays) {
        // In 64 bits: a remembered place near the largest numbers must not wrap.
        const int64_t left = std::max<int64_t>(window.x, d.x);
        const int64_t right = std::min<int64_t>(int64_t{window.x} + window.w, int64_t{d.x} + d.w);
        const int64_t top = std::max<int64_t>(window.y, d.y);
        const int64_t bottom =
            std::min<int64_t>(int64_t{window.y} + window.h, int64_t{d.y} + d.h);
        // The overlap must be on one display; parts on two are not added up. With a display from 0
        // to 1920, a window 1000 wide at x = -950 shows 50 columns and is refused, at -900 it
        // shows 100 and passes. A window that misses the display gives a negative difference.
        if (right - left >= wantWidth && bottom - top >= wantHeight) return true;
    }
    return false;
}

}  // namespace

WindowStart chooseWindowStart(const WindowMemory& memory, int scale, bool fullscreen,
                              const SDL_Rect& usable, const std::vector<SDL_Rect>& displays) {
    WindowStart start;
    // --scale asks for a window of that size; with --fullscreen as well, it is the size
    // to come back to.
    start.fullscreen = fullscreen || (scale <= 0 && memory.fullscreen);
    const WindowSize size = windowSizeFor(scale, usable.w, usable.h);
    start.note = size.note;
    start.place = SDL_Rect{static_cast<int>(SDL_WINDOWPOS_CENTERED),
                           static_cast<int>(SDL_WINDOWPOS_CENTERED), size.width, size.height};
    const bool desktopKnown = usable.w > 0 && usable.h > 0;
    // Width and height are taken together or not at all: on a usable 1920 x 1040, 1000 x 750 is
    // kept, while 2000 x 750 falls back to windowSizeFor's size for both. With no known desktop
    // there is nothing to compare with, and the remembered size stands.
    if (scale <= 0 && memory.hasSize &&
        (!desktopKnown || (memory.width <= usable.w && memory.height <= usable.h))) {
        start.place.w = std::max(memory.width, kMinimumWindowWidth);
        start.place.h = std::max(memory.height, kMinimumWindowHeight);
    }
    // Tested with the size the window will really have, so this must follow the choice of size. It
    // doesn't look at `scale`: a window sized by --scale still opens at its remembered place.
    if (memory.hasPosition &&
        onSomeDisplay(SDL_Rect{memory.x, memory.y, start.place.w, start.place.h}, displays)) {
        start.place.x = memory.x;
        start.place.y = memory.y;
    }
    return start;
}

WindowStart windowStartOnDesktop(const WindowMemory& memory, int scale, bool fullscreen) {
    // The picture's own size stands in if SDL can't tell the usable area. That area is the first
    // display's alone, while a remembered place may be on any display.
    SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    std::vector<SDL_Rect> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(i, &bounds) == 0) displays.push_back(bounds);
    }
    return chooseWindowStart(memory, scale, fullscreen, usable, displays);
}

namespace {

// The window's size, and the place of its frame: a window manager puts a new window's
// frame, not the picture inside it, at the place it is asked for.
SDL_Rect framePlace(SDL_Window* window) {
    SDL_Rect place{0, 0, 0, 0};
    SDL_GetWindowPosition(window, &place.x, &place.y);
    SDL_GetWindowSize(window, &place.w, &place.h);
    int top = 0, left = 0;
    // SDL gives the position of the picture's area, inside the frame. With a title bar of 30 and a
    // left border of 4, a picture at 100,100 is kept as 96,70; otherwise the window would creep
    // down and right with every start. The size stays that of the inside.
    if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
        place.x -= left;
        place.y -= top;
    }
    return place;
}

}  // namespace

void WindowKeeper::noteWindowed(SDL_Window* window) {
    windowed_ = framePlace(window);
    noted_ = true;
}

WindowMemory WindowKeeper::memoryAtEnd(SDL_Window* window, bool fullscreen,
                                       WindowMemory kept) const {
    // Full screen or minimised, the last noted frame is used; if none was noted, `kept` holds on
    // to the size and place it came with. Its scaling passes through unchanged either way.
    SDL_Rect place = windowed_;
    bool known = noted_;
    // A minimised window's size and place are not the ones it comes back to.
    if (!fullscreen && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) == 0) {
        place = framePlace(window);
        known = true;
    }
    kept.fullscreen = fullscreen;
    if (known && place.w > 0 && place.h > 0) {
        kept.hasSize = kept.hasPosition = true;
        kept.width = place.w;
        kept.height = place.h;
        kept.x = place.x;
        kept.y = place.y;
    }
    return kept;
}
