// The trace line: keys, number forms and texts as the replay tools read them.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "harness/trace.h"
#include "platform/headless_backend.h"

namespace {

TEST(Trace, TextsKeepEveryByteAsTheCharacterOfTheSameNumber) {
    EXPECT_EQ(jsonText(""), "\"\"");
    EXPECT_EQ(jsonText("Back \"Flips\" \\ X"), "\"Back \\\"Flips\\\" \\\\ X\"");
    EXPECT_EQ(jsonText(std::string(" 180") + static_cast<char>(248)), "\" 180\\u00f8\"");
    // The braces build a two-byte string. A plain literal would end at its zero byte and leave
    // nothing to test.
    EXPECT_EQ(jsonText(std::string{'\0', 'H'}), "\"\\u0000H\"");
    EXPECT_EQ(jsonText("\x1b\x7f"), "\"\\u001b\\u007f\"");
}

TEST(Trace, ALineHoldsThePassTheFieldsAndTheFigure) {
    MachineSetup setup;
    setup.firstSeed = 5;
    Machine m(makeHeadlessBackend(), setup, DataFolder::inMemory());
    m.beginRun();
    const PassMoment moment{1, m.timeOfDay(), m.draws()};
    GameState g;
    // No float is exactly 30.1. The nearest is about 30.10000038, which 9 significant digits show
    // as 30.1000004.
    g.speed = 30.1f;
    g.nextTurboTick = 43201.25;
    g.score = -35;
    g.spinText = std::string(" 540") + static_cast<char>(248);
    // Points 1 and 19 are the first and last written: the array must open with point 1, so element
    // 0 is left out, and point 19 must close both the array and the line.
    g.bikePoints[1] = {231, 555, 0};
    g.bikePoints[19] = {193, 555, -10};
    std::string line = traceLine(g, m, moment, "swap");
    // rfind from position 0 can match only at the start, so this checks a prefix.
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

// The value of `key` in a trace line, as written.
std::string field(const std::string& line, const std::string& key) {
    // The quotes and colon are part of the search, so a key that merely ends in the same word does
    // not match.
    const std::string name = "\"" + key + "\":";
    const std::size_t at = line.find(name);
    if (at == std::string::npos) return "(missing)";
    const std::size_t from = at + name.size();
    // The value stops at the first comma or brace, so this suits numbers and plain words but would
    // cut an array such as bikePoints short.
    return line.substr(from, line.find_first_of(",}", from) - from);
}

std::string printed(const char* format, double v) {
    // The longest %.17g result is 24 characters, such as a negative number with a three-digit
    // negative exponent, so 64 is ample.
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Floats with 9 significant digits and doubles with 17, character for character as
// printf's %.9g and %.17g write them: the replays were recorded that way. Random
// bit patterns cover every exponent, with the edges and the game's own values.
TEST(Trace, RealsAreWrittenAsPrintfWritesThem) {
    // Some values sit on either side of %g's change to exponent form: 1e-4 and 1e-5, and 123456789
    // and 1e9 at 9 digits.
    std::vector<float> floats = {0.0f,         -0.0f,    1.0f,         -1.0f,    30.1f,    0.1f,
                                 1e-5f,        1e-4f,    123456789.0f, 1e9f,     FLT_MIN,  FLT_MAX,
                                 FLT_TRUE_MIN, -FLT_MAX, 0.5f,         2.5e-38f, 99.99999f};
    std::vector<double> doubles = {
        0.0,  -0.0,   43201.25, 86399.999999, 0.1,          1e-5,     1e16,
        1e17, 1e-300, DBL_MIN,  DBL_MAX,      DBL_TRUE_MIN, -1.5e300, 12345678901234567.0};
    // The fixed seed repeats the same values on every run, so a failure can be reproduced.
    std::mt19937_64 random(17);
    for (int i = 0; i < 20000; ++i) {
        const float f = std::bit_cast<float>(static_cast<uint32_t>(random()));
        if (std::isfinite(f)) floats.push_back(f);
        const double d = std::bit_cast<double>(random());
        if (std::isfinite(d)) doubles.push_back(d);
        // Values of the game's size with few digits, where rounding ties come up.
        floats.push_back(static_cast<float>(static_cast<int>(random() % 2000000) - 1000000) /
                         64.0f);
        doubles.push_back(static_cast<double>(static_cast<int64_t>(random() % 100000000)) / 1000.0);
    }
    Machine m(makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory());
    m.beginRun();
    const PassMoment moment{1, 0, 0};
    GameState g;
    // The lists differ in length once non-finite patterns are dropped; the remainder wraps the
    // shorter one round until the longer is done.
    for (std::size_t i = 0; i < floats.size() || i < doubles.size(); ++i) {
        g.speed = floats[i % floats.size()];
        g.nextTurboTick = doubles[i % doubles.size()];
        const std::string line = traceLine(g, m, moment, "swap");
        ASSERT_EQ(field(line, "speed"), printed("%.9g", g.speed)) << line;
        ASSERT_EQ(field(line, "nextTurboTick"), printed("%.17g", g.nextTurboTick)) << line;
    }
    // JSON has no form for NaN or infinity, so both are written as null.
    g.speed = NAN;
    g.nextTurboTick = -INFINITY;
    const std::string line = traceLine(g, m, moment, "swap");
    EXPECT_EQ(field(line, "speed"), "null");
    EXPECT_EQ(field(line, "nextTurboTick"), "null");
}

// Whole numbers at the ends of their fields, the seed among them.
TEST(Trace, WholeNumbersAtTheEndsOfTheirFields) {
    MachineSetup setup;
    setup.firstSeed = UINT64_MAX;
    Machine m(makeHeadlessBackend(), setup, DataFolder::inMemory());
    m.beginRun();
    const PassMoment moment{1, 0, 0};
    GameState g;
    // Its magnitude, 2147483648, does not fit in int32_t, so a writer that drops the sign first
    // needs a wider or unsigned type.
    g.score = INT32_MIN;
    g.arcadeHighScore = INT32_MAX;
    g.smokeCooling = INT16_MIN;
    g.bikePoints[1] = {INT16_MIN, INT16_MAX, -1};
    const std::string line = traceLine(g, m, moment, "restart");
    EXPECT_EQ(field(line, "seed"), std::to_string(m.seed()));
    EXPECT_EQ(field(line, "score"), "-2147483648");
    EXPECT_EQ(field(line, "arcadeHighScore"), "2147483647");
    EXPECT_EQ(field(line, "smokeCooling"), "-32768");
    EXPECT_EQ(field(line, "end"), "\"restart\"");
    EXPECT_NE(line.find("\"bikePoints\":[[-32768,32767,-1],[0,0,0],"), std::string::npos) << line;
}

}  // namespace
