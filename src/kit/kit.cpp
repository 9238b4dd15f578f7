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
#include <cmath>
#include <numbers>

namespace {

// Exact intermediates for shapes whose arguments may be anywhere in int: a
// line's clipping and an ellipse's squares need more than 64 bits.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

constexpr int64_t kMaxX = kScreenWidth - 1;
constexpr int64_t kMaxY = kScreenHeight - 1;

// The card code detectVideoCard reports; nothing tests it.
constexpr int kVideoCardCode = 1;

std::vector<uint8_t>& drawingPage(Screen& s) { return s.pages[static_cast<size_t>(s.drawPage & 1)]; }
const std::vector<uint8_t>& drawingPage(const Screen& s) {
    return s.pages[static_cast<size_t>(s.drawPage & 1)];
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

Wide floorDiv(Wide a, Wide b) {  // b > 0
    Wide q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}
Wide ceilDiv(Wide a, Wide b) { return -floorDiv(-a, b); }  // b > 0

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
// them, mirrored to both sides. Every pixel comes once.
void ellipseShape(Screen& s, int mode, int colour, int cx, int cy, int rx, int ry, bool filled) {
    if (rx < 0 || ry < 0) return;
    const int64_t x0 = cx;
    const int64_t y0 = cy;
    const int64_t ax = rx;
    const int64_t ay = ry;
    if (x0 + ax < 0 || x0 - ax > kMaxX) return;
    const int64_t top = std::max(-ay, -y0);
    const int64_t bottom = std::min(ay, kMaxY - y0);
    std::vector<uint8_t>& page = drawingPage(s);
    const uint8_t c = low8(colour);
    withMode(mode, [&](auto op) {
        for (int64_t t = top; t <= bottom; ++t) {
            const int64_t b = t < 0 ? -t : t;
            const int64_t y = y0 + t;
            const int64_t h = ellipseHalfWidth(ax, ay, b);
            if (filled) {
                span(page, op, c, y, x0 - h, x0 + h);
                continue;
            }
            const int64_t lo = std::min(ellipseHalfWidth(ax, ay, b + 1) + 1, h);
            span(page, op, c, y, x0 + lo, x0 + h);
            span(page, op, c, y, x0 - h, x0 - std::max<int64_t>(lo, 1));
        }
    });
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

// --- Mode and pages ------------------------------------------------------------

int detectVideoCard() { return kVideoCardCode; }

void setMode800x600(Screen& s) {
    s.palette = defaultVgaPalette();
    for (auto& page : s.pages) page.assign(kPixelsPerPage, 0);
    s.drawPage = 0;
    s.shownPage = 0;
}

// The kit has pages 0 and 1 only; any other page number leaves the drawing page as it was.
void setDrawPage(Screen& s, int page) {
    if (page == 0 || page == 1) s.drawPage = page;
}

void fillScreen(Screen& s, int colour) {
    std::vector<uint8_t>& page = drawingPage(s);
    std::fill(page.begin(), page.end(), low8(colour));
}

// --- Pixels, lines, curves, boxes -------------------------------------------------

void drawPoint(Screen& s, int mode, int colour, int x, int y) {
    if (!onScreen(x, y)) return;
    uint8_t& p = drawingPage(s)[pixelIndex(x, y)];
    withMode(mode, [&](auto op) { op(p, low8(colour)); });
}

int getPoint(const Screen& s, int x, int y) {
    if (!onScreen(x, y)) return 0;
    return drawingPage(s)[pixelIndex(x, y)];
}

// Bresenham's line, both ends included. Step i along the major axis moves the
// minor axis by floor((2 i rise + run) / (2 run)): the nearest whole pixel, halves
// rounding away from the start. The line is always walked from the end with the
// smaller major coordinate, so that A to B and B to A give the same pixels. Only
// the steps whose pixel is on the screen are walked; the first of them is found
// by exact arithmetic, so a line reaching far off screen costs no more than its
// visible part.
void drawLine(Screen& s, int mode, int colour, int x1, int y1, int x2, int y2) {
    if (mode == kModeNone) return;
    int64_t ax = x1, ay = y1, bx = x2, by = y2;
    const int64_t dx = bx >= ax ? bx - ax : ax - bx;
    const int64_t dy = by >= ay ? by - ay : ay - by;
    const bool xMajor = dx >= dy;
    if (xMajor ? ax > bx : ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    if (dx == 0 && dy == 0) {
        drawPoint(s, mode, colour, x1, y1);
        return;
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
    if (first > last) return;
    // Minor offsets q whose pixel is on the screen.
    const int64_t qLow = minorStep > 0 ? -minor0 : minor0 - minorMax;
    const int64_t qHigh = minorStep > 0 ? minorMax - minor0 : minor0;
    if (rise == 0) {
        if (qLow > 0 || qHigh < 0) return;
    } else {
        // q(i) >= qLow  <=>  2 i rise + run >= 2 run qLow
        // q(i) <= qHigh <=>  2 i rise + run <  2 run (qHigh + 1)
        const Wide twoRun = 2 * static_cast<Wide>(run);
        const Wide twoRise = 2 * static_cast<Wide>(rise);
        const Wide lowStep = ceilDiv(twoRun * qLow - run, twoRise);
        const Wide highStep = ceilDiv(twoRun * (static_cast<Wide>(qHigh) + 1) - run, twoRise) - 1;
        if (lowStep > first) first = lowStep > last ? last + 1 : static_cast<int64_t>(lowStep);
        if (highStep < last) last = highStep < first ? first - 1 : static_cast<int64_t>(highStep);
        if (first > last) return;
    }

    const int64_t den = 2 * run;
    const int64_t inc = 2 * rise;
    const Wide start = static_cast<Wide>(inc) * first + run;
    int64_t q = static_cast<int64_t>(start / den);
    int64_t rem = static_cast<int64_t>(start % den);
    std::vector<uint8_t>& page = drawingPage(s);
    const uint8_t c = low8(colour);
    withMode(mode, [&](auto op) {
        for (int64_t i = first; i <= last; ++i) {
            const int64_t major = major0 + i;
            const int64_t minor = minor0 + minorStep * q;
            const int64_t x = xMajor ? major : minor;
            const int64_t y = xMajor ? minor : major;
            if (onScreen(x, y)) op(page[pixelIndex(x, y)], c);
            rem += inc;
            if (rem >= den) {
                rem -= den;
                ++q;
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

void fillBox(Screen& s, int mode, int colour, int x1, int y1, int x2, int y2) {
    const int64_t left = std::max<int64_t>(std::min(x1, x2), 0);
    const int64_t right = std::min<int64_t>(std::max(x1, x2), kMaxX);
    const int64_t top = std::max<int64_t>(std::min(y1, y2), 0);
    const int64_t bottom = std::min<int64_t>(std::max(y1, y2), kMaxY);
    if (left > right || top > bottom) return;
    std::vector<uint8_t>& page = drawingPage(s);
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
    std::vector<uint8_t>& page = drawingPage(s);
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

void drawText(Screen& s, int mode, int fg, int bg, std::string_view text, int x, int y) {
    const int64_t x0 = x;
    const int64_t y0 = y;
    paintText(s, mode, fg, bg, text, [=](int64_t u, int v) { return ScreenXY{x0 + u, y0 + v}; });
}

void drawTextUpsideDown(Screen& s, int mode, int fg, int bg, std::string_view text, int x, int y) {
    const int64_t width = static_cast<int64_t>(drawnCharacters(text)) * kCellWidth;
    const int64_t right = static_cast<int64_t>(x) + width - 1;
    const int64_t bottom = static_cast<int64_t>(y) + kCellHeight - 1;
    paintText(s, mode, fg, bg, text, [=](int64_t u, int v) { return ScreenXY{right - u, bottom - v}; });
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
