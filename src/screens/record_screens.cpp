#include "screens/record_screens.h"

#include <string_view>

#include "screens/records.h"

namespace {

// Clears the screen, shows the two lines and waits for a key pressed after
// they appear: keys held over from play or the crash screen do not count.
void announce(Machine& m, std::string_view headline) {
    Screen& s = m.screen;
    setMode800x600(s);
    m.discardKeys();
    drawText(s, kModeReplace, 15, 0, headline, 0, 0);
    drawText(s, kModeReplace, 15, 0, "Congrats!!!  Press any key...", 0, 15);
    m.waitForKey();
}

}  // namespace

void showNewBestTrick(GameState& g, Machine& m) {
    announce(m, "You set a new Best Trick!");
    // The high scores go back as loaded; the best tricks as the run left them.
    saveRecords(g, m, g.arcadeHighScore, g.simHighScore);
}

void showNewHighScore(GameState& g, Machine& m) {
    announce(m, "You set a new High Score!");
    // The high scores in memory stay as loaded, so the new one reaches the
    // title screen through the file alone.
    if (g.gameMode == 0) {
        saveRecords(g, m, g.score, g.simHighScore);
    } else {
        saveRecords(g, m, g.arcadeHighScore, g.score);
    }
}
