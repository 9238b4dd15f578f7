#include "app/clip_run_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "game/program.h"
#include "harness/key_script.h"
#include "harness/landing_finder.h"
#include "harness/recorded_files.h"
#include "harness/recorder.h"
#include "harness/run_clip.h"
#include "harness/verify.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "machine/shown_bytes.h"
#include "platform/headless_backend.h"

namespace {

constexpr int64_t kClipTicks = 5 * 60;

// The tick of the run's last landing or crash, from one headless replay.
std::optional<int64_t> lastMoment(KeyScript script, std::string& error) {
    ScriptReplay replay = replayOf(script);
    replay.machine.textScreenToErrors = true;
    Recorder recorder(std::move(replay.harness), replay.machine);
    RunEndFinder finder(recorder);
    Machine machine(makeHeadlessBackend(), replay.machine, memoryFolderOf(script.files));
    recorder.attach(machine);
    try {
        runProgram(machine, tailFor(script, ""), &finder);
    } catch (const ProgramEnd&) {
        // The recording's end line: the run stops here.
    }
    if (!finder.endTick()) error = "the run has no landing and no crash to end its clip on";
    return finder.endTick();
}

// Writes all of `bytes` to `fd`.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int clipRunCommand(const std::string& file) {
    const std::string shown = shownBytes(file);
    std::string cause;
    std::optional<std::string> bytes = readWholeFile(file, cause, kMaxVerifiedRecording);
    if (!bytes) {
        printError("--clip-run: " + shown + ": cannot read the recording: " + cause);
        return 2;
    }
    std::optional<KeyScript> script = parseKeyScript(*bytes, shown, cause);
    if (!script) {
        printError("--clip-run: " + cause);
        return 2;
    }
    // Only a bounded proof: a recording without its end would play for ever.
    if (auto [verdict, reason] = checkBeforePlay(*script, shown); verdict != Verdict::verified) {
        printError("--clip-run: " + reason);
        return 2;
    }
    // Standard output holds the GIF alone: whatever the game prints goes to standard error.
    const int gifOut = ::dup(STDOUT_FILENO);
    if (gifOut < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        printError(std::string("--clip-run: cannot set standard output aside: ") +
                   std::strerror(errno));
        return 1;
    }
    const int64_t start = script->startTick.value_or(0);
    std::optional<int64_t> to = lastMoment(*script, cause);
    std::optional<std::string> gif;
    if (to) {
        // The first picture of a replay is presented at the retrace after its first tick.
        const int64_t from = std::max(start + 1, *to - kClipTicks + 1);
        gif = clipOfRun(*bytes, "", from, *to, makeHeadlessBackend(), cause);
    }
    std::fflush(stdout);
    if (!gif) {
        printError("--clip-run: " + shown + ": " + cause);
        ::close(gifOut);
        return 1;
    }
    const bool written = writeAll(gifOut, *gif);
    const int savedErrno = errno;
    ::close(gifOut);
    if (!written) {
        printError(std::string("--clip-run: cannot write the clip: ") + std::strerror(savedErrno));
        return 1;
    }
    return 0;
}
