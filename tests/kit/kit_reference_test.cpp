// The kit's quick paths against its plain reference routines (kit_reference.h):
// the same page, byte for byte, for every drawing mode, colours that meet and
// colours that do not, and shapes inside, at, across and beyond every edge.

#include "kit/kit_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace {

// Replace, XOR, OR, AND (3 and the others), none, and mode numbers the kit
// treats as AND.
constexpr int kModes[] = {kModeReplace, kModeXor, kModeOr, 4, kModeNone, -1};

struct Colours {
    int fg, bg;
};

// Ink and paper apart, the same, paper 0, ink 0, and values whose low 8 bits count.
constexpr Colours kColours[] = {{15, 0}, {7, 7}, {0, 0}, {0, 200}, {0x1a5, -3}, {255, 1}};

// Two screens with the same page of many different values, one for the quick
// path and one for the reference; every comparison covers the whole page.
class KitReference : public testing::Test {
protected:
    KitReference() {
        setMode800x600(quick);
        pattern.resize(kPixelsPerPage);
        for (size_t i = 0; i < pattern.size(); ++i) {
            pattern[i] = static_cast<uint8_t>(i * 37 + i / 800 + (i >> 11));
        }
        for (Screen* s : {&quick, &reference}) {
            *s = quick;
            s->pageToWrite(0) = pattern;
            s->pageToWrite(1) = pattern;
            s->drawPage = 1;
        }
    }

    // Empty when both pages are the same, else the first pixel that differs. Then
    // both pages go back to the pattern: when they are the same, only the rows
    // top to bottom that the shape may have drawn on.
    std::string differenceAndReset(int64_t top, int64_t bottom) {
        std::string why;
        if (std::memcmp(quick.page(1).data(), reference.page(1).data(), kPixelsPerPage) != 0) {
            for (int i = 0; i < kPixelsPerPage && why.empty(); ++i) {
                const int q = quick.page(1)[static_cast<size_t>(i)];
                const int r = reference.page(1)[static_cast<size_t>(i)];
                if (q == r) continue;
                std::ostringstream out;
                out << "first difference at (" << i % kScreenWidth << ", " << i / kScreenWidth
                    << "): " << q << " != reference " << r;
                why = out.str();
            }
        }
        if (!why.empty()) {
            top = 0;
            bottom = kScreenHeight - 1;
        }
        top = std::max<int64_t>(top, 0);
        bottom = std::min<int64_t>(bottom, kScreenHeight - 1);
        if (top <= bottom) {
            const auto from = static_cast<size_t>(top * kScreenWidth);
            const auto size = static_cast<size_t>((bottom - top + 1) * kScreenWidth);
            std::memcpy(quick.rowsToWrite(1, top, bottom).data() + from, pattern.data() + from,
                        size);
            std::memcpy(reference.rowsToWrite(1, top, bottom).data() + from, pattern.data() + from,
                        size);
        }
        return why;
    }

    std::vector<uint8_t> pattern;
    Screen quick, reference;
};

// --- Text -------------------------------------------------------------------------

// Texts: empty, one character, ink-heavy and blank characters, every byte, the
// longest row that is drawn whole and longer ones that are cut.
std::vector<std::string> texts() {
    std::string everyByte;
    for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
    return {"",
            "A",
            "\xdb \xdb\xb1\xf8",
            "Score: 12340   Speed: 170   Turbo: 45\xf8 ",
            std::string(99, 'M'),
            everyByte.substr(0, 160),
            everyByte.substr(96, 161),
            everyByte};
}

// Left edges for a block `width` pixels wide: far off, across, at and just
// inside each edge, and the ends of int.
std::vector<int> textColumns(int width) {
    std::vector<int> xs = {INT_MIN, -1000000, -width - 1, -width, -width + 1, -9,  -8,     -7,
                           -1,      0,        1,          3,      8,          400, INT_MAX};
    for (int dx : {-9, -8, -7, -1, 0, 1, 7}) xs.push_back(kScreenWidth - width + dx);
    for (int x : {792, 793, 799, 800, 801}) xs.push_back(x);
    return xs;
}

constexpr int kTextRows[] = {INT_MIN, -100, -14, -13, -12, -1,  0,   1,
                             300,     585,  586, 587, 598, 599, 600, INT_MAX};

class TextModes : public KitReference, public testing::WithParamInterface<int> {};

TEST_P(TextModes, UprightAndUpsideDownTextAreTheReferencePixels) {
    const int mode = GetParam();
    for (const std::string& text : texts()) {
        const int width = 8 * static_cast<int>(std::min<size_t>(text.size(), 160));
        for (const Colours& c : kColours) {
            for (int x : textColumns(width)) {
                for (int y : kTextRows) {
                    for (bool upsideDown : {false, true}) {
                        if (upsideDown) {
                            drawTextUpsideDown(quick, mode, c.fg, c.bg, text, x, y);
                            drawTextUpsideDownReference(reference, mode, c.fg, c.bg, text, x, y);
                        } else {
                            drawText(quick, mode, c.fg, c.bg, text, x, y);
                            drawTextReference(reference, mode, c.fg, c.bg, text, x, y);
                        }
                        ASSERT_EQ(differenceAndReset(y, int64_t{y} + kCellHeight - 1), "")
                            << (upsideDown ? "upside down" : "upright") << " text of "
                            << text.size() << " bytes, colours " << c.fg << " on " << c.bg
                            << ", at (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, TextModes, testing::ValuesIn(kModes));

// --- Lines ------------------------------------------------------------------------

struct Line {
    int x1, y1, x2, y2;
};

std::vector<Line> lines() {
    std::vector<Line> out;
    // Every octant and slope from a point inside, at each corner and beyond each
    // edge: all ends within 23 pixels, so every small slope and length comes up.
    const Line centres[] = {{400, 300, 0, 0}, {0, 0, 0, 0},    {799, 599, 0, 0}, {799, 0, 0, 0},
                            {0, 599, 0, 0},   {-5, 300, 0, 0}, {400, 603, 0, 0}, {801, -2, 0, 0}};
    for (const Line& c : centres) {
        for (int dy = -23; dy <= 23; dy += 2) {
            for (int dx = -23; dx <= 23; ++dx) out.push_back({c.x1, c.y1, c.x1 + dx, c.y1 + dy});
        }
    }
    // Horizontal, vertical and long lines across the whole screen and beyond it.
    for (int v : {-1, 0, 1, 299, 598, 599, 600}) {
        out.push_back({0, v, 799, v});
        out.push_back({-10, v, 810, v});
        out.push_back({800, v, 0, v});
        out.push_back({v, 0, v, 599});
        out.push_back({v, -10, v, 610});
        out.push_back({v + 200, 600, v + 200, 0});
    }
    out.push_back({0, 570, 800, 570});
    // Ends far off the screen, on both sides of the quick path's reach (2^24),
    // and at the ends of int.
    const int far[] = {INT_MIN, -(1 << 24), -(1 << 24) + 1, -100000,       -1,      0,      1, 399,
                       799,     800,        100000,         (1 << 24) - 1, 1 << 24, INT_MAX};
    for (int a : far) {
        for (int b : far) {
            out.push_back({a, b, static_cast<int>(400 - int64_t{a} / 2), b / 3 + 300});
            out.push_back({a, 300, b, 301});
            out.push_back({400, a, 401, b});
            out.push_back({a, b, b, a});
        }
    }
    // Random lines about the screen, a few of them long.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> x(-300, 1100), y(-300, 900);
    for (int i = 0; i < 1500; ++i) out.push_back({x(random), y(random), x(random), y(random)});
    return out;
}

class LineModes : public KitReference, public testing::WithParamInterface<int> {};

TEST_P(LineModes, LinesAreTheReferencePixels) {
    const int mode = GetParam();
    int colour = 0;
    for (const Line& l : lines()) {
        // The colour goes round 0, 1 .. and values beyond 8 bits.
        colour = (colour + 97) % 1000 - 300;
        drawLine(quick, mode, colour, l.x1, l.y1, l.x2, l.y2);
        drawLineReference(reference, mode, colour, l.x1, l.y1, l.x2, l.y2);
        ASSERT_EQ(differenceAndReset(std::min(l.y1, l.y2), std::max(l.y1, l.y2)), "")
            << "line (" << l.x1 << ", " << l.y1 << ") to (" << l.x2 << ", " << l.y2
            << ") in colour " << colour;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LineModes, testing::ValuesIn(kModes));

// --- Circles and ellipses ---------------------------------------------------------

struct Curve {
    int cx, cy, rx, ry;
};

std::vector<Curve> curves() {
    std::vector<Curve> out;
    // Every radius to 40, and the intro zoom's large wheels, at and across the edges.
    const int xs[] = {400, 0, 5, 799, 790, -20, 830};
    const int ys[] = {300, 0, 599, 590, -30, 620};
    for (int r = 0; r <= 40; ++r) {
        for (int x : xs) out.push_back({x, ys[r % 6], r, r});
    }
    for (int r : {-1, 45, 100, 149, 150, 285, 300, 1000, 32767, 32768, 100000}) {
        for (int x : xs) {
            for (int y : ys) out.push_back({x, y, r, r});
        }
    }
    // Ellipses round and flat, lines of radius 0, and huge radii.
    const int radii[] = {-1, 0, 1, 2, 3, 7, 15, 33, 120, 401, 5000, 32767, 32768, 1 << 20, INT_MAX};
    for (int rx : radii) {
        for (int ry : radii) {
            out.push_back({400, 300, rx, ry});
            out.push_back({-3, 598, rx, ry});
            out.push_back({INT_MAX, INT_MIN, rx, ry});
        }
    }
    return out;
}

class CurveModes : public KitReference, public testing::WithParamInterface<int> {};

TEST_P(CurveModes, CirclesDiscsAndEllipsesAreTheReferencePixels) {
    const int mode = GetParam();
    for (const Curve& c : curves()) {
        const struct {
            const char* name;
            void (*quick)(Screen&, int, int, int, int, int, int);
            void (*reference)(Screen&, int, int, int, int, int, int);
        } shapes[] = {{"circle",
                       [](Screen& s, int m, int col, int x, int y, int rx, int) {
                           drawCircle(s, m, col, x, y, rx);
                       },
                       [](Screen& s, int m, int col, int x, int y, int rx, int) {
                           drawCircleReference(s, m, col, x, y, rx);
                       }},
                      {"disc",
                       [](Screen& s, int m, int col, int x, int y, int rx, int) {
                           fillCircle(s, m, col, x, y, rx);
                       },
                       [](Screen& s, int m, int col, int x, int y, int rx, int) {
                           fillCircleReference(s, m, col, x, y, rx);
                       }},
                      {"ellipse", drawEllipse, drawEllipseReference}};
        for (const auto& shape : shapes) {
            shape.quick(quick, mode, 0x15a, c.cx, c.cy, c.rx, c.ry);
            shape.reference(reference, mode, 0x15a, c.cx, c.cy, c.rx, c.ry);
            const int64_t ry = shape.quick == drawEllipse ? c.ry : c.rx;
            ASSERT_EQ(differenceAndReset(int64_t{c.cy} - ry, int64_t{c.cy} + ry), "")
                << shape.name << " at (" << c.cx << ", " << c.cy << ") radii " << c.rx << ", "
                << c.ry;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CurveModes, testing::ValuesIn(kModes));

}  // namespace
