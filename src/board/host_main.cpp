// moxyl-board-host: the inside of a kept bubblewrap sandbox (board/sandbox_host.h). It reads
// one run at a time from the socket on its standard input, runs it as runInsideHost does,
// and writes back the child's result on the same socket; it ends when the server closes it.
#include <signal.h>

#include <chrono>
#include <string>

#include "board/host_protocol.h"
#include "board/sandbox.h"

int main() {
    // A server gone mid-answer is seen as a failed write, not a signal.
    signal(SIGPIPE, SIG_IGN);
    for (;;) {
        std::string frame;
        bool gotNothing = true;
        board::FrameRead got = board::readFrame(0, frame, board::kLargestRequest,
                                                std::chrono::steady_clock::time_point::max(),
                                                gotNothing);
        if (got == board::FrameRead::ended && gotNothing) return 0;
        board::HostRequest request;
        if (got != board::FrameRead::ok || !board::decodeRequest(frame, request)) return 2;
        board::ChildResult result =
            board::runInsideHost(request.program, request.args, request.input, request.limits);
        if (!board::writeFrame(1, board::encodeReply(result))) return 0;
    }
}
