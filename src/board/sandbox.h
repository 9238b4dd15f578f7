// A child process with no way out: the verifier runs each recording in one. It gets CPU,
// memory, file-size and open-file limits, a wall-clock kill, no network, an empty private
// folder as its current folder, nothing on standard input and no privileges; its two
// outputs come back, each cut at a limit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace board {

// How the child is kept off the network and out of the system, best first:
//   bubblewrap: bwrap's namespaces (user, network, pid, ipc, uts, mounts), read-only /usr,
//               and the allow-list below; one sandbox is kept for each verifier and forks
//               each run inside it (sandbox_host.h)
//   namespaces: the allow-list below, in a new user and network namespace by unshare(2)
//   seccomp:    no namespaces to be had: a libseccomp allow-list of system calls (no sockets,
//               no processes, no signals, files opened for reading only)
// Without bubblewrap the child sees the server's files: as root it becomes nobody, and
// a server of another user should run as one of its own, with nothing else to read.
enum class Isolation { bubblewrap, namespaces, seccomp };

const char* isolationName(Isolation i);
bool parseIsolation(const std::string& name, Isolation& out);

// The best isolation this machine allows (each is tried with a child that runs `true`),
// and a line that says why the better ones are not to be had.
Isolation probeIsolation(std::string& note);
// Whether `i` works here; the reason when not.
bool isolationWorks(Isolation i, std::string& why);

struct SandboxLimits {
    int cpuSeconds = 20;
    int wallSeconds = 30;
    std::size_t memoryBytes = std::size_t{1} << 30;  // address space; 0: none (sanitizer builds)
    std::size_t fileBytes = std::size_t{1} << 20;    // the largest file it may write
    int openFiles = 64;
    std::size_t outputBytes = std::size_t{1} << 20;  // each of stdout and stderr
};

struct ChildResult {
    bool started = false;  // false: fork or exec failed; `error` says why
    std::string error;
    int exitStatus = -1;     // when it exited
    int signal = 0;          // when a signal ended it
    bool timedOut = false;   // killed at the wall-clock limit
    bool outputCut = false;  // wrote more than outputBytes on one of its outputs
    std::string out, err;
};

// Runs `program` with `args` and then the path of a read-only file holding `input`, in an
// empty private folder of its own; both are removed afterwards.
ChildResult runSandboxed(Isolation isolation, const std::string& program,
                         const std::vector<std::string>& args, const std::string& input,
                         const SandboxLimits& limits);

// Inside a kept bubblewrap sandbox (moxyl-board-host): runs one child as runSandboxed does,
// under the allow-list, in a private folder of the sandbox's own /tmp.
ChildResult runInsideHost(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const SandboxLimits& limits);

// Words as exec takes them: pointers into `words`, then a null.
std::vector<char*> execWords(std::vector<std::string>& words);

// The environment of what the sandbox starts: PATH, LC_ALL and a sanitizer build's options
// (under the allow-list without the leak check, which the allow-list cannot let work).
std::vector<std::string> sandboxEnvironment(bool underAllowList);

// The program `name` in a folder of PATH given as an absolute path; empty if none.
std::string findInPath(const std::string& name);

// The text of a signal, "SIGSEGV" and the like.
std::string signalName(int signal);

}  // namespace board
