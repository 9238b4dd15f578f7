#include "platform/pause.h"

#include "kit/notice.h"

namespace {

Notice pauseNotice() { return Notice({NoticeLine{kPauseNotice}}, NoticePlace::kCentre); }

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
        if (input != PauseInput::kToggle && input != PauseInput::kLeave &&
            input != PauseInput::kHelp)
            return false;
        paused_ = true;
        helping_ = input == PauseInput::kHelp;
        pressed_ = false;
        return true;
    }
    switch (input) {
        case PauseInput::kToggle:
        case PauseInput::kHelp:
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

Changes pauseNoticeArea() { return pauseNotice().area(); }

void drawPauseNotice(uint32_t* pixels) { pauseNotice().draw(pixels); }

std::optional<PauseInput> pauseInputOf(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            // A held key's repeats are the game's while it runs; they never go on.
            if (e.key.repeat || modifierKey(e.key.keysym.sym)) return std::nullopt;
            if (e.key.keysym.sym == SDLK_PAUSE) return PauseInput::kToggle;
            return e.key.keysym.sym == SDLK_F1 ? PauseInput::kHelp : PauseInput::kPress;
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
