// The program from its first start to its end, restarts included.
#pragma once

#include <string>

#include "gfx/machine.h"

// The line printed on the text screen when the game is left from play.
extern const char* const kCreditLine;

// Runs start-up and play again and again; returns when the player leaves with
// Escape or closes the window, after the credit line (ProgramEnd is thrown for
// every other end).
void runProgram(Machine& m, const std::string& tail);
// Returns to the text screen and prints the credit line.
void leaveToTextScreen(Machine& m);
