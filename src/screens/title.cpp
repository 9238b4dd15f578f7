#include "screens/title.h"

#include <string>

#include "render/hud.h"
#include "state/colours.h"
#include "state/numbers.h"

namespace {

// The title word, one letter a cell, ink and background swapping from letter to letter.
void drawTitleLine(Screen& s) {
    drawText(s, kModeReplace, 6, 0, "Welcome to:  KoRvAlIx's Rivar Orov", 216, 0);
    struct Letter {
        const char* text;
        int x, ink, background;
    };
    constexpr Letter kLetters[] = {
        {"M", 496, 12, 13}, {"O", 504, 13, 12}, {"X", 512, 12, 13}, {"Y", 520, 13, 12},
        {"L", 528, 12, 13}, {"I", 544, 13, 12}, {"I", 552, 12, 13},
    };
    for (const Letter& l : kLetters) drawText(s, kModeReplace, l.ink, l.background, l.text, l.x, 0);
}

void drawMenuAndCredits(Screen& s) {
    drawTextCentered(s, kLightGreen, "Arcade Mode", 400, 100);
    drawTextCentered(s, kLightGreen, "Simulation Mode", 400, 140);
    drawTextCentered(s, kRed, "Escape Exits", 400, 120);
    drawTextCentered(s, kWhite, "Game Speed", 400, 170);
    // A grey frame two pixels wide around the black slot of the speed gauge.
    fillBox(s, kModeReplace, 7, 350, 184, 450, 203);
    fillBox(s, kModeReplace, 0, 352, 186, 448, 201);
    drawTextCentered(s, kGrey, "fast", 325, 187);
    drawTextCentered(s, kGrey, "slow", 475, 187);
    drawTextCentered(s, kDarkGrey, "Inspired by the stunt-bike games of the DOS era", 400, 278);
    drawTextCentered(s, kGrey, "Coming next from the MOXYL team:", 400, 230);
    drawTextCentered(s, kPulsingBlue, "MOXYL III: Sky Ramps", 400, 243);
    drawTextCentered(s, kBlue, "MOXYL II by the MOXYL II team", 200, 547);
    drawTextCentered(s, kBlue, "Free to play and share. No warranty.", 200, 567);
    drawTextCentered(s, kBlackOnBlue, "Instructions:", 600, 517);
    drawTextCentered(s, kBlue, "On ground\\in air: Space=gas\\flip.  B=brake\\flip.", 600, 532);
    drawTextCentered(s, kBlue, "Q=stand.  G&H=roll.  M=kickout.  V&N=spin.", 600, 547);
    drawTextCentered(s, kBlue, "Use these in the air to do tricks.", 600, 562);
    drawTextCentered(s, kBlue, "Press Enter for turbo (Arcade only).", 600, 577);
}

// The two blocks beside the records table, kept narrow enough to clear it.
void drawSideBlocks(Screen& s) {
    drawTextCentered(s, kWhite, "Enjoying the ride?", 115, 300);
    drawTextCentered(s, kGrey, "It is free to play.", 115, 315);
    drawTextCentered(s, kGrey, "Pass it on to a friend", 115, 330);
    drawTextCentered(s, kGrey, "and beat their records!", 115, 345);
    drawTextCentered(s, kWhite, "Found a bug?", 685, 315);
    drawTextCentered(s, kGrey, "Tell the MOXYL II team.", 685, 330);
}

// The spin of a best trick: signed degrees, the degree sign and a blank.
std::string spinText(int16_t spin) {
    return padded(spin) + kDegreeSign + " ";
}

// The description of a best trick, in the column centred on x. The two modes lay out a
// trick of flips alike, one row lower in Simulation (its landing line comes first), and
// differ for rolls without flips: Arcade gives them a line of their own, Simulation
// runs them into the one line after a blank.
void drawBestTrick(Screen& s, const BestTrick& t, bool arcade, int x) {
    const int y = arcade ? 450 : 465;
    const std::string spin = spinText(t.spin);
    if (t.flips > 0) {
        std::string line = t.name + bare(t.flips);
        if (t.rolls > 0) line += ", Rolls X" + bare(t.rolls);
        drawTextCentered(s, kWhite, line, x, y);
        drawTextCentered(s, kWhite, spin + t.extras, x, y + 15);
    } else if (t.rolls > 0 && arcade) {
        drawTextCentered(s, kWhite, "Rolls X" + bare(t.rolls), x, y);
        drawTextCentered(s, kWhite, t.name + spin + t.extras, x, y + 15);
    } else {
        std::string line = t.name;
        if (t.rolls > 0) line += " Rolls X" + bare(t.rolls);
        drawTextCentered(s, kWhite, line + spin + t.extras, x, y);
    }
}

void drawRecordsTable(Screen& s, const GameState& g) {
    drawTextCentered(s, kBlackOnWhite, "         Highest Scores Ever         ", 400, 320);
    drawTextCentered(s, kWhite, "Arcade:", 300, 335);
    drawTextCentered(s, kWhite, padded(g.arcadeHighScore) + "0", 290, 350);
    drawTextCentered(s, kWhite, "Simulation:  ", 500, 335);
    drawTextCentered(s, kWhite, padded(g.simHighScore) + "0", 480, 350);

    drawTextCentered(s, kBlackOnWhite, "                 Best Tricks Ever                  ", 400, 400);
    drawTextCentered(s, kWhite, "Arcade:", 250, 420);
    drawBestTrick(s, g.arcadeBestTrick, true, 250);
    drawTextCentered(s, kWhite, padded(g.arcadeBestTrick.score) + "0 Points.", 250, 435);
    drawTextCentered(s, kWhite, "Simulation:", 550, 420);
    drawBestTrick(s, g.simBestTrick, false, 550);
    drawTextCentered(s, kWhite, padded(g.simBestTrick.score) + "0 Points.", 550, 435);
    drawTextCentered(s, kWhite, padded(intFloor(g.simBestTrick.landing)) + "% of a perfect landing.",
                     550, 450);
}

}  // namespace

void drawTitleScreen(GameState& g, Machine& m) {
    Screen& s = m.screen;
    drawTitleLine(s);
    drawMenuAndCredits(s);
    drawRecordsTable(s, g);
    drawSideBlocks(s);
}
