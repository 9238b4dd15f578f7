// Any bytes as a key script: parsed within its limits, or refused with an error naming
// the script and the line in printable bytes; a parsed script written out parses back
// to the same keys, and a machine takes it.
#include <cctype>

#include "fuzz_support.h"
#include "harness/key_names.h"
#include "harness/key_script.h"
#include "harness/recorded_files.h"
#include "harness/recorder.h"
#include "platform/headless_backend.h"

namespace {

constexpr const char* kName = "fuzz.keys";

// Compares position by position, so the same keys in another order count as different.
bool sameKeys(const std::vector<ScriptKey>& a, const std::vector<ScriptKey>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first || a[i].last != b[i].last || a[i].atPass != b[i].atPass ||
            !(a[i].key == b[i].key)) {
            return false;
        }
    }
    return true;
}

// A line of the script as it reads back: a range stays one line.
std::string entryLine(const ScriptKey& k) {
    // A range of a single pass is written as a plain key line. Passes 3 to 5 become "f3-5 " and
    // the key's name, which has to read back as one entry with the same two ends.
    if (k.first == k.last) return keyLine(k.atPass, k.first, k.key.str());
    return "f" + std::to_string(k.first) + "-" + std::to_string(k.last) + " " +
           keyName(k.key.str()) + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<KeyScript> script = parseKeyScript(text, kName, error);
    if (!script) {
        // "<name>:<line>: <what is wrong>"
        std::string prefix = std::string(kName) + ":";
        FUZZ_CHECK(error.starts_with(prefix), "the error names the script");
        // The prefix "fuzz.keys:" has 10 characters, so in "fuzz.keys:12: x" the scan starts at 10
        // and stops at 12, where ": " must follow with at least one character after it.
        std::size_t i = prefix.size();
        std::size_t digits = i;
        while (digits < error.size() && std::isdigit(static_cast<unsigned char>(error[digits])))
            ++digits;
        FUZZ_CHECK(digits > i, "the error names the line");
        FUZZ_CHECK(error.compare(digits, 2, ": ") == 0 && error.size() > digits + 2,
                   "the error says what is wrong");
        for (char c : error) {
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and fail the test against 0x20.
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f,
                       "the error shows no control byte of the script");
        }
        return 0;
    }

    // A script without a start tick counts from 0. The limits on tick keys and on the end are
    // measured from this start, while those on passes are absolute.
    const int64_t start = script->startTick.value_or(0);
    int64_t keys = 0;
    for (const ScriptKey& k : script->keys) {
        const std::string_view key = k.key.text();
        // A key is one byte, or two of which the first is zero; an empty text fails.
        FUZZ_CHECK(key.size() == 1 || (key.size() == 2 && key[0] == '\0'),
                   "every key is a key text");
        FUZZ_CHECK(k.first <= k.last && (k.atPass || k.first == k.last),
                   "a range is of passes, its end not before its start");
        FUZZ_CHECK(k.atPass ? k.first >= 1 && k.last <= kMostScriptRetraces
                            : k.first <= start + kMostScriptRetraces,
                   "ticks count from 0, passes from 1, and none is beyond the week");
        // Ranges add their whole count, so the limit is on keys and not on lines of the script.
        keys += k.count();
    }
    FUZZ_CHECK(keys <= kMaxScriptKeys, "no more keys than a script may hold");
    FUZZ_CHECK(start <= kMostStartTick, "the start is within the first year");
    FUZZ_CHECK(!script->end || *script->end - start <= kMostScriptRetraces,
               "the end is within the week");

    {
        // Rebuilds the script with its settings first, then its files, then its keys. A setting
        // that was absent is not written, so it must come back absent, not as a default.
        std::string out;
        if (script->seed) out += seedLine(*script->seed);
        if (script->clock) out += clockLine(*script->clock);
        if (script->startTick) out += tickLine(*script->startTick);
        if (script->end) out += endLine(*script->end);
        // The first test asks whether the setting is there, the second what it is: "master 0" is a
        // different script from one with no master line.
        if (script->master) out += *script->master ? "master 1\n" : "master 0\n";
        if (script->program) out += "program " + *script->program + "\n";
        if (script->rules) out += "rules " + std::to_string(*script->rules) + "\n";
        for (const RecordedFile& f : script->files) out += fileLine(f);
        for (const ScriptKey& k : script->keys) out += entryLine(k);
        std::optional<KeyScript> back = parseKeyScript(out, kName, error);
        FUZZ_CHECK(back.has_value(), "a script written out parses back");
        FUZZ_CHECK(back->seed == script->seed && back->clock == script->clock,
                   "seed and clock survive");
        FUZZ_CHECK(sameKeys(back->keys, script->keys), "the keys survive, in order");
        FUZZ_CHECK(back->startTick == script->startTick && back->end == script->end,
                   "the start tick and the end survive");
        FUZZ_CHECK(back->master == script->master, "the code word's effect survives");
        FUZZ_CHECK(back->program == script->program && back->rules == script->rules,
                   "the program and rules versions survive");
        FUZZ_CHECK(back->files.size() == script->files.size(), "the files survive");
        for (std::size_t i = 0; i < script->files.size(); ++i) {
            FUZZ_CHECK(back->files[i].name == script->files[i].name &&
                           back->files[i].bytes == script->files[i].bytes,
                       "each file survives byte for byte");
        }

        // The program hands the keys to the harness, which schedules them by moment.
        RecorderSetup harness;
        // The keys are moved out here, so every comparison that needs them has to come before
        // this.
        harness.script = std::move(script->keys);
        harness.scripted = true;
        // One machine for every input: a new one clears two pages of 480,000 bytes.
        static Machine machine(makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory());
        {
            // The machine is static and outlives this recorder, so the watcher is cleared inside
            // the block, while the recorder still exists.
            Recorder recorder(std::move(harness), MachineSetup{});
            recorder.attach(machine);
            machine.watch(nullptr);
        }
        // Keys left waiting would otherwise carry over into the next input, which uses the same
        // machine.
        machine.discardKeys();
    }
    return 0;
}
