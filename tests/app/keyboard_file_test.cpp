// The player's keyboard.txt as the program reads it through its data folder: nothing
// said without one, and a bad or unreadable one is one message and the default keys.
#include "app/keyboard_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scratch_folder.h"

namespace {

class KeyboardFileLoad : public testing::Test {
protected:
    ScratchFolder scratch_{"keyboard"};
    DataFolder folder_ = DataFolder::onDisk(scratch_.path().string());
    std::string path_ = (scratch_.path() / "keyboard.txt").string();
    void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
};

TEST_F(KeyboardFileLoad, NoFileIsTheDefaultMapWithoutAWord) {
    std::string error = "left over";
    EXPECT_EQ(loadPlayersKeyboardMap(folder_, error), KeyboardMap{});
    EXPECT_EQ(error, "");
}

TEST_F(KeyboardFileLoad, AGoodFileIsTaken) {
    write("z = h\n");
    std::string error;
    EXPECT_EQ(loadPlayersKeyboardMap(folder_, error), (KeyboardMap{{{"z", "h"}}}));
    EXPECT_EQ(error, "");
}

// Nothing of a bad file is taken, not even its good lines.
TEST_F(KeyboardFileLoad, ABadFileGivesTheDefaultMapAndOneMessage) {
    write("z = h\nx = v\nq = stand\n");
    std::string error;
    EXPECT_EQ(loadPlayersKeyboardMap(folder_, error), KeyboardMap{});
    EXPECT_EQ(error, path_ +
                         ":3: unknown game key 'stand' (game keys are named as in key scripts: "
                         "space, enter, esc, backspace, tab, up, down, left, right, f1 to f10, "
                         "one printable character, chr:N, ext:N; or none); the keyboard keeps "
                         "its default keys");
}

TEST_F(KeyboardFileLoad, AFileThatCannotBeReadGivesTheDefaultMapAndSaysWhy) {
    std::filesystem::create_directory(path_);
    std::string error;
    EXPECT_EQ(loadPlayersKeyboardMap(folder_, error), KeyboardMap{});
    EXPECT_EQ(error, path_ + ": it is a folder, not a file; the keyboard keeps its default keys");
    std::filesystem::remove(path_);
    std::filesystem::create_symlink("nowhere.txt", path_);
    EXPECT_EQ(loadPlayersKeyboardMap(folder_, error), KeyboardMap{});
    EXPECT_EQ(error, path_ + ": file not found; the keyboard keeps its default keys");
}

// The start folder names its files as the player does; a folder in memory is read too.
TEST_F(KeyboardFileLoad, NamesTheFileAsItsFolderShowsIt) {
    write("z = zz\n");
    std::string error;
    loadPlayersKeyboardMap(DataFolder::onDisk(scratch_.path().string(), ""), error);
    EXPECT_TRUE(error.starts_with("keyboard.txt:1: unknown game key 'zz'")) << error;
    const DataFolder memory = DataFolder::inMemory({{"keyboard.txt", "b = none\n"}});
    EXPECT_EQ(loadPlayersKeyboardMap(memory, error), (KeyboardMap{{{"b", ""}}}));
    EXPECT_EQ(error, "");
    EXPECT_EQ(loadPlayersKeyboardMap(DataFolder::inMemory(), error), KeyboardMap{});
    EXPECT_EQ(error, "");
}

}  // namespace
