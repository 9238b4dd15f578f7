#include "platform/sdl_keys.h"

#include "machine/key_table.h"

namespace {

// A key whose text is one printable character arrives as text, with the layout's character.
bool typedAsText(std::string_view text) {
    return text.size() == 1 && text[0] >= ' ' && text[0] < 127;
}

}  // namespace

SdlKeyTexts sdlKeyTexts() {
    SdlKeyTexts texts;
    for (const NamedKey& k : namedKeys()) {
        if (k.sdlName.empty() || typedAsText(k.text)) continue;
        const SDL_Keycode code = SDL_GetKeyFromName(std::string(k.sdlName).c_str());
        if (code != SDLK_UNKNOWN) texts.emplace(code, std::string(k.text));
    }
    // The keypad's Enter is Enter, as on a PC.
    if (auto enter = texts.find(SDLK_RETURN); enter != texts.end()) {
        texts.emplace(SDLK_KP_ENTER, enter->second);
    }
    return texts;
}
