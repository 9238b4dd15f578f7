#include "kit/smooth_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "kit/present.h"

namespace {

// A picture of every colour in a pattern with sharp edges: what smoothing mixes.
std::vector<uint32_t> patterned() {
    std::vector<uint32_t> pixels(kPixelsPerPage);
    uint32_t state = 12345;
    for (auto& p : pixels) {
        state = state * 1664525u + 1013904223u;
        p = 0xff000000u | (state >> 8);
    }
    return pixels;
}

std::vector<uint32_t> scaledWhole(SmoothScaler& scaler, const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> out(static_cast<std::size_t>(scaler.width()) *
                              static_cast<std::size_t>(scaler.height()));
    scaler.scale(pixels.data(), ScaledArea{0, 0, scaler.width(), scaler.height()}, out.data(),
                 static_cast<std::size_t>(scaler.width()));
    return out;
}

struct Size {
    int width, height, multiple;
};

void PrintTo(const Size& s, std::ostream* os) {
    *os << s.width << 'x' << s.height << " through " << s.multiple << " times";
}

class SmoothScale : public testing::TestWithParam<Size> {};

INSTANTIATE_TEST_SUITE_P(Sizes, SmoothScale,
                         testing::Values(Size{1000, 750, 1}, Size{1440, 1080, 1}, Size{933, 700, 1},
                                         Size{640, 480, 1}, Size{1700, 1275, 2}, Size{1, 1, 1},
                                         Size{2560, 1920, 3}, Size{801, 601, 1}));

// A pixel changed in the picture changes the scaled picture only inside its reach, and
// the reach scaled again alone gives exactly what scaling everything again gives: a
// window sent only what changed shows what a window drawn whole would.
TEST_P(SmoothScale, APartScaledAloneIsThatPartOfTheWhole) {
    const Size size = GetParam();
    SmoothScaler scaler(size.width, size.height, size.multiple);
    ASSERT_EQ(scaler.width(), size.width);
    ASSERT_EQ(scaler.height(), size.height);
    std::vector<uint32_t> pixels = patterned();
    std::vector<uint32_t> before = scaledWhole(scaler, pixels);
    const struct {
        int left, top, right, bottom;
    } changes[] = {{0, 0, 1, 1},        {799, 599, 800, 600}, {400, 300, 401, 301},
                   {17, 233, 250, 240}, {0, 0, 800, 600},     {793, 5, 800, 6}};
    for (const auto& c : changes) {
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x)
                pixels[static_cast<std::size_t>(y * kScreenWidth + x)] ^= 0x00a5c3e1u;
        std::vector<uint32_t> after = scaledWhole(scaler, pixels);
        ScaledArea reach = scaler.reach(c.left, c.top, c.right, c.bottom);
        std::vector<uint32_t> patched = before;
        const auto width = static_cast<std::size_t>(size.width);
        // (A picture scaled down far enough passes some pixels over: their reach is empty.)
        if (!reach.empty())
            scaler.scale(pixels.data(), reach,
                         patched.data() + static_cast<std::size_t>(reach.top) * width +
                             static_cast<std::size_t>(reach.left),
                         width);
        int changed = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const std::size_t at =
                    static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
                ASSERT_EQ(patched[at], after[at])
                    << "scaled pixel " << x << ", " << y << " after a change at " << c.left << ", "
                    << c.top;
                changed += after[at] != before[at];
            }
        }
        EXPECT_EQ(changed > 0, !reach.empty());
        before = after;
    }
}

// The pixels of `after` that differ from `before`, as the window's picture reports them:
// each row's changed columns, in bands.
Changes changesBetween(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
    Changes changes;
    for (int y = 0; y < kScreenHeight; ++y) {
        int left = kScreenWidth, right = 0;
        for (int x = 0; x < kScreenWidth; ++x) {
            const auto at = static_cast<std::size_t>(y * kScreenWidth + x);
            if (before[at] == after[at]) continue;
            left = std::min(left, x);
            right = x + 1;
        }
        if (right > left) changes.addRow(y, left, right);
    }
    return changes;
}

// A slanting line, text-like blocks far apart and a few lone pixels, changed and scaled
// again row by row where they changed: the same as the whole picture scaled again.
TEST_P(SmoothScale, TheChangedRowsScaledAgainGiveTheWholeScaledAgain) {
    const Size size = GetParam();
    SmoothScaler scaler(size.width, size.height, size.multiple);
    std::vector<uint32_t> pixels = patterned();
    std::vector<uint32_t> patched = scaledWhole(scaler, pixels);
    const std::vector<uint32_t> before = pixels;
    for (int t = 0; t < 180; ++t) {  // the ramp's slope, one pixel across and then two
        const int x = 80 + t + t / 2, y = 570 - t;
        pixels[static_cast<std::size_t>(y * kScreenWidth + x)] ^= 0x00ffffffu;
    }
    for (int y = 0; y < 14; ++y)
        for (int x : {3, 4, 300, 301, 795, 799})
            pixels[static_cast<std::size_t>(y * kScreenWidth + x)] += 1;
    for (int y : {0, 250, 599}) pixels[static_cast<std::size_t>(y * kScreenWidth + 799 - y)] = 0;
    const Changes changes = changesBetween(before, pixels);
    ASSERT_GT(changes.count, 1);
    const auto width = static_cast<std::size_t>(size.width);
    for (int i = 0; i < changes.count; ++i)
        scaler.scaleChanged(pixels.data(), changes, changes.bands[i], patched.data(), width);
    const std::vector<uint32_t> whole = scaledWhole(scaler, pixels);
    for (std::size_t at = 0; at < whole.size(); ++at)
        ASSERT_EQ(patched[at], whole[at]) << "scaled pixel " << at % width << ", " << at / width;
}

// The scaled picture worked out pixel by pixel and byte by byte, as the scaler is meant
// to: the middle of each scaled pixel mapped into the picture enlarged to the whole
// multiple, the two enlarged pixels either side of it mixed by the distance in 256ths
// (rounded to the nearest), across first and then down, each mix rounded down.
std::vector<uint32_t> referenceScaled(const std::vector<uint32_t>& pixels, int width, int height,
                                      int multiple) {
    struct Mix {
        int a, b;
        uint32_t w;  // b's share out of 256
    };
    const auto mixesOf = [multiple](int size, int source) {
        const int64_t enlarged = int64_t{source} * multiple;
        std::vector<Mix> mixes;
        for (int x = 0; x < size; ++x) {
            // The middle, in 2 size-ths of an enlarged pixel, less half a pixel.
            const int64_t at = (2 * int64_t{x} + 1) * enlarged - size;
            int64_t i = std::max<int64_t>(at, 0) / (2 * size);
            int64_t w = at <= 0 ? 0 : (at % (2 * size) * 256 + size) / (2 * size);
            if (i >= enlarged - 1) {
                i = enlarged - 1;
                w = 0;
            }
            mixes.push_back(Mix{static_cast<int>(i / multiple),
                                static_cast<int>(std::min(i + 1, enlarged - 1) / multiple),
                                static_cast<uint32_t>(w)});
        }
        return mixes;
    };
    const auto mix = [](uint32_t a, uint32_t b, uint32_t w) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t byte =
                (((a >> shift) & 0xff) * (256 - w) + ((b >> shift) & 0xff) * w) >> 8;
            out |= byte << shift;
        }
        return out;
    };
    const std::vector<Mix> across = mixesOf(width, kScreenWidth);
    const std::vector<Mix> down = mixesOf(height, kScreenHeight);
    const auto at = [&](int x, int y) {
        return pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
    };
    std::vector<uint32_t> out;
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (const Mix& row : down) {
        for (const Mix& column : across) {
            const uint32_t upper = mix(at(column.a, row.a), at(column.b, row.a), column.w);
            const uint32_t lower = mix(at(column.a, row.b), at(column.b, row.b), column.w);
            out.push_back(mix(upper, lower, row.w));
        }
    }
    return out;
}

// Random pictures and random changes to them (lone pixels, slanting lines, boxes, whole
// rows), each shown by scaling again only what changed: after every change the scaled
// picture is, pixel for pixel, the reference worked out from the whole picture.
TEST_P(SmoothScale, IsThePictureWorkedOutPixelByPixelThroughEveryChange) {
    const Size size = GetParam();
    SmoothScaler scaler(size.width, size.height, size.multiple);
    std::vector<uint32_t> pixels = patterned();
    std::vector<uint32_t> shown = scaledWhole(scaler, pixels);
    const auto expectReference = [&](const char* after) {
        const std::vector<uint32_t> want =
            referenceScaled(pixels, size.width, size.height, size.multiple);
        ASSERT_EQ(shown.size(), want.size());
        for (std::size_t at = 0; at < want.size(); ++at)
            ASSERT_EQ(shown[at], want[at])
                << "scaled pixel " << at % static_cast<std::size_t>(size.width) << ", "
                << at / static_cast<std::size_t>(size.width) << " after " << after;
    };
    expectReference("the whole picture scaled");
    uint32_t state = 99;
    const auto next = [&state](int below) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(below));
    };
    const auto width = static_cast<std::size_t>(size.width);
    for (int round = 0; round < 8; ++round) {
        const std::vector<uint32_t> before = pixels;
        const auto set = [&](int x, int y) {
            state = state * 1103515245u + 12345u;
            pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
                state;
        };
        for (int n = 0; n < 20; ++n) set(next(kScreenWidth), next(kScreenHeight));
        for (int n = 0; n < 3; ++n) {  // slanting lines, steep and shallow, either way
            const int x0 = next(kScreenWidth), y0 = next(kScreenHeight);
            const int dx = next(7) - 3, dy = next(5) - 2, steps = 20 + next(300);
            for (int t = 0; t < steps; ++t)
                set(std::clamp(x0 + t * dx / 2, 0, kScreenWidth - 1),
                    std::clamp(y0 + t * dy / 3, 0, kScreenHeight - 1));
        }
        const int bx = next(kScreenWidth - 40), by = next(kScreenHeight - 30);
        for (int y = by; y < by + 1 + next(30); ++y)
            for (int x = bx; x < bx + 1 + next(40); ++x) set(x, y);
        for (int x = 0; x < kScreenWidth; ++x)
            set(x, round % 2 ? kScreenHeight - 1 : next(kScreenHeight));
        for (int y = 0; y < kScreenHeight; y += 97) set(round % 2 ? 0 : kScreenWidth - 1, y);
        const Changes changes = changesBetween(before, pixels);
        for (int i = 0; i < changes.count; ++i)
            scaler.scaleChanged(pixels.data(), changes, changes.bands[i], shown.data(), width);
        expectReference("a round of changes scaled again");
        if (HasFatalFailure()) return;
    }
}

// A display that only smooths keeps no words: the shown picture compares and says what
// changed, and the scaler turns the page's rows into words as it scales them. Through
// frames drawn, cleared and flipped at random (to the last row and column), with a register
// pulsing, that is, pixel for pixel, the picture kept in words and smoothed from them; and
// words taken again afterwards are the whole page converted.
TEST_P(SmoothScale, APageSmoothedWithNoWordsKeptIsThePictureSmoothedFromItsWords) {
    const Size size = GetParam();
    const auto width = static_cast<std::size_t>(size.width);
    Screen screen;
    setMode800x600(screen);
    ShownPicture withWords{argbColours};
    ShownPicture wordless{argbColours};
    wordless.keepNoWords();
    SmoothScaler fromWords(size.width, size.height, size.multiple);
    SmoothScaler fromPage(size.width, size.height, size.multiple);
    std::vector<uint32_t> smoothedFromWords(width * static_cast<std::size_t>(size.height));
    std::vector<uint32_t> smoothedFromPage(smoothedFromWords.size());
    const auto show = [&](int frame) {
        const Changes wanted = withWords.update(screen);
        const Changes changes = wordless.update(screen);
        ASSERT_EQ(wordless.pixels(), nullptr);
        ASSERT_EQ(changes.count, wanted.count) << "frame " << frame;
        for (int y = 0; y < kScreenHeight; ++y) {
            const auto row = static_cast<std::size_t>(y);
            ASSERT_EQ(changes.rows[row].left, wanted.rows[row].left) << "row " << y;
            ASSERT_EQ(changes.rows[row].right, wanted.rows[row].right) << "row " << y;
        }
        const ScaleSource page(wordless.shownPage(), wordless.colours());
        if (frame == 0) {
            const ScaledArea all{0, 0, size.width, size.height};
            fromWords.scale(withWords.pixels(), all, smoothedFromWords.data(), width);
            fromPage.scale(page, all, smoothedFromPage.data(), width);
        }
        for (int i = 0; i < changes.count && frame > 0; ++i) {
            fromWords.scaleChanged(withWords.pixels(), wanted, wanted.bands[i],
                                   smoothedFromWords.data(), width);
            fromPage.scaleChanged(page, changes, changes.bands[i], smoothedFromPage.data(), width);
        }
        for (std::size_t at = 0; at < smoothedFromWords.size(); ++at)
            ASSERT_EQ(smoothedFromPage[at], smoothedFromWords[at])
                << "scaled pixel " << at % width << ", " << at / width << " in frame " << frame;
    };
    std::mt19937 random(26);
    const auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    show(0);
    for (int frame = 1; frame < 24 && !HasFatalFailure(); ++frame) {
        const int page = frame % 2;
        setDrawPage(screen, page);
        if (pick(3) == 0) fillScreen(screen, pick(2) * 9);
        for (int run = 1 + pick(6); run > 0; --run) {
            const int y = run == 1 ? kScreenHeight - 1 : pick(kScreenHeight);
            const int right = run == 2 ? kScreenWidth - 1 : pick(kScreenWidth);
            const int left = std::max(0, right - pick(120));
            std::vector<uint8_t>& pixels = screen.rowsToWrite(page, y, y, left, right);
            for (int x = left; x <= right; ++x)
                pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
                    static_cast<uint8_t>(pick(3) * 9 + pick(2) * 2);
        }
        screen.palette[11].g = static_cast<uint8_t>((screen.palette[11].g + 5) & 63);
        screen.shownPage = page;
        show(frame);
    }
    wordless.keepIn(nullptr, 0);
    ASSERT_NE(wordless.pixels(), nullptr);
    for (std::size_t at = 0; at < kPixelsPerPage; ++at)
        ASSERT_EQ(wordless.pixels()[at], withWords.pixels()[at]) << "pixel " << at;
}

// Weights add up to the whole: a page of one colour stays that colour, byte for byte.
TEST_P(SmoothScale, KeepsAColourOfOnePieceAsItIs) {
    const Size size = GetParam();
    SmoothScaler scaler(size.width, size.height, size.multiple);
    std::vector<uint32_t> pixels(kPixelsPerPage, 0xff13fe80u);
    for (uint32_t p : scaledWhole(scaler, pixels)) ASSERT_EQ(p, 0xff13fe80u);
}

// At a whole multiple itself nothing is mixed: each pixel is repeated.
TEST(SmoothScaleAtAWholeMultiple, RepeatsEachPixel) {
    SmoothScaler scaler(2400, 1800, 3);
    std::vector<uint32_t> pixels = patterned();
    std::vector<uint32_t> out = scaledWhole(scaler, pixels);
    for (int y = 0; y < 1800; ++y)
        for (int x = 0; x < 2400; ++x)
            ASSERT_EQ(out[static_cast<std::size_t>(y) * 2400 + static_cast<std::size_t>(x)],
                      pixels[static_cast<std::size_t>(y / 3 * kScreenWidth + x / 3)])
                << x << ", " << y;
    ScaledArea reach = scaler.reach(10, 20, 11, 21);
    EXPECT_EQ(reach.left, 30);
    EXPECT_EQ(reach.right, 33);
    EXPECT_EQ(reach.top, 60);
    EXPECT_EQ(reach.bottom, 63);
}

// Halfway between two pixels of the picture the scaled pixel is their mean, byte by byte.
TEST(SmoothScaleBetweenPixels, MixesEachByteAlone) {
    SmoothScaler scaler(1600 - 1, 1200 - 1, 1);  // not quite twice: every pixel mixes
    std::vector<uint32_t> pixels(kPixelsPerPage);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
                x % 2 ? 0xff00ff00u : 0xffff00ffu;
    std::vector<uint32_t> out = scaledWhole(scaler, pixels);
    // The middle of scaled column 1 lies a quarter of the way from picture column 0 (magenta)
    // to column 1 (green): 64 out of 256 of the green.
    const uint32_t p = out[1];
    EXPECT_EQ(p >> 24, 0xffu);
    EXPECT_EQ((p >> 8) & 0xff, 255u * 64 / 256);
    EXPECT_EQ((p >> 16) & 0xff, 255u * 192 / 256);
    EXPECT_EQ(p & 0xff, 255u * 192 / 256);
}

}  // namespace
