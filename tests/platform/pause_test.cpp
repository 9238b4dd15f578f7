// The pause of a window: what pauses it, what goes on, what reaches the game, and the
// notice drawn over the picture.
#ifdef MOXYL_WINDOW

#include "platform/pause.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using In = PauseInput;

struct Step {
    In input;
    bool swallowed;  // kept from the game
    bool paused;     // after it
};

struct Story {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Story& s, std::ostream* os) {
    *os << s.name;
}

class PauseStory : public testing::TestWithParam<Story> {};

INSTANTIATE_TEST_SUITE_P(
    Inputs, PauseStory,
    testing::Values(
        // Pause down and up: the release of the key that paused does not go on.
        Story{"PauseKeyPausesAndAgainGoesOn",
              {{In::kToggle, true, true},
               {In::kRelease, true, true},
               {In::kToggle, true, true},
               {In::kRelease, true, false}}},
        // Any key goes on at its release; none of it reaches the game.
        Story{"AnyPressLetGoGoesOn",
              {{In::kPress, false, false},
               {In::kToggle, true, true},
               {In::kRelease, true, true},  // a key held from before
               {In::kPress, true, true},
               {In::kRelease, true, false},
               {In::kPress, false, false},
               {In::kRelease, false, false}}},
        // Leaving the window pauses; coming back alone does not go on.
        Story{"LeavingPausesUntilAPress",
              {{In::kLeave, true, true},
               {In::kLeave, true, true},
               {In::kRelease, true, true},
               {In::kPress, true, true},
               {In::kRelease, true, false}}},
        // A press cut short by leaving the window does not go on when let go.
        Story{"APressBeforeLeavingDoesNotCount",
              {{In::kToggle, true, true},
               {In::kPress, true, true},
               {In::kLeave, true, true},
               {In::kRelease, true, true},
               {In::kToggle, true, true},
               {In::kRelease, true, false}}},
        // F1 pauses with the help; any key, F1 too, goes on at its release.
        Story{"HelpPausesAndAnyKeyGoesOn",
              {{In::kHelp, true, true},
               {In::kRelease, true, true},  // F1 let go
               {In::kHelp, true, true},
               {In::kRelease, true, false},
               {In::kHelp, true, true},
               {In::kPress, true, true},
               {In::kRelease, true, false}}},
        // F1 during a pause goes on, as any key does.
        Story{"HelpKeyEndsAPause",
              {{In::kToggle, true, true},
               {In::kRelease, true, true},
               {In::kHelp, true, true},
               {In::kRelease, true, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(PauseStory, GoesAsAPlayerExpects) {
    Pause pause(true);
    int i = 0;
    for (const Step& step : GetParam().steps) {
        EXPECT_EQ(pause.take(step.input), step.swallowed) << "step " << i;
        EXPECT_EQ(pause.paused(), step.paused) << "step " << i;
        ++i;
    }
}

// The help is shown by the pause F1 began, and by no other.
TEST(Pause, ShowsTheHelpOnlyWhenF1Paused) {
    Pause pause(true);
    pause.take(In::kHelp);
    EXPECT_TRUE(pause.helping());
    pause.take(In::kPress);
    pause.take(In::kRelease);
    EXPECT_FALSE(pause.helping());
    pause.take(In::kToggle);
    EXPECT_TRUE(pause.paused());
    EXPECT_FALSE(pause.helping());
    pause.take(In::kHelp);  // F1 while paused: a key that goes on, not the help
    EXPECT_FALSE(pause.helping());
    pause.take(In::kRelease);
    pause.take(In::kLeave);
    EXPECT_TRUE(pause.paused());
    EXPECT_FALSE(pause.helping());
}

TEST(Pause, AScriptNeverPausesAndKeepsEveryInput) {
    Pause pause(false);
    for (In input : {In::kToggle, In::kHelp, In::kLeave, In::kPress, In::kRelease, In::kToggle}) {
        EXPECT_FALSE(pause.take(input));
        EXPECT_FALSE(pause.paused());
    }
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event ofType(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// Which window events pause, go on or are let alone.
TEST(Pause, WindowEventsAreTheInputsAPlayerMeans) {
    struct Case {
        const char* what;
        SDL_Event event;
        std::optional<In> input;
    };
    const Case cases[] = {
        {"Pause", keyEvent(SDL_KEYDOWN, SDLK_PAUSE), In::kToggle},
        {"Pause held", keyEvent(SDL_KEYDOWN, SDLK_PAUSE, 1), std::nullopt},
        {"a key", keyEvent(SDL_KEYDOWN, SDLK_SPACE), In::kPress},
        {"F1", keyEvent(SDL_KEYDOWN, SDLK_F1), In::kHelp},
        {"F1 held", keyEvent(SDL_KEYDOWN, SDLK_F1, 1), std::nullopt},
        {"F2", keyEvent(SDL_KEYDOWN, SDLK_F2), In::kPress},
        {"a held key", keyEvent(SDL_KEYDOWN, SDLK_b, 1), std::nullopt},
        {"Alt alone", keyEvent(SDL_KEYDOWN, SDLK_LALT), std::nullopt},
        {"Shift alone", keyEvent(SDL_KEYDOWN, SDLK_RSHIFT), std::nullopt},
        {"a key let go", keyEvent(SDL_KEYUP, SDLK_SPACE), In::kRelease},
        {"a click", ofType(SDL_MOUSEBUTTONDOWN), In::kPress},
        {"a click let go", ofType(SDL_MOUSEBUTTONUP), In::kRelease},
        {"the mouse moved", ofType(SDL_MOUSEMOTION), std::nullopt},
        {"typed text", ofType(SDL_TEXTINPUT), std::nullopt},
        {"keyboard lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), In::kLeave},
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), In::kLeave},
        {"keyboard back", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), std::nullopt},
        {"restored", windowEvent(SDL_WINDOWEVENT_RESTORED), std::nullopt},
        {"uncovered", windowEvent(SDL_WINDOWEVENT_EXPOSED), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pauseInputOf(c.event), c.input) << c.what;

    EXPECT_EQ(pauseInputOf(ControllerInput{ControllerInput::Kind::kGuide, {}}), In::kToggle);
    EXPECT_EQ(pauseInputOf(ControllerInput{ControllerInput::Kind::kPress, "b"}), In::kPress);
    EXPECT_EQ(pauseInputOf(ControllerInput{ControllerInput::Kind::kPress, ""}), In::kPress);
    EXPECT_EQ(pauseInputOf(ControllerInput{ControllerInput::Kind::kRelease, {}}), In::kRelease);
    EXPECT_EQ(pauseInputOf(ControllerInput{}), std::nullopt);
}

// The notice is drawn inside its area and nowhere else: the picture dimmed to a quarter,
// a frame, and the words in the game's font at twice its size, white.
TEST(PauseNotice, IsTheWordsInTheGamesFontOverTheDimmedPicture) {
    const uint32_t grey = 0xFF808080;
    std::vector<uint32_t> pixels(kPixelsPerPage, grey);
    drawPauseNotice(pixels.data());
    Changes area = pauseNoticeArea();
    ASSERT_EQ(area.count, 1);
    ChangedArea box = area.bands[0];
    const int textWidth = static_cast<int>(std::strlen(kPauseNotice)) * kCellWidth * 2;
    EXPECT_EQ(box.right - box.left, textWidth + 32);
    EXPECT_EQ(box.bottom - box.top, kCellHeight * 2 + 24);
    EXPECT_EQ(box.left + box.right, kScreenWidth) << "centred";
    EXPECT_EQ(box.top + box.bottom, kScreenHeight) << "centred";

    // Every glyph pixel of the words, set in the cell where the notice puts it.
    std::vector<bool> ink(kPixelsPerPage, false);
    const std::string_view text = kPauseNotice;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = fontGlyphs()[static_cast<unsigned char>(text[i])];
        for (int y = 0; y < kCellHeight * 2; ++y) {
            for (int x = 0; x < kCellWidth * 2; ++x) {
                if ((glyph[static_cast<std::size_t>(y / 2)] << (x / 2)) & 0x80) {
                    int px = box.left + 16 + static_cast<int>(i) * kCellWidth * 2 + x;
                    ink[static_cast<std::size_t>((box.top + 12 + y) * kScreenWidth + px)] = true;
                }
            }
        }
    }
    int white = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const auto at = static_cast<std::size_t>(y * kScreenWidth + x);
            const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            const bool frame = inside && (x < box.left + 2 || x >= box.right - 2 ||
                                          y < box.top + 2 || y >= box.bottom - 2);
            uint32_t want = !inside ? grey : frame ? 0xFFAAAAAA : ink[at] ? 0xFFFFFFFF : 0xFF202020;
            ASSERT_EQ(pixels[at], want) << x << ", " << y;
            white += pixels[at] == 0xFFFFFFFF;
        }
    }
    EXPECT_GT(white, 1000) << "the words are there";
}

}  // namespace

#endif  // MOXYL_WINDOW
