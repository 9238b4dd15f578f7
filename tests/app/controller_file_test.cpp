// The player's controller map file: lines that change the default map, and the one
// clear message (the file, the line, what is wrong) that a bad line gives.
#include "app/controller_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "machine/machine.h"
#include "scratch_folder.h"

namespace {

using C = ControllerControl;

// Checks the text parser on strings first and then the loader on real files in a scratch folder.
// The parser returns either a whole map, built by changing the default one, or nothing plus an
// error that names the file and line. The loader always returns a map: when the file is bad or
// unreadable it falls back to the default and adds that to the message. The expected messages are
// compared in full, so a change of wording in the parser has to be made here as well.
TEST(ControllerFile, LinesChangeTheirControlsAndLeaveTheRestAsTheyWere) {
    std::string error;
    // One text covers the tolerated forms: CRLF and LF endings, blank lines, comments on their own
    // or after a key, tabs, capitals in control names, and a last line without a newline. In
    // 'paddle1 = =' the first equals sign separates and the second is the key.
    std::optional<ControllerMap> map = parseControllerMap(
        "# my controller\r\n"
        "a = b\r\n"
        "\r\n"
        "  B=space   # gas on B\n"
        "\tdpup\t=\tf1\n"
        "touchpad = chr:35\n"
        "start = none\n"
        "stickleft = ext:71\n"
        "paddle1 = =",
        "controller.txt", error);
    ASSERT_TRUE(map) << error;
    // Starting from the default and changing only the named controls makes the comparison below
    // also prove that the others were left alone.
    ControllerMap want = defaultControllerMap();
    want.key(C::kA) = "b";
    want.key(C::kB) = " ";
    want.key(C::kDpadUp) = keys::extended(keys::kScanF1);
    // Character 35 is '#', which opens a comment in this file, so the number form is the way to
    // name it.
    want.key(C::kTouchpad) = "#";
    // The word none leaves the control with an empty key string.
    want.key(C::kStart).clear();
    want.key(C::kStickLeft) = keys::extended(71);
    want.key(C::kPaddle1) = "=";
    EXPECT_EQ(*map, want);
    // A fixed value from the default map: the comparison above would still pass if the defaults
    // themselves changed.
    EXPECT_EQ(map->key(C::kX), "h");
}

TEST(ControllerFile, AnEmptyFileIsTheDefaultMap) {
    std::string error;
    EXPECT_EQ(parseControllerMap("", "c", error), defaultControllerMap());
    EXPECT_EQ(parseControllerMap("# nothing\n\n  \n", "c", error), defaultControllerMap());
}

TEST(ControllerFile, EveryControlHasTheNameItIsReadBy) {
    // Walks the enum by number, so the controls must be numbered from 0 without gaps. Two controls
    // sharing a name would fail, since the lookup can return only one of them.
    for (std::size_t i = 0; i < kControllerControls; ++i) {
        auto control = static_cast<ControllerControl>(i);
        EXPECT_EQ(controllerControlNamed(controllerControlName(control)), control) << i;
    }
    // Capitals do not matter, but the name must be complete: one missing letter finds nothing. The
    // name guide is no control here; the parser answers it with a message of its own.
    EXPECT_EQ(controllerControlNamed("LeftShoulder"), C::kLeftShoulder);
    EXPECT_EQ(controllerControlNamed("leftshoulde"), std::nullopt);
    EXPECT_EQ(controllerControlNamed("guide"), std::nullopt);
}

struct BadLine {
    // A std::string and not a C string, because one case has a zero byte in the middle.
    std::string text;
    std::string message;  // the whole error
};

void PrintTo(const BadLine& b, std::ostream* os) {
    *os << '"' << b.text << '"';
}

class ControllerFileBadLine : public testing::TestWithParam<BadLine> {};

INSTANTIATE_TEST_SUITE_P(
    Lines, ControllerFileBadLine,
    testing::Values(
        BadLine{"a = space\nx h\n",
                "pad.txt:2: expected a control, '=' and a key (as in 'a = space'), found 'x h'"},
        BadLine{"\n\n = space", "pad.txt:3: no control before '='"},
        BadLine{"a =", "pad.txt:1: no key after '='"},
        BadLine{"a = # gas", "pad.txt:1: no key after '='"},
        BadLine{"a = spcae",
                "pad.txt:1: unknown key 'spcae' (keys are named as in key scripts: "
                "space, enter, esc, backspace, tab, up, down, left, right, f1 to "
                "f10, one printable character, chr:N, ext:N; or none)"},
        BadLine{"a = space bar",
                "pad.txt:1: unknown key 'space bar' (keys are named as in key "
                "scripts: space, enter, esc, backspace, tab, up, down, left, "
                "right, f1 to f10, one printable character, chr:N, ext:N; or "
                "none)"},
        BadLine{"Guide = esc",
                "pad.txt:1: the Guide button always pauses the game; it cannot "
                "be mapped"},
        BadLine{"a = b\n# again\nA = space", "pad.txt:3: 'a' is mapped twice (first on line 1)"},
        // Bytes a terminal would act on are shown escaped, never sent to it.
        BadLine{"\x1b]0;OWNED\a", "pad.txt:1: expected a control, '=' and a key (as in 'a = "
                                  "space'), found '\\x1b]0;OWNED\\x07'"},
        BadLine{std::string("a = x\0y", 7),
                "pad.txt:1: unknown key 'x\\x00y' (keys are named as in key scripts: space, "
                "enter, esc, backspace, tab, up, down, left, right, f1 to f10, one printable "
                "character, chr:N, ext:N; or none)"},
        BadLine{"\x9b" "2J = a", "pad.txt:1: unknown control '\\x9b2J' (the controls are a, b, x, "
                "y, back, start, leftstick, rightstick, leftshoulder, "
                "rightshoulder, dpup, dpdown, dpleft, dpright, misc1, paddle1, "
                "paddle2, paddle3, paddle4, touchpad, lefttrigger, righttrigger, "
                "stickup, stickdown, stickleft, stickright)"},
        BadLine{"trigger = q",
                "pad.txt:1: unknown control 'trigger' (the controls are a, b, x, "
                "y, back, start, leftstick, rightstick, leftshoulder, "
                "rightshoulder, dpup, dpdown, dpleft, dpright, misc1, paddle1, "
                "paddle2, paddle3, paddle4, touchpad, lefttrigger, righttrigger, "
                "stickup, stickdown, stickleft, stickright)"}));

TEST_P(ControllerFileBadLine, IsRefusedWithTheFileTheLineAndTheCause) {
    std::string error;
    // No file is opened: pad.txt is only the name the message starts with.
    EXPECT_EQ(parseControllerMap(GetParam().text, "pad.txt", error), std::nullopt);
    EXPECT_EQ(error, GetParam().message);
}

class ControllerFileLoad : public testing::Test {
protected:
    // Must stay declared before path_, whose initialiser uses it; members are initialised in order
    // of declaration. Each test gets a new fixture object.
    ScratchFolder folder_{"controller"};
    std::string path_ = (folder_.path() / "controller.txt").string();
    // Binary mode writes the bytes unchanged, and the temporary stream closes at the end of the
    // statement, so the text is on disk before the loader reads it.
    void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
};

TEST_F(ControllerFileLoad, NoFileIsTheDefaultMapWithoutAWord) {
    // Filled beforehand to show that a load without trouble clears an old message.
    std::string error = "left over";
    EXPECT_EQ(loadControllerMap(path_, error), defaultControllerMap());
    EXPECT_EQ(error, "");
}

TEST_F(ControllerFileLoad, AGoodFileIsTaken) {
    write("y = v\n");
    std::string error;
    ControllerMap map = loadControllerMap(path_, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(map.key(C::kY), "v");
}

// Nothing of a bad file is taken, not even its good lines: the player reads one message
// and plays with the map the manual describes.
TEST_F(ControllerFileLoad, ABadFileGivesTheDefaultMapAndOneMessage) {
    // The first two lines are valid and only the third is wrong, so a loader that applied lines as
    // it went would return a changed map.
    write("a = b\nb = space\nx = h h\n");
    std::string error;
    EXPECT_EQ(loadControllerMap(path_, error), defaultControllerMap());
    EXPECT_EQ(error, path_ +
                         ":3: unknown key 'h h' (keys are named as in key scripts: space, "
                         "enter, esc, backspace, tab, up, down, left, right, f1 to f10, one "
                         "printable character, chr:N, ext:N; or none); game controllers keep "
                         "their default keys");
}

TEST_F(ControllerFileLoad, AFileThatCannotBeReadGivesTheDefaultMapAndSaysWhy) {
    // A folder in place of the file exists but cannot be read as text, and gets its own cause in
    // the message.
    std::filesystem::create_directory(path_);
    std::string error;
    EXPECT_EQ(loadControllerMap(path_, error), defaultControllerMap());
    EXPECT_EQ(error, path_ +
                         ": is a folder, not a controller map; game controllers keep their "
                         "default keys");
    // The folder has to go first, since a link cannot be created under a name in use.
    std::filesystem::remove(path_);
    // The link exists but its target does not. Unlike a path with nothing there, which silently
    // gives the default map, this is reported as file not found.
    std::filesystem::create_symlink("nowhere.txt", path_);
    EXPECT_EQ(loadControllerMap(path_, error), defaultControllerMap());
    EXPECT_EQ(error, path_ + ": file not found; game controllers keep their default keys");
}

}  // namespace
