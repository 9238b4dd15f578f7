// What a key pressed types for the game under a keyboard map, and the keys the help
// lists for it.
#include "machine/keyboard_map.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace {

const std::string kEnter = keys::plain(keys::kEnter);
const std::string kUp = keys::extended(keys::kScanUp);

struct Typed {
    std::string pressed, game;
};

void PrintTo(const Typed& t, std::ostream* os) {
    *os << '"' << t.pressed << '"';
}

class KeyboardMapTypes : public testing::TestWithParam<Typed> {
protected:
    // AZERTY's a and q swapped, w for Enter, b unbound, Enter on Tab, and a letter whose
    // two cases each have a line.
    const KeyboardMap map_{
        {{"a", "q"}, {"q", "a"}, {"w", kEnter}, {"B", ""}, {"\t", kEnter}, {"x", "v"}, {"X", "n"}}};
};

TEST_P(KeyboardMapTypes, TheGameKeyOfItsLineOrItself) {
    EXPECT_EQ(gameKeyOf(map_, GetParam().pressed), GetParam().game);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardMapTypes,
    testing::Values(Typed{"a", "q"}, Typed{"q", "a"}, Typed{"w", kEnter},
                    // Caps Lock or Shift keeps the map, the letter in the case typed.
                    Typed{"A", "Q"}, Typed{"Q", "A"}, Typed{"W", kEnter},
                    // An unbound letter types nothing in either case.
                    Typed{"B", ""}, Typed{"b", ""},
                    // Each case with a line of its own.
                    Typed{"x", "v"}, Typed{"X", "n"},
                    // Keys the map leaves alone type themselves.
                    Typed{"h", "h"}, Typed{"H", "H"}, Typed{"\t", kEnter}, Typed{kEnter, kEnter},
                    Typed{kUp, kUp}, Typed{" ", " "}, Typed{",", ","}));

TEST(KeyboardMap, TheDefaultMapTypesEveryKeyAsItself) {
    for (const KeyboardKey& k : defaultKeyboard()) EXPECT_EQ(gameKeyOf({}, k.key), k.key);
    EXPECT_EQ(keyboardKeys({}), defaultKeyboard());
}

TEST(KeyboardMap, TheHelpListsTheKeysAsTheMapHasThem) {
    const KeyboardMap map{{{"h", "g"},
                           {"b", ""},
                           {"z", "h"},
                           {"Z", "g"},
                           {keys::extended(keys::kScanF1 + 1), ""},
                           {"\t", kEnter},
                           {"#", "m"}}};
    // B is gone; H types G; the other keys follow the default ones in the order of the lines.
    const std::vector<KeyboardKey> want = {{"Space", " "},
                                           {"H", "g"},
                                           {"G", "g"},
                                           {"V", "v"},
                                           {"N", "n"},
                                           {"Q", "q"},
                                           {"M", "m"},
                                           {"Enter", kEnter},
                                           {"\x18", kUp},
                                           {"\x19", keys::extended(keys::kScanDown)},
                                           {"\x1B", keys::extended(keys::kScanLeft)},
                                           {"\x1A", keys::extended(keys::kScanRight)},
                                           {"Esc", keys::plain(keys::kEscape)},
                                           {"Z", "h"},
                                           {"Shift+Z", "g"},
                                           {"Tab", kEnter},
                                           {"#", "m"}};
    EXPECT_EQ(keyboardKeys(map), want);
}

TEST(KeyboardMap, AKeyboardHasTheNamedKeysAndThePrintableOnesButF1) {
    for (const std::string& key : {std::string(" "), std::string("#"), std::string("~"), kEnter,
                                   kUp, keys::extended(keys::kScanF1 + 9)}) {
        EXPECT_TRUE(keyboardHasKey(key)) << key;
    }
    for (const std::string& key :
         {keys::extended(keys::kScanF1), std::string("\x01"), std::string("\x7f"),
          std::string("\xe9"), keys::extended(133), std::string()}) {
        EXPECT_FALSE(keyboardHasKey(key)) << key;
    }
}

}  // namespace
