// The help over the picture: each line names the keys and the controls that do what it
// says, from the keyboard's table and the player's controller map, and it fits the
// picture at a size that reads.
#ifdef MOXYL_WINDOW

#include "platform/help_overlay.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace {

using C = ControllerControl;

const HelpRow* rowOf(const std::vector<HelpRow>& rows, const std::string& what) {
    for (const HelpRow& row : rows) {
        if (row.what == what) return &row;
    }
    return nullptr;
}

TEST(Help, NamesTheDefaultKeysAndControls) {
    const std::vector<HelpRow> rows = helpRows(defaultKeyboard(), defaultControllerMap());
    struct Want {
        const char *what, *keyboard, *controller;
    };
    for (const Want& w : {Want{"Gas, front flip", "Space", "A"}, Want{"Brake, back flip", "B", "B"},
                          Want{"Roll", "H G", "X Y"}, Want{"Spin", "V N", "LB RB"},
                          Want{"Stand, rocket air", "Q", "L3 LT"}, Want{"Kickout", "M", "R3 RT"},
                          Want{"Play, turbo", "Enter", "Start"},
                          Want{"Mode (title)", "\x18 \x19", "Pad\x18\x19 Stick\x18\x19"},
                          Want{"Speed (title)", "\x1B \x1A", "Pad\x1B\x1A Stick\x1B\x1A"},
                          Want{"Leave", "Esc", "Back"}, Want{"Pause", "Pause", "Guide"},
                          Want{"This help", "F1", ""}}) {
        const HelpRow* row = rowOf(rows, w.what);
        ASSERT_NE(row, nullptr) << w.what;
        EXPECT_EQ(row->keyboard, w.keyboard) << w.what;
        EXPECT_EQ(row->controller, w.controller) << w.what;
    }
}

// The player's map and another keyboard table are what the help shows.
TEST(Help, FollowsThePlayersMapAndTheKeyboardTable) {
    ControllerMap map = defaultControllerMap();
    map.key(C::kA) = "b";
    map.key(C::kB) = " ";
    map.key(C::kStart).clear();
    map.key(C::kPaddle1) = keys::plain(keys::kEnter);
    std::vector<KeyboardKey> keyboard = defaultKeyboard();
    keyboard.push_back({"Z", " "});
    const std::vector<HelpRow> rows = helpRows(keyboard, map);
    EXPECT_EQ(rowOf(rows, "Gas, front flip")->keyboard, "Space Z");
    EXPECT_EQ(rowOf(rows, "Gas, front flip")->controller, "B");
    EXPECT_EQ(rowOf(rows, "Brake, back flip")->controller, "A");
    EXPECT_EQ(rowOf(rows, "Play, turbo")->controller, "P1");
}

// A keyboard map: the keys moved and unbound are shown where they now play.
TEST(Help, ShowsTheKeysOfThePlayersKeyboardMap) {
    const KeyboardMap azerty{{{"a", "q"}, {"q", ""}, {",", "m"}, {"m", ""}, {"w", "h"}}};
    const std::vector<HelpRow> rows = helpRows(keyboardKeys(azerty), defaultControllerMap());
    EXPECT_EQ(rowOf(rows, "Stand, rocket air")->keyboard, "A");
    EXPECT_EQ(rowOf(rows, "Kickout")->keyboard, ",");
    EXPECT_EQ(rowOf(rows, "Roll")->keyboard, "H G W");
    EXPECT_EQ(rowOf(rows, "Stand, rocket air")->controller, "L3 LT");
}

// At twice the font's size with the default map; a map that lists many controls on one
// line shrinks the table to the font's size rather than cut it.
TEST(Help, FitsThePictureAtASizeThatReads) {
    const Notice usual = helpNotice(helpRows(defaultKeyboard(), defaultControllerMap()));
    EXPECT_GE(usual.box().height, 19 * kCellHeight * 2) << "twice the font's size";
    EXPECT_LE(usual.box().width, kScreenWidth);
    EXPECT_LE(usual.box().height, kScreenHeight);

    ControllerMap crowded;
    for (std::string& key : crowded.keys) key = " ";
    const std::vector<HelpRow> rows = helpRows(defaultKeyboard(), crowded);
    const Notice small = helpNotice(rows);
    EXPECT_LT(small.box().height, 19 * kCellHeight * 2);
    EXPECT_LE(small.box().left + small.box().width, kScreenWidth);
    EXPECT_GE(small.box().left, 0);
}

}  // namespace

#endif  // MOXYL_WINDOW
