// The graphics kit: an 800 x 600 screen of palette indices with two pages and
// 256 colour registers, the drawing operations the game uses on it, and the
// whole-number 3-D point operations that turn the bike figure.
//
// Everything here is plain memory work; nothing waits or touches a window.
// Page showing and retrace waits live in the machine (machine.h).
#pragma once

#include <array>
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

struct Screen {
    std::array<std::vector<uint8_t>, 2> pages{std::vector<uint8_t>(kPixelsPerPage),
                                              std::vector<uint8_t>(kPixelsPerPage)};
    std::array<Rgb6, 256> palette{};
    int drawPage = 0;   // page the drawing operations write to
    int shownPage = 0;  // page the display shows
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
// that read and write many pixels of it in turn.
uint8_t* drawingPixels(Screen& s);
const uint8_t* drawingPixels(const Screen& s);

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
