// The program from its first start to its end, restarts included.
#pragma once

#include <string>

#include "game/pass_watcher.h"
#include "machine/machine.h"

// The line printed on the text screen when the player leaves the game.
extern const char* const kCreditLine;

// Runs start-up and play again and again; returns when the player leaves (Escape on
// the options screen or in play, or a closed window), after the credit line.
// ProgramEnd is thrown for every other end. `watcher` (may be null) sees every pass.
void runProgram(Machine& m, const std::string& tail, PassWatcher* watcher = nullptr);

// The same to the very end, for a main(): the exit status, 0 when the player left,
// else that of the end (its reason, if any, on standard error after the text screen).
int runToEnd(Machine& m, const std::string& tail, PassWatcher* watcher = nullptr);
