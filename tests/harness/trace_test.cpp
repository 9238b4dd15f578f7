// The trace line: keys, number forms and texts as the replay tools read them.
#include <gtest/gtest.h>

#include "harness/trace.h"
#include "platform/headless_backend.h"

namespace {

TEST(Trace, TextsKeepEveryByteAsTheCharacterOfTheSameNumber) {
    EXPECT_EQ(jsonText(""), "\"\"");
    EXPECT_EQ(jsonText("Back \"Flips\" \\ X"), "\"Back \\\"Flips\\\" \\\\ X\"");
    EXPECT_EQ(jsonText(std::string(" 180") + static_cast<char>(248)), "\" 180\\u00f8\"");
    EXPECT_EQ(jsonText(std::string{'\0', 'H'}), "\"\\u0000H\"");
    EXPECT_EQ(jsonText("\x1b\x7f"), "\"\\u001b\\u007f\"");
}

TEST(Trace, ALineHoldsThePassTheFieldsAndTheFigure) {
    MachineSetup setup;
    setup.firstSeed = 5;
    Machine m(makeHeadlessBackend(), setup);
    m.beginRun();
    const PassMoment moment{1, m.timeOfDay(), m.draws()};
    GameState g;
    g.speed = 30.1f;
    g.nextTurboTick = 43201.25;
    g.score = -35;
    g.spinText = std::string(" 540") + static_cast<char>(248);
    g.bikePoints[1] = {231, 555, 0};
    g.bikePoints[19] = {193, 555, -10};
    std::string line = traceLine(g, m, moment, "swap");
    EXPECT_EQ(line.rfind("{\"frame\":1,\"run\":1,\"tick\":0,", 0), 0u) << line;
    EXPECT_NE(line.find("\"seed\":5,"), std::string::npos);
    EXPECT_NE(line.find("\"end\":\"swap\""), std::string::npos);
    EXPECT_NE(line.find("\"speed\":30.1000004,"), std::string::npos) << line;  // 9 digits
    EXPECT_NE(line.find("\"nextTurboTick\":43201.25,"), std::string::npos);
    EXPECT_NE(line.find("\"score\":-35,"), std::string::npos);
    EXPECT_NE(line.find("\"spinText\":\" 540\\u00f8\""), std::string::npos);
    EXPECT_NE(line.find("\"bikePoints\":[[231,555,0],[0,0,0]"), std::string::npos);
    EXPECT_NE(line.find(",[193,555,-10]]}"), std::string::npos);
    EXPECT_EQ(line.back(), '}');
}

}  // namespace
