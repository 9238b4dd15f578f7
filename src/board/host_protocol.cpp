/*
 * Carries sandbox runs and their results over a socket as frames: an eight-byte length, then the
 * payload. A payload is a plain sequence of numbers and length-prefixed texts without names or
 * tags, so each encoder and its decoder must handle the same fields in the same order. The
 * decoders succeed only when the fields use up the payload exactly.
 */
#include "board/host_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace board {

namespace {

void putNumber(std::string& out, std::uint64_t v) {
    // Least significant byte first, whatever the machine's own order: 258 becomes the bytes 2, 1
    // and six zeros.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void putText(std::string& out, std::string_view s) {
    putNumber(out, s.size());
    out.append(s);
}

// Reads the fields back in order; any short or impossible field fails the whole.
struct Reader {
    std::string_view rest;
    // Once false it stays false, so a decoder can read field after field and ask done() once at
    // the end.
    bool ok = true;
    std::uint64_t number() {
        if (rest.size() < 8) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t{static_cast<unsigned char>(rest[i])} << (8 * i);
        rest.remove_prefix(8);
        return v;
    }
    std::string text() {
        std::uint64_t n = number();
        // The claimed length is compared with what is left before copying, so a huge one costs no
        // allocation.
        if (!ok || n > rest.size()) {
            ok = false;
            return {};
        }
        std::string s(rest.substr(0, n));
        rest.remove_prefix(n);
        return s;
    }
    bool done() const { return ok && rest.empty(); }
};

void putLimits(std::string& out, const SandboxLimits& l) {
    putNumber(out, static_cast<std::uint64_t>(l.cpuSeconds));
    putNumber(out, static_cast<std::uint64_t>(l.wallSeconds));
    putNumber(out, l.memoryBytes);
    putNumber(out, l.fileBytes);
    putNumber(out, static_cast<std::uint64_t>(l.openFiles));
    putNumber(out, l.outputBytes);
}

void getLimits(Reader& in, SandboxLimits& l) {
    auto small = [&in](std::uint64_t v) {
        // A value above 31536000, a year in seconds, fails the whole request; whatever passes fits
        // an int.
        if (v > 86400 * 365) in.ok = false;
        return static_cast<int>(v);
    };
    l.cpuSeconds = small(in.number());
    l.wallSeconds = small(in.number());
    l.memoryBytes = in.number();
    l.fileBytes = in.number();
    l.openFiles = small(in.number());
    l.outputBytes = in.number();
}

}  // namespace

std::string encodeRequest(const HostRequest& r) {
    std::string out;
    putText(out, r.program);
    putNumber(out, r.args.size());
    for (const auto& a : r.args) putText(out, a);
    putText(out, r.input);
    putLimits(out, r.limits);
    return out;
}

bool decodeRequest(std::string_view bytes, HostRequest& r) {
    Reader in{bytes};
    r.program = in.text();
    std::uint64_t n = in.number();
    // Bounds the loop below; a count that could not be read comes back as 0 and is refused by
    // done().
    if (n > 64) return false;
    r.args.clear();
    for (std::uint64_t i = 0; i < n && in.ok; ++i) r.args.push_back(in.text());
    r.input = in.text();
    getLimits(in, r.limits);
    return in.done();
}

std::string encodeReply(const ChildResult& r) {
    std::string out;
    putNumber(out, r.started);
    putText(out, r.error);
    // Widened with its sign first, so -1 travels as eight 0xff bytes and the casts in decodeReply
    // give -1 again.
    putNumber(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(r.exitStatus)));
    putNumber(out, static_cast<std::uint64_t>(r.signal));
    putNumber(out, r.timedOut);
    putNumber(out, r.outputCut);
    putText(out, r.out);
    putText(out, r.err);
    return out;
}

bool decodeReply(std::string_view bytes, ChildResult& r) {
    Reader in{bytes};
    r.started = in.number() != 0;
    r.error = in.text();
    r.exitStatus = static_cast<int>(static_cast<std::int64_t>(in.number()));
    r.signal = static_cast<int>(in.number());
    r.timedOut = in.number() != 0;
    r.outputCut = in.number() != 0;
    r.out = in.text();
    r.err = in.text();
    return in.done();
}

std::size_t largestReply(const SandboxLimits& limits) {
    // Room for out and err at outputBytes each, plus 64 KiB for the other fields: a limit of 1000
    // gives 67536.
    return 2 * limits.outputBytes + (std::size_t{64} << 10);
}

bool writeFrame(int fd, std::string_view payload) {
    std::string head;
    putNumber(head, payload.size());
    for (std::string_view part : {std::string_view(head), payload}) {
        while (!part.empty()) {
            // send may take only part of the bytes, so the loop goes on with the rest.
            // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; send also
            // requires fd to be a socket.
            ssize_t n = send(fd, part.data(), part.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            part.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    return true;
}

// One loop reads both parts: `into` points at the head until its eight bytes are in, then at the
// payload. No read goes past the current frame, so a following one stays in the socket. With
// `ended`, gotNothing tells a peer that closed between frames from one that stopped inside a
// frame.
FrameRead readFrame(int fd, std::string& payload, std::size_t largest,
                    std::chrono::steady_clock::time_point deadline, bool& gotNothing) {
    using Clock = std::chrono::steady_clock;
    gotNothing = true;
    std::string head;
    payload.clear();
    std::size_t want = 8;
    std::string* into = &head;
    for (;;) {
        if (into->size() == want) {
            if (into == &payload) return FrameRead::ok;
            Reader r{head};
            std::uint64_t size = r.number();
            // Checked before the reserve, so an announced size cannot claim more memory than the
            // caller allows.
            if (size > largest) return FrameRead::tooLarge;
            want = static_cast<std::size_t>(size);
            into = &payload;
            payload.reserve(want);
            continue;
        }
        if (deadline != Clock::time_point::max()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return FrameRead::timedOut;
            pollfd p{fd, POLLIN, 0};
            // A poll lasts at most a minute, which keeps the count within int; longer waits take
            // several rounds.
            int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
            if (ready < 0 && errno != EINTR) return FrameRead::ended;
            // A poll that ran out or was interrupted goes round again, where the time left is
            // worked out anew.
            if (ready <= 0) continue;
        }
        char buf[65536];
        std::size_t room = std::min(sizeof buf, want - into->size());
        ssize_t n = read(fd, buf, room);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return FrameRead::ended;
        gotNothing = false;
        into->append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace board
