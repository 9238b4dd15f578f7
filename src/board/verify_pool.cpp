#include "board/verify_pool.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include "board/clock.h"
#include "board/verdict.h"

namespace board {

namespace {

// Far more than five seconds of any picture the game draws.
constexpr std::size_t kLargestClip = std::size_t{16} << 20;

bool isGif(const std::string& bytes) {
    return bytes.starts_with("GIF89a") || bytes.starts_with("GIF87a");
}

// Why a clip child gave no clip, in a few words and its last line of errors.
std::string clipFailure(const ChildResult& child) {
    if (!child.started) return "the game could not start: " + child.error;
    if (child.timedOut) return "the game went over its wall-clock limit";
    if (child.outputCut) return "the clip was larger than " + std::to_string(kLargestClip >> 20) + " MiB";
    std::string why = child.signal ? "the game ended on " + signalName(child.signal)
                      : child.exitStatus != 0 ? "the game exited " + std::to_string(child.exitStatus)
                                              : "the game wrote no GIF";
    std::string err = child.err;
    while (!err.empty() && err.back() == '\n') err.pop_back();
    if (std::size_t nl = err.rfind('\n'); nl != std::string::npos) err = err.substr(nl + 1);
    return err.empty() ? why : why + ": " + err;
}

}  // namespace

VerifyPool::VerifyPool(Store& store, VerifierOptions options, int threads,
                       std::function<void()> stored)
    : store_(store), options_(std::move(options)), stored_(std::move(stored)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { loop(i); });
}

VerifyPool::~VerifyPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    stopped_.notify_all();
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
    // The store away or its disk full says nothing of the run: the outcome is kept here and
    // stored once the store takes it (or, if this verifier stops first, the lease runs out
    // and the run is taken again).
    Finish f{};
    for (int tries = 1;; ++tries) {
        try {
            f = store_.finish(claim, outcome, nowSeconds());
            if (tries > 1)
                std::cerr << "moxyl-board: run " << claim.id << ": outcome stored at try " << tries
                          << "\n";
            break;
        } catch (const std::exception& e) {
            if (tries == 1)
                std::cerr << "moxyl-board: run " << claim.id
                          << ": keeping the outcome until the store takes it: " << e.what() << "\n";
            std::unique_lock lock(mutex_);
            auto stopping = [this] { return stopping_.load(); };
            if (stopped_.wait_for(lock, std::chrono::seconds(1), stopping)) return;
        }
    }
    const char* what = f == Finish::lost        ? "lost its lease; left to its new verifier"
                       : f == Finish::duplicate ? "rejected: a run already on the board"
                       : outcome.verified       ? "verified"
                                                : "rejected";
    std::cerr << "moxyl-board: run " << claim.id << " " << what
              << (outcome.verified || f == Finish::lost ? "" : " (" + outcome.reason + ")") << "\n";
    if (f == Finish::done && stored_) stored_();
    if (f == Finish::done && outcome.verified) makeClip(claim);
}

void VerifyPool::makeClip(const Claim& claim) {
    // The game draws the GIF in memory and writes it to its standard output (moxyl
    // --clip-run), in the same sandbox and under the same limits, but for the output's: a
    // clip is larger than a verdict. It writes no file, so the file-size limit stays.
    SandboxLimits limits = options_.limits;
    limits.outputBytes = std::max(limits.outputBytes, kLargestClip);
    ChildResult child =
        runSandboxed(options_.isolation, options_.moxyl, {"--clip-run"}, claim.keys, limits);
    const bool made = child.started && !child.timedOut && !child.outputCut &&
                      child.signal == 0 && child.exitStatus == 0 && isGif(child.out);
    if (!made) {
        // The run stays verified and ranked, without a clip: it is served as 404.
        std::cerr << "moxyl-board: run " << claim.id << ": no clip: " << clipFailure(child)
                  << "\n";
        return;
    }
    try {
        store_.putClip(claim.id, child.out);
    } catch (const std::exception& e) {
        std::cerr << "moxyl-board: run " << claim.id << ": keeping its clip: " << e.what() << "\n";
    }
}

}  // namespace board
