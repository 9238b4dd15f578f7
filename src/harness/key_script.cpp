#include "harness/key_script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "harness/key_names.h"
#include "machine/files.h"

namespace {

// A recording of a million keys takes some 20 MB; comments and blank lines may add more.
constexpr std::size_t kMaxScriptFileSize = std::size_t{64} << 20;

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
    const std::string text(s);
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

}  // namespace

std::optional<KeyScript> parseKeyScript(std::string_view text, const std::string& name,
                                        std::string& error, int64_t maxKeys) {
    KeyScript script;
    int lineNumber = 0;
    int64_t keyCount = 0;
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(lineNumber) + ": " + what;
        return std::nullopt;
    };
    while (!text.empty()) {
        ++lineNumber;
        std::string_view line = takeLine(text);
        if (line.empty()) continue;

        std::size_t space = line.find_first_of(" \t");
        if (space == std::string_view::npos) return fail("expected a moment and a key, found '" + std::string(line) + "'");
        std::string_view word = line.substr(0, space);
        std::string_view rest = trimBlanks(line.substr(space));
        if (word == "file") {
            std::size_t gap = rest.find_first_of(" \t");
            std::string_view fileName = rest.substr(0, gap);
            std::string_view data =
                gap == std::string_view::npos ? std::string_view() : trimBlanks(rest.substr(gap));
            bool known = false;
            for (const std::string& n : recordedFileNames()) known = known || n == fileName;
            if (!known) {
                return fail("file names bikehigh.sco or rqvtpz.ini, found '" +
                            std::string(fileName) + "'");
            }
            if (data.empty() || data.find_first_of(" \t") != std::string_view::npos) {
                return fail("file needs a name and its bytes in base64 ('-' for none)");
            }
            std::optional<std::string> bytes = data == "-" ? std::string() : decodeBase64(data);
            if (!bytes) return fail("file " + std::string(fileName) + ": the bytes are not base64");
            if (bytes->size() > kMaxRecordedFileBytes) {
                return fail("file " + std::string(fileName) + " is too large");
            }
            for (RecordedFile& f : script.files) {
                if (f.name == fileName) {
                    return fail("file " + std::string(fileName) + " is given twice");
                }
            }
            script.files.push_back({std::string(fileName), std::move(*bytes)});
            continue;
        }
        if (rest.find_first_of(" \t") != std::string_view::npos) {
            return fail("one key an entry: unexpected '" + std::string(rest) + "'");
        }

        if (word == "seed") {
            uint64_t seed = 0;
            if (!parseWhole(rest, seed)) return fail("seed needs a whole number from 0, found '" + std::string(rest) + "'");
            script.seed = seed;
            continue;
        }
        if (word == "clock") {
            double clock = 0;
            if (!parseReal(rest, clock) || clock < 0 || clock >= 86400) {
                return fail(
                    "clock needs seconds since midnight (0 up to but not including 86400), found '" +
                    std::string(rest) + "'");
            }
            script.clock = clock;
            continue;
        }
        if (word == "tick" || word == "end") {
            int64_t tick = 0;
            if (!parseWhole(rest, tick) || tick < 0) {
                return fail(std::string(word) + " needs a retrace count from 0, found '" +
                            std::string(rest) + "'");
            }
            (word == "tick" ? script.startTick : script.end) = tick;
            continue;
        }
        if (word[0] != 't' && word[0] != 'f') {
            return fail("unknown entry '" + std::string(word) +
                        "' (expected seed, clock, tick, end, file, tN or fN)");
        }
        bool atPass = word[0] == 'f';
        std::string_view span = word.substr(1);
        int64_t first = 0, last = 0;
        std::size_t dash = span.find('-');
        if (dash == std::string_view::npos) {
            if (!parseWhole(span, first)) return fail("bad moment '" + std::string(word) + "'");
            last = first;
        } else {
            if (!atPass) return fail("a range of moments is only for passes (fN-M)");
            if (!parseWhole(span.substr(0, dash), first) || !parseWhole(span.substr(dash + 1), last)) {
                return fail("bad range '" + std::string(word) + "'");
            }
        }
        if (first < 0 || last < first || (atPass && first < 1)) {
            return fail("bad moment '" + std::string(word) + "' (ticks count from 0, passes from 1)");
        }
        std::optional<std::string> key = keyFromName(rest);
        if (!key) return fail("unknown key '" + std::string(rest) + "'");
        // Counted as last - first, which cannot overflow, and never stepped past `last`:
        // a moment may be as late as the largest number that reads.
        if (last - first >= maxKeys - keyCount) return fail("too many keys in the script");
        keyCount += last - first + 1;
        // A long range is made room for at once, not moved again and again as it grows.
        const auto needed = static_cast<std::size_t>(keyCount);
        if (needed > script.keys.capacity())
            script.keys.reserve(std::max(needed, 2 * script.keys.capacity()));
        for (int64_t i = 0; i <= last - first; ++i) script.keys.push_back({first + i, atPass, *key});
    }
    return script;
}

std::optional<KeyScript> loadKeyScript(const std::string& path, std::string& error) {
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
