/*
 * Talks to a board's HTTP API in three steps and turns each JSON answer into a value or a line to
 * print. A caller claims a name to get a token, sends a recording with that token to get a run's
 * id, then polls that id for the verdict. All three go through httpRequest, where status 0 means
 * that no answer came, and they parse the body without exceptions, so a malformed answer reads
 * like one with no fields. Addresses given as `board` must end in '/', since the API path is
 * appended directly.
 */
#include "client/board_client.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "client/http.h"
#include "machine/shown_bytes.h"

using nlohmann::json;

namespace {

// A few answers lost in a row while waiting are tolerated (a board restarting).
constexpr int kMissedAnswers = 5;

// With exceptions off, bad JSON gives a discarded value. It is turned into null, in which the
// readers below find no field and give nullopt, false or an empty string.
json parsed(const std::string& body) {
    json j = json::parse(body, nullptr, false);
    return j.is_discarded() ? json() : j;
}

// The board's answer is another machine's: each field is looked at only as what it is.
std::optional<int64_t> number(const json& j, const char* key) {
    // Fractions and quoted numbers count as missing: 12.0 and "12" both give nullopt.
    if (!j.is_object() || !j.contains(key) || !j.at(key).is_number_integer()) return std::nullopt;
    return j.at(key).get<int64_t>();
}
bool flag(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j.at(key).is_boolean() && j.at(key).get<bool>();
}

// A string of the board's answer, fit to show on a terminal (the board is another machine).
std::string text(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j.at(key).is_string()
               ? shownBytes(j.at(key).get<std::string>())
               : std::string();
}

// Why the board said no: its own error, else the status.
std::string refusal(const HttpReply& r) {
    if (r.status == 0) return r.error;
    json j = parsed(r.body);
    if (j.is_object() && !text(j, "error").empty())
        return text(j, "error") + " (" + std::to_string(r.status) + ")";
    return "the board answered " + std::to_string(r.status);
}

std::string unreachable(const std::string& board, const HttpReply& r) {
    return "cannot reach the board at " + board + ": " + r.error;
}

// Points as the game shows them: ten times what it holds, a "0" written after the number.
std::string shown(int64_t points) {
    return std::to_string(points) + "0";
}

// "arcade 12340, sim 990": the best score of each mode the run's games played, as shown.
std::string bestScores(const json& games) {
    std::string out;
    // This list fixes the order of the output and leaves out games of other modes. Arcade games of
    // 900 and 1234 and a sim game of 99 give "arcade 12340, sim 990".
    for (const char* mode : {"arcade", "sim"}) {
        std::optional<int64_t> best;
        for (const json& g : games) {
            std::optional<int64_t> s = number(g, "score");
            if (text(g, "mode") != mode || !s) continue;
            if (!best || *s > *best) best = s;
        }
        if (best) out += std::string(out.empty() ? "" : ", ") + mode + " " + shown(*best);
    }
    return out.empty() ? "no game over" : out;
}

// waitForRun calls this only with an object whose state is "verified" or "rejected", so whatever
// is not verified can be worded as a rejection.
std::string verdictLine(const json& run, const std::string& board, int64_t id) {
    const std::string where = "run " + std::to_string(id) + " on " + board;
    if (text(run, "state") != "verified") {
        std::string reason = text(run, "reason");
        return "rejected: " + where + ": " + (reason.empty() ? "no reason given" : reason);
    }
    std::string line = "verified: " + where + ": score " +
                       bestScores(run.contains("games") ? run.at("games") : json::array());
    // A missing trick becomes null, for which number() gives nullopt, and the line then says
    // nothing of a trick.
    const json trick = run.contains("bestTrick") ? run.at("bestTrick") : json();
    if (std::optional<int64_t> score = number(trick, "score")) {
        // Either part may be empty, which leaves the joining blank at one end. Runs of blanks
        // shrink to one and the ends are trimmed, so an empty name with the extras "a  b" gives "a
        // b".
        std::string name = text(trick, "name") + " " + text(trick, "extras");
        while (name.find("  ") != std::string::npos) name.erase(name.find("  "), 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        line += ", best trick " + shown(*score) +
                (name.empty() ? "" : " (" + name + ")");
    }
    if (flag(run, "scriptedByPass")) line += ", keys scripted by pass";
    if (flag(run, "master")) line += ", code word (ranked apart)";
    return line + ", digest " + text(run, "digest");
}

}  // namespace

std::optional<BoardPlayer> claimName(const std::string& board, const std::string& name,
                                     std::string& error) {
    HttpReply r = httpRequest("POST", board + "api/v1/players",
                              {"Content-Type: application/json"}, json{{"name", name}}.dump());
    if (r.status == 0) {
        error = unreachable(board, r);
        return std::nullopt;
    }
    json j = parsed(r.body);
    // text() serves here only to see that the token is a string with something in it. The value
    // kept is read raw below, since text() gives a form made for display.
    if (r.status != 201 || !j.is_object() || text(j, "token").empty()) {
        error = r.status == 409 ? "the name '" + name + "' is taken on " + board +
                                      ": choose another with --name"
                                : "the board did not give the name '" + name + "': " + refusal(r);
        return std::nullopt;
    }
    // What board.txt keeps comes from another machine: only a token and a name it can hold.
    const std::string token = j.at("token").get<std::string>();
    // A board that sends no name leaves the player with the one asked for; otherwise the board's
    // own spelling is kept.
    const std::string given = j.contains("name") && j.at("name").is_string()
                                  ? j.at("name").get<std::string>()
                                  : name;
    if (!isBoardToken(token) || !isKeepableName(given)) {
        error = board + " answered with a token or a name that is not of a board's form";
        return std::nullopt;
    }
    return BoardPlayer{board, token, given};
}

SentRun sendRun(const std::string& board, const std::string& token,
                const std::string& recording) {
    SentRun sent;
    HttpReply r = httpRequest("POST", board + "api/v1/runs",
                              {"Authorization: Bearer " + token, "Content-Type: text/plain"},
                              recording);
    if (r.status == 0) {
        sent.error = unreachable(board, r);
        return sent;
    }
    json j = parsed(r.body);
    // A 202 without an integer id is treated as a refusal, as there would be nothing to ask about
    // afterwards.
    if (r.status == 202 && number(j, "id")) {
        sent.id = number(j, "id");
        return sent;
    }
    sent.badToken = r.status == 401;
    sent.error = sent.badToken ? "the board does not know this player's token (" +
                                     std::string(kBoardFile) +
                                     "): claim a name again with --name NAME"
                               : "the board did not take the run: " + refusal(r);
    return sent;
}

RunVerdict waitForRun(const std::string& board, int64_t id, int maxSeconds,
                      const std::function<void(const std::string&, int)>& progress) {
    // A steady clock, so that setting the system's time neither cuts the wait short nor stretches
    // it.
    const auto start = std::chrono::steady_clock::now();
    const std::string url = board + "api/v1/runs/" + std::to_string(id);
    int missed = 0;
    std::string lastWhy;
    for (;;) {
        const int waited = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                                std::chrono::steady_clock::now() - start)
                                                .count());
        HttpReply r = httpRequest("GET", url, {}, "");
        // Any status but 200, a 404 included, and any body that is not an object count as a missed
        // answer.
        json run = r.status == 200 ? parsed(r.body) : json();
        if (run.is_object()) {
            // One good answer clears the count: four misses, an answer and four more misses go on,
            // while five in a row end the wait.
            missed = 0;
            const std::string state = text(run, "state");
            progress(state, waited);
            if (state == "verified" || state == "rejected") {
                return {state == "verified", verdictLine(run, board, id)};
            }
        } else if (++missed >= kMissedAnswers) {
            return {false, "no verdict: run " + std::to_string(id) + " on " + board + ": " +
                               (r.status == 0 ? unreachable(board, r) : refusal(r))};
        }
        // Tested after the request, so the state is asked at least once even when `maxSeconds` is
        // 0.
        if (waited >= maxSeconds) {
            return {false, "no verdict after " + std::to_string(maxSeconds) + " s: run " +
                               std::to_string(id) + " is still waiting on " + board +
                               "; see " + url};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}
