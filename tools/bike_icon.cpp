#include "bike_icon.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/bike_drawing.h"
#include "ride/bike_model.h"
#include "state/game_state.h"

namespace {

// The bike leaves a ramp's lip: nose up, the rider seated.
constexpr float kPitch = -20.0f;
constexpr int16_t kSeated = 0;
// Room around the figure, as a share of the icon.
constexpr double kMargin = 0.08;
// The backdrop's corner radius, as a share of the icon.
constexpr double kCorner = 0.18;
// From this size up a line of the figure is drawn about a pixel wide.
constexpr int kFullDetailSize = 48;

// How much a line weighs against its share of an icon pixel. Below the full-detail
// size each line is drawn bolder (1.67 times at 16 px), or a line that only grazes a
// pixel fades into the backdrop and a 16 px icon breaks into specks.
double strokeWeight(int size) {
    return std::max(1.0, 2.0 - static_cast<double>(size) / kFullDetailSize);
}

struct Box {
    int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
};

Box inkBox(const std::vector<uint8_t>& page) {
    Box b;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (page[static_cast<std::size_t>(y) * kScreenWidth + x] == 0) continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

// How much of the pixel centred at (x, y) lies inside a rounded square of side `size`.
double backdropCover(double x, double y, double size) {
    double r = size * kCorner;
    double dx = std::max(0.0, std::abs(x - size / 2) - (size / 2 - r));
    double dy = std::max(0.0, std::abs(y - size / 2) - (size / 2 - r));
    double outside = std::hypot(dx, dy) - r;
    return std::clamp(0.5 - outside, 0.0, 1.0);
}

}  // namespace

std::vector<uint8_t> drawBikeIcon(int size) {
    // The record is large (a 10001-entry pixel buffer): keep it off the stack.
    auto g = std::make_unique<GameState>();
    auto screen = std::make_unique<Screen>();
    setMode800x600(*screen);
    g->riderPose = kSeated;
    g->pitch = kPitch;
    // Placed, turned (no spin, roll or tilt) and drawn as a frame of play does.
    placeBikeModel(*g);
    orientBike(*g);
    placeBikeModel(*g);
    drawBike(*g, *screen);
    const std::vector<uint8_t>& page = screen->page(screen->drawPage);
    const auto& palette = screen->palette;

    // A square about the figure, with a margin.
    Box box = inkBox(page);
    double side = std::max(box.right - box.left + 1, box.bottom - box.top + 1) / (1 - 2 * kMargin);
    double left = (box.left + box.right + 1) / 2.0 - side / 2;
    double top = (box.top + box.bottom + 1) / 2.0 - side / 2;
    double step = side / size;  // page pixels per icon pixel
    const double weight = std::max(1.0, step) * strokeWeight(size);

    std::vector<uint8_t> icon(static_cast<std::size_t>(size) * size * 4, 0);
    for (int iy = 0; iy < size; ++iy) {
        for (int ix = 0; ix < size; ++ix) {
            // Each icon pixel averages the page pixels it covers; a thin line still
            // shows when the icon is smaller than the figure, so ink is weighed up by the scale
            // (and more at the smallest sizes).
            double x0 = left + ix * step, y0 = top + iy * step;
            double ink = 0, r = 0, gr = 0, b = 0;
            for (int py = static_cast<int>(std::floor(y0)); py < y0 + step; ++py) {
                for (int px = static_cast<int>(std::floor(x0)); px < x0 + step; ++px) {
                    double wx = std::min<double>(px + 1, x0 + step) - std::max<double>(px, x0);
                    double wy = std::min<double>(py + 1, y0 + step) - std::max<double>(py, y0);
                    int colour = (px < 0 || py < 0 || px >= kScreenWidth || py >= kScreenHeight)
                                     ? 0
                                     : page[static_cast<std::size_t>(py) * kScreenWidth + px];
                    if (colour == 0 || wx <= 0 || wy <= 0) continue;
                    double w = wx * wy;
                    ink += w;
                    r += w * widenComponent(palette[colour].r);
                    gr += w * widenComponent(palette[colour].g);
                    b += w * widenComponent(palette[colour].b);
                }
            }
            double area = step * step;
            double alpha = ink > 0 ? std::min(1.0, ink / area * weight) : 0;
            auto mix = [&](double sum) { return ink > 0 ? alpha * sum / ink : 0.0; };
            double cover = backdropCover(ix + 0.5, iy + 0.5, size);
            uint8_t* out = &icon[(static_cast<std::size_t>(iy) * size + ix) * 4];
            // Ink over the black backdrop; outside the rounded square, nothing.
            out[0] = static_cast<uint8_t>(std::lround(mix(r)));
            out[1] = static_cast<uint8_t>(std::lround(mix(gr)));
            out[2] = static_cast<uint8_t>(std::lround(mix(b)));
            out[3] = static_cast<uint8_t>(std::lround(255 * cover));
        }
    }
    return icon;
}
