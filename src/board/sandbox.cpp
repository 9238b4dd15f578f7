#include "board/sandbox.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "board/descriptor.h"
#include "board/sandbox_host.h"

namespace fs = std::filesystem;

namespace board {

namespace {

constexpr uid_t nobody = 65534;

// The system calls a headless program that reads one file and prints its verdict or its
// clip needs (the dynamic loader's, the C and C++ libraries', the sanitizers'); anything
// else fails with EPERM. Files open for reading only; no sockets, no new processes, no
// signals at all (as the server's own user, a signal could reach the server). The clip
// asks for nothing more: the game draws its GIF in memory and writes it to standard
// output, so it creates, renames and removes no file.
const char* const allowedCalls[] = {
    "read",
    "write",
    "readv",
    "writev",
    "pread64",
    "close",
    "fstat",
    "newfstatat",
    "statx",
    "stat",
    "lstat",
    "lseek",
    "mmap",
    "munmap",
    "mprotect",
    "mremap",
    "madvise",
    "brk",
    "rt_sigaction",
    "rt_sigprocmask",
    "rt_sigreturn",
    "sigaltstack",
    "ioctl",
    "access",
    "faccessat",
    "faccessat2",
    "readlink",
    "readlinkat",
    "getcwd",
    "getpid",
    "gettid",
    "getuid",
    "geteuid",
    "getgid",
    "getegid",
    "getppid",
    "getrandom",
    "clock_gettime",
    "clock_getres",
    "clock_nanosleep",
    "nanosleep",
    "gettimeofday",
    "time",
    "uname",
    "arch_prctl",
    "set_tid_address",
    "set_robust_list",
    "rseq",
    "prlimit64",
    "getrlimit",
    "sched_getaffinity",
    "sched_yield",
    "futex",
    "exit",
    "exit_group",
    "execve",
    "execveat",
    "fcntl",
    "dup",
    "dup2",
    "dup3",
    "poll",
    "ppoll",
    "sysinfo",
    "getdents64",
    "prctl",
    "getpgrp",
    "getsid",
    "getresuid",
    "getresgid",
    "sched_getparam",
    "sched_getscheduler",
    // A pipe of its own reaches nothing; a sanitizer build tests its memory through one.
    "pipe",
    "pipe2",
};

// The filter, built once and kept as BPF, so that the child after fork only hands it to
// the kernel (no allocation between fork and exec).
struct Filter {
    std::vector<sock_filter> code;
    sock_fprog program{};
    std::string error;
};

Filter buildFilter() {
    Filter f;
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!ctx) {
        f.error = "seccomp_init failed";
        return f;
    }
    bool ok = true;
    for (const char* name : allowedCalls) {
        int nr = seccomp_syscall_resolve_name(name);
        if (nr == __NR_SCMP_ERROR) continue;  // not on this architecture
        ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 0) == 0;
    }
    // O_TMPFILE holds O_DIRECTORY's bit, which reading a folder sets: only its own bit counts.
    const scmp_datum_t writing =
        O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);
    // The flags are openat's third argument and open's second: none of the writing bits.
    const scmp_arg_cmp openatReads{2, SCMP_CMP_MASKED_EQ, writing, 0};
    const scmp_arg_cmp openReads{1, SCMP_CMP_MASKED_EQ, writing, 0};
    ok = ok && seccomp_rule_add_array(ctx, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, &openatReads) == 0;
    ok = ok && seccomp_rule_add_array(ctx, SCMP_ACT_ALLOW, SCMP_SYS(open), 1, &openReads) == 0;
    int fd = ok ? memfd_create("seccomp-bpf", MFD_CLOEXEC) : -1;
    if (fd >= 0 && seccomp_export_bpf(ctx, fd) == 0) {
        off_t size = lseek(fd, 0, SEEK_END);
        f.code.resize(static_cast<std::size_t>(size) / sizeof(sock_filter));
        if (pread(fd, f.code.data(), static_cast<std::size_t>(size), 0) != size) f.code.clear();
    }
    if (fd >= 0) close(fd);
    seccomp_release(ctx);
    if (f.code.empty()) {
        f.error = "the seccomp filter could not be built";
        return f;
    }
    f.program.len = static_cast<unsigned short>(f.code.size());
    f.program.filter = f.code.data();
    return f;
}

const Filter& filter() {
    static const Filter f = buildFilter();
    return f;
}

// The private folder of one run: 0711 so that an unmapped child (nobody) may pass through
// it to its input and its current folder, which nobody else can list.
struct RunFolder {
    std::string dir, input, work;
    explicit RunFolder(const std::string& bytes) {
        std::string base =
            (std::getenv("TMPDIR") && *std::getenv("TMPDIR")) ? std::getenv("TMPDIR") : "/tmp";
        std::string pattern = base + "/moxyl-board-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error(pattern + ": " + std::strerror(errno));
        dir = pattern;
        chmod(dir.c_str(), 0711);
        input = dir + "/run.keys";
        work = dir + "/work";
        {
            std::ofstream out(input, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out.flush()) throw std::runtime_error(input + ": cannot write the recording");
        }
        chmod(input.c_str(), 0444);
        if (mkdir(work.c_str(), 0755) != 0)
            throw std::runtime_error(work + ": " + std::strerror(errno));
    }
    ~RunFolder() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

void setLimit(int resource, rlim_t soft, rlim_t hard) {
    rlimit r{soft, hard};
    setrlimit(resource, &r);
}

// What the child does to itself before it runs the program, beyond the limits.
struct ChildSteps {
    bool becomeNobody;    // as root: the namespaces and the allow-list alone leave it root's files
    bool unshareUserNet;  // a user and network namespace of its own
};

// In the child, between fork and exec: only system calls, nothing that allocates.
[[noreturn]] void becomeChild(ChildSteps steps, const SandboxLimits& limits, const char* work,
                              char* const* argv, char* const* envp, int out, int err, int report,
                              pid_t parent) {
    auto fail = [report](const char* what) {
        int saved = errno;
        const char* why = std::strerror(saved);
        (void)!write(report, what, std::strlen(what));
        (void)!write(report, ": ", 2);
        (void)!write(report, why, std::strlen(why));
        _exit(127);
    };
    // A session of its own: a process group the wall-clock kill ends whole, and no
    // controlling terminal, so none to open and push keystrokes into.
    setsid();
    // The server blocks and ignores signals of its own; the verifier starts with none of that.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull < 0 || dup2(devnull, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        fail("setting up the child's input and outputs");
    if (dup2(report, 3) < 0) fail("keeping the report pipe");
    report = 3;
    fcntl(report, F_SETFD, FD_CLOEXEC);
    close_range(4, ~0U, 0);
    if (chdir(work) != 0) fail("entering the private folder");
    // The program is opened while the child may still reach it: a child that becomes nobody,
    // or has no mapped user, may not pass through the folders above it (a build under a home
    // folder of mode 0700), and needs only to run it.
    const int program = open(argv[0], O_PATH | O_CLOEXEC);
    if (program < 0) fail("opening the program");
    // Without bubblewrap's mounts the child sees the server's files and processes, and a user
    // namespace changes what it is called, not whom the kernel takes it for: as root it would
    // still own root's files. So root's child becomes nobody first, and the allow-list below
    // (no writing, no signals, no tracing) holds in every isolation, whatever user the server
    // runs as; inside bubblewrap it also keeps each run from the sandbox kept for the next.
    if (steps.becomeNobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
        fail("becoming nobody");
    if (steps.unshareUserNet && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) fail("unshare");
    setLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds),
             static_cast<rlim_t>(limits.cpuSeconds) + 1);
    if (limits.memoryBytes) setLimit(RLIMIT_AS, limits.memoryBytes, limits.memoryBytes);
    setLimit(RLIMIT_FSIZE, limits.fileBytes, limits.fileBytes);
    setLimit(RLIMIT_NOFILE, static_cast<rlim_t>(limits.openFiles),
             static_cast<rlim_t>(limits.openFiles));
    setLimit(RLIMIT_CORE, 0, 0);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) fail("no_new_privs");
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter().program) != 0) fail("seccomp");
    syscall(SYS_execveat, program, "", argv, envp, AT_EMPTY_PATH);
    fail("exec");
    _exit(127);
}

// Reads what is there; false at the end of the output.
bool drain(int fd, std::string& into, std::size_t cap, bool& cut) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            std::size_t room = cap > into.size() ? cap - into.size() : 0;
            std::size_t keep = std::min(room, static_cast<std::size_t>(n));
            into.append(buf, keep);
            if (keep < static_cast<std::size_t>(n)) cut = true;
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN;
    }
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
    }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    void closeWrite() {
        close(fd[1]);
        fd[1] = -1;
    }
};

}  // namespace

std::vector<char*> execWords(std::vector<std::string>& words) {
    std::vector<char*> p;
    for (auto& w : words) p.push_back(w.data());
    p.push_back(nullptr);
    return p;
}

std::vector<std::string> sandboxEnvironment(bool underAllowList) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + v);
            // The leak check at exit stops the program's threads by tracing them, which the
            // allow-list refuses; the game's own sanitizer tests look for its leaks.
            if (underAllowList && env.back().rfind("ASAN_OPTIONS=", 0) == 0)
                env.back() += ":detect_leaks=0";
        }
    return env;
}

std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && candidate[0] == '/' && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

const char* isolationName(Isolation i) {
    switch (i) {
        case Isolation::bubblewrap:
            return "bubblewrap";
        case Isolation::namespaces:
            return "namespaces";
        case Isolation::seccomp:
            return "seccomp";
    }
    return "?";
}

bool parseIsolation(const std::string& name, Isolation& out) {
    for (Isolation i : {Isolation::bubblewrap, Isolation::namespaces, Isolation::seccomp})
        if (name == isolationName(i)) {
            out = i;
            return true;
        }
    return false;
}

std::string signalName(int signal) {
    const char* abbrev = sigabbrev_np(signal);
    return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(signal);
}

bool isolationWorks(Isolation i, std::string& why) {
    if (i == Isolation::bubblewrap && findInPath("bwrap").empty()) {
        why = "bwrap is not installed";
        return false;
    }
    if (i == Isolation::bubblewrap && hostProgram().empty()) {
        why = kHostMissing;
        return false;
    }
    if (!filter().error.empty()) {
        why = filter().error;
        return false;
    }
    std::string truePath = findInPath("true");
    if (truePath.empty()) truePath = "/bin/true";
    SandboxLimits limits;
    limits.wallSeconds = 10;
    ChildResult r = runSandboxed(i, truePath, {}, "", limits);
    // The sandbox kept for `true` would only wait.
    if (i == Isolation::bubblewrap) endIdleHosts();
    if (r.started && r.exitStatus == 0) return true;
    why = !r.error.empty() ? r.error
          : !r.err.empty() ? r.err.substr(0, r.err.find('\n'))
                           : "true ended with status " + std::to_string(r.exitStatus);
    return false;
}

Isolation probeIsolation(std::string& note) {
    note.clear();
    for (Isolation i : {Isolation::bubblewrap, Isolation::namespaces}) {
        std::string why;
        if (isolationWorks(i, why)) return i;
        note += std::string(note.empty() ? "" : "; ") + isolationName(i) + ": " + why;
    }
    return Isolation::seccomp;
}

namespace {

ChildResult runChild(ChildSteps steps, const std::string& program,
                     const std::vector<std::string>& args, const std::string& input,
                     const SandboxLimits& limits) {
    ChildResult result;
    try {
        RunFolder folder(input);
        std::vector<std::string> words;
        words.push_back(program);
        words.insert(words.end(), args.begin(), args.end());
        words.push_back(folder.input);
        std::vector<std::string> env = sandboxEnvironment(true);
        std::vector<char*> argv = execWords(words), envp = execWords(env);
        if (!filter().error.empty()) throw std::runtime_error(filter().error);

        Pipe out, err, report;
        pid_t parent = getpid();
        pid_t pid = fork();
        if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        if (pid == 0)
            becomeChild(steps, limits, folder.work.c_str(), argv.data(), envp.data(), out.fd[1],
                        err.fd[1], report.fd[1], parent);
        out.closeWrite();
        err.closeWrite();
        report.closeWrite();
        // The report pipe closes at exec; before that the child says what failed.
        std::string failure;
        bool ignored = false;
        while (drain(report.fd[0], failure, 4096, ignored)) {
        }
        fcntl(out.fd[0], F_SETFL, O_NONBLOCK);
        fcntl(err.fd[0], F_SETFL, O_NONBLOCK);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds);
        // The child's end wakes the wait as its outputs do, so that a verifier is not kept
        // waiting after it. Without a process descriptor (a kernel before 5.3) the wait wakes
        // every 20 ms to look, since the child may close its outputs and go on running.
        Descriptor ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
        bool outOpen = true, errOpen = true;
        int status = 0;
        for (;;) {
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                kill(-pid, SIGKILL);
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                result.timedOut = true;
                break;
            }
            pollfd fds[3] = {{outOpen ? out.fd[0] : -1, POLLIN, 0},
                             {errOpen ? err.fd[0] : -1, POLLIN, 0},
                             {ended.fd, POLLIN, 0}};
            poll(fds, 3,
                 static_cast<int>(ended.fd >= 0 ? left.count() : std::min<long>(left.count(), 20)));
            if (outOpen)
                outOpen = drain(out.fd[0], result.out, limits.outputBytes, result.outputCut);
            if (errOpen)
                errOpen = drain(err.fd[0], result.err, limits.outputBytes, result.outputCut);
        }
        // What it wrote before it ended; a descendant that kept the pipes open is not waited for.
        drain(out.fd[0], result.out, limits.outputBytes, result.outputCut);
        drain(err.fd[0], result.err, limits.outputBytes, result.outputCut);
        if (!failure.empty()) {
            result.error = failure;
            return result;
        }
        result.started = true;
        if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

}  // namespace

ChildResult runSandboxed(Isolation isolation, const std::string& program,
                         const std::vector<std::string>& args, const std::string& input,
                         const SandboxLimits& limits) {
    if (isolation == Isolation::bubblewrap) return runInBubblewrap(program, args, input, limits);
    return runChild({true, isolation == Isolation::namespaces}, program, args, input, limits);
}

ChildResult runInsideHost(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const SandboxLimits& limits) {
    // bubblewrap has made the namespaces and mapped the user, who owns nothing outside.
    return runChild({false, false}, program, args, input, limits);
}

}  // namespace board
