// The sandbox against a hostile verifier (tests/board/hostile_verifier.cpp), under each
// isolation this machine allows: whatever it does, the run is not verified and the reason
// names what happened.
#include "board/sandbox.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "board/verdict.h"

using board::Isolation;

namespace {

struct Hostile {
    const char* mode;
    const char* reason;  // a part of the reason the run is rejected with
};

void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.mode;
}

}  // namespace

namespace board {
void PrintTo(Isolation i, std::ostream* os) {
    *os << isolationName(i);
}
}  // namespace board

namespace {

class SandboxAgainst : public testing::TestWithParam<std::tuple<Isolation, Hostile>> {
protected:
    void SetUp() override {
        std::string why;
        if (!board::isolationWorks(std::get<0>(GetParam()), why))
            GTEST_SKIP() << board::isolationName(std::get<0>(GetParam())) << ": " << why;
    }
};

board::SandboxLimits tight() {
    board::SandboxLimits l;
    l.cpuSeconds = 1;
    l.wallSeconds = 3;
    l.memoryBytes = std::size_t{256} << 20;
    l.fileBytes = std::size_t{1} << 20;
    l.outputBytes = std::size_t{1} << 20;
    return l;
}

// A listener on loopback that the child must never reach.
struct Listener {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int port = 0;
    Listener() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 4);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
    bool reached() {
        int c = accept(fd, nullptr, nullptr);
        if (c >= 0) close(c);
        return c >= 0;
    }
};

// Whether this process has had a SIGUSR1 from the child since the test began.
volatile std::sig_atomic_t signalled = 0;

TEST_P(SandboxAgainst, RejectsTheRunAndSaysWhy) {
    auto [isolation, hostile] = GetParam();
    Listener listener;
    signalled = 0;
    struct sigaction heard {}, before{};
    heard.sa_handler = [](int) { signalled = 1; };
    sigaction(SIGUSR1, &heard, &before);
    std::string input = hostile.mode;
    if (input == "socket") input += " " + std::to_string(listener.port);
    if (input == "signal") input += " " + std::to_string(getpid());
    board::SandboxLimits limits = tight();
    board::ChildResult child =
        board::runSandboxed(isolation, HOSTILE_VERIFIER, {"--verify"}, input + "\n", limits);
    ASSERT_TRUE(child.started) << child.error;
    board::Outcome o = board::judge(child, limits);
    EXPECT_FALSE(o.verified);
    EXPECT_NE(o.reason.find(hostile.reason), std::string::npos)
        << "reason: " << o.reason << "\nstderr: " << child.err;
    EXPECT_FALSE(listener.reached());
    EXPECT_EQ(signalled, 0) << "the child's signal reached the process that started it";
    sigaction(SIGUSR1, &before, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, SandboxAgainst,
    testing::Combine(
        testing::Values(Isolation::bubblewrap, Isolation::namespaces, Isolation::seccomp),
        testing::Values(Hostile{"loop", "CPU limit"}, Hostile{"sleep", "did not finish within 3 s"},
                        Hostile{"crash", "crashed (SIGSEGV)"}, Hostile{"eat", "out of memory"},
                        Hostile{"write", ""}, Hostile{"socket", ""}, Hostile{"signal", ""},
                        Hostile{"spew", "output limit"}, Hostile{"lie", "disagree"},
                        Hostile{"lines", "without its one line"})),
    [](const auto& info) {
        return std::string(board::isolationName(std::get<0>(info.param))) + "_" +
               std::get<1>(info.param).mode;
    });

class SandboxFolder : public testing::TestWithParam<Isolation> {};

// Its folder is empty and its own, its input ends at once, its limits are set, and it is
// nobody (a root server's child becomes nobody before any namespace).
TEST_P(SandboxFolder, IsEmptyWithNoInputAndTheLimitsSet) {
    std::string why;
    if (!board::isolationWorks(GetParam(), why)) GTEST_SKIP() << why;
    board::SandboxLimits limits = tight();
    board::ChildResult child =
        board::runSandboxed(GetParam(), HOSTILE_VERIFIER, {"--verify"}, "look\n", limits);
    ASSERT_TRUE(child.started) << child.error;
    EXPECT_EQ(child.exitStatus, 0) << child.err;
    EXPECT_NE(child.out.find("entries=[] stdin=0 "), std::string::npos) << child.out;
    EXPECT_NE(child.out.find("cpu=1 files=64 session="), std::string::npos) << child.out;
    // Not this process's session, whose terminal (if it has one) the child could write into.
    EXPECT_EQ(child.out.find("session=" + std::to_string(getsid(0)) + " "), std::string::npos)
        << child.out;
    if (GetParam() != Isolation::bubblewrap) {
        EXPECT_EQ(child.out.find("uid=0 "), std::string::npos) << child.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Isolations, SandboxFolder,
                         testing::Values(Isolation::bubblewrap, Isolation::namespaces,
                                         Isolation::seccomp),
                         [](const auto& info) { return board::isolationName(info.param); });

// The bwrap processes this process started: the kept sandboxes.
std::set<pid_t> sandboxes() {
    std::set<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string pid, comm, state;
        pid_t parent = 0;
        if (in >> pid >> comm >> state >> parent && comm == "(bwrap)" && parent == getpid())
            found.insert(std::stoi(pid));
    }
    return found;
}

// One sandbox serves run after run: each starts in an empty folder with nothing left of the
// runs before it, none of them (whatever it does) ends the sandbox, and a sandbox killed
// between runs is replaced without the next run noticing.
TEST(KeptSandbox, StartsEachRunAfreshSurvivesItsRunsAndIsReplacedWhenItEnds) {
    std::string why;
    if (!board::isolationWorks(Isolation::bubblewrap, why)) GTEST_SKIP() << why;
    board::SandboxLimits limits = tight();
    auto look = [&] {
        board::ChildResult child =
            board::runSandboxed(Isolation::bubblewrap, HOSTILE_VERIFIER, {"--verify"}, "look\n", limits);
        EXPECT_TRUE(child.started) << child.error;
        EXPECT_EQ(child.exitStatus, 0) << child.err;
        return child.out;
    };
    EXPECT_NE(look().find("entries=[] "), std::string::npos);
    const std::set<pid_t> kept = sandboxes();
    ASSERT_EQ(kept.size(), 1u);
    for (const char* mode : {"write", "signal 1", "crash", "spew", "eat", "sleep"}) {
        limits.wallSeconds = std::string(mode) == "sleep" ? 1 : 3;
        board::ChildResult child = board::runSandboxed(Isolation::bubblewrap, HOSTILE_VERIFIER,
                                                       {"--verify"}, std::string(mode) + "\n", limits);
        EXPECT_TRUE(child.started) << mode << ": " << child.error;
        EXPECT_FALSE(board::judge(child, limits).verified) << mode;
        EXPECT_EQ(sandboxes(), kept) << mode;
    }
    limits = tight();
    // Only its own folder in the sandbox's /tmp, and nothing in it.
    std::string seen = look();
    EXPECT_NE(seen.find("entries=[] "), std::string::npos) << seen;
    EXPECT_NE(seen.find(" above=1\n"), std::string::npos) << seen;
    EXPECT_EQ(sandboxes(), kept);

    for (pid_t pid : kept) kill(pid, SIGKILL);
    EXPECT_NE(look().find("entries=[] "), std::string::npos);
    std::set<pid_t> now = sandboxes();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(*now.begin(), *kept.begin());
}

// The private folder goes when the child is done, even when it was killed.
TEST(Sandbox, LeavesNoFolderBehind) {
    std::string tmp = testing::TempDir() + "board-sandbox-tmp";
    std::filesystem::create_directories(tmp);
    std::string old = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    std::string note;
    Isolation isolation = board::probeIsolation(note);
    board::SandboxLimits limits = tight();
    limits.wallSeconds = 1;
    board::runSandboxed(isolation, HOSTILE_VERIFIER, {"--verify"}, "sleep\n", limits);
    board::runSandboxed(isolation, HOSTILE_VERIFIER, {"--verify"}, "write\n", limits);
    if (old.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", old.c_str(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    std::filesystem::remove_all(tmp);
}

}  // namespace
