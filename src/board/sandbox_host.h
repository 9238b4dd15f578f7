// Bubblewrap kept between runs. Making a sandbox costs more than verifying a short run (new
// namespaces, a dozen mounts, and their teardown, which waits on every processor), so each
// verifier keeps one: bwrap runs moxyl-board-host, which takes one run at a time over a
// socket and forks it in a private folder of the sandbox's /tmp under the allow-list (no
// writing, no signals, no tracing), so that no run can reach the host or the runs after it.
// A sandbox that ends or stops answering is killed, and the next run gets a new one.
#pragma once

#include <string>
#include <vector>

#include "board/sandbox.h"

namespace board {

// One run in a kept sandbox for `program`, taken from the idle ones or started.
ChildResult runInBubblewrap(const std::string& program, const std::vector<std::string>& args,
                            const std::string& input, const SandboxLimits& limits);

// Ends the sandboxes no run is using (they are started again as needed).
void endIdleHosts();

// moxyl-board-host beside this program (or in ../libexec/moxyl); empty if there is none.
std::string hostProgram();
inline constexpr const char* kHostMissing =
    "moxyl-board-host is not installed beside this program nor in ../libexec/moxyl";

}  // namespace board
