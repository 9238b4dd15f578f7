#include "screens/options.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "render/hud.h"
#include "state/colours.h"
#include "state/numbers.h"
#include "state/pace.h"
#include "state/palette.h"

namespace {

constexpr int kArcadeCentreX = 332;
constexpr int kSimulationCentreX = 318;
constexpr int kArcadeSpan = 135;
constexpr int kSimulationSpan = 165;
constexpr int kCrossColour = 15;
constexpr int kChosenColour = 11;
constexpr int kOtherColour = 10;

[[noreturn]] void settingsUnusable(Machine& m, const std::string& cause) {
    m.fail(m.dataFolder().shown(kSettingsFile) + ": the settings file is unusable: " + cause +
           ". Move it aside; `moxyl --init` then creates a fresh one.");
}

void drawModeLabels(Screen& s, bool arcadeChosen) {
    drawTextCentered(s, arcadeChosen ? kChosenColour : kOtherColour, "Arcade Mode", 400, 100);
    drawTextCentered(s, arcadeChosen ? kOtherColour : kChosenColour, "Simulation Mode", 400, 140);
}

// Both strokes of a cross, moved right by dx; drawn with exclusive or, so
// drawing the same cross again takes it away.
void drawCross(Screen& s, const std::array<Point3, 4>& p, int dx) {
    drawLine(s, kModeXor, kCrossColour, p[0].x + dx, p[0].y, p[1].x + dx, p[1].y);
    drawLine(s, kModeXor, kCrossColour, p[2].x + dx, p[2].y, p[3].x + dx, p[3].y);
}

// Each hint is drawn twice with exclusive or: it shows only as a flicker and
// leaves the screen as it was.
void flashHint(Screen& s, int ink, std::string_view text, int x, int y) {
    drawTextUpsideDown(s, kModeXor, ink, 0, text, x, y);
    drawTextUpsideDown(s, kModeXor, ink, 0, text, x, y);
}

// A colour component from a glow level, which may overshoot 0..63 by one step.
int component(double level) {
    return static_cast<int>(nearest(level));
}

void clearGauge(Screen& s) {
    fillBox(s, kModeReplace, 0, 352, 186, 448, 201);
}

}  // namespace

Settings loadSettings(Machine& m) {
    std::string error;
    std::optional<std::string> bytes = m.readFile(kSettingsFile, error);
    // Mend: Named data file errors.
    if (!bytes) {
        m.fail(m.dataFolder().shown(kSettingsFile) + ": cannot read the settings file: " + error +
               ". `moxyl --init` creates a fresh one when it is missing.");
    }
    std::string cause;
    std::optional<Settings> settings = readSettingsFile(*bytes, cause);
    if (!settings) settingsUnusable(m, cause);
    return *settings;
}

namespace {

// What the options screen keeps from one pass to the next.
struct OptionsScreen {
    int16_t speedSetting = 0;
    int16_t cursorRow = 0;
    int barHidden = 0;
    int markerCentreX = 0;
    int markerSpan = kArcadeSpan;
    int markerAngle = 0;
    int markerReversed = 0;
    double nextHintTime = 0;
    // Palette entries 11, 12, 13 and 47, in the order they are written.
    std::array<double, 4> glowLevel{0, 0, 0, 0};
    std::array<double, 4> glowStep{0.15, 0.15, 0.1, 0.09};
    // The cross's shape about its centre stays as it is; every pass moves a
    // fresh copy of it to the centre and turns it by the whole angle, and that
    // copy is kept until the next pass erases it with the very points drawn.
    std::array<Point3, 4> cross{};
    bool crossesShown = false;
};

const std::array<Point3, 4> kCrossShape{{{-17, -17, 0}, {15, 15, 0}, {13, -15, 0}, {-14, 15, 0}}};

OptionsScreen openOptionsScreen(const Settings& settings) {
    OptionsScreen o;
    o.speedSetting = settings.speedSetting;
    o.cursorRow = settings.cursorRow;
    o.barHidden = (o.speedSetting == kFastestSetting || o.speedSetting == kSlowestSetting) ? 1 : 0;
    o.markerCentreX = o.cursorRow == kArcadeRow ? kArcadeCentreX : kSimulationCentreX;
    return o;
}

// The secret's hints, at most every few hundredths of a second.
void flashHints(OptionsScreen& o, Machine& m) {
    Screen& s = m.screen;
    double now = m.timeOfDay();
    if (now > o.nextHintTime) {
        flashHint(s, 7, "can you find", 198, 100);
        flashHint(s, 7, "a secret", 722, 100);
        if (m.oneIn(15) == 1) flashHint(s, 8, "plumwaxfrogbin on cmd line", 488, 170);
        o.nextHintTime = now + static_cast<double>(m.oneIn(3)) / 100.0;
    }
}

// Each level is written, then stepped; past either end its step turns round.
void glowColours(OptionsScreen& o, Machine& m) {
    auto glow = [&o](std::size_t i) {
        double level = o.glowLevel[i];
        o.glowLevel[i] += o.glowStep[i];
        if (o.glowLevel[i] > 63 || o.glowLevel[i] < 0) o.glowStep[i] = -o.glowStep[i];
        return level;
    };
    setPaletteRegister(m, 11, 0, component(63 - glow(0)), 0);
    setPaletteRegister(m, 12, component(glow(1)), 0, 0);
    setPaletteRegister(m, 13, component(glow(2)), 0, 0);
    setPaletteRegister(m, 47, 0, 0, component(glow(3)));
}

// The two crosses at the chosen mode, erased where the last pass drew them and
// drawn again a degree further round.
void turnCrosses(OptionsScreen& o, Machine& m) {
    Screen& s = m.screen;
    // markerSpan still holds the spacing the previous pass drew with.
    if (o.crossesShown) {
        drawCross(s, o.cross, 0);
        drawCross(s, o.cross, o.markerSpan);
    }
    o.markerAngle += 1;
    if (o.markerAngle > 360) o.markerAngle = 0;
    translatePoints(4, o.markerCentreX, o.cursorRow, 0, kCrossShape.data(), o.cross.data());
    if (m.oneIn(500) == 50) o.markerReversed = 1 - o.markerReversed;
    int angle = o.markerReversed == 0 ? -o.markerAngle : o.markerAngle;
    rotatePoints(4, o.markerCentreX, o.cursorRow, 0, angle, 0, 0, o.cross.data(), o.cross.data());
    drawCross(s, o.cross, 0);
    o.markerSpan = o.cursorRow == kArcadeRow ? kArcadeSpan : kSimulationSpan;
    drawCross(s, o.cross, o.markerSpan);
    o.crossesShown = true;
}

// The speed bar's marker and the words at its ends.
void drawSpeedGauge(OptionsScreen& o, Screen& s) {
    if (o.speedSetting >= 0 && o.speedSetting <= 5) o.barHidden = 0;
    if (o.barHidden == 0) {
        fillBox(s, kModeReplace, kChosenColour,
                static_cast<int>(nearest(352 + 18.8 * o.speedSetting)), 186,
                static_cast<int>(nearest(354 + 18.8 * o.speedSetting)), 201);
    }
    // The blanks, on black cells, wipe out the longer word and the title's shorter one.
    if (o.speedSetting == kSlowestSetting) {
        drawTextCentered(s, kPulsingBlue, "slowest", 485, 187);
    } else {
        drawTextCentered(s, kGrey, "  slow  ", 485, 187);
    }
    if (o.speedSetting == kFastestSetting) {
        drawTextCentered(s, kLightRed, "fastest", 315, 187);
    } else {
        drawTextCentered(s, kGrey, "  fast  ", 315, 187);
    }
}

// One key's effect; true when Enter leaves the screen to play.
bool takeOptionsKey(OptionsScreen& o, GameState& g, Screen& s, const std::string& key) {
    if (key == keys::extended(keys::kScanRight)) {
        clearGauge(s);
        ++o.speedSetting;
        if (o.speedSetting > 5) o.barHidden = 1;
        if (o.speedSetting > kSlowestSetting) o.speedSetting = kSlowestSetting;
    } else if (key == keys::extended(keys::kScanLeft)) {
        clearGauge(s);
        --o.speedSetting;
        if (o.speedSetting < 0) o.barHidden = 1;
        if (o.speedSetting < kFastestSetting) o.speedSetting = kFastestSetting;
    } else if (key == keys::extended(keys::kScanUp) || key == keys::extended(keys::kScanDown)) {
        if (o.cursorRow == kSimulationRow) {
            o.cursorRow = kArcadeRow;
            o.markerCentreX = kArcadeCentreX;
        } else {
            o.cursorRow = kSimulationRow;
            o.markerCentreX = kSimulationCentreX;
        }
        // A cross's tip can reach into a label's first or last cell: the next
        // pass's erase then leaves a stray pixel there, as it always has.
        drawModeLabels(s, o.cursorRow == kArcadeRow);
    } else if (key == keys::plain(keys::kEnter)) {
        return true;
    } else if (key == "~") {
        g.turboMeter = 100;
    } else if (key == keys::plain(keys::kEscape)) {
        // Leaving from here writes nothing: the settings file keeps the last choice.
        // The program ends as from play, with the credit line.
        throw ProgramEnd{0, "", true};
    }
    return false;
}

// The choice is saved and set for the run.
void takeChoice(const OptionsScreen& o, GameState& g, Machine& m) {
    g.gameMode = o.cursorRow == kArcadeRow ? 0 : 1;
    std::string error;
    // Mend: Reported save failures.
    // A failed save keeps the old file; the chosen settings still play this run.
    if (!m.saveFile(kSettingsFile, settingsFileText(Settings{o.speedSetting, o.cursorRow}), error)) {
        printError(m.dataFolder().shown(kSettingsFile) + ": could not save the settings: " + error +
                   " (the old file is kept)");
    }
    int16_t speedSetting = o.speedSetting;
    if (speedSetting == kSlowestSetting) speedSetting = 5;
    if (speedSetting == kFastestSetting) {
        speedSetting = 0;
        g.fastestSpeed = 1;
    }
    g.frameDelay = speedSetting;
}

}  // namespace

void runOptionsScreen(GameState& g, Machine& m) {
    OptionsScreen o = openOptionsScreen(loadSettings(m));
    drawModeLabels(m.screen, o.cursorRow == kArcadeRow);
    for (int64_t pass = 1;; ++pass) {
        flashHints(o, m);
        glowColours(o, m);
        turnCrosses(o, m);
        std::string key = m.readKey();
        drawSpeedGauge(o, m.screen);
        if (takeOptionsKey(o, g, m.screen, key)) break;
        // A fixed number of passes per retrace gives the crosses and colours
        // the same pace on any machine; keys arrive at these retraces.
        if (pass % kOptionsPassesPerRetrace == 0) m.waitRetrace(1);
    }
    takeChoice(o, g, m);
}
