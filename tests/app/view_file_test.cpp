// The view settings file: its one setting, and the clear message (the file, the line,
// what is wrong) that a bad line gives.
#include "app/view_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scratch_folder.h"

namespace {

struct Text {
    const char* name;
    const char* text;
    bool contrast;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's bytes.
void PrintTo(const Text& t, std::ostream* os) {
    *os << t.name;
}

class ViewText : public testing::TestWithParam<Text> {};

// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation. Off has no final newline; CommentsAndBlanks mixes CRLF line ends, a blank line, a
// leading tab, repeated spaces and a comment after the value.
INSTANTIATE_TEST_SUITE_P(Files, ViewText,
                         testing::Values(Text{"Empty", "", false},
                                         Text{"On", "contrast on\n", true},
                                         Text{"Off", "contrast off", false},
                                         Text{"CommentsAndBlanks",
                                              "# big colours\r\n\r\n\tcontrast   on  # yes\r\n",
                                              true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ViewText, ReadsTheSetting) {
    std::string error;
    std::optional<ViewSettings> view = parseViewSettings(GetParam().text, "view.txt", error);
    ASSERT_TRUE(view) << error;
    EXPECT_EQ(view->contrast, GetParam().contrast);
}

// `says` is a part of the message, not the whole of it, so wording around it may change without
// breaking the case.
struct Bad {
    const char* name;
    const char* text;
    const char* says;
};

void PrintTo(const Bad& b, std::ostream* os) {
    *os << b.name;
}

class BadViewText : public testing::TestWithParam<Bad> {};

INSTANTIATE_TEST_SUITE_P(
    Files, BadViewText,
    testing::Values(Bad{"UnknownSetting", "\nzoom 2\n", "view.txt:2: unknown setting 'zoom'"},
                    Bad{"NoValue", "contrast\n", "view.txt:1: expected 'contrast on' or"},
                    Bad{"OtherValue", "contrast yes\n", "found 'contrast yes'"},
                    Bad{"Twice", "contrast on\ncontrast off\n",
                        "view.txt:2: 'contrast' is set twice (first on line 1)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(BadViewText, NamesTheFileTheLineAndTheFault) {
    std::string error;
    EXPECT_FALSE(parseViewSettings(GetParam().text, "view.txt", error));
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// No file: the defaults, quietly. A bad one, or a folder in its place: the defaults, and
// the cause for the player.
TEST(ViewFile, GivesTheDefaultsWhenMissingOrUnusable) {
    ScratchFolder folder("view");
    const std::string path = (folder.path() / "view.txt").string();
    // Filled beforehand to show that a load with nothing to report clears the message.
    std::string error = "stale";
    EXPECT_EQ(loadViewSettings(path, error), ViewSettings{});
    EXPECT_EQ(error, "");

    std::ofstream(path) << "contrast on\n";
    EXPECT_TRUE(loadViewSettings(path, error).contrast);
    EXPECT_EQ(error, "");

    // Opening for output truncates, so this replaces the good line; the load must then fall back
    // to contrast off, not keep the value read before.
    std::ofstream(path) << "contrast maybe\n";
    EXPECT_FALSE(loadViewSettings(path, error).contrast);
    EXPECT_NE(error.find(path + ":1:"), std::string::npos) << error;
    EXPECT_NE(error.find("keeps its defaults"), std::string::npos) << error;

    // The file has to go first, since a folder cannot be made at a path that a file holds.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_FALSE(loadViewSettings(path, error).contrast);
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
}

}  // namespace
