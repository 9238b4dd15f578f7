// moxyl --user-data: the data folder under HOME or XDG_DATA_HOME, made on first
// use, never overwritten, and a clear refusal without a HOME.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scenario/harness.h"
#include "screens/options.h"
#include "screens/records.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder that stands for a user's home; the program starts in `start`.
class UserData : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "home");
        fs::create_directories(root / "start");
        std::ofstream(root / "start" / "play.keys") << "seed 3\nclock 43200\nt20 enter\nf10 esc\n";
    }

    // Runs moxyl with the environment `env` (assignments for env(1), "-u NAME" to unset).
    Outcome run(const std::string& env, const std::string& args) {
        return runIn((root / "start").string(),
                     "env -u XDG_DATA_HOME " + env + " " + shellQuote(MOXYL_BINARY) + " " + args);
    }
    std::string home() const { return shellQuote((root / "home").string()); }

    ScratchFolder folder{"user-data"};
    const fs::path& root = folder.path();
};

TEST_F(UserData, AFirstRunMakesTheFolderUnderHomeWithTheInitialFilesAndPlaysThere) {
    Outcome r = run("HOME=" + home(), "--user-data --headless --script play.keys --trace trace.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    fs::path folder = root / "home" / ".local" / "share" / "moxyl";
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    // The options screen's Enter saved the settings there, as they were.
    EXPECT_EQ(readBytes((folder / kSettingsFile).string()), freshSettingsFile());
    EXPECT_EQ(readBytes((folder / kRecordsFile).string()), freshRecordsFile());
    // The script and the trace named on the command line stay in the start folder.
    EXPECT_TRUE(fs::exists(root / "start" / "trace.jsonl"));
    EXPECT_FALSE(fs::exists(folder / "trace.jsonl"));
    EXPECT_FALSE(fs::exists(root / "start" / kRecordsFile));
    EXPECT_NE(r.out.find("Thanks for riding"), std::string::npos) << r.out;
}

TEST_F(UserData, KeptFilesAreNeverOverwritten) {
    fs::path folder = root / "home" / ".local" / "share" / "moxyl";
    fs::create_directories(folder);
    std::ofstream(folder / kSettingsFile, std::ios::binary) << "5\r\n146\r\n";
    Outcome r = run("HOME=" + home(), "--user-data --headless --script play.keys --trace trace.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes((folder / kSettingsFile).string()), "5\r\n146\r\n");
    EXPECT_EQ(readBytes((folder / kRecordsFile).string()), freshRecordsFile());
    std::istringstream trace(readBytes((root / "start" / "trace.jsonl").string()));
    std::string first;
    ASSERT_TRUE(std::getline(trace, first));
    // Speed 5 from the kept file, Simulation from its second line.
    EXPECT_NE(first.find("\"frameDelay\":5"), std::string::npos) << first;
    EXPECT_NE(first.find("\"gameMode\":1"), std::string::npos) << first;
}

TEST_F(UserData, AnAbsoluteXdgDataHomeWinsAndARelativeOneIsIgnored) {
    fs::path data = root / "data";
    Outcome absolute = run("HOME=" + home() + " XDG_DATA_HOME=" + shellQuote(data.string()), "--user-data --init");
    ASSERT_EQ(absolute.status, 0) << absolute.err;
    EXPECT_TRUE(fs::exists(data / "moxyl" / kRecordsFile));
    EXPECT_FALSE(fs::exists(root / "home" / ".local"));

    Outcome relative = run("HOME=" + home() + " XDG_DATA_HOME=data", "--user-data --init");
    ASSERT_EQ(relative.status, 0) << relative.err;
    EXPECT_TRUE(fs::exists(root / "home" / ".local" / "share" / "moxyl" / kSettingsFile));
    EXPECT_FALSE(fs::exists(root / "start" / "data"));
}

TEST_F(UserData, WithoutHomeTheProgramSaysWhyAndWritesNothing) {
    Outcome r = run("-u HOME", "--user-data --headless --script play.keys");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--user-data: HOME is not set"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(root / "start" / kRecordsFile));
}

TEST_F(UserData, AFileWhereTheFolderShouldBeIsRefused) {
    fs::create_directories(root / "home" / ".local");
    std::ofstream(root / "home" / ".local" / "share") << "not a folder";
    Outcome r = run("HOME=" + home(), "--user-data --headless --script play.keys");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;
}

}  // namespace
