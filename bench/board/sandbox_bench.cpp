// What the board's sandbox costs a verification: `moxyl --verify FILE` run plainly (fork,
// exec, wait) beside the same run through runSandboxed under each isolation this machine
// allows, the lines taking turns round after round so that a busy machine weighs on all of
// them alike. Prints the median of the rounds' means, in milliseconds a run, and each
// isolation's ratio to the plain run (the goal: at most 1.5x).
//
//   moxyl_board_bench MOXYL RECORDING... [--rounds N] [--runs N]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "board/sandbox.h"

namespace {

using Clock = std::chrono::steady_clock;

// `moxyl --verify file` with no sandbox at all, its outputs thrown away.
bool verifyPlainly(const std::string& moxyl, const std::string& file) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
        execl(moxyl.c_str(), moxyl.c_str(), "--verify", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool verifySandboxed(board::Isolation isolation, const std::string& moxyl, const std::string& keys) {
    board::SandboxLimits limits;
    // A sanitizer build cannot run under an address-space limit.
    if (std::getenv("ASAN_OPTIONS")) limits.memoryBytes = 0;
    board::ChildResult r = board::runSandboxed(isolation, moxyl, {"--verify"}, keys, limits);
    return r.started && r.exitStatus == 0 && r.out.find("\"verdict\":\"verified\"") != std::string::npos;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    int rounds = 7, runs = 20;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if ((words[i] == "--rounds" || words[i] == "--runs") && i + 1 < words.size()) {
            int& count = words[i] == "--rounds" ? rounds : runs;
            count = std::max(1, std::atoi(words[i + 1].c_str()));
            ++i;
        } else {
            files.push_back(words[i]);
        }
    }
    if (files.size() < 2) {
        std::fprintf(stderr, "usage: moxyl_board_bench MOXYL RECORDING... [--rounds N] [--runs N]\n");
        return 2;
    }
    const std::string moxyl = files.front();
    files.erase(files.begin());

    struct Line {
        std::string name;
        std::function<bool(const std::string& file, const std::string& keys)> verify;
    };
    std::vector<Line> lines = {{"moxyl --verify alone", [&](const std::string& file, const std::string&) {
                                    return verifyPlainly(moxyl, file);
                                }}};
    for (board::Isolation i : {board::Isolation::bubblewrap, board::Isolation::namespaces,
                               board::Isolation::seccomp}) {
        std::string why;
        if (!board::isolationWorks(i, why)) {
            std::printf("%s: not to be had here (%s)\n", board::isolationName(i), why.c_str());
            continue;
        }
        lines.push_back({std::string("through the sandbox, ") + board::isolationName(i),
                         [i, &moxyl](const std::string&, const std::string& keys) {
                             return verifySandboxed(i, moxyl, keys);
                         }});
    }

    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "%s: cannot read it\n", file.c_str());
            return 1;
        }
        const std::string keys = bytes.str();
        std::vector<std::vector<double>> means(lines.size());
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t l = 0; l < lines.size(); ++l) {
                auto start = Clock::now();
                for (int run = 0; run < runs; ++run) {
                    if (!lines[l].verify(file, keys)) {
                        std::fprintf(stderr, "%s: %s did not verify it\n", file.c_str(),
                                     lines[l].name.c_str());
                        return 1;
                    }
                }
                std::chrono::duration<double, std::milli> took = Clock::now() - start;
                means[l].push_back(took.count() / runs);
            }
        }
        std::printf("%s (%d rounds of %d runs each, medians):\n", file.c_str(), rounds, runs);
        const double alone = median(means[0]);
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const double m = median(means[l]);
            if (l == 0)
                std::printf("  %-40s %7.2f ms a run\n", lines[l].name.c_str(), m);
            else
                std::printf("  %-40s %7.2f ms a run  %.2fx (goal at most 1.5x)\n", lines[l].name.c_str(),
                            m, m / alone);
        }
    }
    return 0;
}
