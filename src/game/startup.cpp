#include "game/startup.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "ride/bike_model.h"
#include "screens/effects.h"
#include "screens/intro_zoom.h"
#include "screens/options.h"
#include "screens/records.h"
#include "screens/title.h"
#include "state/palette.h"

namespace {

constexpr std::string_view kCodeWord = "plumwaxfrogbin";
constexpr std::string_view kMasterGreeting = "WELCOME MASTER KORVALIX.";

}  // namespace

bool isMasterCode(std::string_view tail) {
    std::size_t start = tail.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    tail.remove_prefix(start);
    if (tail.size() < kCodeWord.size()) return false;
    for (std::size_t i = 0; i < kCodeWord.size(); ++i) {
        auto folded = static_cast<char>(std::tolower(static_cast<unsigned char>(tail[i])));
        if (folded != kCodeWord[i]) return false;
    }
    return true;
}

std::string masterTail() { return std::string(kCodeWord); }

void startUp(GameState& g, Machine& m, std::string_view tail) {
    // 1. The arrays come with the record, all zero (the caller resets it).
    // 2. Seed the random generator.
    m.beginRun();
    // 3. Enter the 800 x 600 mode; the card is never tested.
    detectVideoCard();
    setMode800x600(m.screen);
    // 4. Records; a missing, short or corrupted file ends the program here.
    loadRecords(g, m);
    // 5. The hidden code word, greeted letter by letter.
    if (isMasterCode(tail)) {
        const int length = static_cast<int>(kMasterGreeting.size());
        for (int i = 1; i <= length; ++i) {
            sparkleText(m, kMasterGreeting.substr(static_cast<std::size_t>(i - 1), 1), 10,
                        400 - 4 * length + 8 * i, 50, 1);
        }
        g.masterMode = 1;
    }
    // 6. The red of the title's welcome line.
    setPaletteRegister(m, 6, 63, 0, 0);
    // 7. Title and options; Escape there ends the program.
    drawTitleScreen(g, m);
    runOptionsScreen(g, m);
    // A ride of the day plays from here as from its day's seed and clock (Machine::beginPlay).
    m.beginPlay();
    // 8. The run's starting values.
    g.jumpTimer = -1;
    g.rampHeight = 150;
    g.trackPos = 150;
    g.speed = 30.0f;
    // 9.-10. The zoom-in, then the figure placed for the first frame.
    playIntroZoom(g, m);
    placeBikeModel(g);
    // 11. White ground line and red turbo colours.
    setPaletteRegister(m, 250, 63, 63, 63);
    setPaletteRegister(m, 12, 63, 0, 0);
    // 12. Page 1 is drawn first while page 0 is shown.
    g.drawPage = 1;
    g.shownPage = 0;
}
