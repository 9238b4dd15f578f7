// The player's keyboard map file: lines that move or unbind keys, and the one clear
// message (the file, the line, what is wrong) that a bad line gives.
#include "formats/keyboard_file.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace {

// Checks the parser that turns keyboard map text into a KeyboardMap. Each line names a pressed
// key, '=' and the game key it stands for. parseKeyboardMap takes the text itself, with a file
// name used for its messages, and returns either the map or nothing with an error. Good text is
// compared with a whole expected map, and bad text with the whole error message.
const std::string kEnter = keys::plain(keys::kEnter);
const std::string kEscape = keys::plain(keys::kEscape);

TEST(KeyboardFile, LinesMapKeysAsKeyScriptsNameThem) {
    std::string error;
    // The separator is not simply the first '=': in "= = b" the first one is the key itself, and
    // in "tab = =" the last one is the game key. A '#' starts a comment, so that key has to be
    // written chr:35. The word none unbinds a key, which the map holds as an empty string.
    std::optional<KeyboardMap> map = parseKeyboardMap(
        "# AZERTY\r\n"
        "a = q\r\n"
        "\r\n"
        "  ,=m   # kickout\n"
        "\tq\t=\tnone\n"
        "w = enter\n"
        "= = b\n"
        "chr:35 = ext:71\n"
        "f2 = esc\n"
        "up = chr:61\n"
        "tab = =\n"
        "Z = h\n",
        "keyboard.txt", error);
    ASSERT_TRUE(map) << error;
    const KeyboardMap want{{{"a", "q"},
                            {",", "m"},
                            {"q", ""},
                            {"w", kEnter},
                            {"=", "b"},
                            {"#", keys::extended(71)},
                            {keys::extended(keys::kScanF1 + 1), kEscape},
                            {keys::extended(keys::kScanUp), "="},
                            {"\t", "="},
                            {"Z", "h"}}};
    EXPECT_EQ(*map, want);
}

TEST(KeyboardFile, AnEmptyFileIsTheDefaultMap) {
    std::string error;
    // Comparing with a KeyboardMap also proves that parsing succeeded, since an empty optional
    // never equals a value.
    EXPECT_EQ(parseKeyboardMap("", "k", error), KeyboardMap{});
    EXPECT_EQ(parseKeyboardMap("# nothing\n\n  \n", "k", error), KeyboardMap{});
}

struct BadLine {
    std::string text;
    std::string message;  // the whole error
};

// GoogleTest calls this to show a parameter, so a failing case is named by its text.
void PrintTo(const BadLine& b, std::ostream* os) {
    *os << '"' << b.text << '"';
}

class KeyboardFileBadLine : public testing::TestWithParam<BadLine> {};

// The parser's list of key names, repeated word for word. The messages are compared whole, so a
// key name added to the parser's list must be added here too.
const std::string kNames =
    "space, enter, esc, backspace, tab, up, down, left, right, f1 to f10, one printable "
    "character, chr:N, ext:N";

// "= =" is read as the key '=' and the separator, which leaves no game key, while a lone "=" has
// no key before it. Keys are compared by what they are and not by spelling: ext:59 is refused as
// F1, and chr:13 repeats enter. The text with a zero byte gives its length, 7, because a plain
// literal would end at that byte. The \x9b literal is split because the escape would otherwise
// take in the 2 as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, KeyboardFileBadLine,
    testing::Values(
        BadLine{"a = q\nz h\n",
                "keys.txt:2: expected a key, '=' and a game key (as in 'z = h'), found 'z h'"},
        BadLine{"\n\n = space", "keys.txt:3: no key before '='"},
        BadLine{"=", "keys.txt:1: no key before '='"},
        BadLine{"z =", "keys.txt:1: no game key after '='"},
        BadLine{"= =", "keys.txt:1: no game key after '='"},
        BadLine{"z = # gas", "keys.txt:1: no game key after '='"},
        BadLine{"spcae = b", "keys.txt:1: unknown key 'spcae' (keys are named as in key scripts: " +
                                 kNames + ")"},
        BadLine{"z = spcae",
                "keys.txt:1: unknown game key 'spcae' (game keys are named as in "
                "key scripts: " +
                    kNames + "; or none)"},
        BadLine{"z = h h",
                "keys.txt:1: unknown game key 'h h' (game keys are named as in key "
                "scripts: " +
                    kNames + "; or none)"},
        BadLine{"f1 = h", "keys.txt:1: F1 always shows the help; it cannot be mapped"},
        BadLine{"ext:59 = h", "keys.txt:1: F1 always shows the help; it cannot be mapped"},
        BadLine{"chr:1 = h",
                "keys.txt:1: 'chr:1' is no key of the keyboard (a named key or "
                "one printable character)"},
        BadLine{"ext:133 = h",
                "keys.txt:1: 'ext:133' is no key of the keyboard (a named key "
                "or one printable character)"},
        // The same key however it is named, and a letter's two cases are two keys.
        BadLine{"z = h\nZ = g\n# again\nz = b",
                "keys.txt:4: 'z' is mapped twice (first on line 1)"},
        BadLine{"enter = b\nchr:13 = h", "keys.txt:2: 'enter' is mapped twice (first on line 1)"},
        BadLine{"chr:35 = b\nchr:35 = none",
                "keys.txt:2: 'chr:35' is mapped twice (first on line 1)"},
        // Bytes a terminal would act on are shown escaped, never sent to it.
        BadLine{"\x1b]0;OWNED\a",
                "keys.txt:1: expected a key, '=' and a game key (as in 'z = "
                "h'), found '\\x1b]0;OWNED\\x07'"},
        BadLine{std::string("z = x\0y", 7),
                "keys.txt:1: unknown game key 'x\\x00y' (game keys are named as in key "
                "scripts: " +
                    kNames + "; or none)"},
        BadLine{"\x9b"
                "2J = a",
                "keys.txt:1: unknown key '\\x9b2J' (keys are named as in key scripts: " + kNames +
                    ")"}));

TEST_P(KeyboardFileBadLine, IsRefusedWithTheFileTheLineAndTheCause) {
    std::string error;
    EXPECT_EQ(parseKeyboardMap(GetParam().text, "keys.txt", error), std::nullopt);
    EXPECT_EQ(error, GetParam().message);
}

}  // namespace
