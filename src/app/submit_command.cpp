#include "app/submit_command.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/user_data.h"
#include "app/watch.h"
#include "client/board_client.h"
#include "formats/board_file.h"
#include "harness/ride_of_the_day.h"
#include "harness/run_keeper.h"
#include "harness/verify.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "machine/shown_bytes.h"

namespace fs = std::filesystem;

namespace {

// How long a verdict is waited for: a board verifies a run in seconds, but a busy one
// queues it, and a verifier that dies has its run taken again after its lease.
constexpr int kMaxWaitSeconds = 15 * 60;

// One line on standard error that says how the wait goes: rewritten in place on a
// terminal, else a line at each new state.
class ProgressLine {
public:
    explicit ProgressLine(std::string run) : run_(std::move(run)), terminal_(::isatty(2)) {}
    ~ProgressLine() { done(); }
    void show(const std::string& state, int seconds) {
        const std::string text = "moxyl: " + run_ + ": " + state;
        if (terminal_) {
            std::cerr << "\r" << text << " (" << seconds << " s)\x1b[K" << std::flush;
            shown_ = true;
        } else if (state != last_) {
            std::cerr << text << "\n" << std::flush;
        }
        last_ = state;
    }
    void done() {
        if (shown_) std::cerr << "\n" << std::flush;
        shown_ = false;
    }

private:
    std::string run_, last_;
    bool terminal_ = false, shown_ = false;
};

// The recording `what` names, as an absolute path.
std::optional<std::string> recordingPath(const std::string& what, const Folders& folders,
                                         std::string& error) {
    if (what == "daily") return todaysDailyRun(folders, error);
    bool fromRuns = false;
    return findRecording(what, folders, fromRuns, error);
}

// board.txt of the user data folder (empty settings when there is none yet).
std::optional<BoardSettings> readSettings(const DataFolder& user, std::string& error) {
    std::error_code ec;
    if (!fs::exists(user.pathOf(kBoardFile), ec)) return BoardSettings{};
    std::optional<std::string> bytes = user.peek(kBoardFile, error);
    if (!bytes) return std::nullopt;
    std::string cause;
    std::optional<BoardSettings> settings = readBoardFile(*bytes, cause);
    if (!settings) error = user.shown(kBoardFile) + ": " + cause;
    return settings;
}

// The name claimed on `board`, kept in board.txt before anything else: the board shows a
// token once. False, with the line printed, when it could not be claimed or kept.
bool claimAndKeep(const std::string& board, const std::string& name, BoardSettings& settings,
                  std::string& token) {
    std::string error;
    std::optional<BoardPlayer> player = claimName(board, name, error);
    if (!player) {
        printError("--submit: " + error);
        return false;
    }
    std::optional<std::string> folder = prepareUserDataFolder(error);
    BoardSettings kept = settings;
    keepPlayer(kept, *player);
    DataFolder user = DataFolder::onDisk(folder ? *folder : std::string());
    if (!folder || !user.savePrivate(kBoardFile, boardFileText(kept), error)) {
        // The token is shown nowhere else: without it the name is lost to this player.
        printError("--submit: the name '" + player->name + "' is claimed on " + board +
                   " but its token could not be kept: " + error +
                   "\nmoxyl: keep this line in board.txt yourself: player " + board + " " +
                   player->token + " " + player->name);
        return false;
    }
    std::cerr << "moxyl: claimed the name '" << player->name << "' on " << board << " (kept in "
              << user.shown(kBoardFile) << ")\n";
    settings = std::move(kept);
    token = player->token;
    return true;
}

// Whether --name names the player held: a board's names are one without regard to case, so
// "ada" is Ada's own name, not one to claim.
bool sameName(const std::string& a, const std::string& b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::optional<std::string> todaysDailyRun(const Folders& folders, std::string& error) {
    const int64_t day = todaysRideDay();
    std::optional<std::string> newest;
    fs::file_time_type newestTime{};
    for (int16_t mode : {int16_t{0}, int16_t{1}}) {
        std::string name = dailyRunName(day, mode);
        name = name.substr(0, name.size() - std::string(".keys").size());
        bool fromRuns = false;
        std::string why;
        std::optional<std::string> path = findRecording(name, folders, fromRuns, why);
        std::error_code ec;
        if (!path || !fs::exists(*path, ec)) {
            if (!folders.user) error = why;
            continue;
        }
        fs::file_time_type t = fs::last_write_time(*path, ec);
        if (!newest || t > newestTime) {
            newest = path;
            newestTime = t;
        }
    }
    if (!newest && error.empty()) {
        error = (fs::path(*folders.user) / kRunsFolder).string() +
                ": no game of today's ride kept (" + rideDayText(day) + ", UTC)";
    }
    return newest;
}

int submitCommand(const SubmitOptions& options, const Folders& folders) {
    std::string error;
    std::optional<std::string> path = recordingPath(options.what, folders, error);
    std::optional<std::string> recording;
    if (path) {
        recording = readWholeFile(*path, error);
        if (!recording) error = shownBytes(*path) + ": " + error;
    }
    if (!recording) {
        printError("--submit: " + error);
        return 1;
    }
    if (recording->size() > kMaxVerifiedRecording) {
        printError("--submit: " + shownBytes(*path) + ": " + std::to_string(recording->size()) +
                   " bytes; a board takes recordings of at most " +
                   std::to_string(kMaxVerifiedRecording));
        return 1;
    }
    if (!folders.user) {
        printError("--submit: there is no user data folder for board.txt (set HOME, or "
                   "XDG_DATA_HOME to an absolute path)");
        return 1;
    }
    std::optional<BoardSettings> settings =
        readSettings(DataFolder::onDisk(*folders.user), error);
    if (!settings) {
        printError("--submit: " + error);
        return 1;
    }
    std::string cause;
    const std::string given = !options.board.empty()    ? options.board
                              : !settings->board.empty() ? settings->board
                                                         : kDefaultBoard;
    std::optional<std::string> board = boardAddress(given, cause);
    if (!board) {
        printError("--board: " + cause);
        return 2;
    }

    const BoardPlayer* held = playerOn(*settings, *board);
    std::string token = held ? held->token : "";
    if (!options.name.empty() && (!held || !sameName(held->name, options.name))) {
        if (!claimAndKeep(*board, options.name, *settings, token)) return 1;
    } else if (!held) {
        printError("--submit: no name held on " + *board + " yet: give --name NAME to claim one");
        return 1;
    }

    SentRun sent = sendRun(*board, token, *recording);
    if (!sent.id) {
        printError("--submit: " + shownBytes(*path) + ": " + sent.error);
        return 1;
    }
    RunVerdict verdict;
    {
        ProgressLine progress("run " + std::to_string(*sent.id) + " on " + *board);
        verdict = waitForRun(*board, *sent.id, kMaxWaitSeconds,
                             [&](const std::string& state, int s) { progress.show(state, s); });
    }
    std::cout << verdict.line << "\n" << std::flush;
    return verdict.verified ? 0 : 1;
}
