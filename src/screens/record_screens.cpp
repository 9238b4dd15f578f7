#include "screens/record_screens.h"

#include <optional>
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

// Saves the records and tells `events` what became of the mode's record of `kind`.
void saveAndTell(GameState& g, Machine& m, GameEvents* events, RecordKind kind,
                 int32_t arcadeHigh, int32_t simHigh) {
    std::optional<RecordsSave> save = saveRecords(g, m, arcadeHigh, simHigh);
    if (!save || !events) return;
    const bool arcade = g.gameMode == 0;
    auto highOf = [arcade](const Records& r) { return arcade ? r.arcadeHighScore : r.simHighScore; };
    auto trickOf = [arcade](const Records& r) {
        return arcade ? r.arcadeBestTrick : r.simBestTrick;
    };
    // Compared as the file holds them (a Simulation landing rounded).
    const Records written = asFiled(save->written);
    RecordSaved saved;
    saved.kind = kind;
    saved.gameMode = g.gameMode;
    saved.highScore = highOf(written);
    saved.bestTrick = trickOf(written);
    if (kind == RecordKind::highScore) {
        saved.thisGames = saved.highScore == (arcade ? arcadeHigh : simHigh);
        saved.raised = !save->before || highOf(*save->before) != saved.highScore;
    } else {
        Records ours = written;
        (arcade ? ours.arcadeBestTrick : ours.simBestTrick) = bestTrickOf(g);
        saved.thisGames = trickOf(asFiled(ours)) == saved.bestTrick;
        saved.raised = !save->before || trickOf(*save->before) != saved.bestTrick;
    }
    events->recordSaved(m, saved);
}

}  // namespace

void showNewBestTrick(GameState& g, Machine& m, GameEvents* events) {
    announce(m, "You set a new Best Trick!");
    // The high scores go back as loaded; the best tricks as the run left them.
    saveAndTell(g, m, events, RecordKind::bestTrick, g.arcadeHighScore, g.simHighScore);
}

void showNewHighScore(GameState& g, Machine& m, GameEvents* events) {
    announce(m, "You set a new High Score!");
    // The high scores in memory stay as loaded, so the new one reaches the
    // title screen through the file alone.
    if (g.gameMode == 0) {
        saveAndTell(g, m, events, RecordKind::highScore, g.score, g.simHighScore);
    } else {
        saveAndTell(g, m, events, RecordKind::highScore, g.arcadeHighScore, g.score);
    }
}
