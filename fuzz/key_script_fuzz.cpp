// Any bytes as a key script: parsed, or refused with an error naming the
// script and the line; a parsed script written out as a recording parses back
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
// Scripts are parsed with a cap far below the program's million keys: a dozen bytes
// ("f1-999999 b") would otherwise make a million keys, and inputs like that, a good
// share of what the fuzzer tries, held it to a few hundred inputs a second. The cap's
// check is the same code at any size; the million itself is a unit test.
constexpr int64_t kFuzzMaxKeys = 256;

bool sameKeys(const std::vector<ScriptKey>& a, const std::vector<ScriptKey>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].at != b[i].at || a[i].atPass != b[i].atPass || a[i].key != b[i].key) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<KeyScript> script = parseKeyScript(text, kName, error, kFuzzMaxKeys);
    if (!script) {
        // "<name>:<line>: <what is wrong>"
        std::string prefix = std::string(kName) + ":";
        FUZZ_CHECK(error.starts_with(prefix), "the error names the script");
        std::size_t i = prefix.size();
        std::size_t digits = i;
        while (digits < error.size() && std::isdigit(static_cast<unsigned char>(error[digits]))) ++digits;
        FUZZ_CHECK(digits > i, "the error names the line");
        FUZZ_CHECK(error.compare(digits, 2, ": ") == 0 && error.size() > digits + 2,
                   "the error says what is wrong");
        return 0;
    }

    for (const ScriptKey& k : script->keys) {
        FUZZ_CHECK(k.key.size() == 1 || (k.key.size() == 2 && k.key[0] == '\0'),
                   "every key is a key text");
        FUZZ_CHECK(k.at >= (k.atPass ? 1 : 0), "ticks count from 0, passes from 1");
    }

    {
        std::string out;
        if (script->seed) out += seedLine(*script->seed);
        if (script->clock) out += clockLine(*script->clock);
        if (script->startTick) out += tickLine(*script->startTick);
        if (script->end) out += endLine(*script->end);
        for (const RecordedFile& f : script->files) out += fileLine(f);
        for (const ScriptKey& k : script->keys) out += keyLine(k.atPass, k.at, k.key);
        std::optional<KeyScript> back = parseKeyScript(out, kName, error, kFuzzMaxKeys);
        FUZZ_CHECK(back.has_value(), "a script written out parses back");
        FUZZ_CHECK(back->seed == script->seed && back->clock == script->clock,
                   "seed and clock survive");
        FUZZ_CHECK(sameKeys(back->keys, script->keys), "the keys survive, in order");
        FUZZ_CHECK(back->startTick == script->startTick && back->end == script->end,
                   "the start tick and the end survive");
        FUZZ_CHECK(back->files.size() == script->files.size(), "the files survive");
        for (std::size_t i = 0; i < script->files.size(); ++i) {
            FUZZ_CHECK(back->files[i].name == script->files[i].name &&
                           back->files[i].bytes == script->files[i].bytes,
                       "each file survives byte for byte");
        }

        // The program hands the keys to the harness, which schedules them by moment.
        RecorderSetup harness;
        harness.script = std::move(script->keys);
        harness.scripted = true;
        // One machine for every input: a new one clears two pages of 480,000 bytes.
        static Machine machine(makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory());
        {
            Recorder recorder(std::move(harness), MachineSetup{});
            recorder.attach(machine);
            machine.watch(nullptr);
        }
        machine.discardKeys();
    }
    return 0;
}
