// What the server and a kept sandbox (moxyl-board-host, inside bubblewrap) say to each other
// over their socket: a request is one run (the program, its arguments, the recording and the
// limits), a reply the child's result. Each is a frame: its length in eight bytes, then the
// fields, numbers in eight bytes and texts as a length and their bytes, all little-endian.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "board/sandbox.h"

namespace board {

struct HostRequest {
    std::string program;
    std::vector<std::string> args;
    std::string input;
    SandboxLimits limits;
};

std::string encodeRequest(const HostRequest& r);
bool decodeRequest(std::string_view bytes, HostRequest& r);
std::string encodeReply(const ChildResult& r);
bool decodeReply(std::string_view bytes, ChildResult& r);

// The most a request may hold: a recording is at most 64 KB.
constexpr std::size_t kLargestRequest = std::size_t{1} << 20;
// The most a reply may hold for these limits: both outputs at their cut and the rest.
std::size_t largestReply(const SandboxLimits& limits);

// Writes one frame; false when the other end is gone. SIGPIPE is not raised.
bool writeFrame(int fd, std::string_view payload);

enum class FrameRead { ok, ended, tooLarge, timedOut };
// Reads one frame of at most `largest` bytes, waiting until `deadline` at most.
// `ended` with `gotNothing` set means the other end closed before the first byte.
FrameRead readFrame(int fd, std::string& payload, std::size_t largest,
                    std::chrono::steady_clock::time_point deadline, bool& gotNothing);

}  // namespace board
