// A run keeper that is told of the game's moments from elsewhere (the page's keeper, a
// module of its own, is told by the game's module) writes what a keeper watching the
// machine writes: the same recording of the program run and the same best runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_files.h"
#include "game/program.h"
#include "harness/key_names.h"
#include "harness/key_script.h"
#include "harness/recorded_files.h"
#include "harness/recorder.h"
#include "harness/run_keeper.h"
#include "harness/watcher_in_front.h"
#include "platform/headless_backend.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Notes every key that enters, as a key by tick, to play the same game with the player's
// kind of keys alone (the page's keeper hears of no keys by pass).
class KeyTicks final : public WatcherInFront {
public:
    explicit KeyTicks(Recorder& recorder) : WatcherInFront(recorder, recorder) {}
    void keyEntered(const Machine& m, const std::string& key) override {
        WatcherInFront::keyEntered(m, key);
        lines += "t" + std::to_string(m.tick()) + " " + keyName(key) + "\n";
    }
    std::string lines;
};

// In front of the keeper that watches the machine, tells the other keeper each moment as
// the page's feed tells its keeper.
class Teller final : public WatcherInFront {
public:
    Teller(RunKeeper& watching, RunKeeper& told) : WatcherInFront(watching, watching), told_(told) {}
    void keyEntered(const Machine& m, const std::string& key) override {
        WatcherInFront::keyEntered(m, key);
        told_.keyEnteredAt(m.tick(), key);
    }
    void recordSaved(const Machine& m, const RecordSaved& saved) override {
        WatcherInFront::recordSaved(m, saved);
        told_.recordSavedAt(saved);
    }
    void passEnded(const GameState& g, const Machine& m, const char* end) override {
        WatcherInFront::passEnded(g, m, end);
        if (std::string_view(end) == "restart") {
            told_.restartAt(m.tick(), m.seed(), dataFilesIn(m.dataFolder()),
                            {m.bufferedKeys().begin(), m.bufferedKeys().end()});
        }
    }

private:
    RunKeeper& told_;
};

MachineSetup setupOf(const KeyScript& keys) {
    MachineSetup setup;
    setup.firstSeed = keys.seed;
    setup.startTimeOfDay = keys.clock.value_or(0);
    return setup;
}

KeyScript parsed(const std::string& text) {
    std::string error;
    std::optional<KeyScript> keys = parseKeyScript(text, "script", error);
    EXPECT_TRUE(keys) << error;
    return keys.value_or(KeyScript{});
}

RecorderSetup scripted(const KeyScript& keys) {
    RecorderSetup harness;
    harness.script = keys.keys;
    harness.scripted = true;
    return harness;
}

DataFolder freshFolder(const fs::path& path) {
    fs::create_directories(path);
    DataFolder folder = DataFolder::onDisk(path.string());
    std::vector<std::string> created;
    std::string error;
    EXPECT_TRUE(createMissingDataFiles(folder, created, error)) << error;
    return folder;
}

// The files of runs/ in `folder`, by name, with their bytes; recordings of every run under
// one name, since the two keepers may have begun in different seconds.
std::map<std::string, std::string> runsIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder / kRunsFolder)) {
        std::string name = e.path().filename().string();
        if (name.starts_with("run-")) name = "run";
        EXPECT_EQ(files.count(name), 0u) << "a second recording in " << folder;
        files[name] = readBytes(e.path().string());
    }
    return files;
}

TEST(ToldKeeper, WritesTheRecordingAndTheBestRunsThatTheWatchingKeeperWrites) {
    ScratchFolder scratch("told-keeper");
    // A game that sets records, its keys by pass as it was recorded, turned into keys by tick.
    const std::string recorded =
        readBytes(std::string(MOXYL_SOURCE_DIR) + "/tests/scenario/replays/arcade_tricks.keys");
    const KeyScript original = parsed(recorded);
    std::string byTick;
    {
        Recorder recorder(scripted(original), setupOf(original));
        KeyTicks ticks(recorder);
        Machine machine(makeHeadlessBackend(), setupOf(original), freshFolder(scratch.path() / "first"));
        recorder.attach(machine, &ticks);
        ASSERT_EQ(recorder.finish(runToEnd(machine, "", &ticks)), 0);
        byTick = ticks.lines;
    }
    const KeyScript keys = parsed("seed " + std::to_string(*original.seed) + "\nclock " +
                                  std::to_string(original.clock.value_or(0)) + "\n" + byTick);

    const fs::path played = scratch.path() / "played";
    const fs::path told = scratch.path() / "told";
    fs::create_directories(told);
    const MachineSetup setup = setupOf(keys);
    DataFolder folder = freshFolder(played);
    Recorder recorder(scripted(keys), setup);
    RunKeeper watching(recorder, played.string(), RunsKept{}, setup, dataFilesIn(folder));
    Recorder idle(RecorderSetup{}, setup);
    RunKeeper toldKeeper(idle, told.string(), RunsKept{}, setup, dataFilesIn(folder));
    Teller teller(watching, toldKeeper);
    Machine machine(makeHeadlessBackend(), setup, std::move(folder));
    recorder.attach(machine, &teller);
    ASSERT_EQ(recorder.finish(runToEnd(machine, "", &teller)), 0);
    watching.finish(machine);
    toldKeeper.finishAt(machine.tick());

    const std::map<std::string, std::string> mine = runsIn(played);
    const std::map<std::string, std::string> theirs = runsIn(told);
    // The game set records, so that the best runs were cut and kept, and ran more than once.
    ASSERT_TRUE(mine.count("best-arcade-score.keys")) << "the game set no high score";
    ASSERT_TRUE(mine.count("run"));
    EXPECT_NE(mine.at("run").find("\nt"), std::string::npos) << "the recording holds no keys";
    for (const auto& [name, bytes] : mine) {
        ASSERT_TRUE(theirs.count(name)) << "the told keeper has no " << name;
        EXPECT_EQ(theirs.at(name), bytes) << name << " differs";
    }
    EXPECT_EQ(theirs.size(), mine.size());
    // The run under way as a clip would take it, at the end.
    EXPECT_EQ(toldKeeper.runSoFarAt(machine.tick(), machine.seed()), watching.runSoFar(machine));
}

}  // namespace
