// The graphics kit: an 800 x 600 screen of palette indices with two pages and
// 256 colour registers, the drawing operations the game uses on it, and the
// whole-number 3-D point operations that turn the bike figure.
//
// Everything here is plain memory work; nothing waits or touches a window.
// Page showing and retrace waits live in the machine (machine.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kPixelsPerPage = kScreenWidth * kScreenHeight;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;
// drawText drops whole characters whose cell would end beyond this width.
constexpr int kTextRowLimit = 1280;

// One colour register: red, green and blue of 6 bits each (0..63).
struct Rgb6 {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb6&) const = default;
};

// A 6-bit colour component widened to 8 bits (v << 2 | v >> 4); 63 becomes 255.
constexpr uint8_t widenComponent(uint8_t v) {
    return static_cast<uint8_t>(((v & 63) << 2) | ((v & 63) >> 4));
}

// A point of the bike figure; the operand of the 3-D point operations.
struct Point3 {
    int16_t x = 0, y = 0, z = 0;
    bool operator==(const Point3&) const = default;
};

// The columns left..right (both included) of one row; empty when left > right.
struct RowSpan {
    int left = kScreenWidth;
    int right = -1;
    bool empty() const { return left > right; }
    bool operator==(const RowSpan&) const = default;
};

// Two pages of palette indices, the colour registers, and which page is drawn and which
// shown. Each row of a page keeps the number of the last write to it and the span of
// columns written since the page was last filled with one colour: outside that span the
// row still holds the fill colour. So what reads a page again (a display comparing it
// with what it showed, the next clear) looks only where something was drawn. The kit's
// operations keep both; anything else that writes a page takes it through rowsToWrite,
// pageToWrite or drawingRow.
class Screen {
public:
    const std::vector<uint8_t>& page(int p) const { return pages_[index(p)]; }
    const std::array<std::vector<uint8_t>, 2>& pages() const { return pages_; }
    // Page p (0 or 1, taken modulo 2) to write in rows top..bottom and columns
    // left..right only (all included); that part, cut to the screen, counts as written.
    std::vector<uint8_t>& rowsToWrite(int p, int64_t top, int64_t bottom, int64_t left = 0,
                                      int64_t right = kScreenWidth - 1);
    // Page p to write anywhere in: all of it counts as written.
    std::vector<uint8_t>& pageToWrite(int p) { return rowsToWrite(p, 0, kScreenHeight - 1); }
    // Grows with every write to row y of page p.
    uint64_t rowVersion(int p, int y) const {
        return versions_[index(p)][static_cast<std::size_t>(y)];
    }
    // The columns of row y of page p written since the page was last filled; the rest
    // of the row holds fillColour(p).
    RowSpan writtenSpan(int p, int y) const {
        return spans_[index(p)][static_cast<std::size_t>(y)];
    }
    // The colour page p was last filled with; a new page is all 0, as if filled with 0.
    uint8_t fillColour(int p) const { return fillColours_[index(p)]; }
    // Tells this screen from any other, and from any earlier state of its pages that an
    // assignment replaced.
    uint64_t identity() const { return identity_.value; }
    // Every pixel of page p set to `colour`, rewriting only what was written since the
    // page was last filled with the same colour.
    void fill(int p, uint8_t colour);

    std::array<Rgb6, 256> palette{};
    int drawPage = 0;   // page the drawing operations write to
    int shownPage = 0;  // page the display shows

private:
    static std::size_t index(int p) { return static_cast<std::size_t>(p & 1); }

    // A number no other screen has had; a copy, or a screen assigned to, takes a new one:
    // what was known of the original is not known of it.
    struct Identity {
        uint64_t value = next();
        Identity() = default;
        Identity(const Identity&) : value(next()) {}
        Identity& operator=(const Identity&) {
            value = next();
            return *this;
        }
        static uint64_t next();
    };

    std::array<std::vector<uint8_t>, 2> pages_{std::vector<uint8_t>(kPixelsPerPage),
                                               std::vector<uint8_t>(kPixelsPerPage)};
    std::array<std::array<uint64_t, kScreenHeight>, 2> versions_{};
    std::array<std::array<RowSpan, kScreenHeight>, 2> spans_{};
    std::array<uint8_t, 2> fillColours_{0, 0};
    uint64_t writes_ = 0;  // the number of the last write, on either page
    Identity identity_;
};

// Drawing modes, the first argument of every drawing operation.
enum DrawMode : int { kModeNone = 0, kModeReplace = 1, kModeXor = 2, kModeOr = 3 };  // others: AND

// The standard VGA 256-colour palette that the mode set loads.
const std::array<Rgb6, 256>& defaultVgaPalette();
// 8 x 14 glyphs of code page 437, 14 bytes a character, top row first, bit 7 leftmost.
const std::array<std::array<uint8_t, kCellHeight>, 256>& fontGlyphs();

// --- Mode and pages --------------------------------------------------------
int detectVideoCard();
// Loads the default palette, clears both pages, shows and draws page 0.
void setMode800x600(Screen& s);
void setDrawPage(Screen& s, int page);
void fillScreen(Screen& s, int colour);
// The drawing page's indices, kScreenWidth a row, top row first: for effects
// that read many pixels of it in turn.
const uint8_t* drawingPixels(const Screen& s);
// Row y (0..599) of the drawing page, for an effect that works on it in place; the row
// counts as written.
uint8_t* drawingRow(Screen& s, int y);

// --- Pixels, lines, curves, boxes (all clip to the screen) ------------------
void drawPoint(Screen& s, int mode, int colour, int x, int y);
// The index at (x, y) of the drawing page; 0 outside the screen.
int getPoint(const Screen& s, int x, int y);
void drawLine(Screen& s, int mode, int colour, int x1, int y1, int x2, int y2);
void drawCircle(Screen& s, int mode, int colour, int cx, int cy, int r);
void fillCircle(Screen& s, int mode, int colour, int cx, int cy, int r);
void drawEllipse(Screen& s, int mode, int colour, int cx, int cy, int rx, int ry);
void fillBox(Screen& s, int mode, int colour, int x1, int y1, int x2, int y2);

// --- Text --------------------------------------------------------------------
// Bytes are code page 437 characters; each cell is painted fg on ink, bg elsewhere.
void drawText(Screen& s, int mode, int fg, int bg, std::string_view text, int x, int y);
// The same block turned half round, its top left corner at (x, y).
void drawTextUpsideDown(Screen& s, int mode, int fg, int bg, std::string_view text, int x, int y);

// --- 3-D points (bit-exact whole-number arithmetic) -----------------------
// Sine of whole degrees as round(8192 sin k); any angle is reduced to 0..359.
int kitSin(int degrees);
int kitCos(int degrees);
// src and dst may be the same array.
void translatePoints(int count, int dx, int dy, int dz, const Point3* src, Point3* dst);
void scalePoints(int count, int sx, int sy, int sz, const Point3* src, Point3* dst);
void rotatePoints(int count, int cx, int cy, int cz, int a1, int a2, int a3, const Point3* src,
                  Point3* dst);
