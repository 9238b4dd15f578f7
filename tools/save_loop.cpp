// Saves the records and the settings again and again, each round with other
// content, through the game's own saveRecords and saveFile, until it is
// killed. The kill test (tests/soak/save_kill_test.cpp) stops it at random
// moments and checks what the files hold.
//   moxyl_save_loop FOLDER FIRST_ROUND
// Writes "ready" on standard output once the first round is saved.
//
// The race test (tests/soak/save_race_test.cpp) runs two of it at once, each saving
// once and holding still at one step of the save until it is told to go on:
//   moxyl_save_loop race FOLDER TEXT created|written
// saves TEXT as the records file; "created" holds just after the temporary file is
// made, "written" between its close and its rename. It writes "held" on standard
// output there, goes on when a byte arrives on standard input, and ends with status 0
// when the save went through, 1 (the cause on standard error) when it did not.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "machine/files.h"
#include "platform/headless_backend.h"
#include "screens/records.h"
#include "soak/save_rounds.h"

namespace {

void holdStill(const char*, const char*) {
    std::cout << "held" << std::endl;
    char go = 0;
    if (::read(STDIN_FILENO, &go, 1) != 1) std::exit(3);
}

int race(const char* folder, const std::string& text, const std::string& step) {
    static FileOps ops = systemFileOps();
    (step == "created" ? ops.afterCreate : ops.beforeRename) = holdStill;
    setFileOpsForTesting(&ops);
    Machine m(makeHeadlessBackend(), MachineSetup{}, DataFolder::onDisk(folder, ""));
    std::string error;
    if (!m.saveFile(kRecordsFile, text, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "race") == 0) return race(argv[2], argv[3], argv[4]);
    if (argc != 3) {
        std::cerr << "usage: moxyl_save_loop FOLDER FIRST_ROUND\n";
        return 2;
    }
    const int64_t first = std::strtoll(argv[2], nullptr, 10);
    Machine m(makeHeadlessBackend(), MachineSetup{}, DataFolder::onDisk(argv[1], ""));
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
