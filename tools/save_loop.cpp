// Saves the records and the settings again and again, each round with other
// content, through the game's own saveRecords and saveFile, until it is
// killed. The kill test (tests/soak/save_kill_test.cpp) stops it at random
// moments and checks what the files hold.
//   moxyl_save_loop FOLDER FIRST_ROUND
// Writes "ready" on standard output once the first round is saved.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "platform/headless_backend.h"
#include "screens/records.h"
#include "soak/save_rounds.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: moxyl_save_loop FOLDER FIRST_ROUND\n";
        return 2;
    }
    std::filesystem::current_path(argv[1]);
    const int64_t first = std::strtoll(argv[2], nullptr, 10);
    Machine m(makeHeadlessBackend(), MachineSetup{});
    auto g = std::make_unique<GameState>();
    for (int64_t round = first;; ++round) {
        save_rounds::records(*g, round);
        saveRecords(*g, m, g->arcadeHighScore, g->simHighScore);
        std::string error;
        if (!m.saveFile(kSettingsFile, settingsFileText(save_rounds::settings(round)), error)) {
            std::cerr << error << '\n';
            return 1;
        }
        if (round == first) {
            std::cout << "ready" << std::endl;
        }
    }
}
