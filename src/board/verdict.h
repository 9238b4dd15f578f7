// What a run's verification comes to: the verifier's one JSON line and exit status, or
// the way the sandbox ended it, turned into the outcome the store keeps.
#pragma once

#include "board/sandbox.h"
#include "board/store.h"

namespace board {

// `limits` names the limit a killed verifier ran into.
Outcome judge(const ChildResult& child, const SandboxLimits& limits);

}  // namespace board
