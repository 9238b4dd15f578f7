#include "game/program.h"

#include <memory>

#include "game/frame_loop.h"
#include "game/startup.h"
#include "state/game_state.h"

const char* const kCreditLine = "Thanks for riding MOXYL II - made by the MOXYL II team.";

namespace {

// Returns to the text screen and prints the credit line.
void leaveToTextScreen(Machine& m) {
    m.restoreTextMode();
    m.printLine(kCreditLine);
}

}  // namespace

void runProgram(Machine& m, const std::string& tail, PassWatcher* watcher) {
    // The record is large (a 10001-entry pixel buffer): keep it off the stack.
    auto g = std::make_unique<GameState>();
    try {
        for (;;) {
            startUp(*g, m, tail);
            if (runFrameLoop(*g, m, watcher) == RunEnd::escape) {
                leaveToTextScreen(m);
                return;
            }
            // Game over: every field returns to zero or empty, and start-up runs again.
            *g = GameState{};
        }
    } catch (const ProgramEnd& end) {
        // Escape on the options screen and a closed window leave as Escape in play does,
        // from whatever the game was waiting in.
        if (!end.playerLeft) throw;
        leaveToTextScreen(m);
    }
}

int runToEnd(Machine& m, const std::string& tail, PassWatcher* watcher) {
    try {
        runProgram(m, tail, watcher);
        return 0;
    } catch (const ProgramEnd& end) {
        m.restoreTextMode();
        if (!end.reason.empty()) printError(end.reason);
        return end.status;
    }
}
