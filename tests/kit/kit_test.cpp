// Tests of the graphics kit: drawing modes, clipping, the exact pixels of the
// primitives, text, the default palette, the font and the 3-D point operations.

#include "kit/kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pixel = std::pair<int, int>;  // (x, y)

// Each test starts with its own screen, just set to 800x600. The helpers look at whichever page is
// the drawing page at the time of the call, so a test that switches s.drawPage also switches what
// page() and inked() see.
class KitTest : public ::testing::Test {
protected:
    KitTest() { setMode800x600(s); }

    std::vector<uint8_t>& page() { return s.pageToWrite(s.drawPage); }

    // Every pixel of the drawing page that is not 0.
    std::set<Pixel> inked() const {
        // Colour 0 counts as blank, so tests that use this clear to 0 and draw in another colour.
        // With XOR in colour 1 on a blank page, a pixel plotted twice goes back to 0 and is
        // missing here, which lets a comparison of sets also catch double writes.
        std::set<Pixel> out;
        const auto& p = s.page(s.drawPage);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (p[static_cast<size_t>(y * kScreenWidth + x)] != 0) out.insert({x, y});
        return out;
    }

    // A page of many different values, so that every mode changes something.
    void fillPattern() {
        // 37 is odd, so 256 neighbouring pixels take 256 different values modulo 256. The i / 800
        // term adds the row number: pixel 0 holds 0, and pixel 800, just below it, holds 29601 mod
        // 256, which is 161.
        for (size_t i = 0; i < page().size(); ++i) page()[i] = static_cast<uint8_t>(i * 37 + i / 800);
    }

    Screen s;
};

// A shape drawn in some mode with its reference point at (x, y).
struct Shape {
    const char* name;
    // The colour and size are fixed inside each function, so the tests vary only the mode and the
    // place.
    std::function<void(Screen&, int mode, int x, int y)> draw;
};

// The table is built once and shared by the tests. No shape reaches more than 45 pixels from its
// reference point, and the clipping tests rely on that for a whole reference drawing at the centre
// and for places that are clear of the screen. The ink 0x5a and the paper 0x21 are both non-zero,
// so XOR changes each pixel it touches. A new shape should keep to these limits.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all{
        {"point", [](Screen& s, int m, int x, int y) { drawPoint(s, m, 0x5a, x, y); }},
        {"shallow line", [](Screen& s, int m, int x, int y) { drawLine(s, m, 0x5a, x - 40, y - 13, x + 37, y + 21); }},
        {"steep line", [](Screen& s, int m, int x, int y) { drawLine(s, m, 0x5a, x + 5, y - 45, x - 9, y + 38); }},
        {"diagonal line", [](Screen& s, int m, int x, int y) { drawLine(s, m, 0x5a, x + 30, y - 30, x - 30, y + 30); }},
        {"circle", [](Screen& s, int m, int x, int y) { drawCircle(s, m, 0x5a, x, y, 30); }},
        {"disc", [](Screen& s, int m, int x, int y) { fillCircle(s, m, 0x5a, x, y, 25); }},
        {"ellipse", [](Screen& s, int m, int x, int y) { drawEllipse(s, m, 0x5a, x, y, 33, 12); }},
        {"flat wheel", [](Screen& s, int m, int x, int y) { drawEllipse(s, m, 0x5a, x, y, 3, 15); }},
        {"ellipse line", [](Screen& s, int m, int x, int y) { drawEllipse(s, m, 0x5a, x, y, 0, 20); }},
        {"box", [](Screen& s, int m, int x, int y) { fillBox(s, m, 0x5a, x + 20, y - 7, x - 15, y + 9); }},
        {"text", [](Screen& s, int m, int x, int y) { drawText(s, m, 0x5a, 0x21, "Moxyl ~\\!\xf8", x - 40, y - 7); }},
        {"upside-down text",
         [](Screen& s, int m, int x, int y) { drawTextUpsideDown(s, m, 0x5a, 0x21, "Moxyl ~\\!\xf8", x - 40, y - 7); }},
    };
    return all;
}

// --- Modes ----------------------------------------------------------------------

TEST_F(KitTest, ModesCombineColourWithPixel) {
    struct Case {
        int mode;
        int colour;
        int expected;  // over a pixel holding 0b1100
    };
    // Over 0b1100, colour 0b1010 gives 0b0110 by XOR, 0b1110 by OR and 0b1000 by AND. Modes 4, 7
    // and -1 all act as AND. The wide colours show that only the low 8 bits count: 0x10c is 0x0c
    // there, which XORs with 0x0c to 0, and -1 is 0xff.
    const Case cases[] = {
        {0, 0b1010, 0b1100},  {1, 0b1010, 0b1010}, {2, 0b1010, 0b0110}, {3, 0b1010, 0b1110},
        {4, 0b1010, 0b1000},  {7, 0b1010, 0b1000}, {-1, 0b1010, 0b1000}, {1, 0x1ff, 0xff},
        {2, 0x10c, 0},        {3, -1, 0xff},       {4, 0x100, 0},
    };
    for (const Case& c : cases) {
        // The pixel is set again for each case because the last one left its result there.
        page()[0] = 0b1100;
        drawPoint(s, c.mode, c.colour, 0, 0);
        EXPECT_EQ(getPoint(s, 0, 0), c.expected) << "mode " << c.mode << " colour " << c.colour;
    }
}

TEST_F(KitTest, ModeZeroDrawsNothing) {
    fillPattern();
    // This has to be a copy. page() returns a reference to the live page, and comparing that with
    // itself would prove nothing.
    const std::vector<uint8_t> before = page();
    for (const Shape& shape : shapes()) {
        shape.draw(s, kModeNone, 400, 300);
        EXPECT_EQ(page(), before) << shape.name;
    }
}

// The options screen erases its crosses by drawing them again in XOR mode.
TEST_F(KitTest, XorTwiceRestoresThePageForEveryShape) {
    fillPattern();
    const std::vector<uint8_t> before = page();
    // The first place shows the whole shape. The others put it at or near each corner, so the
    // clipped paths must also write each visible pixel just once.
    const Pixel places[] = {{400, 300}, {0, 0}, {799, 599}, {3, 590}, {790, 10}};
    for (const Shape& shape : shapes()) {
        for (const auto& [x, y] : places) {
            shape.draw(s, kModeXor, x, y);
            // A shape that drew nothing would pass the restore check below, so at the centre it
            // must change the page first.
            if (x == 400) {
                EXPECT_NE(page(), before) << shape.name << " drew nothing";
            }
            shape.draw(s, kModeXor, x, y);
            EXPECT_EQ(page(), before) << shape.name << " at " << x << "," << y;
        }
    }
}

TEST_F(KitTest, XorTwiceRestoresDegenerateShapes) {
    fillPattern();
    const std::vector<uint8_t> before = page();
    // These are shapes where symmetric points fall together. For a circle of radius 1, (0, 1) and
    // its mirror (-0, 1) are the same pixel; plotting both in XOR would erase it at once. Each
    // case must therefore change the page on the first draw and restore it on the second.
    const std::vector<std::function<void()>> draws{
        [&] { drawLine(s, kModeXor, 9, 50, 50, 50, 50); },
        [&] { drawCircle(s, kModeXor, 9, 50, 50, 0); },
        [&] { drawCircle(s, kModeXor, 9, 50, 50, 1); },
        [&] { fillCircle(s, kModeXor, 9, 50, 50, 0); },
        [&] { fillCircle(s, kModeXor, 9, 50, 50, 1); },
        [&] { drawEllipse(s, kModeXor, 9, 50, 50, 0, 0); },
        [&] { drawEllipse(s, kModeXor, 9, 50, 50, 12, 0); },
        [&] { drawEllipse(s, kModeXor, 9, 50, 50, 40, 1); },
        [&] { drawEllipse(s, kModeXor, 9, 50, 50, 1, 40); },
        [&] { fillBox(s, kModeXor, 9, 50, 50, 50, 50); },
    };
    for (size_t i = 0; i < draws.size(); ++i) {
        draws[i]();
        EXPECT_NE(page(), before) << "case " << i << " drew nothing";
        draws[i]();
        EXPECT_EQ(page(), before) << "case " << i;
    }
}

// Arguments from anywhere in int, near the screen and at the extremes: every
// shape still erases itself, so it wrote each of its pixels once and no more.
TEST_F(KitTest, XorTwiceRestoresThePageForAnyArguments) {
    fillPattern();
    const std::vector<uint8_t> before = page();
    std::mt19937 rng(2024);  // fixed seed: the same cases every run
    // The ranges are -1000 to 1799, the three lowest ints, the three highest, -100 to 99, and
    // about a million either way. Mixing them within one shape gives spans wider than an int can
    // hold, such as INT_MAX minus INT_MIN.
    const auto pick = [&]() -> int {
        switch (rng() % 5) {
            case 0: return static_cast<int>(rng() % 2800) - 1000;
            case 1: return INT_MIN + static_cast<int>(rng() % 3);
            case 2: return INT_MAX - static_cast<int>(rng() % 3);
            case 3: return static_cast<int>(rng() % 200) - 100;
            default: return static_cast<int>(rng() % 2000000) - 1000000;
        }
    };
    for (int i = 0; i < 400; ++i) {
        const auto kind = static_cast<unsigned>(rng() % 7);
        // Initialisers in one declaration run from left to right, so the four values come from the
        // generator in a fixed order.
        const int a = pick(), b = pick(), c = pick(), d = pick();
        // The arguments are captured, so both calls draw exactly the same shape.
        const auto draw = [&] {
            switch (kind) {
                case 0: drawLine(s, kModeXor, 0x3c, a, b, c, d); break;
                case 1: drawCircle(s, kModeXor, 0x3c, a, b, c); break;
                case 2: fillCircle(s, kModeXor, 0x3c, a, b, c); break;
                case 3: drawEllipse(s, kModeXor, 0x3c, a, b, c, d); break;
                case 4: fillBox(s, kModeXor, 0x3c, a, b, c, d); break;
                case 5: drawText(s, kModeXor, 0x3c, 0x11, "Air ~\\!", a, b); break;
                default: drawTextUpsideDown(s, kModeXor, 0x3c, 0x11, "Air ~\\!", a, b); break;
            }
        };
        draw();
        draw();
        // The test stops at the first mismatch: the page would stay damaged, and the cases after
        // it would fail for no reason of their own.
        ASSERT_EQ(page(), before) << "case " << i << " kind " << kind << ": " << a << " " << b << " " << c << " "
                                  << d;
    }
}

// --- Clipping -----------------------------------------------------------------------

TEST_F(KitTest, GetPointOutsideTheScreenIsZero) {
    // A non-zero fill tells an answer of 0 from a pixel read off the page. Without a check of x,
    // (800, 0) would be index 800, which is pixel (0, 1) and holds 7.
    fillScreen(s, 7);
    const Pixel outside[] = {{-1, 0}, {800, 0}, {0, -1}, {0, 600}, {INT_MIN, 5}, {5, INT_MAX}};
    for (const auto& [x, y] : outside) EXPECT_EQ(getPoint(s, x, y), 0) << x << "," << y;
    EXPECT_EQ(getPoint(s, 0, 0), 7);
    EXPECT_EQ(getPoint(s, 799, 599), 7);
}

// A shape's pixels do not depend on where it is: drawn across an edge, the
// visible part is exactly the same shape drawn in the middle, moved there.
TEST_F(KitTest, ShapesAcrossTheEdgesKeepTheirVisiblePixels) {
    const Pixel places[] = {{0, 300},  {799, 300}, {400, 0},   {400, 599}, {-10, -3},
                            {812, 607}, {5, 596},  {-60, 300}, {400, 640}};
    for (const Shape& shape : shapes()) {
        setMode800x600(s);
        shape.draw(s, kModeReplace, 400, 300);
        // The page is copied here because the loop below draws over it. The drawing was made in
        // the middle of a blank page, where the whole shape fits.
        const std::vector<uint8_t> reference = page();
        for (const auto& [px, py] : places) {
            fillScreen(s, 0);
            shape.draw(s, kModeReplace, px, py);
            const int dx = px - 400;
            const int dy = py - 300;
            int wrong = 0;
            for (int y = 0; y < kScreenHeight; ++y) {
                for (int x = 0; x < kScreenWidth; ++x) {
                    // This maps a screen pixel back to the centred drawing. For the place (0,
                    // 300), dx is -400, so screen pixel (10, 300) is compared with reference pixel
                    // (410, 300). A position that falls outside the reference must be blank.
                    const int rx = x - dx;
                    const int ry = y - dy;
                    const int want = rx >= 0 && rx < kScreenWidth && ry >= 0 && ry < kScreenHeight
                                         ? reference[static_cast<size_t>(ry * kScreenWidth + rx)]
                                         : 0;
                    // Mismatches are counted and reported once for each place; an expectation on
                    // each pixel could print up to 480000 messages.
                    if (getPoint(s, x, y) != want) ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0) << shape.name << " at " << px << "," << py;
        }
    }
}

TEST_F(KitTest, ShapesWhollyOffTheScreenDrawNothing) {
    // Each place is at least 200 pixels beyond an edge, well past the 45 pixels the shapes can
    // reach. The page is not cleared between draws, since it has to stay blank throughout.
    const Pixel places[] = {{-200, 300}, {1000, 300}, {400, -200}, {400, 800}, {-300, -300}};
    for (const Shape& shape : shapes()) {
        for (const auto& [x, y] : places) {
            shape.draw(s, kModeReplace, x, y);
            EXPECT_TRUE(inked().empty()) << shape.name << " at " << x << "," << y;
        }
    }
}

// Arguments anywhere in int: only the visible part is walked, and what is
// visible is what the whole shape would put there.
TEST_F(KitTest, HugeCoordinatesDrawTheirVisiblePartOnly) {
    struct Case {
        const char* name;
        std::function<void(Screen&)> draw;
        // Says for each pixel of the screen whether it must be non-zero, so missing ink and stray
        // ink both count as wrong.
        std::function<bool(int x, int y)> expected;
    };
    // The expected pixels follow from the geometry. The flat line's height is 6 + x / 100000,
    // which stays below 6.01 across the screen and rounds to row 6. The disc touching the left
    // edge is so large that its side bends by only about 300 * 300 / 2^32 of a pixel at 300 rows
    // from its middle, so it covers the whole screen. The ellipse's tip is still far less than
    // half a pixel wide at row 599, so only column 400 shows.
    const std::vector<Case> cases{
        {"nearly flat long line", [](Screen& t) { drawLine(t, 1, 1, -100000, 5, 100000, 7); },
         [](int, int y) { return y == 6; }},
        {"line rising one row in a thousand", [](Screen& t) { drawLine(t, 1, 1, -1000000, -1000, 1000000, 1000); },
         // y is x / 1000 rounded to the nearest row, the half at x 500 going away from the start.
         [](int x, int y) { return y == (x < 500 ? 0 : 1); }},
        {"nearly upright long line", [](Screen& t) { drawLine(t, 1, 1, 5, -100000, 7, 100000); },
         [](int x, int) { return x == 6; }},
        {"full-range diagonal", [](Screen& t) { drawLine(t, 1, 1, INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
         [](int x, int y) { return x == y; }},
        {"full-range row", [](Screen& t) { drawLine(t, 1, 1, INT_MAX, 300, INT_MIN, 300); },
         [](int, int y) { return y == 300; }},
        {"full-range column", [](Screen& t) { drawLine(t, 1, 1, 300, INT_MAX, 300, INT_MIN); },
         [](int x, int) { return x == 300; }},
        {"line beyond the right edge", [](Screen& t) { drawLine(t, 1, 1, INT_MAX, INT_MIN, INT_MAX, INT_MAX); },
         [](int, int) { return false; }},
        {"circle round the screen", [](Screen& t) { drawCircle(t, 1, 1, 400, 300, INT_MAX); },
         [](int, int) { return false; }},
        {"circle touching the left edge", [](Screen& t) { drawCircle(t, 1, 1, INT_MAX, 300, INT_MAX); },
         [](int x, int) { return x == 0; }},
        {"disc touching the left edge", [](Screen& t) { fillCircle(t, 1, 1, INT_MAX, 300, INT_MAX); },
         [](int, int) { return true; }},
        {"disc round the screen", [](Screen& t) { fillCircle(t, 1, 1, INT_MIN, 0, INT_MAX); },
         [](int, int) { return false; }},
        {"ellipse left of the screen", [](Screen& t) { drawEllipse(t, 1, 1, INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
         [](int, int) { return false; }},
        {"tall ellipse's tip", [](Screen& t) { drawEllipse(t, 1, 1, 400, INT_MAX, 10, INT_MAX); },
         [](int x, int) { return x == 400; }},
        {"box over everything", [](Screen& t) { fillBox(t, 1, 1, INT_MAX, INT_MIN, INT_MIN, INT_MAX); },
         [](int, int) { return true; }},
        {"text far right", [](Screen& t) { drawText(t, 1, 1, 2, "abc", INT_MAX - 5, 0); },
         [](int, int) { return false; }},
        {"text far left", [](Screen& t) { drawText(t, 1, 1, 2, "abc", INT_MIN, INT_MIN); },
         [](int, int) { return false; }},
        {"upside-down text far right", [](Screen& t) { drawTextUpsideDown(t, 1, 1, 2, "abc", INT_MAX, INT_MAX); },
         [](int, int) { return false; }},
        {"point far off", [](Screen& t) { drawPoint(t, 1, 1, INT_MIN, INT_MAX); }, [](int, int) { return false; }},
    };
    for (const Case& c : cases) {
        // Each case starts blank, as its expected pixels describe that one shape alone.
        fillScreen(s, 0);
        c.draw(s);
        int wrong = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if ((getPoint(s, x, y) != 0) != c.expected(x, y)) ++wrong;
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// --- Lines, boxes -------------------------------------------------------------------

// Lines from a centre in every direction and at many lengths: both ends drawn,
// one pixel per step of the longer axis, each the nearest to the true line, and
// the same pixels whichever end comes first.
TEST_F(KitTest, LinesAreBresenhamWithBothEnds) {
    // With this centre and these ranges the lines stay within x 364 to 436 and y 270 to 330, so
    // clipping plays no part. The steps pass through zero, so a single point, level lines and
    // upright lines are among the cases.
    const int x0 = 400;
    const int y0 = 300;
    for (int dx = -36; dx <= 36; dx += 4) {
        for (int dy = -30; dy <= 30; dy += 3) {
            fillScreen(s, 0);
            // Because a second plot in XOR would remove the pixel, the count below proves both the
            // number of pixels and that each was written once.
            drawLine(s, kModeXor, 1, x0, y0, x0 + dx, y0 + dy);
            const std::set<Pixel> forward = inked();
            const int run = std::max(std::abs(dx), std::abs(dy));
            // A line with dx 8 and dy 3 takes 8 steps along x and has 9 pixels. With both at 0 it
            // is one pixel.
            ASSERT_EQ(forward.size(), static_cast<size_t>(run + 1)) << dx << "," << dy;
            EXPECT_TRUE(forward.count({x0, y0})) << dx << "," << dy;
            EXPECT_TRUE(forward.count({x0 + dx, y0 + dy})) << dx << "," << dy;
            const bool xMajor = std::abs(dx) >= std::abs(dy);
            std::set<int> majors;
            for (const auto& [x, y] : forward) {
                const int u = x - x0;
                const int v = y - y0;
                majors.insert(xMajor ? u : v);
                // |minor - major * rise / run| <= 1/2, in whole numbers.
                const long err = xMajor ? 2L * (v * dx - u * dy) : 2L * (u * dy - v * dx);
                // For dx 8 and dy 3, the true height at u = 1 is 0.375. Row 0 gives an error of 2
                // * (0 - 3), which is -6 and within 8; row 1 gives 2 * (8 - 3), which is 10 and
                // too far. Whole numbers keep the exact halves exact.
                EXPECT_LE(std::abs(err), static_cast<long>(run)) << dx << "," << dy << " pixel " << x << "," << y;
            }
            // As many different major positions as pixels means that no step holds two pixels, and
            // with the count above that none is skipped.
            EXPECT_EQ(majors.size(), forward.size()) << dx << "," << dy;

            fillScreen(s, 0);
            // Ties are what this direction tests. From (400, 300) to (404, 303) the true y at x
            // 402 is 301.5, and both directions must choose the same row.
            drawLine(s, kModeXor, 1, x0 + dx, y0 + dy, x0, y0);
            EXPECT_EQ(inked(), forward) << dx << "," << dy << " backwards";
        }
    }
}

TEST_F(KitTest, FillBoxTakesCornersInAnyOrderInclusive) {
    // The same box is given from each of its four corners. Both ends are included, so it is 4
    // pixels wide and 6 high, 24 in all, and XOR shows that none is written twice.
    const int corners[4][4] = {{10, 20, 13, 25}, {13, 25, 10, 20}, {13, 20, 10, 25}, {10, 25, 13, 20}};
    for (const auto& c : corners) {
        fillScreen(s, 0);
        fillBox(s, kModeXor, 3, c[0], c[1], c[2], c[3]);
        const std::set<Pixel> got = inked();
        EXPECT_EQ(got.size(), 24u);
        EXPECT_TRUE(got.count({10, 20}) && got.count({13, 25}) && got.count({13, 20}) && got.count({10, 25}));
        for (const auto& [x, y] : got) {
            EXPECT_TRUE(x >= 10 && x <= 13 && y >= 20 && y <= 25) << x << "," << y;
        }
    }
}

// --- Circles and ellipses -------------------------------------------------------------

// The textbook midpoint circle, eight-way, each pixel once.
std::set<Pixel> midpointCircle(int cx, int cy, int r) {
    std::set<Pixel> out;
    // d tells by its sign whether the midpoint between the next two candidate pixels lies inside
    // the circle. Radius 3 starts at (0, 3) with d -2, goes to (1, 3) with d 1, then to (2, 2)
    // with d 2, and ends when x reaches 3 and y is 1. Radius 0 gives the centre alone, and a
    // negative radius never enters the loop.
    int x = 0, y = r, d = 1 - r;
    while (x <= y) {
        // Reflections coincide when x is 0 or equals y; the set keeps one of them, which is how
        // the kit must draw them in XOR.
        const int pts[8][2] = {{x, y}, {-x, y}, {x, -y}, {-x, -y}, {y, x}, {-y, x}, {y, -x}, {-y, -x}};
        for (const auto& p : pts) out.insert({cx + p[0], cy + p[1]});
        // Both updates of d use the x and y just plotted, so they have to come before y and x move
        // on.
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
    return out;
}

TEST_F(KitTest, CirclesAreMidpointCircles) {
    for (int r = 0; r <= 120; ++r) {
        fillScreen(s, 0);
        drawCircle(s, kModeXor, 1, 400, 300, r);
        EXPECT_EQ(inked(), midpointCircle(400, 300, r)) << "radius " << r;
    }
    fillScreen(s, 0);
    // A negative radius must draw nothing at all, unlike radius 0, which is one pixel.
    drawCircle(s, kModeReplace, 1, 400, 300, -1);
    fillCircle(s, kModeReplace, 1, 400, 300, -5);
    EXPECT_TRUE(inked().empty()) << "negative radius";
}

// The disc is one run per row, and its edge (pixels with a side neighbour
// outside it) is exactly the circle.
TEST_F(KitTest, DiscsAreFilledCircles) {
    for (int r = 0; r <= 60; ++r) {
        fillScreen(s, 0);
        fillCircle(s, kModeXor, 1, 400, 300, r);
        const std::set<Pixel> disc = inked();
        // A pixel belongs to the edge when at least one of its four side neighbours is outside the
        // disc. Diagonal neighbours do not count; they would make the edge thicker than the circle
        // at its steps. At radius 0 the single pixel is its own edge.
        std::set<Pixel> edge;
        std::set<int> rows;
        for (const auto& [x, y] : disc) {
            rows.insert(y);
            const Pixel sides[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const Pixel& n : sides)
                if (!disc.count(n)) edge.insert({x, y});
        }
        for (int y : rows) {
            // The starting values lie outside the screen, so the first pixel found replaces both.
            // Each row in the set has at least one pixel.
            int first = 800, last = -1, count = 0;
            for (int x = 0; x < kScreenWidth; ++x) {
                if (disc.count({x, y})) {
                    first = std::min(first, x);
                    last = x;
                    ++count;
                }
            }
            // A run without gaps has as many pixels as its ends span: 398 to 402 is 5. A hole
            // would make the count smaller.
            EXPECT_EQ(count, last - first + 1) << "radius " << r << " row " << y;
        }
        // The rows must run from r above the centre to r below it, with the centre row included.
        EXPECT_EQ(rows.size(), static_cast<size_t>(2 * r + 1)) << "radius " << r;
        EXPECT_EQ(edge, midpointCircle(400, 300, r)) << "radius " << r;
    }
}

TEST_F(KitTest, EllipsesHaveTheRightExtentAndSymmetry) {
    // The pairs cover a single point, upright and flat lines, narrow and low shapes, and ordinary
    // ellipses. All of them fit on the screen in both orientations, so the extents are not cut by
    // clipping.
    const Pixel radii[] = {{0, 0}, {5, 0}, {0, 7}, {1, 15}, {3, 15}, {33, 12}, {12, 33}, {60, 2}, {90, 40}};
    for (const auto& [rx, ry] : radii) {
        fillScreen(s, 0);
        drawEllipse(s, kModeXor, 1, 400, 300, rx, ry);
        const std::set<Pixel> got = inked();
        int left = 800, right = -1, top = 600, bottom = -1;
        for (const auto& [x, y] : got) {
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            // The centre is (400, 300), so the mirror of x is 800 - x and that of y is 600 - y:
            // 433 pairs with 367.
            EXPECT_TRUE(got.count({800 - x, y}) && got.count({x, 600 - y})) << rx << "x" << ry << " at " << x << "," << y;
        }
        EXPECT_EQ(left, 400 - rx) << rx << "x" << ry;
        EXPECT_EQ(right, 400 + rx) << rx << "x" << ry;
        EXPECT_EQ(top, 300 - ry) << rx << "x" << ry;
        EXPECT_EQ(bottom, 300 + ry) << rx << "x" << ry;

        // Swapping the radii turns the ellipse a quarter round.
        fillScreen(s, 0);
        drawEllipse(s, kModeXor, 1, 400, 300, ry, rx);
        std::set<Pixel> turned;
        // The offsets from the centre change places, so (433, 300) becomes (400, 333). Strictly
        // this is a reflection in the diagonal, but the symmetry just checked makes it the same
        // set of pixels as a quarter turn.
        for (const auto& [x, y] : got) turned.insert({400 + (y - 300), 300 + (x - 400)});
        EXPECT_EQ(inked(), turned) << rx << "x" << ry;
    }
}

TEST_F(KitTest, EllipseOfZeroRadiusIsALine) {
    // Radius 6 gives 13 pixels, from y 94 to 106. XOR makes sure the two sides of the ellipse,
    // which fall together here, are not both plotted.
    drawEllipse(s, kModeXor, 1, 100, 100, 0, 6);
    std::set<Pixel> upright;
    for (int y = 94; y <= 106; ++y) upright.insert({100, y});
    EXPECT_EQ(inked(), upright);

    fillScreen(s, 0);
    drawEllipse(s, kModeXor, 1, 100, 100, 4, 0);
    std::set<Pixel> flat;
    for (int x = 96; x <= 104; ++x) flat.insert({x, 100});
    EXPECT_EQ(inked(), flat);

    fillScreen(s, 0);
    // One negative radius is enough to draw nothing, even though the other is valid.
    drawEllipse(s, kModeXor, 1, 100, 100, -3, 5);
    EXPECT_TRUE(inked().empty()) << "negative radius";
}

TEST_F(KitTest, EllipseOfEqualRadiiIsTheCircle) {
    for (int r : {1, 2, 7, 15, 44}) {
        fillScreen(s, 0);
        drawEllipse(s, kModeXor, 1, 300, 200, r, r);
        // The ellipse is held to the same reference as drawCircle, so the two routines must agree
        // on the exact pixels when the radii are equal, and not just on the outline's general
        // form.
        EXPECT_EQ(inked(), midpointCircle(300, 200, r)) << "radius " << r;
    }
}

// --- Text ------------------------------------------------------------------------------

TEST_F(KitTest, TextPaintsEveryCellPixelInkOrBackground) {
    // A hex escape takes in as many hex digits as follow it, so the character after \xf8 must not
    // be one; "~" is not.
    const std::string text = "A\xf8~";
    // The fill 9 differs from both the ink 15 and the paper 3, so a pixel left out of the block
    // cannot pass for either.
    fillScreen(s, 9);
    drawText(s, kModeReplace, 15, 3, text, 20, 30);
    for (size_t i = 0; i < text.size(); ++i) {
        // char may be signed, in which case 0xf8 is -8. The cast turns it back into 248 before it
        // is used as an index.
        const auto& glyph = fontGlyphs()[static_cast<unsigned char>(text[i])];
        for (int v = 0; v < kCellHeight; ++v) {
            for (int u = 0; u < kCellWidth; ++u) {
                // Bit 7 of a glyph row is the leftmost pixel: u 0 shifts by 7 and u 7 by 0.
                const bool ink = (glyph[static_cast<size_t>(v)] >> (7 - u)) & 1;
                EXPECT_EQ(getPoint(s, 20 + 8 * static_cast<int>(i) + u, 30 + v), ink ? 15 : 3)
                    << "char " << i << " at " << u << "," << v;
            }
        }
    }
    // Nothing around the block is touched.
    for (int x = 19; x <= 44; ++x) {
        EXPECT_EQ(getPoint(s, x, 29), 9);
        EXPECT_EQ(getPoint(s, x, 44), 9);
    }
    for (int y = 30; y < 44; ++y) {
        EXPECT_EQ(getPoint(s, 19, y), 9);
        EXPECT_EQ(getPoint(s, 44, y), 9);
    }
}

TEST_F(KitTest, EmptyTextDrawsNothing) {
    drawText(s, kModeReplace, 1, 2, "", 10, 10);
    drawTextUpsideDown(s, kModeReplace, 1, 2, "", 10, 10);
    EXPECT_TRUE(inked().empty());
}

// Only the first 160 characters (1280 pixels from the start) are drawn; a text
// starting far to the left shows where the row ends.
TEST_F(KitTest, TextRowEndsAfter1280Pixels) {
    // 160 characters of 8 pixels starting at -1000 end before x 280. All 200 would reach x 600, so
    // a missing limit would show. Neither the ink 1 nor the paper 2 is 0, so each cell pixel
    // counts as drawn whatever the glyph looks like.
    const std::string text(200, 'H');
    for (const bool upsideDown : {false, true}) {
        fillScreen(s, 0);
        if (upsideDown)
            drawTextUpsideDown(s, kModeReplace, 1, 2, text, -1000, 100);
        else
            drawText(s, kModeReplace, 1, 2, text, -1000, 100);
        for (int x = 0; x < kScreenWidth; ++x) {
            EXPECT_EQ(getPoint(s, x, 100) != 0, x < 280) << "x " << x << (upsideDown ? " upside down" : "");
        }
    }
}

TEST_F(KitTest, UpsideDownTextIsTheBlockTurnedHalfRound) {
    const std::string text = "Fg7~\\!\xf8";
    const int width = 8 * static_cast<int>(text.size());
    drawText(s, kModeReplace, 14, 4, text, 100, 100);
    // The upright and the turned text go on separate pages, so neither can cover the other.
    s.drawPage = 1;
    drawTextUpsideDown(s, kModeReplace, 14, 4, text, 300, 200);
    int drawn = 0;
    for (int v = 0; v < kCellHeight; ++v) {
        for (int u = 0; u < width; ++u) {
            // getPoint reads the drawing page, so the page has to be switched for each of the two
            // reads.
            s.drawPage = 0;
            const int upright = getPoint(s, 100 + u, 100 + v);
            s.drawPage = 1;
            // A half turn reverses both axes within the block. The text has 7 characters and is 56
            // pixels wide, so the upright pixel (100, 100) must appear at (355, 213).
            EXPECT_EQ(getPoint(s, 300 + width - 1 - u, 200 + 13 - v), upright) << u << "," << v;
        }
    }
    s.drawPage = 1;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (getPoint(s, x, y) != 0) ++drawn;
    // Ink and paper are both non-zero, so the block has 56 * 14 = 784 drawn pixels. One more would
    // mean that something was written outside it.
    EXPECT_EQ(drawn, width * kCellHeight);
}

// --- Font --------------------------------------------------------------------------------

TEST(KitFont, EveryCharacterButTheBlanksHasInk) {
    for (int c = 0; c < 256; ++c) {
        bool ink = false;
        for (uint8_t row : fontGlyphs()[static_cast<size_t>(c)]) ink = ink || row != 0;
        // The test works both ways: 0, 32 and 255 must be entirely blank, and each other character
        // must have at least one set bit.
        EXPECT_EQ(ink, c != 0 && c != 32 && c != 255) << "character " << c;
    }
}

TEST(KitFont, PrintableCharactersAreAllDifferent) {
    std::set<std::array<uint8_t, kCellHeight>> seen;
    for (int c = 33; c < 127; ++c) {
        // insert reports false when an equal glyph is already in the set, which names the second
        // character of a matching pair.
        EXPECT_TRUE(seen.insert(fontGlyphs()[static_cast<size_t>(c)]).second) << "character " << c;
    }
}

// The degree sign (248) is a small ring high in the cell, unlike "o".
TEST(KitFont, DegreeSignSitsHighInTheCell) {
    const auto& degree = fontGlyphs()[248];
    // Rows 7 to 13 must be empty, which leaves the ring the upper half of the 14-row cell.
    for (int v = 7; v < kCellHeight; ++v) EXPECT_EQ(degree[static_cast<size_t>(v)], 0) << "row " << v;
    EXPECT_NE(degree, fontGlyphs()['o']);
}

// --- Mode set, pages ---------------------------------------------------------------------

TEST_F(KitTest, SetModeClearsBothPagesAndLoadsThePalette) {
    // Everything the mode set has to reset is first given another value: both pages, a palette
    // entry and both page numbers. Without that the checks would also pass if nothing were reset,
    // because the fixture has already set the mode once.
    s.pageToWrite(0).assign(kPixelsPerPage, 5);
    s.pageToWrite(1).assign(kPixelsPerPage, 6);
    s.palette[3] = {1, 2, 3};
    s.drawPage = 1;
    s.shownPage = 1;
    setMode800x600(s);
    EXPECT_EQ(s.page(0), std::vector<uint8_t>(kPixelsPerPage, 0));
    EXPECT_EQ(s.page(1), std::vector<uint8_t>(kPixelsPerPage, 0));
    EXPECT_EQ(s.palette, defaultVgaPalette());
    EXPECT_EQ(s.drawPage, 0);
    EXPECT_EQ(s.shownPage, 0);
}

TEST_F(KitTest, DrawingGoesToTheDrawingPageOnly) {
    setDrawPage(s, 1);
    // Only the low 8 bits of the fill colour are kept, so 0x1ab is stored as 0xab.
    fillScreen(s, 0x1ab);
    drawPoint(s, kModeReplace, 3, 5, 5);
    EXPECT_EQ(s.page(1)[0], 0xab);
    EXPECT_EQ(s.page(1)[5 * kScreenWidth + 5], 3);
    EXPECT_EQ(s.page(0), std::vector<uint8_t>(kPixelsPerPage, 0));
    EXPECT_EQ(s.shownPage, 0);

    // There are only two pages: any other number keeps the drawing page.
    for (int bad : {2, -1, 7}) {
        // Page 1 is current at this point, so falling back to page 0 on a bad number would be
        // noticed.
        setDrawPage(s, bad);
        EXPECT_EQ(s.drawPage, 1) << bad;
    }
    setDrawPage(s, 0);
    EXPECT_EQ(getPoint(s, 5, 5), 0);
}

// --- Written rows ------------------------------------------------------------------------
// What reads a page again skips the rows whose version did not move and the columns
// outside what was written since the last fill, so every operation, wherever it is
// clipped, must move the version of each row it changed...

// The rows of page p whose pixels differ between a and b.
std::set<int> changedRows(const Screen& a, const Screen& b, int p) {
    // This compares the pixels themselves and does not rely on the screen's own record of writes,
    // which is the thing under test.
    std::set<int> rows;
    for (int y = 0; y < kScreenHeight; ++y) {
        const auto from = static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        if (!std::equal(a.page(p).begin() + from, a.page(p).begin() + from + kScreenWidth,
                        b.page(p).begin() + from))
            rows.insert(y);
    }
    return rows;
}

std::set<int> rowsWithNewVersions(const Screen& before, const Screen& after, int p) {
    // Any difference in version counts as a move; the amount does not matter.
    std::set<int> rows;
    for (int y = 0; y < kScreenHeight; ++y)
        if (after.rowVersion(p, y) != before.rowVersion(p, y)) rows.insert(y);
    return rows;
}

// The first pixel of page p outside its row's written span that is not the fill colour
// (y * width + x), or -1.
int firstPixelOutsideItsSpan(const Screen& s, int p) {
    for (int y = 0; y < kScreenHeight; ++y) {
        // Both ends of the span belong to it. When left is greater than right the span holds no
        // column, and the whole row has to be in the fill colour.
        const RowSpan span = s.writtenSpan(p, y);
        for (int x = 0; x < kScreenWidth; ++x) {
            const int at = y * kScreenWidth + x;
            const bool inSpan = x >= span.left && x <= span.right;
            if (!inSpan && s.page(p)[static_cast<std::size_t>(at)] != s.fillColour(p)) return at;
        }
    }
    return -1;
}

// ...and keep every pixel it wrote within its row's written span.
TEST_F(KitTest, EveryWriteMovesTheVersionOfTheRowsItChanged) {
    setDrawPage(s, 1);
    fillScreen(s, 6);      // a fill colour other than the page's first
    std::mt19937 rng(77);  // fixed seed: the same cases every run
    // The ranges are -100 to 899, -40 to 39, 560 to 639 and about a million either way, so many
    // shapes cross the top, left or bottom edge, and others lie far away.
    const auto pick = [&]() -> int {
        switch (rng() % 4) {
            case 0:
                return static_cast<int>(rng() % 1000) - 100;
            case 1:
                return static_cast<int>(rng() % 80) - 40;
            case 2:
                return static_cast<int>(rng() % 80) + 560;
            default:
                return static_cast<int>(rng() % 2000000) - 1000000;
        }
    };
    for (int i = 0; i < 600; ++i) {
        const auto kind = static_cast<unsigned>(rng() % 9);
        const int mode = static_cast<int>(rng() % 5);
        const int colour = static_cast<int>(rng() % 256);
        // The remainder keeps the sign, so the radii run from -299 to 299 and the negative ones,
        // which draw nothing, are tried too.
        const int a = pick(), b = pick(), c = pick() % 300, d = pick() % 300;
        setDrawPage(s, static_cast<int>(rng() % 2));
        // The copy holds the pixels and the row versions from before the operation; both are
        // compared with it afterwards.
        const Screen before = s;
        switch (kind) {
            case 0:
                drawPoint(s, mode, colour, a, b);
                break;
            case 1:
                drawLine(s, mode, colour, a, b, pick(), pick());
                break;
            case 2:
                drawCircle(s, mode, colour, a, b, c);
                break;
            case 3:
                fillCircle(s, mode, colour, a, b, c);
                break;
            case 4:
                drawEllipse(s, mode, colour, a, b, c, d);
                break;
            case 5:
                fillBox(s, mode, colour, a, b, pick(), pick());
                break;
            case 6:
                drawText(s, mode, colour, 0x11, "Air ~\\!", a, b);
                break;
            case 7:
                drawTextUpsideDown(s, mode, colour, 0x11, "Air ~\\!", a, b);
                break;
            default:
                // With only three colours, a fill often repeats the page's last fill colour and
                // often changes it, and a clear may treat the two differently.
                fillScreen(s, colour % 3);
                break;
        }
        // Both pages are checked although one was drawn on, so a write that lands on the other
        // page without moving its versions is caught as well.
        for (int p = 0; p < 2; ++p) {
            const std::set<int> changed = changedRows(before, s, p);
            const std::set<int> moved = rowsWithNewVersions(before, s, p);
            // The changed rows must be a subset of the moved ones. The reverse is not required,
            // since a write can leave a pixel as it was, for example OR with bits already set.
            // std::includes needs sorted input, which the sets provide.
            ASSERT_TRUE(std::includes(moved.begin(), moved.end(), changed.begin(), changed.end()))
                << "case " << i << " kind " << kind << " page " << p << ": " << a << " " << b << " "
                << c << " " << d;
            // The spans cover what was written since the page's last fill, so this also checks
            // what earlier cases left there.
            const int outside = firstPixelOutsideItsSpan(s, p);
            ASSERT_EQ(outside, -1) << "case " << i << " kind " << kind << " page " << p
                                   << ": pixel " << outside % kScreenWidth << ", "
                                   << outside / kScreenWidth << " is written outside its span";
        }
    }
}

// A clear rewrites only the rows written since the last clear in the same colour, and
// still leaves the whole page in that colour.
TEST_F(KitTest, FillScreenAfterAnyDrawingLeavesOneColour) {
    struct Step {
        const char* name;
        std::function<void(Screen&)> draw;
        int fillColour;
    };
    // The steps share one screen, and their order matters. After the fill in 3, the next step
    // draws nothing and goes back to 0: no row has been written, yet the whole page must change.
    // The step with drawingRow writes through the row itself and not through a drawing routine,
    // and must still be noticed. The last two steps check that each page keeps its own record.
    const Step steps[] = {
        {"nothing drawn", [](Screen&) {}, 0},
        {"a line", [](Screen& t) { drawLine(t, kModeReplace, 9, 0, 0, 799, 599); }, 0},
        {"text at the foot", [](Screen& t) { drawText(t, kModeReplace, 9, 4, "Lip", 10, 595); }, 0},
        {"a box, another colour", [](Screen& t) { fillBox(t, kModeXor, 9, 5, 5, 50, 60); }, 3},
        {"nothing, back to 0", [](Screen&) {}, 0},
        {"a row written in place", [](Screen& t) { drawingRow(t, 299)[400] = 8; }, 0},
        {"the other page",
         [](Screen& t) {
             setDrawPage(t, 1);
             drawPoint(t, kModeReplace, 9, 1, 1);
         },
         0},
        {"page 0 after page 1",
         [](Screen& t) {
             setDrawPage(t, 0);
             drawPoint(t, kModeOr, 9, 1, 598);
         },
         0},
    };
    for (const Step& step : steps) {
        step.draw(s);
        fillScreen(s, step.fillColour);
        // The page is looked up after the step, because a step may have changed the drawing page.
        const auto& page = s.page(s.drawPage);
        EXPECT_EQ(std::count(page.begin(), page.end(), step.fillColour), kPixelsPerPage)
            << step.name;
    }
}

// --- Palette -----------------------------------------------------------------------------

TEST(KitPalette, TextColoursAndGreys) {
    // The first 16 entries use the levels 0, 21, 42 and 63. Entry 6 is the exception to its
    // pattern, with green at 21 where 42 would be expected. The next 16 have three equal
    // components and rise from black to 63.
    const Rgb6 expected[32] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},
        {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63},
        {63, 63, 21}, {63, 63, 63}, {0, 0, 0},    {5, 5, 5},    {8, 8, 8},    {11, 11, 11}, {14, 14, 14},
        {17, 17, 17}, {20, 20, 20}, {24, 24, 24}, {28, 28, 28}, {32, 32, 32}, {36, 36, 36}, {40, 40, 40},
        {45, 45, 45}, {50, 50, 50}, {56, 56, 56}, {63, 63, 63}};
    for (size_t i = 0; i < 32; ++i) {
        const Rgb6 got = defaultVgaPalette()[i];
        EXPECT_TRUE(got == expected[i]) << "entry " << i << " is " << int(got.r) << "," << int(got.g) << ","
                                        << int(got.b);
    }
}

TEST(KitPalette, HueRamps) {
    struct Entry {
        size_t index;
        Rgb6 colour;
    };
    // Nine ramps of 24 entries fill 32 to 247, and in each the red comes 8 entries after the
    // start: 40 for 32, 64 for 56, 88 for 80. Within a ramp the components move between a low and
    // a high level, 0 to 63 in the first and 31 to 63 in the second; the later ones have a high
    // level of 28 or 16.
    const Entry entries[] = {
        // The first ramp round the colour wheel, in full.
        {32, {0, 0, 63}}, {33, {16, 0, 63}}, {34, {31, 0, 63}}, {35, {47, 0, 63}}, {36, {63, 0, 63}},
        {37, {63, 0, 47}}, {38, {63, 0, 31}}, {39, {63, 0, 16}}, {40, {63, 0, 0}}, {41, {63, 16, 0}},
        {42, {63, 31, 0}}, {43, {63, 47, 0}}, {44, {63, 63, 0}}, {45, {47, 63, 0}}, {46, {31, 63, 0}},
        {47, {16, 63, 0}}, {48, {0, 63, 0}}, {49, {0, 63, 16}}, {50, {0, 63, 31}}, {51, {0, 63, 47}},
        {52, {0, 63, 63}}, {53, {0, 47, 63}}, {54, {0, 31, 63}}, {55, {0, 16, 63}},
        // The start, the red and a few steps of the others.
        {56, {31, 31, 63}}, {57, {39, 31, 63}}, {64, {63, 31, 31}}, {79, {31, 39, 63}},
        {80, {45, 45, 63}}, {81, {49, 45, 63}}, {88, {63, 45, 45}}, {104, {0, 0, 28}},
        {107, {21, 0, 28}}, {112, {28, 0, 0}}, {128, {14, 14, 28}}, {136, {28, 14, 14}},
        {152, {20, 20, 28}}, {160, {28, 20, 20}}, {176, {0, 0, 16}}, {184, {16, 0, 0}},
        {200, {8, 8, 16}}, {208, {16, 8, 8}}, {224, {11, 11, 16}}, {232, {16, 11, 11}},
        {247, {11, 12, 16}},
    };
    for (const Entry& e : entries) {
        const Rgb6 got = defaultVgaPalette()[e.index];
        EXPECT_TRUE(got == e.colour) << "entry " << e.index << " is " << int(got.r) << "," << int(got.g) << ","
                                     << int(got.b);
    }
    // The nine ramps end at 247, and the last eight entries must be black.
    for (size_t i = 248; i < 256; ++i) EXPECT_TRUE(defaultVgaPalette()[i] == Rgb6{}) << "entry " << i;
    for (size_t i = 0; i < 256; ++i) {
        const Rgb6 c = defaultVgaPalette()[i];
        EXPECT_TRUE(c.r <= 63 && c.g <= 63 && c.b <= 63) << "entry " << i;
    }
}

// --- 3-D points --------------------------------------------------------------------------

TEST(KitTrig, SineTableValues) {
    // The table holds the sine times 8192 (2^13), rounded to the nearest whole number: sin 45 is
    // 5792.6 and becomes 5793, and sin 359 is -142.97 and becomes -143.
    const std::pair<int, int> sines[] = {{0, 0},     {30, 4096}, {45, 5793},  {90, 8192},
                                         {180, 0},   {210, -4096}, {270, -8192}, {359, -143}};
    for (const auto& [k, v] : sines) EXPECT_EQ(kitSin(k), v) << "sin " << k;
    EXPECT_EQ(kitCos(0), 8192);
    EXPECT_EQ(kitCos(60), 4096);
    EXPECT_EQ(kitCos(90), 0);
    EXPECT_EQ(kitCos(180), -8192);
    // The mirrored arguments go down to -179 and up to 539, so these identities also test angles
    // outside one turn.
    for (int k = 0; k < 360; ++k) {
        EXPECT_EQ(kitSin(180 - k), kitSin(k)) << k;
        EXPECT_EQ(kitSin(k + 180), -kitSin(k)) << k;
        EXPECT_EQ(kitCos(k), kitSin(90 - k)) << k;
        // At 45 degrees both values are 5793, and the sum of the squares is 67117698, which is
        // 8834 more than 8192 squared and within the limit.
        const long norm = long{kitSin(k)} * kitSin(k) + long{kitCos(k)} * kitCos(k);
        // Each entry within a half of the truth keeps sin^2 + cos^2 within 8192 (|sin| + |cos|) + 1/2.
        EXPECT_LE(std::abs(norm - 8192L * 8192L), 11586L) << k;
    }
}

TEST(KitTrig, AnglesReduceToAFullTurn) {
    for (int k : {0, 1, 30, 45, 123, 359}) {
        // The remainder of a negative number is negative in C++, so 1 - 360 leaves -359 and has to
        // be brought back to 1 before a table lookup.
        for (int turns : {-10, -2, -1, 1, 2, 10}) {
            EXPECT_EQ(kitSin(k + 360 * turns), kitSin(k)) << k << " + " << turns << " turns";
            EXPECT_EQ(kitCos(k + 360 * turns), kitCos(k)) << k << " + " << turns << " turns";
        }
    }
    EXPECT_EQ(kitSin(INT_MAX), kitSin(127));  // 2147483647 = 5965232 turns + 127
    EXPECT_EQ(kitSin(INT_MIN), kitSin(232));  // -2147483648 = -5965233 turns + 232
    EXPECT_EQ(kitCos(INT_MIN), kitCos(232));
}

// The bike figure's rest shape, model units.
const Point3 kRest[19] = {{50, -15, 0},  {-50, -15, 0}, {-30, -45, 0},  {30, -45, 0},   {10, -55, 0},
                          {25, -90, 0},  {-25, -45, 0}, {10, -35, 20},  {-10, -15, 27}, {5, -75, -15},
                          {7, -57, -20}, {20, -50, -25}, {10, -55, -25}, {10, -55, 25},  {5, -75, 15},
                          {7, -57, 20},  {20, -50, 25},  {10, -35, -20}, {-10, -15, -27}};
// ... and placed on the screen (scaled by 160, 160, 94 and moved by 200, 565, 0).
const Point3 kPlaced[19] = {{231, 555, 0},  {168, 555, 0},  {181, 536, 0},  {218, 536, 0},   {206, 530, 0},
                            {215, 508, 0},  {184, 536, 0},  {206, 543, 7},  {193, 555, 9},   {203, 518, -6},
                            {204, 529, -8}, {212, 533, -10}, {206, 530, -10}, {206, 530, 9},  {203, 518, 5},
                            {204, 529, 7},  {212, 533, 9},  {206, 543, -8}, {193, 555, -10}};

std::vector<Point3> placedBike() {
    std::vector<Point3> p(kRest, kRest + 19);
    // Scaling has to come before the move, or the screen offset would be scaled too. The first
    // point has x 50 * 160 / 256 = 31.25, floored to 31, plus 200 = 231, and y -15 * 160 / 256 =
    // -9.375, floored to -10, plus 565 = 555. Both steps work in place.
    scalePoints(19, 160, 160, 94, p.data(), p.data());
    translatePoints(19, 200, 565, 0, p.data(), p.data());
    return p;
}

TEST(KitPoints, ScaleAndMovePlaceTheBike) {
    const std::vector<Point3> placed = placedBike();
    for (size_t i = 0; i < 19; ++i) {
        EXPECT_EQ(placed[i], kPlaced[i]) << "point " << i + 1 << " is " << placed[i].x << "," << placed[i].y << ","
                                         << placed[i].z;
    }
}

TEST(KitPoints, ScaleFloorsAndKeepsTheLow16Bits) {
    struct Case {
        int16_t v;
        int factor;
        int16_t expected;
    };
    // The result is v * factor / 256, rounded down and cut to 16 bits. -50 * 160 gives -31.25 and
    // so -32, where rounding toward zero would give -31. 32767 * 512 gives 65534, which reads as
    // -2. 30000 * 100000 is 3000000000, more than a 32-bit int holds, so the product needs a wider
    // type; its result 11718750 ends up as -12194.
    const Case cases[] = {
        {-50, 160, -32},    {50, 160, 31},     {-1, 1, -1},       {1, 1, 0},        {1234, 256, 1234},
        {-1234, 256, -1234}, {32767, 512, -2}, {-32768, 512, 0},   {30000, 100000, -12194},
    };
    for (const Case& c : cases) {
        const Point3 in{c.v, c.v, c.v};
        Point3 out;
        scalePoints(1, c.factor, c.factor, c.factor, &in, &out);
        EXPECT_EQ(out, (Point3{c.expected, c.expected, c.expected})) << c.v << " x " << c.factor;
    }
}

TEST(KitPoints, TranslateAddsAndKeepsTheLow16Bits) {
    const Point3 in[2] = {{1, -2, 3}, {32767, -32768, 0}};
    Point3 out[2];
    // 32767 + 10 is 32777, which wraps to -32759 in 16 bits.
    translatePoints(2, 10, 20, -30, in, out);
    EXPECT_EQ(out[0], (Point3{11, 18, -27}));
    EXPECT_EQ(out[1], (Point3{-32759, -32748, -30}));
    // These offsets are multiples of 65536, so their low 16 bits are 0 and the point stays where
    // it was.
    translatePoints(1, 65536, -65536, 131072, in, out);
    EXPECT_EQ(out[0], in[0]);
}

// The bike turned about its pivot (195, 555, 0).
TEST(KitPoints, RotationsOfTheBike) {
    struct Case {
        const char* name;
        int a1, a2, a3;
        size_t point;  // 0-based index into the placed figure
        Point3 expected;
    };
    // The pivot makes the numbers easy to follow. The front axle is 36 to the right of it, so a
    // pitch of 90 puts it 36 below, at y 591, and a half spin puts it 36 to the left, at x 159.
    // The head is 47 above the pivot, and the roll turns that into z -47 while x stays at 215.
    const Case cases[] = {
        {"pitch 90 front axle", 90, 0, 0, 0, {195, 591, 0}},
        {"pitch 90 rear axle", 90, 0, 0, 1, {195, 528, 0}},
        {"half spin front axle", 0, 180, 0, 0, {159, 555, 0}},
        {"roll 90 head", 0, 0, 90, 5, {215, 555, -47}},
    };
    const std::vector<Point3> placed = placedBike();
    for (const Case& c : cases) {
        std::vector<Point3> out(19);
        rotatePoints(19, 195, 555, 0, c.a1, c.a2, c.a3, placed.data(), out.data());
        EXPECT_EQ(out[c.point], c.expected) << c.name << ": " << out[c.point].x << "," << out[c.point].y << ","
                                            << out[c.point].z;
    }
}

// The turns come in the order a1, a2, a3, each from the last one's result.
TEST(KitPoints, RotationTurnsInOrder) {
    struct Case {
        int a1, a2, a3;
        Point3 in, centre, expected;
    };
    // The first case starts 36 to the right of the centre with z 10. The a1 turn moves the 36 into
    // y, and the a2 turn then moves the 10 into x, giving (205, 591, 0). With a2 first, the 10
    // would go into x and then on into y. The second case adds a3, which moves the 36 from y into
    // z.
    const Case cases[] = {
        {90, 90, 0, {231, 555, 10}, {195, 555, 0}, {205, 591, 0}},
        {90, 90, 90, {231, 555, 10}, {195, 555, 0}, {205, 555, 36}},
        {33, -117, 250, {100, -40, 25}, {7, 9, -3}, {-66, 82, -39}},
        // Each product is floored on its own: (-1) x 7094 >> 13 is -1, 1 x 7094 >> 13 is 0.
        {30, 0, 0, {-1, 0, 0}, {0, 0, 0}, {-1, -1, 0}},
        {30, 0, 0, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // 21214 + 21214 and 21214 + 21215 leave 16 bits.
        {45, 0, 0, {30000, 30000, 0}, {0, 0, 0}, {0, -23108, 0}},
        {45, 0, 0, {30000, -30000, 0}, {0, 0, 0}, {-23107, -1, 0}},
    };
    for (const Case& c : cases) {
        Point3 out;
        rotatePoints(1, c.centre.x, c.centre.y, c.centre.z, c.a1, c.a2, c.a3, &c.in, &out);
        EXPECT_EQ(out, c.expected) << c.a1 << "," << c.a2 << "," << c.a3 << ": " << out.x << "," << out.y << ","
                                   << out.z;
    }
}

TEST(KitPoints, FullTurnsLeaveTheFigureAlone) {
    const std::vector<Point3> placed = placedBike();
    // These angles reduce to 0, where the sine is 0 and the cosine 8192. A product with 8192
    // shifted right by 13 returns the same number, so the figure must match exactly, with no
    // rounding loss.
    const int angles[] = {0, 360, -360, 720};
    for (int a : angles) {
        for (int axis = 0; axis < 3; ++axis) {
            std::vector<Point3> out(19);
            // One axis is turned at a time, so a failure names the turn that caused it.
            rotatePoints(19, 195, 555, 0, axis == 0 ? a : 0, axis == 1 ? a : 0, axis == 2 ? a : 0, placed.data(),
                         out.data());
            EXPECT_EQ(out, placed) << "angle " << a << " axis " << axis;
        }
    }
}

TEST(KitPoints, SourceAndDestinationMayBeTheSame) {
    const std::vector<Point3> placed = placedBike();
    using Op = std::function<void(const Point3*, Point3*)>;
    const std::pair<const char*, Op> ops[] = {
        {"rotate", [](const Point3* a, Point3* b) { rotatePoints(19, 195, 555, 0, 37, 200, -75, a, b); }},
        {"scale", [](const Point3* a, Point3* b) { scalePoints(19, 300, -77, 1000, a, b); }},
        {"translate", [](const Point3* a, Point3* b) { translatePoints(19, -5, 9, 33, a, b); }},
    };
    for (const auto& [name, op] : ops) {
        // The result in a separate array serves as the reference for the run in place. In place, a
        // point's old coordinates must be read before the new ones are stored; otherwise a turn
        // would calculate y from the x it had just changed.
        std::vector<Point3> apart(19);
        op(placed.data(), apart.data());
        std::vector<Point3> inPlace = placed;
        op(inPlace.data(), inPlace.data());
        EXPECT_EQ(inPlace, apart) << name;
        // Two untouched copies would also be equal, so the operation must be seen to move the
        // figure.
        EXPECT_NE(apart, placed) << name << " changed nothing";
    }
}

}  // namespace
