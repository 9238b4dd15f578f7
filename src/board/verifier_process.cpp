#include "board/verifier_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "board/setup.h"

namespace board {

namespace {

// The verifiers' process: its own store, its verifiers, until the server closes the pipe
// it pokes them through (or dies: then the kernel ends this process as well, as it ended
// the verifier threads when they were the server's).
[[noreturn]] void runVerifiers(pid_t server, int pokes, int changes, const std::string& db,
                               const std::string& data, const VerifierOptions& options,
                               int verifiers) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != server) _exit(1);
    std::string error;
    std::unique_ptr<Store> store = openStore(db, data, error);
    if (!store) {
        std::cerr << "moxyl-board: the verifiers cannot open the board: " << error << "\n";
        _exit(2);
    }
    {
        std::atomic<std::uint64_t> told{store->bestsChanges()};
        VerifyPool pool(*store, options, verifiers, [&] {
            // Once for any number of changes the server has not been told of yet.
            std::uint64_t now = store->bestsChanges();
            if (told.exchange(now) != now) {
                char b = 'b';
                (void)!write(changes, &b, 1);
            }
        });
        char bytes[64];
        for (;;) {
            ssize_t n = read(pokes, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) pool.poke();
        }
    }  // the runs under way are finished and stored here
    store.reset();
    _exit(0);
}

}  // namespace

bool VerifierProcess::start(const std::string& db, const std::string& data,
                            const VerifierOptions& options, int verifiers,
                            std::function<void()> bestsChanged, std::function<void()> ended,
                            std::string& error) {
    int pokes[2], changes[2];
    if (pipe2(pokes, O_CLOEXEC) != 0) {
        error = std::string("the verifiers' pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(changes, O_CLOEXEC) != 0) {
        error = std::string("the verifiers' pipe: ") + std::strerror(errno);
        ::close(pokes[0]);
        ::close(pokes[1]);
        return false;
    }
    pid_t server = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        error = std::string("the verifiers' process: fork: ") + std::strerror(errno);
        for (int fd : {pokes[0], pokes[1], changes[0], changes[1]}) ::close(fd);
        return false;
    }
    if (pid == 0) {
        ::close(pokes[1]);
        ::close(changes[0]);
        runVerifiers(server, pokes[0], changes[1], db, data, options, verifiers);
    }
    ::close(pokes[0]);
    ::close(changes[1]);
    pid_ = pid;
    poke_ = pokes[1];
    // A poke that finds the pipe full finds the verifiers with plenty to wake them.
    fcntl(poke_, F_SETFL, O_NONBLOCK);
    int from = changes[0];
    watcher_ = std::thread([this, from, bestsChanged = std::move(bestsChanged),
                            ended = std::move(ended)] {
        char bytes[64];
        for (;;) {
            ssize_t n = read(from, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bestsChanged();
        }
        ::close(from);
        if (!stopping_ && ended) ended();
    });
    return true;
}

VerifierProcess::~VerifierProcess() {
    stop();
}

void VerifierProcess::poke() {
    char b = 'p';
    (void)!write(poke_, &b, 1);
}

bool VerifierProcess::stop() {
    if (pid_ < 0) return false;
    stopping_ = true;
    ::close(poke_);
    poke_ = -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (watcher_.joinable()) watcher_.join();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace board
