/*
 * Judges a finished verifier child in three stages: how the process ended, whether its output is
 * one line of JSON that agrees with its exit status, and whether the fields a board needs are
 * there. The first check that fails decides the reason, so the order of the checks is part of the
 * result. Failures in the first two stages yield a bare rejection; later ones keep the verifier's
 * line and program details beside the reason. Board entries are built only for a verdict of
 * "verified".
 */
#include "board/verdict.h"

#include <signal.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "board/digest.h"

namespace board {

namespace {

using nlohmann::json;

// The outcome's verified flag stays at its default of false, and its verdict line stays empty.
Outcome rejected(std::string reason) {
    Outcome o;
    o.reason = std::move(reason);
    return o;
}

// A line a person may read: the last line of the verifier's messages, bytes outside
// printable ASCII shown as \xNN, cut at 200 characters.
std::string lastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    std::size_t start = t.rfind('\n');
    t = start == std::string::npos ? t : t.substr(start + 1);
    std::string out;
    static const char digits[] = "0123456789abcdef";
    // Unsigned, so that bytes from 0x80 up give a valid index when shifted: 0xe9 becomes \xe9
    // through digits[14] and digits[9].
    for (unsigned char c : t) {
        // Tested before each byte, so an escape is never split: one begun at 199 characters ends
        // at 203.
        if (out.size() >= 200) break;
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string withMessage(std::string what, const ChildResult& child) {
    std::string line = lastLine(child.err);
    return line.empty() ? what : what + ": " + line;
}

bool isMode(const json& v) {
    return v.is_string() && (v == "arcade" || v == "sim");
}

// The verdict's fields as the board keeps them; a field of another type counts as absent.
bool flag(const json& v, const char* key) {
    auto it = v.find(key);
    return it != v.end() && it->is_boolean() && it->get<bool>();
}
int number(const json& v, const char* key) {
    auto it = v.find(key);
    // A number written as 12.0 is a float to the parser and so yields 0.
    return it != v.end() && it->is_number_integer() ? it->get<int>() : 0;
}
std::string text(const json& v, const char* key) {
    auto it = v.find(key);
    return it != v.end() && it->is_string() ? it->get<std::string>() : "";
}

// A board line from a game or a trick ({"mode","score",...}); `speeds` holds its speed.
std::optional<Entry> entryOf(const json& from, const json& speeds, const char* kind) {
    // The object test must come first, since value() throws on other types. A missing key gives
    // null, which fails the checks without throwing and lets the plain reads below succeed.
    if (!from.is_object() || !isMode(from.value("mode", json())) ||
        !from.value("score", json()).is_number_integer())
        return std::nullopt;
    Entry e;
    e.mode = from["mode"];
    e.kind = kind;
    e.score = from["score"];
    e.speed = number(speeds, "speed");
    e.fastest = flag(speeds, "fastest");
    return e;
}

// The board's lines of a verified run: per mode, its best game (the first of equals) and
// its best trick.
bool entriesOf(const json& v, Outcome& o, std::string& why) {
    // Ordered by key, so an arcade entry comes before a sim one. An empty games array leaves no
    // entries and is no error.
    std::map<std::string, Entry> best;
    for (const json& g : v.at("games")) {
        auto e = entryOf(g, g, "score");
        if (!e) {
            why = "a game of the verdict lacks its mode or score";
            return false;
        }
        auto it = best.find(e->mode);
        // Strictly greater keeps the earlier of equals: of scores 500, 700, 700 the second game
        // stays.
        if (it == best.end() || e->score > it->second.score) best[e->mode] = *e;
    }
    for (auto& [mode, e] : best) o.entries.push_back(e);
    const json& trick = v.at("bestTrick");
    if (!trick.is_null()) {
        // A trick's speed and fastest flag are read from the top of the verdict, not from the
        // trick itself.
        auto e = entryOf(trick, v, "trick");
        if (!e) {
            why = "the verdict's best trick lacks its mode or score";
            return false;
        }
        e->trick = trick.dump();
        o.entries.push_back(*e);
    }
    return true;
}

}  // namespace

// A timeout is reported ahead of any signal, and the named signals ahead of the general crash
// message.
Outcome judge(const ChildResult& child, const SandboxLimits& limits) {
    if (!child.started) return rejected("the verifier could not start: " + child.error);
    if (child.timedOut)
        return rejected("the verifier did not finish within " + std::to_string(limits.wallSeconds) +
                        " s");
    if (child.signal == SIGXCPU)
        return rejected("the verifier went over its CPU limit (" +
                        std::to_string(limits.cpuSeconds) + " s)");
    if (child.signal == SIGKILL)
        return rejected("the verifier was killed (SIGKILL): over its CPU limit (" +
                        std::to_string(limits.cpuSeconds) + " s) or out of memory");
    if (child.signal == SIGXFSZ)
        return rejected("the verifier tried to write a file over its limit (" +
                        std::to_string(limits.fileBytes) + " bytes)");
    if (child.signal != 0)
        return rejected(
            withMessage("the verifier crashed (" + signalName(child.signal) + ")", child));
    if (child.outputCut) return rejected("the verifier wrote more than its output limit");

    std::string line = child.out;
    // Takes off one newline only, so output ending in two still fails the one-line test below.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.empty() || line.find('\n') != std::string::npos)
        return rejected(withMessage("the verifier ended with status " +
                                        std::to_string(child.exitStatus) +
                                        " without its one line of verdict",
                                    child));
    // With exceptions off, bad JSON gives a discarded value, which is not an object and is
    // rejected next.
    json v = json::parse(line, nullptr, false);
    if (!v.is_object() || !v.value("verdict", json()).is_string())
        return rejected("the verifier's verdict is not a JSON object with a verdict");
    std::string verdict = v["verdict"];
    static const std::map<std::string, int> statusOf = {
        {"verified", 0}, {"malformed", 2}, {"rules", 3}, {"mismatch", 3}};
    auto expected = statusOf.find(verdict);
    if (expected == statusOf.end()) return rejected("the verifier's verdict is unknown");
    // Both must tell the same story: "verified" with status 3 is rejected.
    if (expected->second != child.exitStatus)
        return rejected("the verifier's status " + std::to_string(child.exitStatus) +
                        " and its verdict \"" + verdict + "\" disagree");

    Outcome o;
    o.verdict = line;
    o.program = text(v, "program");
    o.rules = number(v, "rules");
    o.master = flag(v, "master");
    o.scriptedByPass = flag(v, "scriptedByPass");
    if (verdict != "verified") {
        std::string reason = text(v, "reason");
        o.reason = verdict + (reason.empty() ? "" : ": " + lastLine(reason));
        return o;
    }
    std::string digest = text(v, "digest");
    if (!isHex64(digest)) {
        o.reason = "the verdict has no trace digest";
        return o;
    }
    // entriesOf reads both keys with at(), which throws when one is missing.
    if (!v.contains("games") || !v["games"].is_array() || !v.contains("bestTrick")) {
        o.reason = "the verdict lacks its games or best trick";
        return o;
    }
    std::string why;
    if (!entriesOf(v, o, why)) {
        // Games may already have been added when the trick fails; a rejected outcome carries no
        // entries.
        o.entries.clear();
        o.reason = why;
        return o;
    }
    o.digest = digest;
    // Set last, so every earlier return leaves the run rejected.
    o.verified = true;
    return o;
}

}  // namespace board
