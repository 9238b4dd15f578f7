// The real program and the files around it: data files that are not files, outputs
// that name a data file, outputs on a full disk, temporary files left by a crash, and
// a script whose last key comes at a pass after its last tick.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "scenario/harness.h"
#include "temporary_files.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;  // 124: it did not end within the timeout
    std::string out, err;
};

// moxyl with `args` in the folder, ended after 20 s: a regression that hangs fails.
Ran runIn(const GameFolder& folder, const std::string& args) {
    std::string command = "cd " + shellQuote(folder.path("")) + " && timeout -k 5 20 " +
                          shellQuote(MOXYL_BINARY) + " " + args + " >stdout.txt 2>stderr.txt";
    int raw = std::system(command.c_str());
    Ran ran;
    ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ran.out = folder.read("stdout.txt");
    ran.err = folder.read("stderr.txt");
    return ran;
}

int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The options screen takes Enter at tick 20 and the bike rides on for over a thousand
// passes, three ticks each.
const std::string kStart = "seed 1\nclock 43200\nt20 enter\nf5-12 space\n";

// --- Data files and key scripts that are not regular files ---------------------------

struct NotAFile {
    const char* name;
    const char* file;  // made into what the case says
    std::function<void(const std::string&)> make;
    int status;
    const char* said;
};

void PrintTo(const NotAFile& c, std::ostream* os) {
    *os << c.name;
}

class NotARegularFile : public testing::TestWithParam<NotAFile> {};

TEST_P(NotARegularFile, IsRefusedAtOnceInOneLineAndNothingIsWritten) {
    const NotAFile& c = GetParam();
    GameFolder folder;
    folder.write("play.keys", kStart);
    const std::string records = folder.read("bikehigh.sco");
    const std::string settings = folder.read("rqvtpz.ini");
    fs::remove(folder.path(c.file));
    c.make(folder.path(c.file));
    Ran ran = runIn(folder, "--headless --script play.keys");
    EXPECT_EQ(ran.status, c.status) << "124: it hung\n" << ran.err;
    EXPECT_EQ(ran.err, std::string("moxyl: ") + c.said + "\n");
    EXPECT_EQ(lines(ran.err), 1);
    if (std::string(c.file) != "bikehigh.sco") EXPECT_EQ(folder.read("bikehigh.sco"), records);
    if (std::string(c.file) != "rqvtpz.ini") EXPECT_EQ(folder.read("rqvtpz.ini"), settings);
}

void makeFifo(const std::string& p) {
    ::mkfifo(p.c_str(), 0644);
}
void makeFolder(const std::string& p) {
    fs::create_directory(p);
}
void linkToZero(const std::string& p) {
    fs::create_symlink("/dev/zero", p);
}
void linkToRandom(const std::string& p) {
    fs::create_symlink("/dev/urandom", p);
}

// What a data file's message ends with.
#define HINT ". `moxyl --init` creates a fresh one when it is missing."

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotARegularFile,
    testing::Values(
        NotAFile{"RecordsAFolder", "bikehigh.sco", makeFolder, 1,
                 "bikehigh.sco: cannot read the records file: it is a folder, not a file" HINT},
        NotAFile{"RecordsANamedPipe", "bikehigh.sco", makeFifo, 1,
                 "bikehigh.sco: cannot read the records file: it is a named pipe, not a file" HINT},
        NotAFile{"RecordsALinkToZero", "bikehigh.sco", linkToZero, 1,
                 "bikehigh.sco: cannot read the records file: it is a link to a device, not a "
                 "file" HINT},
        NotAFile{"RecordsALinkToRandom", "bikehigh.sco", linkToRandom, 1,
                 "bikehigh.sco: cannot read the records file: it is a link to a device, not a "
                 "file" HINT},
        NotAFile{"SettingsANamedPipe", "rqvtpz.ini", makeFifo, 1,
                 "rqvtpz.ini: cannot read the settings file: it is a named pipe, not a file" HINT},
        NotAFile{"ScriptAFolder", "play.keys", makeFolder, 2,
                 "play.keys: cannot read the key script: it is a folder, not a file"},
        NotAFile{"ScriptANamedPipe", "play.keys", makeFifo, 2,
                 "play.keys: cannot read the key script: it is a named pipe, not a file"},
        NotAFile{"ScriptALinkToZero", "play.keys", linkToZero, 2,
                 "play.keys: cannot read the key script: it is a link to a device, not a file"}),
    [](const testing::TestParamInfo<NotAFile>& info) { return std::string(info.param.name); });

// --- Outputs that name a data file ------------------------------------------------------

struct Naming {
    const char* name;
    std::function<void(const GameFolder&)> prepare;
    const char* args;
    const char* said;
};

void PrintTo(const Naming& c, std::ostream* os) {
    *os << c.name;
}

class OutputNamingADataFile : public testing::TestWithParam<Naming> {};

TEST_P(OutputNamingADataFile, IsRefusedWithStatus2AndTouchesNothing) {
    const Naming& c = GetParam();
    GameFolder folder;
    c.prepare(folder);
    const std::string records = folder.read("bikehigh.sco");
    const std::string settings = folder.read("rqvtpz.ini");
    Ran ran = runIn(folder, std::string("--headless --max-ticks 50 ") + c.args);
    EXPECT_EQ(ran.status, 2) << ran.err;
    EXPECT_EQ(ran.err, std::string("moxyl: ") + c.said +
                           ", which the game reads and saves; name another file\n");
    EXPECT_EQ(folder.read("bikehigh.sco"), records);
    EXPECT_EQ(folder.read("rqvtpz.ini"), settings);
}

void nothing(const GameFolder&) {}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputNamingADataFile,
    testing::Values(
        Naming{"RecordingAsTheRecords", nothing, "--record bikehigh.sco",
               "--record bikehigh.sco: that is the records file (bikehigh.sco)"},
        Naming{"TraceAsTheSettings", nothing, "--trace ./rqvtpz.ini",
               "--trace ./rqvtpz.ini: that is the settings file (rqvtpz.ini)"},
        Naming{"TraceByAnotherPath",
               [](const GameFolder& f) { fs::create_directory(f.path("sub")); },
               "--trace sub/../bikehigh.sco",
               "--trace sub/../bikehigh.sco: that is the records file (bikehigh.sco)"},
        Naming{"ScreenshotThroughALink",
               [](const GameFolder& f) { fs::create_symlink("bikehigh.sco", f.path("shot.png")); },
               "--shot t10:shot.png", "--shot shot.png: that is the records file (bikehigh.sco)"},
        Naming{
            "RecordingAsAHardLink",
            [](const GameFolder& f) { fs::create_hard_link(f.path("rqvtpz.ini"), f.path("keys")); },
            "--record keys", "--record keys: that is the settings file (rqvtpz.ini)"},
        Naming{"TraceAsTheKeyboardMap",
               [](const GameFolder& f) { f.write("keyboard.txt", "z = h\n"); },
               "--trace keyboard.txt",
               "--trace keyboard.txt: that is the keyboard map (keyboard.txt)"},
        Naming{"RecordingAsRecordsNotYetMade",
               [](const GameFolder& f) { fs::remove(f.path("bikehigh.sco")); },
               "--record bikehigh.sco",
               "--record bikehigh.sco: that is the records file (bikehigh.sco)"}),
    [](const testing::TestParamInfo<Naming>& info) { return std::string(info.param.name); });

// --- Outputs on a full disk -----------------------------------------------------------

struct FullDisk {
    const char* name;
    const char* args;
    const char* said;
};

void PrintTo(const FullDisk& c, std::ostream* os) {
    *os << c.name;
}

class OutputOnAFullDisk : public testing::TestWithParam<FullDisk> {};

// /dev/full answers every write with ENOSPC, as a full disk does.
TEST_P(OutputOnAFullDisk, EndsWithStatus1AndSaysWhichFileAndWhy) {
    GameFolder folder;
    folder.write("play.keys", kStart + "f400 esc\n");
    fs::create_symlink("/dev/full", folder.path("full.png"));
    Ran ran = runIn(folder, std::string("--headless --script play.keys ") + GetParam().args);
    EXPECT_EQ(ran.status, 1) << ran.err;
    EXPECT_NE(
        ran.err.find(std::string("moxyl: ") + GetParam().said + ": No space left on device\n"),
        std::string::npos)
        << ran.err;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputOnAFullDisk,
    testing::Values(
        FullDisk{"Recording", "--record /dev/full", "/dev/full: cannot write the recording"},
        FullDisk{"Trace", "--trace /dev/full", "/dev/full: cannot write the trace"},
        FullDisk{"Screenshot", "--shot f20:full.png", "full.png: cannot write the screenshot"}),
    [](const testing::TestParamInfo<FullDisk>& info) { return std::string(info.param.name); });

// A real full disk: a tmpfs of one page. Only where this test may mount one (root).
TEST(OutputOnATinyDisk, LeavesNoScreenshotCutShortAndATraceOfWholeLines) {
    GameFolder folder;
    const std::string disk = folder.path("disk");
    fs::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{disk};
    folder.write("play.keys", kStart + "f300 esc\n");
    // The title's screenshot is some 9 KB: it does not fit, and nothing is left of it.
    Ran shot = runIn(folder, "--headless --script play.keys --shot t5:disk/title.png");
    EXPECT_EQ(shot.status, 1) << shot.err;
    EXPECT_NE(shot.err.find(
                  "disk/title.png: cannot write the screenshot: cannot write the temporary file "
                  "for disk/title.png: No space left on device"),
              std::string::npos)
        << shot.err;
    EXPECT_FALSE(fs::exists(disk + "/title.png")) << "a screenshot was left cut short";
    EXPECT_EQ(temporaryFilesIn(disk, "title.png"), std::vector<std::string>{});
    // A trace line is some 1,500 bytes: two fit, the third ends the program.
    Ran trace = runIn(folder, "--headless --script play.keys --trace disk/trace.jsonl");
    EXPECT_EQ(trace.status, 1) << trace.err;
    EXPECT_NE(trace.err.find("disk/trace.jsonl: cannot write the trace: No space left on device"),
              std::string::npos)
        << trace.err;
    const std::string lines = folder.read("disk/trace.jsonl");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), '\n') << "the trace ends mid-line";
}

// --- Temporary files left behind --------------------------------------------------------

TEST(LeftBehind, OldTemporaryFilesGoAtTheStartAndFreshOnesStay) {
    GameFolder folder;
    const auto now = fs::file_time_type::clock::now();
    for (const char* name :
         {"bikehigh.sco.tmp-Old001", "rqvtpz.ini.tmp-Old002", "rqvtpz.ini.tmp"}) {
        folder.write(name, "killed mid-save");
        fs::last_write_time(folder.path(name), now - std::chrono::minutes(5));
    }
    folder.write("bikehigh.sco.tmp-New003", "another copy saving now");
    Ran ran = runIn(folder, "--headless --max-ticks 10");
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_FALSE(fs::exists(folder.path("bikehigh.sco.tmp-Old001")));
    EXPECT_FALSE(fs::exists(folder.path("rqvtpz.ini.tmp-Old002")));
    EXPECT_FALSE(fs::exists(folder.path("rqvtpz.ini.tmp")));
    EXPECT_TRUE(fs::exists(folder.path("bikehigh.sco.tmp-New003")));
}

// --- The run's limit follows the last scripted pass ------------------------------------

// The last t-key is at tick 20, so its limit is tick 3620; pass 1300 comes at about
// tick 3940. Its key must still arrive, and the recording of the run must replay to
// the same passes, the same trace, the same end.
TEST(ScriptLimit, AnFKeyAfterTheLastTKeysLimitArrivesAndItsRecordingReplaysTheSame) {
    for (const char* last : {"f1300 esc\n", "f1300 h\n"}) {
        SCOPED_TRACE(last);
        GameFolder folder;
        GameRun original = folder.run(kStart + last, {"--record", "again.keys"});
        ASSERT_EQ(original.status, 0) << original.err;
        ASSERT_GE(original.trace.size(), 1300u);
        EXPECT_GT(original.trace[1299]["tick"].get<int64_t>(), 20 + 3600);
        if (std::string(last) == "f1300 esc\n") {
            EXPECT_EQ(original.trace.back()["end"], "escape");
            EXPECT_EQ(original.trace.size(), 1300u);
        } else {
            // 3,600 ticks after the pass that took the last key (the last pass is cut off
            // by the limit, so the last whole one ends a pass earlier).
            EXPECT_EQ(original.trace[1299]["keyText"], "h");
            EXPECT_GE(original.trace.back()["tick"].get<int64_t>(),
                      original.trace[1299]["tick"].get<int64_t>() + 3600 - 6);
        }
        const std::string recording = folder.read("again.keys");
        EXPECT_NE(recording.find(std::string("\n") + last), std::string::npos) << recording;
        GameRun replay = folder.run(recording);
        ASSERT_EQ(replay.status, 0) << replay.err;
        ASSERT_EQ(replay.trace.size(), original.trace.size());
        EXPECT_EQ(replay.trace, original.trace);
        EXPECT_EQ(replay.err, original.err);
    }
}

}  // namespace
