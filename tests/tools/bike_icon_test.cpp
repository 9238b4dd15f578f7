// The desktop icon: the game's own bike figure, on a dark rounded square, at every size.
#include <gtest/gtest.h>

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
    // The corners are cut round; the middle of each edge is on the square.
    EXPECT_EQ(at(icon, size, 0, 0).a, 0);
    EXPECT_EQ(at(icon, size, size - 1, size - 1).a, 0);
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

INSTANTIATE_TEST_SUITE_P(Sizes, BikeIcon, testing::Values(48, 64, 128, 256));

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
