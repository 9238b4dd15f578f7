// A home of a test's own for the kept runs: a user data folder (made with its files), a
// start folder the program runs in, and a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/harness.h"

// A recorded game of tests/scenario/replays.
inline std::string committedReplay(const std::string& name) {
    return std::string(MOXYL_SOURCE_DIR) + "/tests/scenario/replays/" + name + ".keys";
}

class KeptRuns : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root / "start");
        std::filesystem::create_directories(root / "tmp");
        ASSERT_EQ(run("--user-data --init").status, 0);
    }

    Outcome run(const std::string& args) {
        return runIn((root / "start").string(),
                     "env XDG_DATA_HOME=" + shellQuote((root / "xdg").string()) +
                         " TMPDIR=" + shellQuote((root / "tmp").string()) + " " +
                         shellQuote(MOXYL_BINARY) + " " + args);
    }

    // Writes a script into the start folder and gives its name.
    std::string script(const std::string& name, const std::string& text) {
        std::ofstream(root / "start" / name, std::ios::binary) << text;
        return name;
    }

    std::vector<nlohmann::json> trace(const std::string& name) const {
        std::vector<nlohmann::json> passes;
        std::istringstream lines(readBytes((root / "start" / name).string()));
        for (std::string line; std::getline(lines, line);) {
            passes.push_back(nlohmann::json::parse(line));
        }
        return passes;
    }

    // A file of the start folder, or of runs/ ("runs/NAME").
    std::string read(const std::string& name) const {
        return readBytes(
            (name.starts_with("runs/") ? data / name : root / "start" / name).string());
    }

    // Plays a committed recording in the user data folder with these settings, its trace
    // into the start folder's `trace`; extra arguments after it.
    void playInUserData(const std::string& keys, const std::string& settings,
                        const std::string& traceFile, const std::string& extra = "") {
        std::ofstream(data / "rqvtpz.ini", std::ios::binary) << settings;
        Outcome r = run("--user-data --headless --script " + shellQuote(committedReplay(keys)) +
                        " --trace " + traceFile + (extra.empty() ? "" : " " + extra));
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // The one recording of the program in runs/.
    std::string keptRun() const {
        for (const auto& e : std::filesystem::directory_iterator(data / "runs")) {
            if (e.path().filename().string().starts_with("run-"))
                return readBytes(e.path().string());
        }
        return "";
    }

    ScratchFolder folder{"proof"};
    const std::filesystem::path& root = folder.path();
    std::filesystem::path data = root / "xdg" / "moxyl";
};
