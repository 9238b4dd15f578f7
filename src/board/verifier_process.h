// The server's verifiers in a process of their own, forked before the server makes any
// thread. Every run's sandboxed child is then forked from that small process and never from
// the server: a fork marks each page of the forking process copy-on-write, and each page a
// request thread writes afterwards costs it a fault and a flush of the address translations
// of every processor the server runs on, some milliseconds for a board request that comes
// just after one of the hundred forks a second of a flood.
//
// Two pipes join the processes: the server writes a byte to wake a verifier when a run is
// queued, and closes it to stop them; the verifiers write a byte when an outcome changed a
// best, so that the server reads its boards again.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "board/verify_pool.h"

namespace board {

class VerifierProcess {
public:
    // Forks the verifiers' process, which opens a store of its own (as openStore does) and
    // runs `verifiers` of them; false with `error` when it cannot. `bestsChanged` is called
    // on a thread of this process for each best the verifiers changed, and `ended` once if
    // the verifiers' process ends before stop() asks it to.
    bool start(const std::string& db, const std::string& data, const VerifierOptions& options,
               int verifiers, std::function<void()> bestsChanged, std::function<void()> ended,
               std::string& error);
    ~VerifierProcess();

    // A run was queued: wake a verifier now rather than at its next look.
    void poke();
    // Stops taking runs and waits for those under way. True if the process ended on its
    // own terms (status 0).
    bool stop();

private:
    pid_t pid_ = -1;
    int poke_ = -1;  // the write end; closed, it tells the verifiers to stop
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

}  // namespace board
