#include "harness/key_script.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>

#include "game/startup.h"
#include "harness/key_names.h"
#include "machine/files.h"
#include "machine/shown_bytes.h"

namespace {

// A recording of a million keys takes some 20 MB; comments and blank lines may add more.
constexpr std::size_t kMaxScriptFileSize = std::size_t{64} << 20;

// Succeeds only when the number fills the whole text and fits in T. A signed T still takes a minus
// sign, so callers check the range themselves.
template <typename T>
bool parseWhole(std::string_view s, T& value) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

bool parseReal(std::string_view s, double& value) {
    // A decimal as std::from_chars reads one: no blank or '+' before it, no hexadecimal.
    // (Read with strtod in the "C" locale the game never leaves: the browser build's
    // library has no std::from_chars for reals.)
    if (s.empty() || s.front() == '+' ||
        s.find_first_of(" \t\r\n\v\fxX") != std::string_view::npos) {
        return false;
    }
    // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
    const std::string text(s);
    char* end = nullptr;
    // strtod sets errno on overflow or underflow but does not clear it, so an older error would
    // otherwise reject a good number. The isfinite test turns away "inf" and "nan", which strtod
    // reads without an error.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// Bytes of the file, fit for a message.
std::string quoted(std::string_view bytes) {
    return "'" + shownBytes(bytes) + "'";
}

// A line as its first word (the entry: seed, t12, file...) and the rest after the blanks.
struct Entry {
    std::string_view word, rest;
    bool whole = false;  // a word and a rest
};

Entry splitEntry(std::string_view line) {
    std::size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos) return {line, {}, false};
    return {line.substr(0, space), trimBlanks(line.substr(space)), true};
}

// A `tick` line's count, when it is one a script may hold.
std::optional<int64_t> startTickOf(std::string_view rest) {
    int64_t tick = 0;
    if (!parseWhole(rest, tick) || tick < 0 || tick > kMostStartTick) return std::nullopt;
    return tick;
}

// A first look at the whole text, before any line is taken: where the retrace counter
// starts (the tick keys and the end are counted from it, wherever the line stands; the
// last one counts, as on the full read) and how many lines may hold keys, so that the
// room for them is made once and no larger than the script needs.
struct Survey {
    int64_t startTick = 0;
    std::size_t keyLines = 0;
};

Survey surveyScript(std::string_view text) {
    Survey survey;
    while (!text.empty()) {
        const Entry e = splitEntry(takeLine(text));
        if (e.word.empty()) continue;
        if (e.word == "tick") {
            if (std::optional<int64_t> tick = startTickOf(e.rest)) survey.startTick = *tick;
        } else if (e.word.front() == 't' || e.word.front() == 'f') {
            ++survey.keyLines;
        }
    }
    return survey;
}

// Reads a script line by line into a KeyScript, checking each line as it comes.
class ScriptReader {
public:
    ScriptReader(const std::string& name, std::string& error, const Survey& survey)
        : name_(name), error_(error), startTick_(survey.startTick), latestTick_(startTick_) {
        // No more than a script may hold: one past the limit is refused anyway.
        script.keys.reserve(std::min<std::size_t>(survey.keyLines, kMaxScriptKeys));
    }

    // False, with the error set, when the line is malformed.
    bool readLine(std::string_view line) {
        ++lineNumber_;
        if (line.empty()) return true;
        const Entry e = splitEntry(line);
        if (!e.whole) return fail("expected a moment and a key, found " + quoted(line));
        if (e.word == "file") return readFile(e.rest);
        if (e.rest.find_first_of(" \t") != std::string_view::npos) {
            return fail("one key an entry: unexpected " + quoted(e.rest));
        }
        if (e.word == "seed") return readSeed(e.rest);
        if (e.word == "clock") return readClock(e.rest);
        if (e.word == "master") return readMaster(e.rest);
        if (e.word == "program") return readProgram(e.rest);
        if (e.word == "rules") return readRules(e.rest);
        if (e.word == "tick" || e.word == "end") return readTickOrEnd(e.word, e.rest);
        if (e.word[0] == 't' || e.word[0] == 'f') return readKey(e.word, e.rest);
        return fail("unknown entry " + quoted(e.word) +
                    " (expected program, rules, seed, clock, master, tick, end, file, tN or fN)");
    }

    KeyScript script;

private:
    bool fail(const std::string& what) {
        error_ = name_ + ":" + std::to_string(lineNumber_) + ": " + what;
        return false;
    }

    bool readFile(std::string_view rest) {
        std::size_t gap = rest.find_first_of(" \t");
        std::string_view fileName = rest.substr(0, gap);
        std::string_view data =
            gap == std::string_view::npos ? std::string_view() : trimBlanks(rest.substr(gap));
        const std::vector<std::string>& names = recordedFileNames();
        if (std::find(names.begin(), names.end(), fileName) == names.end()) {
            return fail("file names bikehigh.sco or rqvtpz.ini, found " + quoted(fileName));
        }
        const std::string shown(fileName);  // one of the two names: nothing to escape
        if (data.empty() || data.find_first_of(" \t") != std::string_view::npos) {
            return fail("file needs a name and its bytes in base64 ('-' for none)");
        }
        std::optional<std::string> bytes = data == "-" ? std::string() : decodeBase64(data);
        if (!bytes) return fail("file " + shown + ": the bytes are not base64");
        if (bytes->size() > kMaxRecordedFileBytes) return fail("file " + shown + " is too large");
        for (const RecordedFile& f : script.files) {
            if (f.name == fileName) return fail("file " + shown + " is given twice");
        }
        script.files.push_back({shown, std::move(*bytes)});
        return true;
    }

    bool readSeed(std::string_view rest) {
        uint64_t seed = 0;
        if (!parseWhole(rest, seed)) {
            return fail("seed needs a whole number from 0, found " + quoted(rest));
        }
        script.seed = seed;
        return true;
    }

    bool readClock(std::string_view rest) {
        double clock = 0;
        if (!parseReal(rest, clock) || clock < 0 || clock >= 86400) {
            return fail(
                "clock needs seconds since midnight (0 up to but not including 86400), found " +
                quoted(rest));
        }
        script.clock = clock;
        return true;
    }

    bool readMaster(std::string_view rest) {
        if (rest != "0" && rest != "1") {
            return fail("master needs 1 (the code word given) or 0, found " + quoted(rest));
        }
        if (script.master) return fail("master is given twice");
        script.master = rest == "1";
        return true;
    }

    bool readProgram(std::string_view rest) {
        const bool plain = rest.size() <= kMaxProgramVersionLength &&
                           std::all_of(rest.begin(), rest.end(), [](char c) {
                               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' ||
                                      c == '+' || c == '-' || c == '~';
                           });
        if (!plain) {
            return fail("program needs a version of at most " +
                        std::to_string(kMaxProgramVersionLength) +
                        " letters, digits and . + - ~, found " + quoted(rest));
        }
        if (script.program) return fail("program is given twice");
        script.program = std::string(rest);
        return true;
    }

    bool readRules(std::string_view rest) {
        int64_t rules = 0;
        if (!parseWhole(rest, rules) || rules < 0 || rules > kMostRulesVersion) {
            return fail("rules needs a whole number from 0 to " +
                        std::to_string(kMostRulesVersion) + ", found " + quoted(rest));
        }
        if (script.rules) return fail("rules is given twice");
        script.rules = rules;
        return true;
    }

    bool readTickOrEnd(std::string_view word, std::string_view rest) {
        int64_t tick = 0;
        if (!parseWhole(rest, tick) || tick < 0) {
            return fail(std::string(word) + " needs a retrace count from 0, found " + quoted(rest));
        }
        if (word == "tick") {
            if (tick > kMostStartTick) {
                return fail("tick " + std::to_string(tick) +
                            ": a run starts within its first year, at tick " +
                            std::to_string(kMostStartTick) + " at the latest");
            }
            script.startTick = tick;
        } else {
            if (tick - startTick_ > kMostScriptRetraces)
                return beyondTheWeek("end " + std::to_string(tick), false);
            script.end = tick;
        }
        return true;
    }

    // `what` names the moment: "end 36288001", "t36288001".
    bool beyondTheWeek(const std::string& what, bool atPass) {
        return fail(what + ": more than a week (" + std::to_string(kMostScriptRetraces) +
                    " retraces) after the start (" +
                    (atPass ? "pass 0" : "tick " + std::to_string(startTick_)) +
                    "); a script asks for a week of play at most");
    }

    bool readKey(std::string_view word, std::string_view rest) {
        const bool atPass = word[0] == 'f';
        std::string_view span = word.substr(1);
        int64_t first = 0, last = 0;
        std::size_t dash = span.find('-');
        if (dash == std::string_view::npos) {
            if (!parseWhole(span, first)) return fail("bad moment " + quoted(word));
            last = first;
        } else {
            if (!atPass) return fail("a range of moments is only for passes (fN-M)");
            if (!parseWhole(span.substr(0, dash), first) ||
                !parseWhole(span.substr(dash + 1), last)) {
                return fail("bad range " + quoted(word));
            }
        }
        if (first < 0 || last < first || (atPass && first < 1)) {
            return fail("bad moment " + quoted(word) + " (ticks count from 0, passes from 1)");
        }
        std::optional<std::string> key = keyFromName(rest);
        if (!key) return fail("unknown key " + quoted(rest));
        // Counted as last - first, which cannot overflow: a moment may be as large as the
        // largest number that reads, until the limits below refuse it.
        if (last - first >= kMaxScriptKeys - keyCount_) {
            return fail("too many keys in the script (at most " + std::to_string(kMaxScriptKeys) +
                        ", each of a range counted)");
        }
        if (!withinLimits(word, atPass, first, last)) return false;
        keyCount_ += last - first + 1;
        script.keys.push_back(atPass ? ScriptKey::passes(first, last, *key)
                                     : ScriptKey(first, false, *key));
        return true;
    }

    // The week from the start, and the day after the latest moment of the same kind.
    bool withinLimits(std::string_view word, bool atPass, int64_t first, int64_t last) {
        const int64_t start = atPass ? 0 : startTick_;
        if (last - start > kMostScriptRetraces) return beyondTheWeek(shownBytes(word), atPass);
        int64_t& latest = atPass ? latestPass_ : latestTick_;
        if (first - latest > kMostIdleRetraces) {
            return fail(shownBytes(word) + ": more than a day (" +
                        std::to_string(kMostIdleRetraces) + " retraces) after " +
                        (atPass ? "pass " : "tick ") + std::to_string(latest) +
                        ", the latest moment before it; a script waits a day between keys at most");
        }
        latest = std::max(latest, last);
        return true;
    }

    const std::string& name_;
    std::string& error_;
    const int64_t startTick_;
    int64_t latestTick_;
    int64_t latestPass_ = 0;
    int64_t keyCount_ = 0;
    int lineNumber_ = 0;
};

// While a script is read and parsed, running out of memory ends the program with one
// line and status 1, as a file the game cannot use does, instead of an abort.
class OutOfMemoryEnds {
public:
    explicit OutOfMemoryEnds(const std::string& message)
        : message_(kMessagePrefix + message + "\n") {
        active_ = &message_;
        previous_ = std::set_new_handler(&report);
    }
    ~OutOfMemoryEnds() {
        std::set_new_handler(previous_);
        active_ = nullptr;
    }
    OutOfMemoryEnds(const OutOfMemoryEnds&) = delete;
    OutOfMemoryEnds& operator=(const OutOfMemoryEnds&) = delete;

private:
    // Called by operator new when it finds no memory: nothing more may be allocated here.
    static void report() {
        if (active_) {
            const char* text = active_->data();
            std::size_t left = active_->size();
            while (left > 0) {
                ssize_t n = ::write(STDERR_FILENO, text, left);
                if (n <= 0) break;
                text += n;
                left -= static_cast<std::size_t>(n);
            }
        }
        std::_Exit(1);
    }

    static inline const std::string* active_ = nullptr;
    std::string message_;
    std::new_handler previous_ = nullptr;
};

}  // namespace

std::optional<KeyScript> parseKeyScript(std::string_view text, const std::string& name,
                                        std::string& error) {
    ScriptReader reader(name, error, surveyScript(text));
    while (!text.empty()) {
        if (!reader.readLine(takeLine(text))) return std::nullopt;
    }
    return std::move(reader.script);
}

std::optional<KeyScript> loadKeyScript(const std::string& path, std::string& error) {
    OutOfMemoryEnds outOfMemory(path + ": not enough memory to read the key script");
    // Only a regular file, as the data files: a named pipe would wait for ever and a
    // device has no end.
    std::string cause;
    std::optional<std::string> text = readWholeFile(path, cause, kMaxScriptFileSize);
    if (!text) {
        error = path + ": cannot read the key script: " + cause;
        return std::nullopt;
    }
    return parseKeyScript(*text, path, error);
}

std::string tailFor(const KeyScript& script, const std::string& given) {
    if (!script.master) return given;
    return *script.master ? masterTail() : std::string();
}

ScriptReplay replayOf(KeyScript& script) {
    ScriptReplay r;
    r.machine.startTimeOfDay = script.clock.value_or(0);
    r.machine.firstSeed = script.seed;
    r.machine.startTick = script.startTick.value_or(0);
    r.harness.script = std::move(script.keys);
    r.harness.scripted = true;
    r.harness.maxTicks = script.end;
    r.harness.master = script.master.value_or(false);
    return r;
}
