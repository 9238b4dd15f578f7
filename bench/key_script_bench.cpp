// Key scripts: reading one (a long recording, and a script of ranges) and what its keys
// hold in memory, and the Recorder entering a range of passes while the passes come.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <optional>
#include <string>

#include "harness/key_script.h"
#include "harness/recorder.h"
#include "platform/headless_backend.h"

namespace {

// A recording of `keys` keys, as --record writes one: a key every few ticks.
std::string recording(int keys) {
    std::string text = "seed 12345\nclock 43200.5\n";
    for (int i = 0; i < keys; ++i) {
        text += "t" + std::to_string(20 + 3 * i) + (i % 3 == 0 ? " space\n" : " b\n");
    }
    return text;
}

// A script of `lines` ranges of 500 passes each, side by side.
std::string ranges(int lines) {
    std::string text = "seed 1\n";
    for (int i = 0; i < lines; ++i) {
        text += "f" + std::to_string(1 + 200 * i) + "-" + std::to_string(500 + 200 * i) + " up\n";
    }
    return text;
}

// The heap in use now, in bytes (glibc's count of what malloc has handed out).
double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }

void parseAndWeigh(benchmark::State& state, const std::string& text) {
    std::string error;
    int64_t keys = 0;
    double held = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        std::optional<KeyScript> script = parseKeyScript(text, "bench.keys", error);
        held = heapInUse() - before;
        if (!script) state.SkipWithError(error.c_str());
        keys = 0;
        for (const ScriptKey& k : script->keys) keys += k.count();
        benchmark::DoNotOptimize(script);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["keys"] = static_cast<double>(keys);
    // What the script holds once read, a key and a byte of its text: each a line's entry.
    state.counters["heap_bytes_a_key"] = held / static_cast<double>(keys);
    state.counters["heap_bytes_a_script_byte"] = held / static_cast<double>(text.size());
}

void BM_ParseRecording(benchmark::State& state) {
    parseAndWeigh(state, recording(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParseRecording)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_ParseRanges(benchmark::State& state) {
    parseAndWeigh(state, ranges(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParseRanges)->Arg(2'000)->Unit(benchmark::kMillisecond);

// One pass begun with three ranges under way, each entering its key: what a range costs
// the Recorder a pass.
void BM_RecorderRangePass(benchmark::State& state) {
    RecorderSetup harness;
    harness.scripted = true;
    harness.script = {ScriptKey::passes(1, kMostScriptRetraces, "a"),
                      ScriptKey::passes(1, kMostScriptRetraces, "b"),
                      ScriptKey::passes(1, kMostScriptRetraces, "up")};
    Recorder recorder(std::move(harness), MachineSetup{});
    Machine machine(makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory());
    recorder.attach(machine);
    for (auto _ : state) {
        recorder.passBegun(machine);
        machine.discardKeys();
    }
    machine.watch(nullptr);
}
BENCHMARK(BM_RecorderRangePass);

}  // namespace
