// The program from start to end: closing the window leaves as Escape does.
#include "game/program.h"

#include <gtest/gtest.h>

#include "frontend/frontend_fixture.h"
#include "frontend/options.h"
#include "frontend/records.h"

namespace {

using frontend_test::InTempFolder;

// A window that the player closes at the given poll, wherever the game is waiting.
class ClosingWindow final : public Backend {
public:
    ClosingWindow(int closeAt, int* displaysClosed)
        : closeAt_(closeAt), displaysClosed_(displaysClosed) {}
    void waitForTick(int64_t) override {}
    void present(const Screen&) override {}
    bool pollEvents(std::vector<std::string>&) override { return ++polls_ < closeAt_; }
    void bell() override {}
    void closeDisplay() override { ++*displaysClosed_; }
    void showError(const std::string&) override {}
    bool headless() const override { return false; }

private:
    int closeAt_;
    int polls_ = 0;
    int* displaysClosed_;
};

class Program : public InTempFolder {};

TEST_F(Program, ClosingTheWindowLeavesWithTheCreditLine) {
    writeFile(kRecordsFile, freshRecordsFile());
    writeFile(kSettingsFile, freshSettingsFile());
    int displaysClosed = 0;
    Machine m(std::make_unique<ClosingWindow>(30, &displaysClosed), MachineSetup{});
    ::testing::internal::CaptureStdout();
    EXPECT_NO_THROW(runProgram(m, ""));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(kCreditLine) + "\n");
    EXPECT_EQ(displaysClosed, 1);
}

}  // namespace
