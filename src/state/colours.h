// The colours the game draws with, by name. The first sixteen are the standard
// colours of the default palette; the game rewrites a few registers itself
// (the red of the title's welcome line, the turbo's red, the white ground line,
// the pulsing labels of the options screen, the fire after a crash).
#pragma once

constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kRed = 4;
constexpr int kWelcomeRed = 6;  // brown in the default palette; start-up makes it red
constexpr int kGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;  // pulses green on the options screen: the chosen mode
constexpr int kLightRed = 12;   // the turbo's red; pulses on the options screen
constexpr int kLightMagenta = 13;  // pulses red on the options screen
constexpr int kYellow = 14;
constexpr int kWhite = 15;
constexpr int kPulsingBlue = 47;  // pulses blue on the options screen
constexpr int kGroundWhite = 250;  // start-up makes it white: the ground line

// The two cell styles of drawTextCentered besides a plain colour on black.
constexpr int kBlackOnWhite = -1;
constexpr int kBlackOnBlue = -2;
