#include "board/sandbox_host.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "board/host_protocol.h"

namespace fs = std::filesystem;

namespace board {

namespace {

// Beyond the run's own wall-clock limit, which the host enforces, how long it may take to
// answer before it is taken for stuck.
constexpr int kAnswerSlack = 10;

// One kept sandbox: bwrap, and the socket to moxyl-board-host inside it.
struct Host {
    pid_t pid = -1;
    int socket = -1;
    int errors = -1;     // bwrap's and the host's standard error, read when it fails
    bool fresh = true;   // no run answered yet
    Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host() { end(); }

    // Kills it and says what it wrote on its way out, the first line.
    std::string end() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            pid = -1;
        }
        std::string said;
        if (errors >= 0) {
            char buf[4096];
            ssize_t n = read(errors, buf, sizeof buf);
            if (n > 0) said.assign(buf, static_cast<std::size_t>(n));
            said = said.substr(0, said.find('\n'));
        }
        for (int* fd : {&socket, &errors})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        return said;
    }
};

// The sandbox's view of the machine: /usr read-only, a /proc and /dev of its own, an empty
// /tmp for the runs' folders, and the two programs it runs.
std::vector<std::string> bubblewrapArgs(const std::string& host, const std::string& program) {
    std::vector<std::string> a = {findInPath("bwrap"), "--unshare-all", "--die-with-parent",
                                  "--new-session",     "--cap-drop",    "ALL",
                                  "--ro-bind",         "/usr",          "/usr"};
    for (const char* top : {"/lib", "/lib64", "/lib32", "/bin", "/sbin"}) {
        std::error_code e;
        if (fs::is_symlink(top, e)) {
            a.insert(a.end(), {"--symlink", fs::read_symlink(top, e).string(), top});
        } else if (fs::is_directory(top, e)) {
            a.insert(a.end(), {"--ro-bind", top, top});
        }
    }
    a.insert(a.end(), {"--ro-bind-try", "/etc/ld.so.cache", "/etc/ld.so.cache", "--proc", "/proc",
                       "--dev", "/dev", "--tmpfs", "/tmp"});
    for (const std::string* p : {&host, &program})
        if (p->rfind("/usr/", 0) != 0) a.insert(a.end(), {"--ro-bind", *p, *p});
    a.insert(a.end(), {"--chdir", "/", "--", host});
    return a;
}

std::unique_ptr<Host> startHost(const std::string& program, std::string& error) {
    const std::string host = hostProgram();
    if (host.empty()) {
        error = kHostMissing;
        return nullptr;
    }
    std::vector<std::string> words = bubblewrapArgs(host, program);
    std::vector<std::string> env = sandboxEnvironment(false);
    std::vector<char*> argv = execWords(words), envp = execWords(env);

    int pair[2], err[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::string("socketpair: ") + std::strerror(errno);
        return nullptr;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        close(pair[0]);
        close(pair[1]);
        return nullptr;
    }
    // What it writes on its way out must never block it: beyond the pipe's room it is lost.
    fcntl(err[1], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, pair[1], 0);
    posix_spawn_file_actions_adddup2(&files, pair[1], 1);
    posix_spawn_file_actions_adddup2(&files, err[1], 2);
    // The server blocks and ignores signals of its own; the sandbox starts with none of that.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    auto h = std::make_unique<Host>();
    int spawned = posix_spawn(&h->pid, argv[0], &files, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    close(pair[1]);
    close(err[1]);
    h->socket = pair[0];
    h->errors = err[0];
    if (spawned != 0) {
        h->pid = -1;
        error = std::string("bwrap: ") + std::strerror(spawned);
        return nullptr;
    }
    return h;
}

// The sandboxes no run is using, by the program they run.
class Hosts {
public:
    std::unique_ptr<Host> take(const std::string& program, std::string& error) {
        {
            std::lock_guard lock(mutex_);
            auto& kept = idle_[program];
            if (!kept.empty()) {
                std::unique_ptr<Host> h = std::move(kept.back());
                kept.pop_back();
                return h;
            }
        }
        return startHost(program, error);
    }
    void giveBack(const std::string& program, std::unique_ptr<Host> h) {
        std::lock_guard lock(mutex_);
        idle_[program].push_back(std::move(h));
    }
    void endIdle() {
        std::map<std::string, std::vector<std::unique_ptr<Host>>> ending;
        {
            std::lock_guard lock(mutex_);
            ending.swap(idle_);
        }
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<std::unique_ptr<Host>>> idle_;
};

// Never destroyed: a verifier may still be running at exit, and the sandboxes end by
// themselves when this process goes (their socket closes; bwrap dies with its parent).
Hosts& hosts() {
    static Hosts* h = new Hosts;
    return *h;
}

}  // namespace

std::string hostProgram() {
    std::error_code e;
    fs::path self = fs::read_symlink("/proc/self/exe", e);
    if (e) return "";
    for (const fs::path& candidate : {self.parent_path() / "moxyl-board-host",
                                      self.parent_path().parent_path() / "libexec" / "moxyl" /
                                          "moxyl-board-host"}) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
    }
    return "";
}

void endIdleHosts() {
    hosts().endIdle();
}

ChildResult runInBubblewrap(const std::string& program, const std::vector<std::string>& args,
                            const std::string& input, const SandboxLimits& limits) {
    const std::string request = encodeRequest({program, args, input, limits});
    ChildResult result;
    // A kept sandbox may have ended while it waited (killed, or its verifier's thread gone):
    // the run is then given to a new one, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        std::unique_ptr<Host> host = hosts().take(program, error);
        if (!host) {
            result.error = error;
            return result;
        }
        const bool kept = !host->fresh;
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(limits.wallSeconds + kAnswerSlack);
        std::string reply;
        bool gotNothing = true;
        FrameRead got = FrameRead::ended;
        if (writeFrame(host->socket, request))
            got = readFrame(host->socket, reply, largestReply(limits), deadline, gotNothing);
        if (got == FrameRead::ok && decodeReply(reply, result)) {
            host->fresh = false;
            hosts().giveBack(program, std::move(host));
            return result;
        }
        std::string said = host->end();
        if (kept && gotNothing && got == FrameRead::ended) continue;
        result = {};
        result.error =
            got == FrameRead::timedOut
                ? "the sandbox did not answer within " +
                      std::to_string(limits.wallSeconds + kAnswerSlack) + " s"
            : got == FrameRead::ok ? "the sandbox's answer could not be read"
            : got == FrameRead::tooLarge ? "the sandbox's answer was too large"
                                         : "the sandbox ended" + (said.empty() ? "" : ": " + said);
        return result;
    }
    return result;
}

}  // namespace board
