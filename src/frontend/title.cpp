/*
 * Draws the whole title screen as text and boxes at fixed pixel positions: the title line, the
 * menu with the frame of the speed gauge, the credits and instructions, and the records.
 * drawTitleScreen calls one helper for each area, and they all draw on the machine's screen and
 * only read the game state. Nothing here clears the page, shows it or reads a key, so that is left
 * to the caller.
 */
#include "frontend/title.h"

#include <string>

#include "game/hud.h"
#include "game/numbers.h"

namespace {

// Black ink on white cells, black ink on blue cells.
constexpr int kOnWhite = -1;
constexpr int kOnBlue = -2;

// The title word, one letter a cell, ink and background swapping from letter to letter.
void drawTitleLine(Screen& s) {
    // The 34 characters, 8 pixels each, end at 216 + 272 = 488, which leaves one blank cell before
    // the first letter at 496. A change to this text means moving the letters below.
    drawText(s, kModeReplace, 6, 0, "Welcome to:  KoRvAlIx's Rivar Orov", 216, 0);
    struct Letter {
        const char* text;
        int x, ink, background;
    };
    // The letters step by 8 pixels, except for the jump from 528 to 544 that leaves a blank cell
    // before the numeral. Ink and background go on alternating across that gap.
    constexpr Letter kLetters[] = {
        {"M", 496, 12, 13}, {"O", 504, 13, 12}, {"X", 512, 12, 13}, {"Y", 520, 13, 12},
        {"L", 528, 12, 13}, {"I", 544, 13, 12}, {"I", 552, 12, 13},
    };
    for (const Letter& l : kLetters) drawText(s, kModeReplace, l.ink, l.background, l.text, l.x, 0);
}

// The x given to drawTextCentered is the middle of the text, so a longer line grows to both sides.
// The blocks around 200 and 600 share the same rows, which limits how wide each may become.
void drawMenuAndCredits(Screen& s) {
    drawTextCentered(s, 10, "Arcade Mode", 400, 100);
    drawTextCentered(s, 10, "Simulation Mode", 400, 140);
    drawTextCentered(s, 4, "Escape Exits", 400, 120);
    drawTextCentered(s, 15, "Game Speed", 400, 170);
    // A grey frame two pixels wide around the black slot of the speed gauge.
    fillBox(s, kModeReplace, 7, 350, 184, 450, 203);
    // Has to follow the grey box, since it covers the middle of it and leaves only the rim. Only
    // the empty slot is drawn here, not a speed.
    fillBox(s, kModeReplace, 0, 352, 186, 448, 201);
    drawTextCentered(s, 7, "fast", 325, 187);
    drawTextCentered(s, 7, "slow", 475, 187);
    drawTextCentered(s, 8, "Inspired by the stunt-bike games of the DOS era", 400, 278);
    drawTextCentered(s, 7, "Coming next from the MOXYL team:", 400, 230);
    drawTextCentered(s, 47, "MOXYL III: Sky Ramps", 400, 243);
    drawTextCentered(s, 1, "MOXYL II by the MOXYL II team", 200, 547);
    drawTextCentered(s, 1, "Free to play and share. No warranty.", 200, 567);
    drawTextCentered(s, kOnBlue, "Instructions:", 600, 517);
    // The doubled backslash prints as one and splits the ground action from the air action: Space
    // is gas on the ground and flip in the air. At 8 pixels a character the 48 characters take 384
    // pixels, about 408 to 792, so there is hardly room for more.
    drawTextCentered(s, 1, "On ground\\in air: Space=gas\\flip.  B=brake\\flip.", 600, 532);
    drawTextCentered(s, 1, "Q=stand.  G&H=roll.  M=kickout.  V&N=spin.", 600, 547);
    drawTextCentered(s, 1, "Use these in the air to do tricks.", 600, 562);
    drawTextCentered(s, 1, "Press Enter for turbo (Arcade only).", 600, 577);
}

// The two blocks beside the records table, kept narrow enough to clear it.
void drawSideBlocks(Screen& s) {
    // The widest lines here have 23 characters, 184 pixels, so the left block ends near 207 and
    // the right one starts near 593. The heading of the scores beside them spans about 252 to 548.
    drawTextCentered(s, 15, "Enjoying the ride?", 115, 300);
    drawTextCentered(s, 7, "It is free to play.", 115, 315);
    drawTextCentered(s, 7, "Pass it on to a friend", 115, 330);
    drawTextCentered(s, 7, "and beat their records!", 115, 345);
    drawTextCentered(s, 15, "Found a bug?", 685, 315);
    drawTextCentered(s, 7, "Tell the MOXYL II team.", 685, 330);
}

// The spin of a best trick: signed degrees, the degree sign and a blank.
std::string spinText(int16_t spin) {
    return padded(spin) + kDegreeSign + " ";
}

// The layout depends on the counts. With 2 flips and 1 roll the first line is the name, 2 and ",
// Rolls X1", and the second holds spin and extras. With no flips but 1 roll, "Rolls X1" stands
// above the name, spin and extras. With neither, a single line at 450 holds everything.
void drawArcadeBestTrick(Screen& s, const GameState& g) {
    const std::string spin = spinText(g.arcadeBestTrickSpin);
    if (g.arcadeBestTrickFlips > 0) {
        std::string line = g.arcadeBestTrickName + bare(g.arcadeBestTrickFlips);
        if (g.arcadeBestTrickRolls > 0) line += ", Rolls X" + bare(g.arcadeBestTrickRolls);
        drawTextCentered(s, 15, line, 250, 450);
        drawTextCentered(s, 15, spin + g.arcadeBestTrickExtras, 250, 465);
    } else if (g.arcadeBestTrickRolls > 0) {
        // Rolls without flips get a line of their own.
        drawTextCentered(s, 15, "Rolls X" + bare(g.arcadeBestTrickRolls), 250, 450);
        drawTextCentered(s, 15, g.arcadeBestTrickName + spin + g.arcadeBestTrickExtras, 250, 465);
    } else {
        drawTextCentered(s, 15, g.arcadeBestTrickName + spin + g.arcadeBestTrickExtras, 250, 450);
    }
}

// Starts at 465, one row of 15 pixels lower than the Arcade trick, because the landing percentage
// takes the row at 450 in this column.
void drawSimulationBestTrick(Screen& s, const GameState& g) {
    const std::string spin = spinText(g.simBestTrickSpin);
    if (g.simBestTrickFlips > 0) {
        std::string line = g.simBestTrickName + bare(g.simBestTrickFlips);
        if (g.simBestTrickRolls > 0) line += ", Rolls X" + bare(g.simBestTrickRolls);
        drawTextCentered(s, 15, line, 550, 465);
        drawTextCentered(s, 15, spin + g.simBestTrickExtras, 550, 480);
    } else {
        // Simulation runs rolls without flips into the one line, after a blank.
        std::string line = g.simBestTrickName;
        if (g.simBestTrickRolls > 0) line += " Rolls X" + bare(g.simBestTrickRolls);
        drawTextCentered(s, 15, line + spin + g.simBestTrickExtras, 550, 465);
    }
}

void drawRecordsTable(Screen& s, const GameState& g) {
    // The blanks around the heading are part of the picture: their cells are painted white too and
    // make the bar wider than the words.
    drawTextCentered(s, kOnWhite, "         Highest Scores Ever         ", 400, 320);
    drawTextCentered(s, 15, "Arcade:", 300, 335);
    // The appended 0 shows ten times the stored score, so a stored 123 reads as 1230. The trick
    // scores below are shown the same way.
    drawTextCentered(s, 15, padded(g.arcadeHighScore) + "0", 290, 350);
    // The two trailing blanks count in the centring and move the visible word 8 pixels to the
    // left.
    drawTextCentered(s, 15, "Simulation:  ", 500, 335);
    drawTextCentered(s, 15, padded(g.simHighScore) + "0", 480, 350);

    drawTextCentered(s, kOnWhite, "                 Best Tricks Ever                  ", 400, 400);
    drawTextCentered(s, 15, "Arcade:", 250, 420);
    drawArcadeBestTrick(s, g);
    drawTextCentered(s, 15, padded(g.arcadeBestTrickScore) + "0 Points.", 250, 435);
    drawTextCentered(s, 15, "Simulation:", 550, 420);
    drawSimulationBestTrick(s, g);
    drawTextCentered(s, 15, padded(g.simBestTrickScore) + "0 Points.", 550, 435);
    drawTextCentered(s, 15, padded(intFloor(g.simBestTrickLanding)) + "% of a perfect landing.",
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
