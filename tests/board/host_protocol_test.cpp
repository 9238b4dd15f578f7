// The server and a kept sandbox's words to each other: what is sent arrives whole, and
// anything cut short, too long or too large is refused, never half read.
#include "board/host_protocol.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// The sample holds what a careless encoding would lose: an empty last argument, a zero byte inside
// the input and a limit of 0. The length 19 is given because the text would otherwise stop at its
// first zero; it counts the 18 written bytes and the literal's closing zero.
board::HostRequest request() {
    board::HostRequest r;
    r.program = "/usr/bin/moxyl";
    r.args = {"--clip-run", ""};
    r.input = std::string("keys\0with a zero\r\n", 19);
    r.limits.cpuSeconds = 7;
    r.limits.wallSeconds = 9;
    r.limits.memoryBytes = 0;
    r.limits.fileBytes = 123;
    r.limits.openFiles = 5;
    r.limits.outputBytes = std::size_t{16} << 20;
    return r;
}

board::ChildResult reply() {
    board::ChildResult c;
    c.started = true;
    c.exitStatus = -1;
    c.signal = 11;
    c.timedOut = true;
    c.outputCut = true;
    // Eight bytes: six letters, a zero and 0xff, so the output must survive as raw bytes and not
    // as text.
    c.out = std::string("GIF89a\0\xff", 8);
    c.err = "moxyl: cut\n";
    return c;
}

TEST(HostProtocol, RequestsAndRepliesArriveWhole) {
    board::HostRequest back;
    ASSERT_TRUE(board::decodeRequest(board::encodeRequest(request()), back));
    EXPECT_EQ(back.program, request().program);
    EXPECT_EQ(back.args, request().args);
    EXPECT_EQ(back.input, request().input);
    EXPECT_EQ(back.limits.cpuSeconds, 7);
    EXPECT_EQ(back.limits.wallSeconds, 9);
    EXPECT_EQ(back.limits.memoryBytes, 0u);
    EXPECT_EQ(back.limits.fileBytes, 123u);
    EXPECT_EQ(back.limits.openFiles, 5);
    EXPECT_EQ(back.limits.outputBytes, std::size_t{16} << 20);

    board::ChildResult r;
    ASSERT_TRUE(board::decodeReply(board::encodeReply(reply()), r));
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitStatus, -1);
    EXPECT_EQ(r.signal, 11);
    EXPECT_TRUE(r.timedOut);
    EXPECT_TRUE(r.outputCut);
    EXPECT_EQ(r.out, reply().out);
    EXPECT_EQ(r.err, reply().err);
}

// The cuts run from the empty string to one byte short of the whole. The whole itself is left out,
// since it must decode.
TEST(HostProtocol, RefusesEveryCutAndAnyTrailingByte) {
    const std::string req = board::encodeRequest(request());
    const std::string rep = board::encodeReply(reply());
    board::HostRequest q;
    board::ChildResult c;
    for (std::size_t n = 0; n < req.size(); ++n)
        EXPECT_FALSE(board::decodeRequest(req.substr(0, n), q)) << "cut at " << n;
    for (std::size_t n = 0; n < rep.size(); ++n)
        EXPECT_FALSE(board::decodeReply(rep.substr(0, n), c)) << "cut at " << n;
    EXPECT_FALSE(board::decodeRequest(req + "x", q));
    EXPECT_FALSE(board::decodeReply(rep + "x", c));
}

// Owns both ends of a socket pair. A test that closes an end itself must set it to -1, or the
// destructor would close that number again, perhaps after it was given to another descriptor.
struct Pair {
    int fd[2];
    Pair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
    ~Pair() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
};

TEST(HostProtocol, FramesCrossASocketAndTheirEndsAreTold) {
    using Clock = std::chrono::steady_clock;
    // A moment, not a duration: the blocks that pass it share these five seconds.
    const auto soon = Clock::now() + std::chrono::seconds(5);
    std::string got;
    bool nothing = false;
    {
        // Larger than a socket's buffer: the writer and the reader take turns.
        Pair p;
        // The limit passed below equals this size, 3,145,728 bytes, so a frame exactly at the
        // limit must be accepted.
        const std::string big(3 << 20, 'g');
        std::thread writer([&] { EXPECT_TRUE(board::writeFrame(p.fd[0], big)); });
        EXPECT_EQ(board::readFrame(p.fd[1], got, big.size(), soon, nothing), board::FrameRead::ok);
        // Joined before the block ends, because the thread uses the pair and the text by
        // reference.
        writer.join();
        EXPECT_EQ(got, big);
        EXPECT_FALSE(nothing);
    }
    {
        Pair p;
        // Ten bytes against a limit of nine: one over is enough to be refused.
        ASSERT_TRUE(board::writeFrame(p.fd[0], "0123456789"));
        EXPECT_EQ(board::readFrame(p.fd[1], got, 9, soon, nothing), board::FrameRead::tooLarge);
    }
    {
        Pair p;
        close(p.fd[0]);
        p.fd[0] = -1;
        // No byte was sent before the close, so the end falls between frames and the flag tells
        // it.
        EXPECT_EQ(board::readFrame(p.fd[1], got, 100, soon, nothing), board::FrameRead::ended);
        EXPECT_TRUE(nothing);
        // Its writer gone, a write fails without a signal.
        EXPECT_FALSE(board::writeFrame(p.fd[1], "to no one"));
    }
    {
        // Cut in the middle of a frame.
        Pair p;
        // The head announces ten bytes and only three follow. The flag is still true from the
        // block before, so the read has to clear it.
        const char head[8] = {10, 0, 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(write(p.fd[0], head, 8), 8);
        ASSERT_EQ(write(p.fd[0], "abc", 3), 3);
        close(p.fd[0]);
        p.fd[0] = -1;
        EXPECT_EQ(board::readFrame(p.fd[1], got, 100, soon, nothing), board::FrameRead::ended);
        EXPECT_FALSE(nothing);
    }
    {
        Pair p;
        // One byte of a head, with the writer's end left open: no end of stream can come, and only
        // the deadline finishes the read.
        ASSERT_EQ(write(p.fd[0], "\x05", 1), 1);
        EXPECT_EQ(board::readFrame(p.fd[1], got, 100, Clock::now() + std::chrono::milliseconds(50),
                                   nothing),
                  board::FrameRead::timedOut);
    }
}

}  // namespace
