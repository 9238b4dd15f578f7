#include "harness/clip.h"

#include <gif_lib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "machine/leftovers.h"
#include "state/game_state.h"

namespace {

constexpr int kLongestDelay = 65535;  // a GIF delay is 16 bits
// A clip is written as NAME.gif.XXXXXX beside its name (mkstemp's six letters).
constexpr const char* kTemporaryEnd = ".XXXXXX";

// A shown colour, comparable across palettes: the three 6-bit components.
uint32_t colourOf(const std::array<Rgb6, 256>& palette, uint8_t index) {
    const Rgb6& c = palette[index];
    // Packed into 18 bits, so registers holding the same colour compare equal whatever their
    // index: 63, 0, 1 gives 258049.
    return static_cast<uint32_t>(c.r & 63) << 12 | static_cast<uint32_t>(c.g & 63) << 6 |
           (c.b & 63);
}

// Reads "t120" as tick 120 and "f1" as the first pass. The number must fill the rest of the text,
// so "t", "t12x" and a number too large for the field are refused. Passes start at 1 because
// ClipRecorder counts a pass before comparing it.
std::optional<ShotRequest> parseMoment(std::string_view text) {
    if (text.size() < 2 || (text[0] != 't' && text[0] != 'f')) return std::nullopt;
    ShotRequest at;
    at.atPass = text[0] == 'f';
    auto [stop, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), at.at);
    if (ec != std::errc() || stop != text.data() + text.size() || at.at < 0) return std::nullopt;
    if (at.atPass && at.at < 1) return std::nullopt;
    return at;
}

// Starts inside out, so the first pixel folded in with min and max sets all four edges; until then
// it counts as empty.
struct Rect {
    int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;  // inclusive
    bool empty() const { return right < left; }
};

}  // namespace

std::optional<ClipRequest> parseClip(const std::string& text, std::string& why) {
    why = "it is not FROM-TO:FILE.gif (FROM and TO are tN or fN)";
    std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string_view span(text.data(), colon);
    std::size_t dash = span.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::optional<ShotRequest> from = parseMoment(span.substr(0, dash));
    std::optional<ShotRequest> to = parseMoment(span.substr(dash + 1));
    if (!from || !to) return std::nullopt;
    std::string file = text.substr(colon + 1);
    if (file.size() < 5 || file.substr(file.size() - 4) != ".gif") return std::nullopt;
    // Ticks and passes do not keep step (a pass lasts as many retraces as it waits), so
    // a span of one against the other could end anywhere, even before it begins.
    if (from->atPass != to->atPass) {
        why = "FROM and TO are both ticks (tN-tM) or both passes (fN-fM), not one of each";
        return std::nullopt;
    }
    if (to->at < from->at) {
        why = "TO comes before FROM";
        return std::nullopt;
    }
    why.clear();
    return ClipRequest{*from, *to, file, true};
}

void removeStaleClipFiles(const std::string& folder, const std::string& name) {
    auto matches = [&name](const std::string& entry) {
        if (!name.empty()) return isPrefixAndSixLetters(entry, name + ".");
        if (entry.size() <= 5 + 6) return false;
        const std::string prefix = entry.substr(0, entry.size() - 6);
        return prefix.ends_with(".gif.") && isPrefixAndSixLetters(entry, prefix);
    };
    // What a clip leaves is a GIF's beginning, or nothing when it was stopped at once.
    auto looksLikeAClip = [](int fd) {
        char head[4] = {};
        const ssize_t n = ::read(fd, head, sizeof head);
        return n == 0 || (n == 4 && std::memcmp(head, "GIF8", 4) == 0);
    };
    removeStaleFiles(folder, matches, looksLikeAClip);
}

// Rounding the running time rather than each interval keeps errors from adding up: from first = 0,
// ticks 0, 1, 2, 3 fall at 0, 2, 3, 5 hundredths, giving delays of 2, 1, 2. Neither a nor b may
// precede first.
int clipDelay(int64_t first, int64_t a, int64_t b) {
    // Hundredths since the first picture, rounded half up: each delay is the difference.
    auto at = [first](int64_t t) { return ((t - first) * 100 + 30) / 60; };
    return static_cast<int>(at(b) - at(a));
}

// The GIF encoder's side: frames in, through giflib, into a file that appears whole or
// into memory. Both take the same bytes from the same encoder; only where they go differs.
class GifWriter {
public:
    // `path` is the file's, or with `inMemory` the name its messages give.
    GifWriter(std::string path, bool inMemory) : path_(std::move(path)), inMemory_(inMemory) {}
    ~GifWriter() {
        if (gif_) {
            int error = 0;
            EGifCloseFile(gif_, &error);
        }
        if (!temp_.empty()) ::unlink(temp_.c_str());
        leftover_.release();
    }

    bool open(std::string& error) {
        int code = 0;
        if (inMemory_) {
            gif_ = EGifOpen(this, &GifWriter::append, &code);
        } else if (!openFile(code, error)) {
            return false;
        }
        if (!gif_) {
            error = GifErrorString(code);
            return false;
        }
        EGifSetGifVersion(gif_, true);
        base_.assign(kPixelsPerPage, 0);
        shown_.assign(kPixelsPerPage, 0);
        seen_.assign(kPixelsPerPage, 0);
        return true;
    }

    // The picture presented at retrace `tick`.
    bool add(int64_t tick, const std::vector<uint8_t>& page, const std::array<Rgb6, 256>& palette,
             std::string& error) {
        if (!started_) {
            started_ = true;
            first_ = tick;
            global_ = palette;
            if (!writeHeader(error)) return false;
            takePending(tick, page, palette, Rect{0, 0, kScreenWidth - 1, kScreenHeight - 1});
            lastPage_ = page;
            lastPalette_ = palette;
            return true;
        }
        // The same bytes in the same colours as the last picture: what is shown already.
        if (page == lastPage_ && palette == lastPalette_) return true;
        lastPage_ = page;
        lastPalette_ = palette;
        std::array<uint32_t, 256> colours;
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = colourOf(palette, static_cast<uint8_t>(i));
        for (int i = 0; i < kPixelsPerPage; ++i) seen_[i] = colours[page[i]];
        if (seen_ == shown_) return true;
        int64_t start = tick;
        if (clipDelay(first_, pendingTick_, tick) >= kShortestDelay) {
            if (!writePending(tick, error)) return false;
            base_ = shown_;
        } else {
            // Too short for a viewer to show: the pending picture is left out and this
            // one shows from its moment.
            start = pendingTick_;
        }
        // The box around every pixel whose colour is not the one shown before.
        Rect r;
        for (int y = 0; y < kScreenHeight; ++y) {
            const uint32_t* now = seen_.data() + y * kScreenWidth;
            const uint32_t* before = base_.data() + y * kScreenWidth;
            if (std::equal(now, now + kScreenWidth, before)) continue;
            int left = 0, right = kScreenWidth - 1;
            while (now[left] == before[left]) ++left;
            while (now[right] == before[right]) --right;
            r.left = std::min(r.left, left);
            r.right = std::max(r.right, right);
            r.top = std::min(r.top, y);
            r.bottom = std::max(r.bottom, y);
        }
        // Back to what is already shown: one unchanged pixel keeps the time right.
        if (r.empty()) r = Rect{0, 0, 0, 0};
        takePending(start, page, palette, r);
        return true;
    }

    // Ends the clip at retrace `endTick`, when its last picture leaves the screen.
    bool close(int64_t endTick, std::string& error) {
        if (!started_) {
            error = "no picture to write";
            return false;
        }
        if (!writePending(endTick, error)) return false;
        int code = 0;
        int closed = EGifCloseFile(gif_, &code);
        gif_ = nullptr;
        if (closed != GIF_OK) {
            error = tooLarge_ ? tooLargeText() : GifErrorString(code);
            return false;
        }
        if (inMemory_) return true;
        if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
            error = std::strerror(errno);
            return false;
        }
        leftover_.release();
        temp_.clear();
        return true;
    }

    int64_t firstTick() const { return first_; }
    // The GIF of a clip in memory, once closed.
    std::string takeBytes() { return std::move(bytes_); }

private:
    // NAME.gif.XXXXXX beside the clip's name, renamed to it when the clip is whole. False
    // with the cause in `error` when no file could be made; else giflib's writer on it, or
    // none and giflib's cause in `code`.
    bool openFile(int& code, std::string& error) {
        temp_ = path_ + kTemporaryEnd;
        // Listed as it is made: a signal during the clip leaves no half-written file.
        int fd = createListed(temp_, leftover_, [](std::string& t) { return ::mkstemp(t.data()); });
        if (fd < 0) {
            error = std::strerror(errno);
            temp_.clear();
            return false;
        }
        // As any new file of the user's: mkstemp makes it private.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        gif_ = EGifOpenFileHandle(fd, &code);
        if (!gif_) ::close(fd);
        return true;
    }

    // giflib's output for a clip in memory: all of it, or nothing past the largest clip.
    static int append(GifFileType* gif, const GifByteType* bytes, int n) {
        auto* self = static_cast<GifWriter*>(gif->UserData);
        if (self->bytes_.size() + static_cast<std::size_t>(n) > kLargestMemoryClip) {
            self->tooLarge_ = true;
            return 0;
        }
        self->bytes_.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
        return n;
    }

    static std::string tooLargeText() {
        return "larger than " + std::to_string(kLargestMemoryClip >> 20) + " MiB";
    }

    // The map is allocated by giflib and the caller frees it.
    static ColorMapObject* colourMap(const std::array<Rgb6, 256>& palette) {
        std::array<GifColorType, 256> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            colours[i] = {widenComponent(palette[i].r), widenComponent(palette[i].g),
                          widenComponent(palette[i].b)};
        }
        return GifMakeMapObject(256, colours.data());
    }

    bool fail(std::string& error) {
        error = tooLarge_ ? tooLargeText() : GifErrorString(gif_->Error);
        return false;
    }

    bool writeHeader(std::string& error) {
        ColorMapObject* map = colourMap(global_);
        int put = EGifPutScreenDesc(gif_, kScreenWidth, kScreenHeight, 8, 0, map);
        GifFreeMapObject(map);
        if (put != GIF_OK) return fail(error);
        // Looped for ever (the NETSCAPE2.0 application extension, count 0): without it
        // browsers and chat apps play a clip once and leave it on its last picture.
        static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                                   'P', 'E', '2', '.', '0'};
        static const GifByteType kLoopForEver[] = {1, 0, 0};  // sub-block 1: loop count, 16 bits
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(gif_, sizeof kApplication, kApplication) != GIF_OK ||
            EGifPutExtensionBlock(gif_, sizeof kLoopForEver, kLoopForEver) != GIF_OK ||
            EGifPutExtensionTrailer(gif_) != GIF_OK) {
            return fail(error);
        }
        return true;
    }

    void takePending(int64_t tick, const std::vector<uint8_t>& page,
                     const std::array<Rgb6, 256>& palette, const Rect& r) {
        pendingTick_ = tick;
        pendingRect_ = r;
        pendingPalette_ = palette;
        // Starting again from base_ wipes out a pending picture that is being replaced; the loop
        // then lays the new rectangle over it.
        shown_ = base_;
        const int width = r.right - r.left + 1;
        pendingPixels_.resize(static_cast<std::size_t>(width) * (r.bottom - r.top + 1));
        for (int y = r.top; y <= r.bottom; ++y) {
            const int row = y * kScreenWidth;
            std::copy_n(page.begin() + row + r.left, width,
                        pendingPixels_.begin() + (y - r.top) * width);
            for (int x = r.left; x <= r.right; ++x) {
                shown_[row + x] = colourOf(palette, page[row + x]);
            }
        }
    }

    bool writeFrame(const Rect& r, const uint8_t* pixels, int delay, bool local,
                    std::string& error) {
        GraphicsControlBlock control{};
        // Leaving the old picture in place is what lets a frame carry just the changed rectangle.
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = delay;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        std::size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
            GIF_OK) {
            return fail(error);
        }
        const int width = r.right - r.left + 1, height = r.bottom - r.top + 1;
        // A null map makes the frame use the global palette, which saves a colour table when the
        // palette equals the first picture's.
        ColorMapObject* map = local ? colourMap(pendingPalette_) : nullptr;
        int put = EGifPutImageDesc(gif_, r.left, r.top, width, height, false, map);
        if (map) GifFreeMapObject(map);
        if (put != GIF_OK) return fail(error);
        for (int y = 0; y < height; ++y) {
            auto* line = const_cast<GifPixelType*>(pixels + static_cast<std::size_t>(y) * width);
            if (EGifPutLine(gif_, line, width) != GIF_OK) return fail(error);
        }
        return true;
    }

    bool writePending(int64_t untilTick, std::string& error) {
        int delay = clipDelay(first_, pendingTick_, untilTick);
        const bool local = pendingPalette_ != global_;
        if (!writeFrame(pendingRect_, pendingPixels_.data(), std::min(delay, kLongestDelay), local,
                        error)) {
            return false;
        }
        // A picture held longer than a GIF delay goes on in one-pixel frames of itself.
        for (delay -= kLongestDelay; delay > 0; delay -= kLongestDelay) {
            // The corner pixel repeats the colour already there, so the added frames lengthen the
            // picture without altering it.
            const uint8_t first = pendingPixels_[0];
            Rect corner{pendingRect_.left, pendingRect_.top, pendingRect_.left, pendingRect_.top};
            if (!writeFrame(corner, &first, std::min(delay, kLongestDelay), local, error)) {
                return false;
            }
        }
        return true;
    }

    std::string path_, temp_;
    bool inMemory_ = false;
    std::string bytes_;  // a clip in memory
    bool tooLarge_ = false;
    Leftover leftover_;
    GifFileType* gif_ = nullptr;
    bool started_ = false;
    int64_t first_ = 0;
    std::array<Rgb6, 256> global_{};
    std::vector<uint32_t> base_;   // what a viewer shows before the pending frame
    std::vector<uint32_t> shown_;  // ... and with it
    std::vector<uint32_t> seen_;   // the colours of the picture being added
    std::vector<uint8_t> lastPage_;          // the last picture added, as it came
    std::array<Rgb6, 256> lastPalette_{};
    int64_t pendingTick_ = 0;
    Rect pendingRect_;
    std::array<Rgb6, 256> pendingPalette_{};
    std::vector<uint8_t> pendingPixels_;
};

ClipRecorder::ClipRecorder(ClipRequest request, MachineWatcher& nextMachine, PassWatcher& nextPass)
    : WatcherInFront(nextMachine, nextPass), request_(std::move(request)) {}

// Defined here because destroying the owned GifWriter needs its complete type.
ClipRecorder::~ClipRecorder() = default;

void ClipRecorder::capture(const Machine& m) {
    if (failed_ || done_) return;
    std::string error;
    if (!gif_) {
        gif_ = std::make_unique<GifWriter>(request_.file, request_.inMemory);
        if (!gif_->open(error)) {
            printError(request_.file + ": cannot write the clip: " + error);
            failed_ = true;
            gif_.reset();
            return;
        }
    }
    if (!gif_->add(m.tick(), m.screen.page(m.screen.shownPage), m.screen.palette, error)) {
        printError(request_.file + ": cannot write the clip: " + error);
        failed_ = true;
        gif_.reset();
    }
}

void ClipRecorder::close(int64_t endTick) {
    if (done_ || failed_ || !gif_) return;
    done_ = true;
    std::string error;
    if (!gif_->close(endTick, error)) {
        printError(request_.file + ": cannot write the clip: " + error);
        failed_ = true;
    } else if (request_.inMemory) {
        bytes_ = gif_->takeBytes();
    }
    gif_.reset();
}

void ClipRecorder::retraceCame(Machine& m) {
    WatcherInFront::retraceCame(m);
    if (!started_ && !request_.from.atPass && m.tick() >= request_.from.at) started_ = true;
    if (!started_ || done_) return;
    capture(m);
    // The last tick is included and lasts one retrace: "t60-t62" ends at 63.
    if (!request_.to.atPass && m.tick() >= request_.to.at) close(m.tick() + 1);
}

void ClipRecorder::passBegun(Machine& m) {
    // Counted before the comparison, so the first pass is number 1. Opening the span here captures
    // nothing until the next retrace.
    ++pass_;
    if (!started_ && request_.from.atPass && pass_ >= request_.from.at) started_ = true;
    WatcherInFront::passBegun(m);
}

void ClipRecorder::passEnded(const GameState& g, const Machine& m, const char* end) {
    WatcherInFront::passEnded(g, m, end);
    if (started_ && request_.to.atPass && pass_ >= request_.to.at) close(m.tick() + 1);
}

bool ClipRecorder::finish(const Machine& m, bool runFailed) {
    if (!done_ && !failed_ && runFailed) {
        // The run's own message says why; the clip it cut short is no clip.
        gif_.reset();
        failed_ = true;
        return false;
    }
    if (!done_ && !failed_) {
        if (!gif_) {
            printError(request_.file + ": no clip written: the run ended before its first moment");
            return false;
        }
        const std::string ended = request_.file + ": the run ended at tick " +
                                  std::to_string(m.tick()) + " (pass " + std::to_string(pass_) +
                                  "), before the clip's last moment";
        if (request_.whole) {
            // Half a clip passed off as the one asked for would mislead: none is left.
            printError(ended + "; no clip written");
            gif_.reset();
            failed_ = true;
            return false;
        }
        printError(ended + "; the clip ends there");
        close(m.tick() + 1);
    }
    return done_ && !failed_;
}
