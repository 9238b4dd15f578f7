// Pixel effects that work straight on the drawing page: the smoke over the
// crashed bike, the sparkling greeting, and the flying game-over text.
#include "screens/effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "state/numbers.h"
#include "state/pace.h"
#include "state/palette.h"

namespace {

// pixelBuffer and the sparkle list both hold entries 0..10000.
constexpr int kListLimit = 10000;

void plot(Machine& m, int colour, int x, int y) {
    drawPoint(m.screen, kModeReplace, colour, x, y);
}

// Seconds of time of day from `since` to now; the clock wraps at midnight, and
// a hold begun just before it must still end.
double secondsSince(const Machine& m, double since) {
    double elapsed = m.timeOfDay() - since;
    if (elapsed < 0) elapsed += 86400.0;
    return elapsed;
}

}  // namespace

void smokeRowReference(GameState& g, Machine& m, int y, int left, int right) {
    // Counted in 64 bits, so that bounds at the ends of int cannot overflow.
    for (int64_t wide = int64_t{left} + 1; wide <= int64_t{right} - 1; ++wide) {
        const auto x = static_cast<int>(wide);
        // The left neighbour is already this pass's value: the smear runs rightwards.
        const int a = getPoint(m.screen, x - 1, y);
        const int b = getPoint(m.screen, x + 1, y);
        const int c = y < kScreenHeight - 1 ? getPoint(m.screen, x, y + 1) : 0;
        const int64_t v = nearest((a + b + c) / 3.0 - g.smokeCooling);
        // The standard colours 0..15 are never written, so black stays black.
        if (v > 15) plot(m, static_cast<int>(std::min<int64_t>(v, 255)), x, y);
    }
}

// The same pixels as smokeRowReference, which stays the measure of it, for a row
// whose bounds are on the screen: the page is read and written directly, and
// the rounding is done in whole numbers. (a + b + c) / 3 is a whole number or a
// third off one, never a half, so the nearest whole number is (a + b + c + 1) / 3,
// and the cooling is a whole number too.
void smokeRow(GameState& g, Machine& m, int y, int left, int right) {
    if (y < 0 || y >= kScreenHeight) return;  // nothing of a row off the screen is drawn
    if (left < 0 || right >= kScreenWidth) {
        smokeRowReference(g, m, y, left, right);
        return;
    }
    uint8_t* row = drawingRow(m.screen, y);
    // The row beneath the screen's last reads black, as getPoint gives it.
    const uint8_t* below = y + 1 < kScreenHeight ? row + kScreenWidth : nullptr;
    const int cooling = g.smokeCooling;
    for (int x = left + 1; x <= right - 1; ++x) {
        const int sum = row[x - 1] + row[x + 1] + (below ? below[x] : 0);
        const int v = (sum + 1) / 3 - cooling;
        if (v > 15) row[x] = static_cast<uint8_t>(std::min(v, 255));
    }
}

void sparkleText(Machine& m, std::string_view text, int colour, int x, int y, int wait) {
    // A hidden copy of the text, in a colour made black, tells which pixels are lit.
    setPaletteRegister(m, 255, 0, 0, 0);
    drawText(m.screen, kModeReplace, 255, 0, text, 1, 1);

    struct Lit {
        int16_t colour, x, y;
    };
    std::vector<Lit> lit;
    const int64_t width = 8 * static_cast<int64_t>(text.size());
    for (int64_t px = 0; px <= width; ++px) {
        for (int py = 0; py <= 16; ++py) {
            const int c =
                getPoint(m.screen, static_cast<int>(std::min<int64_t>(px, INT32_MAX)), py);
            // The list has room for entries 0..10000; pixels past that are not sparkled.
            if (c != 0 && lit.size() <= kListLimit) {
                lit.push_back(
                    {static_cast<int16_t>(c), static_cast<int16_t>(px), static_cast<int16_t>(py)});
            }
        }
    }

    const auto n = static_cast<int64_t>(lit.size());
    for (int64_t done = 0; done < n; ++done) {
        // Pick at random among all, again until one not yet drawn turns up.
        int64_t r = 0;
        do {
            r = intFloor(m.uniform() * static_cast<double>(n));
        } while (lit[r].colour == 0);
        plot(m, colour, x + lit[r].x, y + lit[r].y);
        m.waitRetrace(wait);
        lit[r].colour = 0;
    }
}

void captureRect(GameState& g, Machine& m, int x1, int y1, int x2, int y2) {
    // Column by column, from entry 1; a rectangle of more than 10000 pixels
    // stops at the end of the buffer instead of writing past it.
    int k = 0;
    for (int i = 0; i <= x2 - x1; ++i) {
        for (int j = 0; j <= y2 - y1; ++j) {
            if (k == kListLimit) return;
            ++k;
            g.pixelBuffer[k] = static_cast<int16_t>(getPoint(m.screen, x1 + i - 1, y1 + j - 1));
        }
    }
}

void flyInText(GameState& g, Machine& m, int x1, int y1, int x2, int y2, int destX, int destY,
               int maxStep) {
    const int w = x2 - x1 + 1;
    const int h = y2 - y1 + 1;
    // Only the pixels that captureRect could hold take part.
    const int n =
        (w <= 0 || h <= 0) ? 0 : static_cast<int>(std::min<int64_t>(int64_t{w} * h, kListLimit));
    // A step of less than one pixel would mean dividing by zero below: one pixel at least.
    const double reach = std::max(maxStep, 1);

    struct Particle {
        int16_t curX = 0, curY = 0, startX = 0, startY = 0;
        double stepX = 0, stepY = 0;
        int targetX = 0, targetY = 0;
        int colour = 0;
    };
    std::vector<Particle> ps;
    ps.reserve(static_cast<std::size_t>(n));

    // Set-up, in capture order. Each pixel starts somewhere random in the middle
    // of the screen: x is drawn until it differs from the target's x, then y
    // until it differs from the target's y, so every pixel moves both ways.
    double farthest = 0;
    for (int i = 0; i < w && static_cast<int>(ps.size()) < n; ++i) {
        for (int j = 0; j < h && static_cast<int>(ps.size()) < n; ++j) {
            Particle p;
            p.targetX = destX + i;
            p.targetY = destY + j;
            p.colour = g.pixelBuffer[ps.size() + 1];
            do {
                p.curX = saturate16(intFloor(500.0 * m.uniform()) + 150);
            } while (p.curX == p.targetX);
            do {
                p.curY = saturate16(intFloor(125.0 * m.uniform()) + 275);
            } while (p.curY == p.targetY);
            p.startX = p.curX;
            p.startY = p.curY;
            p.stepX = p.targetX - p.curX;
            p.stepY = p.targetY - p.curY;
            farthest = std::max({farthest, std::fabs(p.stepX) / reach, std::fabs(p.stepY) / reach});
            ps.push_back(p);
        }
    }
    const int64_t steps = nearest(farthest);

    // Mend: Flying text without steps.
    // With no step to take the text lands at once (no division by zero steps).
    if (steps > 0) {
        for (Particle& p : ps) {
            p.stepX /= static_cast<double>(steps);
            p.stepY /= static_cast<double>(steps);
        }
    }

    // Each step moves every pixel: erase where it was, draw where it goes.
    auto fly = [&](double direction) {
        for (int64_t t = 0; t <= steps; ++t) {
            const double td = static_cast<double>(t) * direction;
            for (Particle& p : ps) {
                plot(m, 0, p.curX, p.curY);
                p.curX = saturate16(nearest(p.startX + td * p.stepX));
                p.curY = saturate16(nearest(p.startY + td * p.stepY));
                plot(m, p.colour, p.curX, p.curY);
            }
            m.waitRetrace(kFlyStepRetraces);
        }
    };

    fly(+1.0);
    // Land: every pixel stands exactly on its target, whatever the rounding did.
    for (Particle& p : ps) {
        p.startX = p.curX;
        p.startY = p.curY;
        plot(m, 0, p.curX, p.curY);
        plot(m, p.colour, p.targetX, p.targetY);
    }

    // Hold for two seconds; a key cuts it short and leaves the text standing.
    const double holdStart = m.timeOfDay();
    while (secondsSince(m, holdStart) <= 2.0) {
        if (m.keyWaiting()) {
            m.readKey();
            return;
        }
        m.waitRetrace(kKeyPollRetraces);
    }

    // Scatter back the way they came.
    fly(-1.0);
}
