// A machine with the harness beside it, as the program runs one: keys from a
// script at their ticks and passes, and the run's limits.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "harness/recorder.h"
#include "machine/machine.h"
#include "platform/headless_backend.h"

struct ScriptedMachine {
    ScriptedMachine() = default;  // none yet: assign one
    // The data files in `data` (default: the folder the test is in at each read and save).
    ScriptedMachine(std::unique_ptr<Backend> backend, RecorderSetup harness, MachineSetup setup = {},
                    std::optional<DataFolder> data = std::nullopt)
        : recorder(std::make_unique<Recorder>(std::move(harness), setup)),
          machine(std::make_unique<Machine>(
              std::move(backend), setup,
              data ? std::move(*data) : DataFolder::onDisk("", ""))) {
        recorder->attach(*machine);
    }
    Machine* operator->() const { return machine.get(); }
    Machine& operator*() const { return *machine; }

    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<Machine> machine;
};

// A headless machine playing `keys` (the player's keys ignored), started at `clock`.
inline ScriptedMachine scriptedMachine(std::vector<ScriptKey> keys, double clock = 0) {
    RecorderSetup harness;
    harness.script = std::move(keys);
    harness.scripted = true;
    MachineSetup setup;
    setup.startTimeOfDay = clock;
    return ScriptedMachine(makeHeadlessBackend(), std::move(harness), setup);
}
