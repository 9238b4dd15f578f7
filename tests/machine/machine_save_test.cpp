// Saves through the machine: the back end hears of every save and can refuse to
// make it last (a browser's storage that is full), which then fails the save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/machine.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A headless back end that records the saves it is told of and, when asked,
// refuses them the way the browser's does: it puts the old bytes back.
class StorageBackend final : public Backend {
public:
    std::vector<std::string> saved;
    bool refuse = false;
    std::string oldBytes;

    void waitForTick(int64_t) override {}
    void present(const Screen&) override {}
    bool pollEvents(std::vector<std::string>&) override { return true; }
    void bell() override {}
    void closeDisplay() override {}
    void showError(const std::string&) override {}
    bool headless() const override { return true; }
    bool fileSaved(const std::string& name, std::string& error) override {
        saved.push_back(name);
        if (!refuse) return true;
        std::ofstream(name, std::ios::binary | std::ios::trunc) << oldBytes;
        error = "the storage is full";
        return false;
    }
};

class MachineSave : public testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<StorageBackend>();
        backend = owned.get();
        machine = std::make_unique<Machine>(std::move(owned), MachineSetup{});
    }
    std::string contents() const { return readBytes(path); }
    ScratchFolder folder{"machine-save"};
    const fs::path& dir = folder.path();
    std::string path = (dir / "bikehigh.sco").string();
    StorageBackend* backend = nullptr;
    std::unique_ptr<Machine> machine;
};

TEST_F(MachineSave, EverySuccessfulSaveIsReportedToTheBackEndByName) {
    std::string error;
    ASSERT_TRUE(machine->saveFile(path, "first", error)) << error;
    ASSERT_TRUE(machine->saveFile(path, "second", error)) << error;
    EXPECT_EQ(backend->saved, (std::vector<std::string>{path, path}));
    EXPECT_EQ(contents(), "second");
}

TEST_F(MachineSave, ASaveTheBackEndCannotKeepFailsWithItsCauseAndTheOldFileStays) {
    std::string error;
    ASSERT_TRUE(machine->saveFile(path, "the old records", error)) << error;
    backend->refuse = true;
    backend->oldBytes = "the old records";
    EXPECT_FALSE(machine->saveFile(path, "a new record", error));
    EXPECT_EQ(error, "the storage is full");
    EXPECT_EQ(contents(), "the old records");
}

TEST_F(MachineSave, ASaveThatFailsOnTheDiskIsNotReportedAsSaved) {
    std::string error;
    std::string unwritable = (dir / "no-such-folder" / "bikehigh.sco").string();
    EXPECT_FALSE(machine->saveFile(unwritable, "bytes", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(backend->saved.empty());
}

}  // namespace
