// What `serve` and `work` share: the store the command line names, the verifiers' isolation
// and their options, and waiting for the signal that stops the process.
#pragma once

#include <memory>
#include <string>

#include "board/sandbox.h"
#include "board/store.h"
#include "board/verify_pool.h"

namespace board {

struct VerifierSetup {
    std::string moxyl;               // the verifying program
    std::string isolation = "auto";  // auto | bubblewrap | namespaces | seccomp
    SandboxLimits limits;
    std::int64_t leaseSeconds = 0;  // 0: the wall-clock limit and a minute more
    int verifiers = 2;
};

// PostgreSQL when `db` is given (postgresql://...), else board.sqlite in `data`, made mode
// 0700. Null with `error` naming the database or folder and the cause.
std::unique_ptr<Store> openStore(const std::string& db, const std::string& data,
                                 std::string& error);

// The verifiers' options, checked: false with `line` saying what is wrong; else `line`
// says which isolation they got.
bool verifierOptions(const VerifierSetup& setup, VerifierOptions& out, std::string& line);

// Blocks SIGTERM and SIGINT in this thread and every thread made after it, so that only
// waitForStop receives them; ignores SIGPIPE.
void blockStopSignals();
void waitForStop();

}  // namespace board
