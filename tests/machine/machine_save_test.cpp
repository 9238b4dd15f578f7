// Saves through the machine: the back end hears of every save and can refuse to
// make it last (a browser's storage that is full), which then fails the save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/machine.h"
#include "fake_backend.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The saves the back end was told of, and whether it refuses them the way the
// browser's storage does when it is full: it puts the old bytes back.
struct Storage {
    std::vector<std::string> saved;
    bool refuse = false;
    std::string oldBytes;

    bool fileSaved(const std::string& name, std::string& error) {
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
        fake.backend->onFileSaved = [this](const std::string& name, std::string& error) {
            return storage.fileSaved(name, error);
        };
    }
    std::string contents() const { return readBytes(path); }
    ScratchFolder folder{"machine-save"};
    const fs::path& dir = folder.path();
    std::string path = (dir / "bikehigh.sco").string();
    Storage storage;
    FakeMachine fake;
    Machine* machine = fake.machine.get();
};

TEST_F(MachineSave, EverySuccessfulSaveIsReportedToTheBackEndByName) {
    std::string error;
    ASSERT_TRUE(machine->saveFile(path, "first", error)) << error;
    ASSERT_TRUE(machine->saveFile(path, "second", error)) << error;
    EXPECT_EQ(storage.saved, (std::vector<std::string>{path, path}));
    EXPECT_EQ(contents(), "second");
}

TEST_F(MachineSave, ASaveTheBackEndCannotKeepFailsWithItsCauseAndTheOldFileStays) {
    std::string error;
    ASSERT_TRUE(machine->saveFile(path, "the old records", error)) << error;
    storage.refuse = true;
    storage.oldBytes = "the old records";
    EXPECT_FALSE(machine->saveFile(path, "a new record", error));
    EXPECT_EQ(error, "the storage is full");
    EXPECT_EQ(contents(), "the old records");
}

TEST_F(MachineSave, ASaveThatFailsOnTheDiskIsNotReportedAsSaved) {
    std::string error;
    std::string unwritable = (dir / "no-such-folder" / "bikehigh.sco").string();
    EXPECT_FALSE(machine->saveFile(unwritable, "bytes", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(storage.saved.empty());
}

}  // namespace
