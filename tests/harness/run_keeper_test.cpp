// The run keeper's setting: how many recordings runs/ keeps, and when it deletes none.
#include "harness/run_keeper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_backend.h"
#include "file_faults.h"
#include "machine/files.h"
#include "platform/headless_backend.h"
#include "scratch_folder.h"

namespace {

struct KeptSetting {
    const char* text;  // nullptr: no file
    int keep;
    bool dropOld;         // false: a doubt, nothing is deleted
    const char* warning;  // "" for none
};

// gtest picks this up by argument-dependent lookup when it names a failing row. The null check is
// needed because streaming a null char pointer is undefined.
void PrintTo(const KeptSetting& k, std::ostream* os) {
    *os << '"' << (k.text ? k.text : "(none)") << '"';
}

class RunsKeptSetting : public testing::TestWithParam<KeptSetting> {};

TEST_P(RunsKeptSetting, ReadsTheSettingOrDeletesNothingWithAWarning) {
    ScratchFolder folder("runs-kept");
    std::string path = (folder.path() / "runs.txt").string();
    if (GetParam().text) std::ofstream(path, std::ios::binary) << GetParam().text;
    std::string warning;
    RunsKept kept = readRunsKept(path, warning);
    EXPECT_EQ(kept.keep, GetParam().keep);
    EXPECT_EQ(kept.dropOld, GetParam().dropOld);
    if (GetParam().warning[0] == '\0') {
        EXPECT_EQ(warning, "");
    } else {
        EXPECT_NE(warning.find(GetParam().warning), std::string::npos) << warning;
        EXPECT_EQ(warning.rfind(path, 0), 0u) << warning;  // names the file
        EXPECT_NE(warning.find("no recording in runs/ is deleted"), std::string::npos) << warning;
    }
    // A missing setting is written with the default, for the player to find.
    if (!GetParam().text) EXPECT_EQ(readRunsKept(path, warning).keep, kDefaultRunsKept);
    if (!GetParam().text) EXPECT_NE(readBytes(path).find("keep 20\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RunsKeptSetting,
    testing::Values(KeptSetting{nullptr, 20, true, ""}, KeptSetting{"keep 5\n", 5, true, ""},
                    KeptSetting{"# a comment\r\n\r\nkeep 0  # none\r\n", 0, true, ""},
                    KeptSetting{"keep 10000", 10000, true, ""},
                    KeptSetting{"keep 7\nkeep 7\n", 7, true, ""},
                    KeptSetting{"keep 10001\n", 20, false, ":1: expected 'keep N'"},
                    KeptSetting{"\nkeep -1\n", 20, false, ":2: expected 'keep N'"},
                    KeptSetting{"keep\n", 20, false, "expected 'keep N'"},
                    KeptSetting{"keeper 5\n", 20, false, "expected 'keep N'"},
                    KeptSetting{"keep 5 runs\n", 20, false, "expected 'keep N'"},
                    KeptSetting{"KEEP 500\n", 20, false, "found 'KEEP 500'"},
                    KeptSetting{"keep\t500\n", 20, false, "expected 'keep N'"},
                    KeptSetting{"keep +5\n", 20, false, "expected 'keep N'"},
                    KeptSetting{"keep 0x10\n", 20, false, "expected 'keep N'"},
                    KeptSetting{"keep 5\nkeep 500\n", 20, false, ":2: a second 'keep'"}));

// A setting too large to be one, or a folder in its place: nothing is deleted either.
TEST(RunsKeptSetting, AFileThatCannotBeReadDeletesNothing) {
    ScratchFolder folder("runs-kept");
    const std::string junk = (folder.path() / "junk.txt").string();
    std::ofstream(junk, std::ios::binary) << std::string(5 << 20, 'x');
    const std::string inPlace = (folder.path() / "runs.txt").string();
    std::filesystem::create_directory(inPlace);
    for (const std::string& path : {junk, inPlace}) {
        std::string warning;
        RunsKept kept = readRunsKept(path, warning);
        EXPECT_FALSE(kept.dropOld) << path;
        EXPECT_EQ(warning.rfind(path, 0), 0u) << warning;
    }
}

// A run's file appears with its first lines, or not at all: a disk that fills up (or
// takes nothing) during them leaves no file in runs/, not an empty one that would play
// without a seed, and the game plays on.
TEST(RunKeeperRecording, AFirstWriteThatFailsLeavesNoFile) {
    for (long room : {0L, 5L}) {
        ScratchFolder folder("run-keeper");
        const DiskFillsAfter full(room);
        MachineSetup setup;
        setup.firstSeed = 7;
        Recorder recorder(RecorderSetup{}, setup);
        testing::internal::CaptureStderr();
        RunKeeper keeper(recorder, folder.path().string(), RunsKept{}, setup, {});
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_EQ(keeper.file(), "");
        EXPECT_NE(warning.find("cannot write the recording: No space left on device"),
                  std::string::npos)
            << warning;
        const auto runs = folder.path() / kRunsFolder;
        EXPECT_TRUE(std::filesystem::is_empty(runs)) << "room for " << room << " bytes";
    }
}

}  // namespace
