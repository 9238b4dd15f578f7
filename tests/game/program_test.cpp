// The program from start to end: closing the window leaves as Escape does.
#include "game/program.h"

#include <gtest/gtest.h>

#include "fake_backend.h"
#include "screens/options.h"
#include "screens/records.h"
#include "screens/screens_fixture.h"

namespace {

using screens_test::InTempFolder;

class Program : public InTempFolder {};

TEST_F(Program, ClosingTheWindowLeavesWithTheCreditLine) {
    writeFile(kRecordsFile, freshRecordsFile());
    writeFile(kSettingsFile, freshSettingsFile());
    // A window that the player closes at the 30th poll, on the options screen.
    FakeMachine fake;
    fake.backend->isHeadless = false;
    fake.backend->onPoll = [polls = 0](std::vector<std::string>&) mutable { return ++polls < 30; };
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runToEnd(*fake.machine, ""), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(kCreditLine) + "\n");
    EXPECT_EQ(fake.backend->displaysClosed, 1);
}

// Escape leaves the same way from the options screen as from play: the credit
// line, status 0, and nothing written.
TEST_F(Program, EscapeLeavesWithTheCreditLineFromTheOptionsScreenAndFromPlay) {
    struct Case {
        const char* where;
        std::vector<ScriptKey> keys;
    };
    const Case cases[] = {
        {"options screen", {{30, false, keys::plain(keys::kEscape)}}},
        {"play", {{30, false, keys::plain(keys::kEnter)}, {400, false, keys::plain(keys::kEscape)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        writeFile(kRecordsFile, freshRecordsFile());
        writeFile(kSettingsFile, "-1\r\n105\r\n");
        ScriptedMachine m = scriptedMachine(c.keys);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(runToEnd(*m, "", m.recorder.get()), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(kCreditLine) + "\n");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(fileBytes(kRecordsFile), freshRecordsFile());
    }
}

}  // namespace
