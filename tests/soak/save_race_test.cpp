// Two copies of the game in one folder saving the records at the same moment: each is
// held at a step of its save (tools/save_loop.cpp, race mode) and let go in turn, so the
// steps interleave exactly as the case says, without sleeps. Both saves go through, the
// file holds one copy's content whole (the one that renamed last), and no temporary file
// is left.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "scratch_folder.h"
#include "screens/records.h"
#include "temporary_files.h"

namespace {

// One copy of the save loop in race mode, held at `step` of its one save.
struct Saver {
    pid_t pid = -1;
    int toChild = -1;    // a byte lets it go on
    int fromChild = -1;  // "held" once it holds

    Saver(const std::string& dir, const std::string& text, const char* step) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
            ::execl(MOXYL_SAVE_LOOP, MOXYL_SAVE_LOOP, "race", dir.c_str(), text.c_str(), step,
                    nullptr);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild = in[1];
        fromChild = out[0];
    }
    ~Saver() {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(toChild);
        ::close(fromChild);
    }
    // True once the copy holds at its step (30 s at most: a fault fails, never hangs).
    bool held() {
        pollfd ready{fromChild, POLLIN, 0};
        char buffer[8] = {};
        return ::poll(&ready, 1, 30000) == 1 && ::read(fromChild, buffer, sizeof buffer) > 0;
    }
    // Lets it go on and returns its exit status once it ends (-1: it did not end).
    int finish() {
        if (::write(toChild, "g", 1) != 1) return -1;
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::poll(nullptr, 0, 10);
        }
        return -1;
    }
};

struct Race {
    const char* name;
    const char* stepA;  // where copy A holds
    const char* stepB;  // where copy B holds
    bool aGoesFirst;
};

void PrintTo(const Race& race, std::ostream* out) {
    *out << race.name;
}

class SaveRace : public testing::TestWithParam<Race> {};

TEST_P(SaveRace, LeavesOneCopysFileWholeAndBothSavesGoThrough) {
    const Race& race = GetParam();
    ScratchFolder folder{"race"};
    const std::string dir = folder.path().string();
    const std::string old = "the records before\n";
    { std::ofstream(folder.path() / kRecordsFile, std::ios::binary) << old; }
    // A's content is long and B's short: a mixture, or one cut by the other, shows.
    const std::string textA(4000, 'a');
    const std::string textB = "records of copy B\n";
    Saver a(dir, textA, race.stepA);
    ASSERT_TRUE(a.held()) << "copy A never held";
    Saver b(dir, textB, race.stepB);
    ASSERT_TRUE(b.held()) << "copy B never held";
    // Both hold now: A has its temporary file (written, if at "written"), B its own.
    Saver& first = race.aGoesFirst ? a : b;
    Saver& second = race.aGoesFirst ? b : a;
    EXPECT_EQ(first.finish(), 0) << "the first copy's save failed";
    EXPECT_EQ(second.finish(), 0) << "the second copy's save failed";
    EXPECT_EQ(readBytes(dir + "/" + kRecordsFile), race.aGoesFirst ? textB : textA);
    EXPECT_EQ(temporaryFilesIn(folder.path(), kRecordsFile), std::vector<std::string>{});
}

// With one temporary name for every copy, "A written, B created" emptied the records:
// B's open cut A's temporary file, and A renamed the empty file over the records.
INSTANTIATE_TEST_SUITE_P(
    Interleavings, SaveRace,
    testing::Values(Race{"AWrittenBCreatedAFirst", "written", "created", true},
                    Race{"AWrittenBCreatedBFirst", "written", "created", false},
                    Race{"BothWrittenAFirst", "written", "written", true},
                    Race{"BothWrittenBFirst", "written", "written", false},
                    Race{"BothCreatedAFirst", "created", "created", true}),
    [](const testing::TestParamInfo<Race>& info) { return std::string(info.param.name); });

}  // namespace
