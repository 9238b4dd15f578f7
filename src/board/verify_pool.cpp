#include "board/verify_pool.h"

#include <chrono>
#include <iostream>

#include "board/clock.h"
#include "board/verdict.h"

namespace board {

VerifyPool::VerifyPool(Store& store, VerifierOptions options, int threads)
    : store_(store), options_(std::move(options)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { loop(i); });
}

VerifyPool::~VerifyPool() {
    stopping_ = true;
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void VerifyPool::poke() {
    wake_.notify_one();
}

void VerifyPool::loop(int n) {
    std::string worker = options_.worker + "#" + std::to_string(n);
    while (!stopping_) {
        std::optional<Claim> claim;
        try {
            claim = store_.claim(worker, nowSeconds(), options_.leaseSeconds);
        } catch (const std::exception& e) {
            std::cerr << "moxyl-board: verifier " << worker << ": " << e.what() << "\n";
        }
        if (claim) {
            verify(*claim);
            continue;
        }
        // Nothing queued (or the store away): look again in a second, or when poked.
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::seconds(1));
    }
}

void VerifyPool::verify(const Claim& claim) {
    ChildResult child =
        runSandboxed(options_.isolation, options_.moxyl, {"--verify"}, claim.keys, options_.limits);
    if (!child.started) {
        // Our fault, not the run's: it stays leased and is taken again when the lease ends
        // (and given up after the last attempt).
        std::cerr << "moxyl-board: run " << claim.id
                  << ": the verifier could not start: " << child.error << "\n";
        return;
    }
    Outcome outcome = judge(child, options_.limits);
    try {
        Finish f = store_.finish(claim, outcome, nowSeconds());
        const char* what = f == Finish::lost        ? "lost its lease; left to its new verifier"
                           : f == Finish::duplicate ? "rejected: a run already on the board"
                           : outcome.verified       ? "verified"
                                                    : "rejected";
        std::cerr << "moxyl-board: run " << claim.id << " " << what
                  << (outcome.verified || f == Finish::lost ? "" : " (" + outcome.reason + ")")
                  << "\n";
    } catch (const std::exception& e) {
        // The store is away or full: the lease runs out and the run is taken again.
        std::cerr << "moxyl-board: run " << claim.id << ": keeping the outcome: " << e.what()
                  << "\n";
    }
}

}  // namespace board
