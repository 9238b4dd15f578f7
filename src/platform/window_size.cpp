/*
 * Chooses a first window size from a requested scale and the usable desktop area. An unknown area
 * takes the clamped request unchecked; otherwise a whole multiple is picked and tested, and if
 * even 1 is too big, a 4:3 size is cut to the limiting side. A note is written only when a
 * positive request was reduced.
 */
#include "platform/window_size.h"

#include <algorithm>
#include <cstdint>

namespace {

// Room for the frame a window manager puts round a window, and for a panel.
constexpr int kFrameWidth = 40;
constexpr int kFrameHeight = 80;

// The 64-bit scale keeps the products from overflowing for a huge request.
bool fits(int64_t scale, int usableWidth, int usableHeight) {
    return scale * kScreenWidth <= usableWidth && scale * kScreenHeight <= usableHeight;
}

}  // namespace

WindowSize windowSizeFor(int scale, int usableWidth, int usableHeight) {
    WindowSize size;
    if (usableWidth <= 0 || usableHeight <= 0) {
        // The desktop would not say: the size asked for, or the picture's own.
        const int64_t asked = std::clamp(scale, 1, 8);
        size.width = static_cast<int>(asked * kScreenWidth);
        size.height = static_cast<int>(asked * kScreenHeight);
        return size;
    }
    int64_t taken = scale;
    if (scale <= 0) {
        // Frame room is taken off only here: 1920 x 1080 gives min(1880 / 800, 1000 / 600) = 1.
        taken = std::max(1, std::min((usableWidth - kFrameWidth) / kScreenWidth,
                                     (usableHeight - kFrameHeight) / kScreenHeight));
    } else {
        while (taken > 1 && !fits(taken, usableWidth, usableHeight)) {
            // Jumps a huge request down to just above what the width allows, then steps by one:
            // 1000000 on 1920 x 1080 goes to 3, 2, 1.
            taken = std::min<int64_t>(taken - 1, usableWidth / kScreenWidth + 1);
        }
    }
    const std::string screen = std::to_string(usableWidth) + " x " + std::to_string(usableHeight);
    if (fits(taken, usableWidth, usableHeight)) {
        size.width = static_cast<int>(taken * kScreenWidth);
        size.height = static_cast<int>(taken * kScreenHeight);
        if (scale > 0 && taken != scale) {
            size.note = "--scale " + std::to_string(scale) + " does not fit the screen's " +
                        screen + "; using --scale " + std::to_string(taken);
        }
        return size;
    }
    // Not even the picture's own size fits: the largest 4:3 window that does.
    const int64_t byWidth = int64_t{usableWidth} * kScreenHeight;
    const int64_t byHeight = int64_t{usableHeight} * kScreenWidth;
    // Cross-multiplied to compare the ratios without fractions: 700 x 500 gives 420000 against
    // 400000, so height limits and the width is 666.
    if (byWidth <= byHeight) {
        size.width = usableWidth;
        size.height = static_cast<int>(byWidth / kScreenWidth);
    } else {
        size.height = usableHeight;
        size.width = static_cast<int>(byHeight / kScreenHeight);
    }
    // The division can round down to 0 on a tiny area.
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    if (scale > 0) {
        size.note = "--scale " + std::to_string(scale) + " does not fit the screen's " + screen +
                    "; using a window of " + std::to_string(size.width) + " x " +
                    std::to_string(size.height);
    }
    return size;
}
