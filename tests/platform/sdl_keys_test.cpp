// The window's keys that type no character, as the key table names them to SDL: each
// gives the key text a PC gives it, and nothing typed as text is among them.
#ifdef MOXYL_WINDOW

#include "platform/sdl_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "machine/key_table.h"
#include "machine/machine.h"

namespace {

class SdlKeys : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        texts_ = sdlKeyTexts();
    }
    void TearDown() override {
        SDL_Quit();
        unsetenv("SDL_VIDEODRIVER");
    }
    SdlKeyTexts texts_;
};

TEST_F(SdlKeys, GiveEachKeyTheTextOfAPc) {
    const std::pair<SDL_Keycode, std::string> want[] = {
        {SDLK_RETURN, keys::plain(keys::kEnter)},
        {SDLK_KP_ENTER, keys::plain(keys::kEnter)},
        {SDLK_ESCAPE, keys::plain(keys::kEscape)},
        {SDLK_BACKSPACE, keys::plain(keys::kBackspace)},
        {SDLK_TAB, keys::plain(keys::kTab)},
        {SDLK_UP, keys::extended(keys::kScanUp)},
        {SDLK_DOWN, keys::extended(keys::kScanDown)},
        {SDLK_LEFT, keys::extended(keys::kScanLeft)},
        {SDLK_RIGHT, keys::extended(keys::kScanRight)},
        {SDLK_F1, keys::extended(keys::kScanF1)},
        {SDLK_F5, keys::extended(keys::kScanF1 + 4)},
        {SDLK_F10, keys::extended(keys::kScanF1 + 9)},
    };
    for (const auto& [code, text] : want) {
        ASSERT_TRUE(texts_.contains(code)) << SDL_GetKeyName(code);
        EXPECT_EQ(texts_.at(code), text) << SDL_GetKeyName(code);
    }
    // Every named key but Space, and the keypad's Enter.
    EXPECT_EQ(texts_.size(), namedKeys().size());
}

// Space and the letters come as text: a key down of theirs must not type them twice,
// and the window's own keys are never the game's.
TEST_F(SdlKeys, LeaveOutTheKeysTypedAsTextAndTheWindowsOwn) {
    for (SDL_Keycode code :
         {SDLK_SPACE, SDLK_b, SDLK_q, SDLK_HASH, SDLK_F11, SDLK_F12, SDLK_PAUSE, SDLK_LSHIFT}) {
        EXPECT_FALSE(texts_.contains(code)) << SDL_GetKeyName(code);
    }
}

}  // namespace

#endif
