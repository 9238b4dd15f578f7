// The desktop icon: the game's own bike figure, on a dark rounded square, at every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "bike_icon.h"

namespace {

struct Rgba {
    int r, g, b, a;
};

Rgba at(const std::vector<uint8_t>& icon, int size, int x, int y) {
    const uint8_t* p = &icon[(static_cast<std::size_t>(y) * size + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

class BikeIcon : public testing::TestWithParam<int> {};

TEST_P(BikeIcon, IsTheFigureOnARoundedSquare) {
    const int size = GetParam();
    std::vector<uint8_t> icon = drawBikeIcon(size);
    ASSERT_EQ(icon.size(), static_cast<std::size_t>(size) * size * 4);
    // The corners are cut round; the middle of each edge is on the square. At 16 px the
    // rounding is under 3 px and its smoothed edge grazes the corner pixel (under 3 %).
    const int clear = size < 24 ? 8 : 1;
    EXPECT_LT(at(icon, size, 0, 0).a, clear);
    EXPECT_LT(at(icon, size, size - 1, size - 1).a, clear);
    EXPECT_EQ(at(icon, size, size / 2, 0).a, 255);
    EXPECT_EQ(at(icon, size, 0, size / 2).a, 255);

    // White wheels and green frame are there, and the figure stays clear of the edges.
    int whiteish = 0, greenish = 0, inkAtEdge = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgba p = at(icon, size, x, y);
            if (p.r > 80 && p.g > 80 && p.b > 80 && std::abs(p.r - p.b) < 30) ++whiteish;
            if (p.g > 80 && p.g > p.r + 40 && p.g > p.b + 40) ++greenish;
            bool edge = x < size / 50 + 1 || y < size / 50 + 1 || x >= size - size / 50 - 1 ||
                        y >= size - size / 50 - 1;
            if (edge && (p.r || p.g || p.b)) ++inkAtEdge;
        }
    }
    // Two wheels are two rings: at least a circumference's worth of pixels each.
    EXPECT_GT(whiteish, size * 2) << "wheels";
    EXPECT_GT(greenish, size / 4) << "frame";
    EXPECT_EQ(inkAtEdge, 0);
}

// Every size the desktop install puts in the icon theme.
INSTANTIATE_TEST_SUITE_P(Sizes, BikeIcon, testing::Values(16, 24, 32, 48, 64, 128, 256));

// What a glance takes in of a small icon: the pixels at least half bright, as pieces
// (pixels that touch, corners too) and the holes they close (backdrop that cannot
// reach the icon's edge without crossing them, through its sides alone).
struct Shape {
    std::vector<int> pieces;  // the pieces' sizes, largest first
    int holes = 0;
};

Shape shapeOf(const std::vector<uint8_t>& icon, int size) {
    std::vector<int> ink(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgba p = at(icon, size, x, y);
            ink[static_cast<std::size_t>(y) * size + x] = std::max({p.r, p.g, p.b}) >= 128;
        }
    }
    std::vector<bool> seen(ink.size(), false);
    // The size of the region of `value` from (x, y); `edge` tells whether it reaches the edge.
    auto flood = [&](int x, int y, int value, bool corners, bool& edge) {
        std::vector<std::pair<int, int>> todo{{x, y}};
        seen[static_cast<std::size_t>(y) * size + x] = true;
        int count = 0;
        edge = false;
        while (!todo.empty()) {
            auto [cx, cy] = todo.back();
            todo.pop_back();
            ++count;
            edge = edge || cx == 0 || cy == 0 || cx == size - 1 || cy == size - 1;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || (!corners && dx != 0 && dy != 0)) continue;
                    int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= size || ny >= size) continue;
                    std::size_t i = static_cast<std::size_t>(ny) * size + nx;
                    if (seen[i] || ink[i] != value) continue;
                    seen[i] = true;
                    todo.push_back({nx, ny});
                }
            }
        }
        return count;
    };
    Shape shape;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * size + x;
            if (seen[i]) continue;
            bool edge = false;
            if (ink[i]) {
                shape.pieces.push_back(flood(x, y, 1, true, edge));
            } else if (flood(x, y, 0, false, edge) > 0 && !edge) {
                ++shape.holes;
            }
        }
    }
    std::sort(shape.pieces.rbegin(), shape.pieces.rend());
    return shape;
}

class SmallBikeIcon : public testing::TestWithParam<int> {};

// Drawn with lines a pixel wide, a 16 px icon breaks up: the lines that only graze a
// pixel fade to grey and the wheels part from the frame. Bolder lines keep the bike
// one figure, its two wheels still rings around their hubs.
TEST_P(SmallBikeIcon, StaysOneFigureWithTwoWheelsThatAreRings) {
    const int size = GetParam();
    Shape shape = shapeOf(drawBikeIcon(size), size);
    ASSERT_FALSE(shape.pieces.empty());
    EXPECT_EQ(shape.pieces.size(), 1u) << "the next piece has " << shape.pieces[1] << " pixels";
    EXPECT_GE(shape.pieces[0], size * 3) << "too little of the figure is bright";
    EXPECT_GE(shape.holes, 2) << "the wheels are not rings";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallBikeIcon, testing::Values(16, 24));

TEST(BikeIcon, LooksTheSameAtEverySizeAsItIsDrawnFromOneFigure) {
    // The big icon shrunk by four, pixel by pixel, is the small icon to within the line weight.
    std::vector<uint8_t> big = drawBikeIcon(256);
    std::vector<uint8_t> small = drawBikeIcon(64);
    int inkBoth = 0, inkSmallOnly = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            bool smallInk = at(small, 64, x, y).g > 60;
            bool bigInk = false;
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 4; ++dx) bigInk = bigInk || at(big, 256, x * 4 + dx, y * 4 + dy).g > 60;
            if (smallInk && bigInk) ++inkBoth;
            if (smallInk && !bigInk) ++inkSmallOnly;
        }
    }
    EXPECT_GT(inkBoth, 50);
    EXPECT_LT(inkSmallOnly, inkBoth / 10);
}

}  // namespace
