#include "platform/pause.h"

#include <cstring>
#include <string_view>

namespace {

// The notice is drawn at twice the font's size, in a dimmed box with a frame.
constexpr int kTextScale = 2;
constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kFrame = 2;
constexpr uint32_t kInk = 0xFFFFFFFF;
constexpr uint32_t kFrameColour = 0xFFAAAAAA;

struct Box {
    int left, top, width, height;
};

Box noticeBox() {
    const int textWidth = static_cast<int>(std::strlen(kPauseNotice)) * kCellWidth * kTextScale;
    const int width = textWidth + 2 * kPadX;
    const int height = kCellHeight * kTextScale + 2 * kPadY;
    return {(kScreenWidth - width) / 2, (kScreenHeight - height) / 2, width, height};
}

// Keys that only change what other keys mean: pressed alone they do not end a pause
// (Alt before Enter, to go full screen while paused).
bool modifierKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool Pause::take(PauseInput input) {
    if (!allowed_) return false;
    if (!paused_) {
        if (input != PauseInput::kToggle && input != PauseInput::kLeave) return false;
        paused_ = true;
        pressed_ = false;
        return true;
    }
    switch (input) {
        case PauseInput::kToggle:
        case PauseInput::kPress:
            pressed_ = true;
            break;
        case PauseInput::kRelease:
            if (pressed_) paused_ = false;
            break;
        case PauseInput::kLeave:
            // Whatever was pressed is let go where the window no longer sees it.
            pressed_ = false;
            break;
    }
    return true;
}

Changes pauseNoticeArea() {
    const Box box = noticeBox();
    Changes area;
    for (int y = box.top; y < box.top + box.height; ++y)
        area.addRow(y, box.left, box.left + box.width);
    return area;
}

void drawPauseNotice(uint32_t* pixels) {
    const Box box = noticeBox();
    for (int y = box.top; y < box.top + box.height; ++y) {
        uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        for (int x = box.left; x < box.left + box.width; ++x) {
            bool frame = x < box.left + kFrame || x >= box.left + box.width - kFrame ||
                         y < box.top + kFrame || y >= box.top + box.height - kFrame;
            // A quarter of the picture's brightness: the game stays in view, the words read.
            row[x] = frame ? kFrameColour : 0xFF000000 | ((row[x] >> 2) & 0x3F3F3F);
        }
    }
    const auto& glyphs = fontGlyphs();
    const std::string_view text = kPauseNotice;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = glyphs[static_cast<unsigned char>(text[i])];
        const int left = box.left + kPadX + static_cast<int>(i) * kCellWidth * kTextScale;
        for (int gy = 0; gy < kCellHeight; ++gy) {
            for (int gx = 0; gx < kCellWidth; ++gx) {
                if (((glyph[static_cast<std::size_t>(gy)] << gx) & 0x80) == 0) continue;
                for (int sy = 0; sy < kTextScale; ++sy) {
                    uint32_t* row = pixels + static_cast<std::ptrdiff_t>(box.top + kPadY +
                                                                         gy * kTextScale + sy) *
                                                 kScreenWidth;
                    for (int sx = 0; sx < kTextScale; ++sx) row[left + gx * kTextScale + sx] = kInk;
                }
            }
        }
    }
}

std::optional<PauseInput> pauseInputOf(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            // A held key's repeats are the game's while it runs; they never go on.
            if (e.key.repeat || modifierKey(e.key.keysym.sym)) return std::nullopt;
            return e.key.keysym.sym == SDLK_PAUSE ? PauseInput::kToggle : PauseInput::kPress;
        case SDL_KEYUP:
        case SDL_MOUSEBUTTONUP:
            return PauseInput::kRelease;
        case SDL_MOUSEBUTTONDOWN:
            return PauseInput::kPress;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                return PauseInput::kLeave;
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<PauseInput> pauseInputOf(const ControllerInput& in) {
    switch (in.kind) {
        case ControllerInput::Kind::kGuide:
            return PauseInput::kToggle;
        case ControllerInput::Kind::kPress:
            return PauseInput::kPress;
        case ControllerInput::Kind::kRelease:
            return PauseInput::kRelease;
        case ControllerInput::Kind::kNone:
            break;
    }
    return std::nullopt;
}

namespace {

// A controller plugged in is seen when SDL next reads its devices: at least this often.
constexpr int kWaitMs = 250;
// SDL's own wait sleeps in the display connection until an event comes; with a
// joystick about, though, it wakes every millisecond to read it, so then the wait
// sleeps here instead, a retrace at a time.
constexpr int kJoystickPollMs = 16;

}  // namespace

bool waitForPausedEvent(SDL_Event& e) {
    if (SDL_NumJoysticks() <= 0) return SDL_WaitEventTimeout(&e, kWaitMs) == 1;
    if (SDL_PollEvent(&e) == 1) return true;
    SDL_Delay(kJoystickPollMs);
    return false;
}

void waitForAnyEvent() {
    if (SDL_NumJoysticks() <= 0) {
        SDL_WaitEventTimeout(nullptr, kWaitMs);
    } else if (SDL_PollEvent(nullptr) != 1) {
        SDL_Delay(kJoystickPollMs);
    }
}
