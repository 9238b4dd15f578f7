// The graphics kit: pages, pixels, lines, curves, boxes, text and the whole-number
// 3-D point operations. Plain memory work on a Screen; see kit.h.
//
// Two rules hold for every drawing operation:
// - it clips to the screen, whatever ints it is given, and its cost depends on
//   what is visible, not on how far off screen the shape reaches;
// - it writes each pixel of its shape exactly once, so that drawing the same
//   shape twice in XOR mode leaves the page as it was (the options screen erases
//   its crosses that way).

#include "kit/kit.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "kit/kit_reference.h"

namespace {

// Exact intermediates for shapes whose arguments may be anywhere in int: a
// line's clipping and an ellipse's squares need more than 64 bits.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

constexpr int64_t kMaxX = kScreenWidth - 1;
constexpr int64_t kMaxY = kScreenHeight - 1;

// The card code detectVideoCard reports; nothing tests it.
constexpr int kVideoCardCode = 1;

// The drawing page, to write in rows top..bottom and columns left..right (all included)
// and nowhere else.
std::vector<uint8_t>& drawingPage(Screen& s, int64_t top, int64_t bottom, int64_t left,
                                  int64_t right) {
    return s.rowsToWrite(s.drawPage, top, bottom, left, right);
}
const std::vector<uint8_t>& drawingPage(const Screen& s) {
    return s.page(s.drawPage);
}

bool onScreen(int64_t x, int64_t y) { return x >= 0 && x <= kMaxX && y >= 0 && y <= kMaxY; }

size_t pixelIndex(int64_t x, int64_t y) { return static_cast<size_t>(y * kScreenWidth + x); }

// Runs `body` with the pixel operation of `mode`; mode 0 draws nothing. The
// operation takes the pixel and the colour (already cut to its low 8 bits).
template <typename Body>
void withMode(int mode, Body body) {
    switch (mode) {
        case kModeNone:
            return;
        case kModeReplace:
            body([](uint8_t& p, uint8_t c) { p = c; });
            return;
        case kModeXor:
            body([](uint8_t& p, uint8_t c) { p = static_cast<uint8_t>(p ^ c); });
            return;
        case kModeOr:
            body([](uint8_t& p, uint8_t c) { p = static_cast<uint8_t>(p | c); });
            return;
        default:
            body([](uint8_t& p, uint8_t c) { p = static_cast<uint8_t>(p & c); });
            return;
    }
}

// As withMode, with operations that take a pixel or eight pixels at once (a
// byte or a 64-bit word of the page) and the colour spread as wide.
template <typename Body>
void withWideMode(int mode, Body body) {
    switch (mode) {
        case kModeNone:
            return;
        case kModeReplace:
            body([](auto& p, auto c) { p = c; });
            return;
        case kModeXor:
            body([](auto& p, auto c) {
                p = static_cast<std::remove_reference_t<decltype(p)>>(p ^ c);
            });
            return;
        case kModeOr:
            body([](auto& p, auto c) {
                p = static_cast<std::remove_reference_t<decltype(p)>>(p | c);
            });
            return;
        default:
            body([](auto& p, auto c) {
                p = static_cast<std::remove_reference_t<decltype(p)>>(p & c);
            });
            return;
    }
}

uint8_t low8(int colour) { return static_cast<uint8_t>(colour); }

// One row from x1 to x2 inclusive (x1 <= x2), clipped.
template <typename Op>
void span(std::vector<uint8_t>& page, Op op, uint8_t c, int64_t y, int64_t x1, int64_t x2) {
    if (y < 0 || y > kMaxY) return;
    x1 = std::max<int64_t>(x1, 0);
    x2 = std::min<int64_t>(x2, kMaxX);
    if (x1 > x2) return;
    uint8_t* p = page.data() + pixelIndex(x1, y);
    for (int64_t x = x1; x <= x2; ++x) op(*p++, c);
}

template <typename Num>
Num floorDiv(Num a, Num b) {  // b > 0
    Num q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}
template <typename Num>
Num ceilDiv(Num a, Num b) {  // b > 0
    return -floorDiv(-a, b);
}

// Largest m with m * m <= n.
uint64_t isqrt(UWide n) {
    if (n < (UWide{1} << 52)) {
        const auto v = static_cast<uint64_t>(n);
        auto m = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
        while (m * m > v) --m;
        while ((m + 1) * (m + 1) <= v) ++m;
        return m;
    }
    auto m = static_cast<UWide>(std::sqrt(static_cast<long double>(n)));
    while (m * m > n) --m;
    while ((m + 1) * (m + 1) <= n) ++m;
    return static_cast<uint64_t>(m);
}

// Half-width of the filled ellipse (or circle) in the row b above or below its
// centre: the disc holds the pixels (a, b) with |a| <= halfWidth(b), and -1 means
// the row is empty. A pixel belongs to the disc when the middle of its edge
// towards the centre, (a - 1/2, b) or (a, b - 1/2), lies strictly inside the true
// ellipse. For a circle this gives exactly the pixels of the midpoint circle.
int64_t ellipseHalfWidth(int64_t rx, int64_t ry, int64_t b) {
    if (b > ry) return -1;
    if (rx == 0 || ry == 0) return ry == 0 ? rx : 0;  // a flat ellipse is a line
    const UWide rx2 = static_cast<UWide>(rx) * static_cast<UWide>(rx);
    const UWide ry2 = static_cast<UWide>(ry) * static_cast<UWide>(ry);
    const UWide b2 = static_cast<UWide>(b) * static_cast<UWide>(b);
    const auto uy = static_cast<uint64_t>(ry);

    // Inner vertical edge: ry^2 (2a - 1)^2 < 4 rx^2 (ry^2 - b^2).
    int64_t across = -1;
    const UWide m = 4 * rx2 * (ry2 - b2);
    if (m > 0) {
        const uint64_t k = isqrt(m - 1) / uy;  // largest 2a - 1 that fits
        if (k >= 1) across = static_cast<int64_t>((k + 1) / 2);
    }
    // Inner horizontal edge: 4 ry^2 a^2 < rx^2 (4 ry^2 - (2b - 1)^2); a = 0 always fits.
    const UWide odd = static_cast<UWide>(2 * b - 1 < 0 ? 1 : 2 * b - 1);
    const UWide n = rx2 * (4 * ry2 - odd * odd);
    const auto up = static_cast<int64_t>(isqrt(n - 1) / (2 * uy));
    return std::max(across, up);
}

// The outline or the disc of an axis-aligned ellipse, row by row over the
// visible rows only. The outline is the edge of the disc: in row b (b >= 0) the
// pixels from halfWidth(b + 1) + 1 out to halfWidth(b), and at least the last of
// them, mirrored to both sides. Every pixel comes once. `halfWidth` gives
// ellipseHalfWidth(rx, ry, b).
template <typename HalfWidth>
void ellipseRows(Screen& s, int mode, int colour, int cx, int cy, int rx, int ry, bool filled,
                 HalfWidth halfWidth) {
    if (rx < 0 || ry < 0) return;
    const int64_t x0 = cx;
    const int64_t y0 = cy;
    const int64_t ax = rx;
    const int64_t ay = ry;
    if (x0 + ax < 0 || x0 - ax > kMaxX) return;
    const int64_t top = std::max(-ay, -y0);
    const int64_t bottom = std::min(ay, kMaxY - y0);
    std::vector<uint8_t>& page = drawingPage(s, y0 + top, y0 + bottom, x0 - ax, x0 + ax);
    const uint8_t c = low8(colour);
    withMode(mode, [&](auto op) {
        for (int64_t t = top; t <= bottom; ++t) {
            const int64_t b = t < 0 ? -t : t;
            const int64_t y = y0 + t;
            const int64_t h = halfWidth(b);
            if (filled) {
                span(page, op, c, y, x0 - h, x0 + h);
                continue;
            }
            const int64_t lo = std::min(halfWidth(b + 1) + 1, h);
            span(page, op, c, y, x0 + lo, x0 + h);
            span(page, op, c, y, x0 - h, x0 - std::max<int64_t>(lo, 1));
        }
    });
}

// The two parts of ellipseHalfWidth's answer in a row b <= ry of a true
// ellipse: the largest a >= 1 whose inner vertical edge fits (-1: none) and the
// largest a >= 0 whose inner horizontal edge fits.
struct RowWidths {
    int64_t across, up;
};

// ellipseHalfWidth row by row: rows next to each other have nearly the same half
// width, so each is found from the one asked for last by a few exact comparisons
// in place of two square roots and two divisions. Where the width jumps further
// (the ends of a round shape, or a very flat one) it is worked out afresh, so a
// row never costs more than a few steps. Num holds the squares: 64 bits are
// enough for radii below 2^15, the game's every one.
template <typename Num>
class HalfWidths {
public:
    HalfWidths(int64_t rx, int64_t ry)
        : rx_(rx), ry_(ry), rx2_(square(rx)), ry2_(square(ry)), uy_(static_cast<uint64_t>(ry)) {}

    int64_t operator()(int64_t b) {
        if (b > ry_) return -1;
        if (rx_ == 0 || ry_ == 0) return ry_ == 0 ? rx_ : 0;
        for (const Known& k : known_) {
            if (k.b == b) return k.h;
        }
        const Num m = 4 * rx2_ * (ry2_ - square(b));
        const Num odd = static_cast<Num>(2 * b - 1 < 0 ? 1 : 2 * b - 1);
        const Num n = rx2_ * (4 * ry2_ - odd * odd);
        if (!walked_ || !walk(m, n)) widths_ = exact(m, n);
        walked_ = true;
        const int64_t h = std::max(widths_.across, widths_.up);
        known_[older_] = {b, h};
        older_ ^= 1;
        return h;
    }

private:
    static constexpr int kMostSteps = 16;

    struct Known {
        int64_t b = -1, h = 0;
    };

    static Num square(int64_t v) { return static_cast<Num>(v) * static_cast<Num>(v); }

    // As ellipseHalfWidth: ry^2 (2a - 1)^2 < m and 4 ry^2 a^2 < n.
    RowWidths exact(Num m, Num n) const {
        RowWidths w{-1, 0};
        if (m > 0) {
            const uint64_t k = isqrt(m - 1) / uy_;
            if (k >= 1) w.across = static_cast<int64_t>((k + 1) / 2);
        }
        w.up = static_cast<int64_t>(isqrt(n - 1) / (2 * uy_));
        return w;
    }

    // Moves widths_ to this row's in at most kMostSteps steps each; false when
    // that is not enough.
    bool walk(Num m, Num n) {
        const auto fitsAcross = [&](int64_t a) { return a >= 1 && ry2_ * square(2 * a - 1) < m; };
        const auto fitsUp = [&](int64_t a) { return 4 * ry2_ * square(a) < n; };
        int steps = 0;
        int64_t a = std::max<int64_t>(widths_.across, 1);
        if (fitsAcross(a)) {
            while (fitsAcross(a + 1)) {
                if (++steps > kMostSteps) return false;
                ++a;
            }
        } else {
            do {
                if (++steps > kMostSteps) return false;
                --a;
            } while (a >= 1 && !fitsAcross(a));
        }
        int64_t u = widths_.up;
        if (fitsUp(u)) {
            while (fitsUp(u + 1)) {
                if (++steps > 2 * kMostSteps) return false;
                ++u;
            }
        } else {
            do {
                if (++steps > 2 * kMostSteps) return false;
                --u;
            } while (u > 0 && !fitsUp(u));
        }
        widths_ = {a >= 1 ? a : -1, u};
        return true;
    }

    int64_t rx_, ry_;
    Num rx2_, ry2_;
    uint64_t uy_;
    RowWidths widths_{-1, 0};
    bool walked_ = false;
    std::array<Known, 2> known_{};  // the two asked for last
    size_t older_ = 0;
};

void ellipseShape(Screen& s, int mode, int colour, int cx, int cy, int rx, int ry, bool filled) {
    if (rx < 0 || ry < 0) return;
    if (rx < (1 << 15) && ry < (1 << 15)) {
        HalfWidths<uint64_t> halfWidth(rx, ry);
        ellipseRows(s, mode, colour, cx, cy, rx, ry, filled, [&](int64_t b) { return halfWidth(b); });
        return;
    }
    HalfWidths<UWide> halfWidth(rx, ry);
    ellipseRows(s, mode, colour, cx, cy, rx, ry, filled, [&](int64_t b) { return halfWidth(b); });
}

const std::array<int, 360>& sineTable() {
    static const std::array<int, 360> table = [] {
        std::array<int, 360> t{};
        for (int k = 0; k < 360; ++k) {
            t[static_cast<size_t>(k)] =
                static_cast<int>(std::round(8192.0 * std::sin(k * std::numbers::pi / 180.0)));
        }
        return t;
    }();
    return table;
}

int reduceAngle(int degrees) {
    const int r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

// The low 16 bits of a value, as the 16-bit registers of the point operations hold it.
int16_t wrap16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// One product of a rotation: a 32-bit product of the table value and the
// coordinate, shifted right arithmetically by 13 (a floor).
int32_t turn(int trig, int16_t v) { return (trig * static_cast<int32_t>(v)) >> 13; }

}  // namespace

// --- The screen ------------------------------------------------------------------

uint64_t Screen::Identity::next() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

std::vector<uint8_t>& Screen::rowsToWrite(int p, int64_t top, int64_t bottom, int64_t left,
                                          int64_t right) {
    top = std::max<int64_t>(top, 0);
    bottom = std::min<int64_t>(bottom, kMaxY);
    left = std::max<int64_t>(left, 0);
    right = std::min<int64_t>(right, kMaxX);
    if (top <= bottom && left <= right) {
        ++writes_;
        const std::size_t i = index(p);
        for (auto y = static_cast<std::size_t>(top); y <= static_cast<std::size_t>(bottom); ++y) {
            versions_[i][y] = writes_;
            RowSpan& span = spans_[i][y];
            span.left = std::min(span.left, static_cast<int>(left));
            span.right = std::max(span.right, static_cast<int>(right));
        }
    }
    return pages_[index(p)];
}

void Screen::fill(int p, uint8_t colour) {
    const std::size_t i = index(p);
    uint8_t* pixels = pages_[i].data();
    const bool sameColour = fillColours_[i] == colour;
    ++writes_;
    for (std::size_t y = 0; y < kScreenHeight; ++y) {
        RowSpan& span = spans_[i][y];
        // Outside its written span a row still holds the last fill colour.
        if (sameColour && span.empty()) continue;
        const std::size_t from = sameColour ? static_cast<std::size_t>(span.left) : 0;
        const std::size_t to = sameColour ? static_cast<std::size_t>(span.right) : kMaxX;
        std::memset(pixels + y * kScreenWidth + from, colour, to - from + 1);
        versions_[i][y] = writes_;
        span = RowSpan{};
    }
    fillColours_[i] = colour;
}

// --- Mode and pages ------------------------------------------------------------

int detectVideoCard() { return kVideoCardCode; }

void setMode800x600(Screen& s) {
    s.palette = defaultVgaPalette();
    s.fill(0, 0);
    s.fill(1, 0);
    s.drawPage = 0;
    s.shownPage = 0;
}

// The kit has pages 0 and 1 only; any other page number leaves the drawing page as it was.
void setDrawPage(Screen& s, int page) {
    if (page == 0 || page == 1) s.drawPage = page;
}

const uint8_t* drawingPixels(const Screen& s) { return drawingPage(s).data(); }

uint8_t* drawingRow(Screen& s, int y) {
    return drawingPage(s, y, y, 0, kMaxX).data() + static_cast<std::size_t>(y) * kScreenWidth;
}

// The game clears its page for every frame; most of it is still clear.
void fillScreen(Screen& s, int colour) {
    s.fill(s.drawPage, low8(colour));
}

// --- Pixels, lines, curves, boxes -------------------------------------------------

void drawPoint(Screen& s, int mode, int colour, int x, int y) {
    if (!onScreen(x, y)) return;
    uint8_t& p = drawingPage(s, y, y, x, x)[pixelIndex(x, y)];
    withMode(mode, [&](auto op) { op(p, low8(colour)); });
}

int getPoint(const Screen& s, int x, int y) {
    if (!onScreen(x, y)) return 0;
    return drawingPage(s)[pixelIndex(x, y)];
}

namespace {

// The visible part of a line of more than one pixel: steps first to last along
// the major axis, each on the screen, and the walk's state at the first of them
// (minor offset q, remainder rem of den, growing by inc a step).
struct LineSteps {
    bool xMajor;
    int64_t major0, minor0, minorStep, first, last, q, rem, den, inc;
};

// Bresenham's line, both ends included. Step i along the major axis moves the
// minor axis by floor((2 i rise + run) / (2 run)): the nearest whole pixel, halves
// rounding away from the start. The line is always walked from the end with the
// smaller major coordinate, so that A to B and B to A give the same pixels. Only
// the steps whose pixel is on the screen are walked; the first and last of them
// are found by exact arithmetic in Num (wide enough for the ends given), so a
// line reaching far off screen costs no more than its visible part. Nothing when
// no step is visible.
template <typename Num>
std::optional<LineSteps> visibleSteps(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    const int64_t dx = bx >= ax ? bx - ax : ax - bx;
    const int64_t dy = by >= ay ? by - ay : ay - by;
    const bool xMajor = dx >= dy;
    if (xMajor ? ax > bx : ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const int64_t major0 = xMajor ? ax : ay;
    const int64_t minor0 = xMajor ? ay : ax;
    const int64_t run = xMajor ? dx : dy;
    const int64_t rise = xMajor ? dy : dx;
    const int64_t minorStep = (xMajor ? by - ay : bx - ax) >= 0 ? 1 : -1;
    const int64_t majorMax = xMajor ? kMaxX : kMaxY;
    const int64_t minorMax = xMajor ? kMaxY : kMaxX;

    // Steps whose major coordinate is on the screen.
    int64_t first = std::max<int64_t>(0, -major0);
    int64_t last = std::min<int64_t>(run, majorMax - major0);
    if (first > last) return std::nullopt;
    // Minor offsets q whose pixel is on the screen.
    const int64_t qLow = minorStep > 0 ? -minor0 : minor0 - minorMax;
    const int64_t qHigh = minorStep > 0 ? minorMax - minor0 : minor0;
    if (rise == 0) {
        if (qLow > 0 || qHigh < 0) return std::nullopt;
    } else {
        // q(i) >= qLow  <=>  2 i rise + run >= 2 run qLow
        // q(i) <= qHigh <=>  2 i rise + run <  2 run (qHigh + 1)
        const Num twoRun = 2 * static_cast<Num>(run);
        const Num twoRise = 2 * static_cast<Num>(rise);
        const Num lowStep = ceilDiv<Num>(twoRun * qLow - run, twoRise);
        const Num highStep = ceilDiv<Num>(twoRun * (static_cast<Num>(qHigh) + 1) - run, twoRise) - 1;
        if (lowStep > first) first = lowStep > last ? last + 1 : static_cast<int64_t>(lowStep);
        if (highStep < last) last = highStep < first ? first - 1 : static_cast<int64_t>(highStep);
        if (first > last) return std::nullopt;
    }

    const int64_t den = 2 * run;
    const int64_t inc = 2 * rise;
    const Num start = static_cast<Num>(inc) * first + run;
    return LineSteps{xMajor,
                     major0,
                     minor0,
                     minorStep,
                     first,
                     last,
                     static_cast<int64_t>(start / den),
                     static_cast<int64_t>(start % den),
                     den,
                     inc};
}

// Ends this near the screen keep every product of visibleSteps within 64 bits.
constexpr int64_t kNearScreen = int64_t{1} << 24;

bool nearScreen(int64_t v) { return v > -kNearScreen && v < kNearScreen; }

}  // namespace

// Every step's pixel placed and clip-tested on its own.
void drawLineReference(Screen& s, int mode, int colour, int x1, int y1, int x2, int y2) {
    if (mode == kModeNone) return;
    if (x1 == x2 && y1 == y2) {
        drawPoint(s, mode, colour, x1, y1);
        return;
    }
    const std::optional<LineSteps> steps = visibleSteps<Wide>(x1, y1, x2, y2);
    if (!steps) return;
    const LineSteps& l = *steps;
    int64_t q = l.q;
    int64_t rem = l.rem;
    std::vector<uint8_t>& page =
        drawingPage(s, std::min(y1, y2), std::max(y1, y2), std::min(x1, x2), std::max(x1, x2));
    const uint8_t c = low8(colour);
    withMode(mode, [&](auto op) {
        for (int64_t i = l.first; i <= l.last; ++i) {
            const int64_t major = l.major0 + i;
            const int64_t minor = l.minor0 + l.minorStep * q;
            const int64_t x = l.xMajor ? major : minor;
            const int64_t y = l.xMajor ? minor : major;
            if (onScreen(x, y)) op(page[pixelIndex(x, y)], c);
            rem += l.inc;
            if (rem >= l.den) {
                rem -= l.den;
                ++q;
            }
        }
    });
}

// The same pixels as drawLineReference, which stays the measure of it: for ends
// near the screen (every line the game draws) the clipping needs only 64-bit
// arithmetic, and the walk steps through the page without testing each pixel,
// since every step from the first visible one to the last is visible.
void drawLine(Screen& s, int mode, int colour, int x1, int y1, int x2, int y2) {
    if (!nearScreen(x1) || !nearScreen(y1) || !nearScreen(x2) || !nearScreen(y2)) {
        drawLineReference(s, mode, colour, x1, y1, x2, y2);
        return;
    }
    if (mode == kModeNone) return;
    if (x1 == x2 && y1 == y2) {
        drawPoint(s, mode, colour, x1, y1);
        return;
    }
    const std::optional<LineSteps> steps = visibleSteps<int64_t>(x1, y1, x2, y2);
    if (!steps) return;
    const LineSteps& l = *steps;
    const int64_t major = l.major0 + l.first;
    const int64_t minor = l.minor0 + l.minorStep * l.q;
    auto at = static_cast<int64_t>(l.xMajor ? pixelIndex(major, minor) : pixelIndex(minor, major));
    const int64_t majorStride = l.xMajor ? 1 : kScreenWidth;
    const int64_t minorStride = (l.xMajor ? kScreenWidth : 1) * l.minorStep;
    const int64_t count = l.last - l.first + 1;
    int64_t rem = l.rem;
    uint8_t* page =
        drawingPage(s, std::min(y1, y2), std::max(y1, y2), std::min(x1, x2), std::max(x1, x2))
            .data();
    const uint8_t c = low8(colour);
    withMode(mode, [&](auto op) {
        if (l.inc == 0) {
            for (int64_t i = 0; i < count; ++i, at += majorStride) op(page[at], c);
            return;
        }
        for (int64_t i = 0; i < count; ++i) {
            op(page[at], c);
            at += majorStride;
            rem += l.inc;
            if (rem >= l.den) {
                rem -= l.den;
                at += minorStride;
            }
        }
    });
}

// Radius 0 is one pixel; a negative radius draws nothing.
void drawCircle(Screen& s, int mode, int colour, int cx, int cy, int r) {
    ellipseShape(s, mode, colour, cx, cy, r, r, false);
}

void fillCircle(Screen& s, int mode, int colour, int cx, int cy, int r) {
    ellipseShape(s, mode, colour, cx, cy, r, r, true);
}

// rx or ry 0 gives a line; a negative radius draws nothing.
void drawEllipse(Screen& s, int mode, int colour, int cx, int cy, int rx, int ry) {
    ellipseShape(s, mode, colour, cx, cy, rx, ry, false);
}

namespace {

// Each half width worked out as often as it is asked for.
void ellipseShapeReference(Screen& s, int mode, int colour, int cx, int cy, int rx, int ry,
                           bool filled) {
    ellipseRows(s, mode, colour, cx, cy, rx, ry, filled,
                [&](int64_t b) { return ellipseHalfWidth(rx, ry, b); });
}

}  // namespace

void drawCircleReference(Screen& s, int mode, int colour, int cx, int cy, int r) {
    ellipseShapeReference(s, mode, colour, cx, cy, r, r, false);
}

void fillCircleReference(Screen& s, int mode, int colour, int cx, int cy, int r) {
    ellipseShapeReference(s, mode, colour, cx, cy, r, r, true);
}

void drawEllipseReference(Screen& s, int mode, int colour, int cx, int cy, int rx, int ry) {
    ellipseShapeReference(s, mode, colour, cx, cy, rx, ry, false);
}

void fillBox(Screen& s, int mode, int colour, int x1, int y1, int x2, int y2) {
    const int64_t left = std::max<int64_t>(std::min(x1, x2), 0);
    const int64_t right = std::min<int64_t>(std::max(x1, x2), kMaxX);
    const int64_t top = std::max<int64_t>(std::min(y1, y2), 0);
    const int64_t bottom = std::min<int64_t>(std::max(y1, y2), kMaxY);
    if (left > right || top > bottom) return;
    std::vector<uint8_t>& page = drawingPage(s, top, bottom, left, right);
    const uint8_t c = low8(colour);
    withMode(mode, [&](auto op) {
        for (int64_t y = top; y <= bottom; ++y) span(page, op, c, y, left, right);
    });
}

// --- Text ---------------------------------------------------------------------------

namespace {

// A text row holds at most kTextRowLimit pixels from its start: a character is
// drawn only when its whole cell ends within them, so the first 160 characters
// are drawn and the rest are dropped whole.
size_t drawnCharacters(std::string_view text) {
    return std::min(text.size(), static_cast<size_t>(kTextRowLimit / kCellWidth));
}

// Paints the text block cell by cell; `place` maps a pixel (u, v) of the block,
// u across and v down from its top left, to the screen.
template <typename Place>
void paintText(Screen& s, int mode, int fg, int bg, std::string_view text, Place place) {
    const size_t count = drawnCharacters(text);
    if (count == 0) return;
    const auto& glyphs = fontGlyphs();
    // The block's rows and columns, whichever way up it is placed.
    const int64_t top = std::min(place(0, 0).y, place(0, kCellHeight - 1).y);
    const int64_t lastU = static_cast<int64_t>(count) * kCellWidth - 1;
    const int64_t left = std::min(place(0, 0).x, place(lastU, 0).x);
    std::vector<uint8_t>& page = drawingPage(s, top, top + kCellHeight - 1, left, left + lastU);
    const uint8_t ink = low8(fg);
    const uint8_t paper = low8(bg);
    withMode(mode, [&](auto op) {
        for (size_t i = 0; i < count; ++i) {
            const auto& glyph = glyphs[static_cast<unsigned char>(text[i])];
            const int64_t u0 = static_cast<int64_t>(i) * kCellWidth;
            for (int v = 0; v < kCellHeight; ++v) {
                const unsigned bits = glyph[static_cast<size_t>(v)];
                for (int col = 0; col < kCellWidth; ++col) {
                    const auto [x, y] = place(u0 + col, v);
                    if (!onScreen(x, y)) continue;
                    op(page[pixelIndex(x, y)], (bits & (0x80u >> col)) != 0 ? ink : paper);
                }
            }
        }
    });
}

struct ScreenXY {
    int64_t x, y;
};

}  // namespace

void drawTextReference(Screen& s, int mode, int fg, int bg, std::string_view text, int x, int y) {
    const int64_t x0 = x;
    const int64_t y0 = y;
    paintText(s, mode, fg, bg, text, [=](int64_t u, int v) { return ScreenXY{x0 + u, y0 + v}; });
}

void drawTextUpsideDownReference(Screen& s, int mode, int fg, int bg, std::string_view text, int x,
                                 int y) {
    const int64_t width = static_cast<int64_t>(drawnCharacters(text)) * kCellWidth;
    const int64_t right = static_cast<int64_t>(x) + width - 1;
    const int64_t bottom = static_cast<int64_t>(y) + kCellHeight - 1;
    paintText(s, mode, fg, bg, text, [=](int64_t u, int v) { return ScreenXY{right - u, bottom - v}; });
}

namespace {

// Byte j of kInkMasks[bits] is 0xff where pixel j of a glyph row (bit 7 - j) is
// ink: eight pixels of a cell in one word of the page, its first pixel the
// lowest byte.
static_assert(std::endian::native == std::endian::little);
constexpr std::array<uint64_t, 256> kInkMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned j = 0; j < 8; ++j) {
            if ((bits & (0x80u >> j)) != 0) masks[bits] |= uint64_t{0xff} << (8 * j);
        }
    }
    return masks;
}();

uint8_t reverseBits(uint8_t b) {
    unsigned r = 0;
    for (unsigned j = 0; j < 8; ++j) r |= ((b >> j) & 1u) << (7 - j);
    return static_cast<uint8_t>(r);
}

// The text block of drawText (or of drawTextUpsideDown), painted row by row over
// its visible part only, a whole cell's row of eight pixels at a time where the
// cell is wholly on the screen. The block covers x .. x + 8 count - 1 and
// y .. y + 13 either way; turned half round, screen cell j shows character
// count - 1 - j with its rows from the bottom and its bits reversed.
void paintTextRows(Screen& s, int mode, int fg, int bg, std::string_view text, int x, int y,
                   bool upsideDown) {
    const auto count = static_cast<int64_t>(drawnCharacters(text));
    if (count == 0 || mode == kModeNone) return;
    const int64_t width = count * kCellWidth;
    const int64_t left = x;
    const int64_t top = y;
    // Visible columns k and rows r of the block.
    const int64_t kLow = std::max<int64_t>(0, -left);
    const int64_t kHigh = std::min<int64_t>(width - 1, kMaxX - left);
    const int64_t rLow = std::max<int64_t>(0, -top);
    const int64_t rHigh = std::min<int64_t>(kCellHeight - 1, kMaxY - top);
    if (kLow > kHigh || rLow > rHigh) return;
    // Cells wholly visible: firstWhole .. lastWhole (none when first > last).
    const int64_t firstWhole = (kLow + kCellWidth - 1) / kCellWidth;
    const int64_t lastWhole = (kHigh + 1) / kCellWidth - 1;

    const auto& glyphs = fontGlyphs();
    uint8_t* page = drawingPage(s, top + rLow, top + rHigh, left + kLow, left + kHigh).data();
    const uint8_t ink = low8(fg);
    const uint8_t paper = low8(bg);
    const uint64_t paperWord = uint64_t{paper} * 0x0101010101010101u;
    const uint64_t differWord = uint64_t{static_cast<uint8_t>(ink ^ paper)} * 0x0101010101010101u;
    const auto rowBits = [&](int64_t cell, int64_t r) -> uint8_t {
        if (!upsideDown) {
            return glyphs[static_cast<unsigned char>(text[static_cast<size_t>(cell)])]
                         [static_cast<size_t>(r)];
        }
        const auto ch = static_cast<unsigned char>(text[static_cast<size_t>(count - 1 - cell)]);
        return reverseBits(glyphs[ch][static_cast<size_t>(kCellHeight - 1 - r)]);
    };
    withWideMode(mode, [&](auto op) {
        for (int64_t r = rLow; r <= rHigh; ++r) {
            const int64_t rowStart = (top + r) * kScreenWidth + left;  // column k = 0
            // Pixels of cells cut by the screen's edge, one at a time.
            const auto pixels = [&](int64_t k0, int64_t k1) {
                for (int64_t k = k0; k <= k1; ++k) {
                    const unsigned bits = rowBits(k / kCellWidth, r);
                    const bool isInk = (bits & (0x80u >> (k % kCellWidth))) != 0;
                    op(page[rowStart + k], isInk ? ink : paper);
                }
            };
            if (firstWhole > lastWhole) {
                pixels(kLow, kHigh);
                continue;
            }
            pixels(kLow, firstWhole * kCellWidth - 1);
            for (int64_t cell = firstWhole; cell <= lastWhole; ++cell) {
                uint8_t* at = page + rowStart + cell * kCellWidth;
                const uint64_t colours = paperWord ^ (kInkMasks[rowBits(cell, r)] & differWord);
                uint64_t word;
                std::memcpy(&word, at, sizeof word);
                op(word, colours);
                std::memcpy(at, &word, sizeof word);
            }
            pixels((lastWhole + 1) * kCellWidth, kHigh);
        }
    });
}

}  // namespace

// The same pixels as the reference routines, which stay the measure of them.
void drawText(Screen& s, int mode, int fg, int bg, std::string_view text, int x, int y) {
    paintTextRows(s, mode, fg, bg, text, x, y, false);
}

void drawTextUpsideDown(Screen& s, int mode, int fg, int bg, std::string_view text, int x, int y) {
    paintTextRows(s, mode, fg, bg, text, x, y, true);
}

// --- 3-D points ---------------------------------------------------------------------

int kitSin(int degrees) { return sineTable()[static_cast<size_t>(reduceAngle(degrees))]; }

int kitCos(int degrees) { return sineTable()[static_cast<size_t>((reduceAngle(degrees) + 90) % 360)]; }

// Each sum keeps the low 16 bits, as the 16-bit coordinates hold it.
void translatePoints(int count, int dx, int dy, int dz, const Point3* src, Point3* dst) {
    for (int i = 0; i < count; ++i) {
        const Point3 p = src[i];
        dst[i] = {wrap16(int64_t{p.x} + dx), wrap16(int64_t{p.y} + dy), wrap16(int64_t{p.z} + dz)};
    }
}

// coordinate x factor as a 32-bit product, shifted right by 8 arithmetically
// (a floor: -50 x 160 gives -32, 50 x 160 gives 31), then its low 16 bits.
void scalePoints(int count, int sx, int sy, int sz, const Point3* src, Point3* dst) {
    const auto scale = [](int16_t v, int factor) {
        return wrap16(wrap32(int64_t{v} * factor) >> 8);
    };
    for (int i = 0; i < count; ++i) {
        const Point3 p = src[i];
        dst[i] = {scale(p.x, sx), scale(p.y, sy), scale(p.z, sz)};
    }
}

// Turns each point about (cx, cy, cz): by a1 in the x-y plane, then a2 in the
// z-x plane, then a3 in the y-z plane. Every product is a 32-bit product shifted
// right arithmetically by 13 on its own; the coordinates relative to the centre,
// each partial result and the final sums are 16-bit values (low 16 bits kept),
// exactly as the 16-bit registers of the original arithmetic held them.
void rotatePoints(int count, int cx, int cy, int cz, int a1, int a2, int a3, const Point3* src,
                  Point3* dst) {
    const int s1 = kitSin(a1), c1 = kitCos(a1);
    const int s2 = kitSin(a2), c2 = kitCos(a2);
    const int s3 = kitSin(a3), c3 = kitCos(a3);
    for (int i = 0; i < count; ++i) {
        const Point3 p = src[i];  // whole point first: src and dst may be the same array
        const int16_t x = wrap16(int64_t{p.x} - cx);
        const int16_t y = wrap16(int64_t{p.y} - cy);
        const int16_t z = wrap16(int64_t{p.z} - cz);
        const int16_t x1 = wrap16(turn(c1, x) - turn(s1, y));
        const int16_t y1 = wrap16(turn(c1, y) + turn(s1, x));
        const int16_t z2 = wrap16(turn(c2, z) - turn(s2, x1));
        const int16_t x2 = wrap16(turn(c2, x1) + turn(s2, z));
        const int16_t y3 = wrap16(turn(c3, y1) - turn(s3, z2));
        const int16_t z3 = wrap16(turn(c3, z2) + turn(s3, y1));
        dst[i] = {wrap16(int64_t{x2} + cx), wrap16(int64_t{y3} + cy), wrap16(int64_t{z3} + cz)};
    }
}
