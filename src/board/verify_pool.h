// The verifiers: threads that take queued runs from the store, verify each in a sandboxed
// child (`moxyl --verify FILE`) and store what came of it, and for a verified run its clip
// (`moxyl --clip-run FILE`).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/sandbox.h"
#include "board/store.h"

namespace board {

struct VerifierOptions {
    std::string moxyl;  // the verifying program, an absolute path
    Isolation isolation = Isolation::bubblewrap;
    SandboxLimits limits;
    Seconds leaseSeconds = 60;  // longer than the wall-clock limit, so a live verifier keeps it
    std::string worker;         // this process's name in the leases
};

class VerifyPool {
public:
    // `stored` (if any) is called after each outcome the store took, from the verifier's thread.
    VerifyPool(Store& store, VerifierOptions options, int threads,
               std::function<void()> stored = {});
    ~VerifyPool();  // stops taking runs and waits for those under way
    // A run was queued: wake a verifier now rather than at its next look.
    void poke();

private:
    void loop(int n);
    void verify(const Claim& claim);
    // A verified run's clip, from the game's own clip code in the same sandbox, stored once.
    void makeClip(const Claim& claim);

    Store& store_;
    VerifierOptions options_;
    std::function<void()> stored_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable stopped_;  // for a verifier waiting to store an outcome
    std::vector<std::thread> threads_;
};

}  // namespace board
