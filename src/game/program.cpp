#include "game/program.h"

#include <memory>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/startup.h"

const char* const kCreditLine = "Thanks for riding MOXYL II - made by the MOXYL II team.";

void leaveToTextScreen(Machine& m) {
    m.restoreTextMode();
    m.printLine(kCreditLine);
}

void runProgram(Machine& m, const std::string& tail) {
    // The record is large (a 10001-entry pixel buffer): keep it off the stack.
    auto g = std::make_unique<GameState>();
    try {
        for (;;) {
            startUp(*g, m, tail);
            if (runFrameLoop(*g, m) == RunEnd::escape) {
                leaveToTextScreen(m);
                return;
            }
            // Game over: every field returns to zero or empty, and start-up runs again.
            *g = GameState{};
        }
    } catch (const ProgramEnd& end) {
        // A closed window leaves as Escape does, from whatever the game was waiting in.
        if (!end.windowClosed) throw;
        leaveToTextScreen(m);
    }
}
