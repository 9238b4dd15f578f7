#include "kit/contrast.h"

#include <algorithm>
#include <cmath>

#include "kit/present.h"

namespace {

constexpr int kTop = 63;
// The lowest level a pulsing register's hue is shown at: bright enough to read on black.
constexpr int kPulseFloor = 40;
// The brightness a dark blue is lifted to, of 63: a middle grey's.
constexpr double kBlueFloor = 24.0;

// Brightness as the eye weighs the three components (Rec. 709), 0..63.
double brightness(Rgb6 c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// The one component a pulsing register's pulse moves, or none for another register.
enum class Hue { kNone, kRed, kGreen, kBlue };
Hue pulseHue(int index) {
    switch (index) {
        case 11:
            return Hue::kGreen;
        case 12:
        case 13:
            return Hue::kRed;
        case 47:
            return Hue::kBlue;
        default:
            return Hue::kNone;
    }
}

uint8_t lift(uint8_t level) {
    return static_cast<uint8_t>(
        kPulseFloor + (std::min<int>(level, kTop) * (kTop - kPulseFloor) + kTop / 2) / kTop);
}

}  // namespace

Rgb6 readableColour(int index, Rgb6 colour) {
    Rgb6 c{static_cast<uint8_t>(colour.r & kTop), static_cast<uint8_t>(colour.g & kTop),
           static_cast<uint8_t>(colour.b & kTop)};
    // A pulse of one hue, black at its low end: lifted to the floor. Once the register
    // holds other colours (the fire palette takes 47 over), it is left alone.
    switch (pulseHue(index)) {
        case Hue::kRed:
            if (c.g == 0 && c.b == 0) c.r = lift(c.r);
            break;
        case Hue::kGreen:
            if (c.r == 0 && c.b == 0) c.g = lift(c.g);
            break;
        case Hue::kBlue:
            if (c.r == 0 && c.g == 0) c.b = lift(c.b);
            break;
        case Hue::kNone:
            break;
    }
    const bool blue = c.b > c.r && c.b > c.g;
    const double seen = brightness(c);
    if (blue && seen < kBlueFloor) {
        // Towards white, just far enough: the blue stays a blue, the words read.
        const double t = (kBlueFloor - seen) / (kTop - seen);
        auto towardsWhite = [t](uint8_t v) {
            return static_cast<uint8_t>(std::lround(v + t * (kTop - v)));
        };
        c = Rgb6{towardsWhite(c.r), towardsWhite(c.g), towardsWhite(c.b)};
    }
    return c;
}

std::array<Rgb6, 256> readablePalette(const std::array<Rgb6, 256>& palette) {
    std::array<Rgb6, 256> shown{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        shown[i] = readableColour(static_cast<int>(i), palette[i]);
    return shown;
}

std::array<uint32_t, 256> readableArgbColours(const std::array<Rgb6, 256>& palette) {
    return argbColours(readablePalette(palette));
}

std::array<uint32_t, 256> readableRgbaColours(const std::array<Rgb6, 256>& palette) {
    return rgbaColours(readablePalette(palette));
}

namespace {

// The frame's outer corners, its inner ones and the middle of its long sides.
constexpr std::array<std::array<int, 2>, 10> kGaugeFrame = {{{350, 184},
                                                             {450, 184},
                                                             {350, 203},
                                                             {450, 203},
                                                             {351, 185},
                                                             {449, 185},
                                                             {351, 202},
                                                             {449, 202},
                                                             {400, 184},
                                                             {400, 203}}};
constexpr uint8_t kGaugeColour = 7;
// The middles of the bar at its first and last place (352..354 and 446..448).
constexpr std::array<int, 2> kMarkCentres = {353, 447};
constexpr int kMarkTop = 206;  // clear of the frame, which ends at 203
constexpr int kMarkRows = 5;   // each row a pixel wider each side: an arrow up at the bar
constexpr uint32_t kMarkColour = 0xFFFFFFFF;

}  // namespace

bool showsSpeedGauge(const std::vector<uint8_t>& page) {
    if (page.size() != static_cast<std::size_t>(kPixelsPerPage)) return false;
    for (const auto& [x, y] : kGaugeFrame) {
        if (page[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] !=
            kGaugeColour)
            return false;
    }
    return true;
}

Changes speedGaugeMarksArea() {
    Changes area;
    const int spread = kMarkRows - 1;
    for (int y = kMarkTop; y < kMarkTop + kMarkRows; ++y)
        area.addRow(y, kMarkCentres.front() - spread, kMarkCentres.back() + spread + 1);
    return area;
}

void drawSpeedGaugeMarks(uint32_t* pixels, std::size_t pitch) {
    for (int row = 0; row < kMarkRows; ++row) {
        uint32_t* line = pixels + static_cast<std::size_t>(kMarkTop + row) * pitch;
        for (int centre : kMarkCentres) {
            for (int x = centre - row; x <= centre + row; ++x) line[x] = kMarkColour;
        }
    }
}
