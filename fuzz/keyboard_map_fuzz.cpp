// Any bytes as keyboard.txt: a map whose every line names a key of the keyboard (never F1)
// once, and types what the game can read; or one message that names the file and the line,
// the bytes of the file it quotes shown escaped where a terminal would act on them.
#include <set>

#include "formats/keyboard_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<KeyboardMap> map = parseKeyboardMap(text, kKeyboardFile, error);
    if (!map) {
        FUZZ_CHECK(error.starts_with(std::string(kKeyboardFile) + ":"), "the error names the file");
        // No byte a terminal acts on: no control, no DEL, no C1 control written in UTF-8.
        for (std::size_t i = 0; i < error.size(); ++i) {
            const auto byte = static_cast<unsigned char>(error[i]);
            const auto next = i + 1 < error.size() ? static_cast<unsigned char>(error[i + 1]) : 0;
            FUZZ_CHECK(byte >= ' ' && byte != 127, "the error shows the controls it quotes escaped");
            FUZZ_CHECK(byte != 0xC2 || next < 0x80 || next > 0x9F,
                       "the error shows the C1 controls it quotes escaped");
        }
        return 0;
    }
    std::set<std::string> pressed;
    for (const KeyMapping& m : map->mappings) {
        FUZZ_CHECK(keyboardHasKey(m.pressed), "a line names a key of the keyboard");
        FUZZ_CHECK(pressed.insert(m.pressed).second, "a key is mapped once");
        FUZZ_CHECK(m.game.size() <= 2, "a game key is a key text");
        FUZZ_CHECK(gameKeyOf(*map, m.pressed) == m.game, "a key types its line's game key");
    }
    return 0;
}
