// `moxyl-board work`: verifiers alone, on the shared PostgreSQL store; as many such
// processes on as many machines as the runs need.
#pragma once

#include <string>

#include "board/setup.h"

namespace board {

// Runs until SIGTERM or SIGINT, then waits for the runs under way. Returns the exit status
// (2: a bad option, or a database or program that cannot be used, named on stderr).
int work(const std::string& db, const VerifierSetup& setup);

}  // namespace board
