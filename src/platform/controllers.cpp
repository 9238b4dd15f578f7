#include "platform/controllers.h"

#include <array>
#include <optional>

namespace {

using C = ControllerControl;

// The control of each SDL button, in SDL's order; the Guide button has none.
std::optional<ControllerControl> controlOfButton(int button) {
    static constexpr std::array<std::optional<ControllerControl>, SDL_CONTROLLER_BUTTON_MAX> table{
        C::kA,
        C::kB,
        C::kX,
        C::kY,
        C::kBack,
        std::nullopt,
        C::kStart,
        C::kLeftStick,
        C::kRightStick,
        C::kLeftShoulder,
        C::kRightShoulder,
        C::kDpadUp,
        C::kDpadDown,
        C::kDpadLeft,
        C::kDpadRight,
        C::kMisc1,
        C::kPaddle1,
        C::kPaddle2,
        C::kPaddle3,
        C::kPaddle4,
        C::kTouchpad,
    };
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return std::nullopt;
    return table[static_cast<std::size_t>(button)];
}

// The direction a stick axis now points, from the one it pointed (-1, 0 or 1).
int stickDirection(int was, int value) {
    if (value <= -Controllers::kPushed) return -1;
    if (value >= Controllers::kPushed) return 1;
    if (value > -Controllers::kLetGo && value < Controllers::kLetGo) return 0;
    return was;
}

bool triggerHeld(bool was, int value) {
    if (value >= Controllers::kPushed) return true;
    if (value < Controllers::kLetGo) return false;
    return was;
}

}  // namespace

Controllers::~Controllers() {
    for (auto& [id, controller] : open_) SDL_GameControllerClose(controller);
}

void Controllers::update(double now) {
    if (open_.empty() && now < nextDeviceCheck_) return;
    nextDeviceCheck_ = now + kDeviceCheckSeconds;
    SDL_JoystickUpdate();
}

ControllerInput Controllers::take(const SDL_Event& e, double now) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // Sent for each controller already plugged in at the start, and for each new one.
            SDL_GameController* controller = SDL_GameControllerOpen(e.cdevice.which);
            if (!controller) return {};
            SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            if (!open_.emplace(id, controller).second) SDL_GameControllerClose(controller);
            return {};
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = open_.find(e.cdevice.which);
            if (it == open_.end()) return {};
            SDL_GameControllerClose(it->second);
            open_.erase(it);
            if (playing_ == e.cdevice.which) {
                // The next controller to press anything plays.
                playing_ = -1;
                stopRepeat();
            }
            return {};
        }
        case SDL_CONTROLLERBUTTONDOWN: {
            if (!plays(e.cbutton.which)) return {};
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_GUIDE)
                return {ControllerInput::Kind::kGuide, {}};
            std::optional<ControllerControl> control = controlOfButton(e.cbutton.button);
            if (!control) return {ControllerInput::Kind::kPress, {}};
            // The last button pressed repeats while held, as the last key pressed does.
            repeatKey_ = map_.key(*control);
            repeatButton_ = repeatKey_.empty() ? -1 : e.cbutton.button;
            nextRepeat_ = now + kRepeatDelaySeconds;
            return {ControllerInput::Kind::kPress, repeatKey_};
        }
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.which != playing_) return {};
            if (e.cbutton.button == repeatButton_) stopRepeat();
            return {ControllerInput::Kind::kRelease, {}};
        case SDL_CONTROLLERAXISMOTION:
            return axisMoved(e.caxis);
        default:
            return {};
    }
}

bool Controllers::plays(SDL_JoystickID id) {
    if (playing_ == -1 && open_.contains(id)) {
        playing_ = id;
        pushes_ = Pushes{};
        stopRepeat();
    }
    return id == playing_;
}

ControllerInput Controllers::axisMoved(const SDL_ControllerAxisEvent& axis) {
    if (axis.which != playing_ && (playing_ != -1 || !open_.contains(axis.which))) return {};
    // A controller that starts to play starts from rest.
    const Pushes was = axis.which == playing_ ? pushes_ : Pushes{};
    Pushes next = was;
    // A push types once, whatever the stick or trigger does until let go: the title
    // screen's choices move one step a push. An event moves one axis.
    std::optional<ControllerControl> pushed;
    bool letGo = false;
    switch (axis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            next.stickX = stickDirection(was.stickX, axis.value);
            if (next.stickX != was.stickX) {
                if (next.stickX != 0) pushed = next.stickX < 0 ? C::kStickLeft : C::kStickRight;
                letGo = was.stickX != 0;
            }
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            next.stickY = stickDirection(was.stickY, axis.value);
            if (next.stickY != was.stickY) {
                if (next.stickY != 0) pushed = next.stickY < 0 ? C::kStickUp : C::kStickDown;
                letGo = was.stickY != 0;
            }
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            next.leftTrigger = triggerHeld(was.leftTrigger, axis.value);
            if (next.leftTrigger && !was.leftTrigger) pushed = C::kLeftTrigger;
            letGo = was.leftTrigger && !next.leftTrigger;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            next.rightTrigger = triggerHeld(was.rightTrigger, axis.value);
            if (next.rightTrigger && !was.rightTrigger) pushed = C::kRightTrigger;
            letGo = was.rightTrigger && !next.rightTrigger;
            break;
        default:
            return {};  // the right stick types nothing
    }
    if (axis.which != playing_) {
        if (!pushed) return {};
        playing_ = axis.which;
        stopRepeat();
    }
    pushes_ = next;
    // A stick flicked straight from one side to the other is a new push.
    if (pushed) return {ControllerInput::Kind::kPress, map_.key(*pushed)};
    if (letGo) return {ControllerInput::Kind::kRelease, {}};
    return {};
}

void Controllers::repeat(double now, std::vector<std::string>& keys) {
    if (repeatButton_ < 0 || now < nextRepeat_) return;
    keys.push_back(repeatKey_);
    nextRepeat_ += 1.0 / kRepeatsPerSecond;
    // After a stall the repeat goes on at its pace; it does not make up the lost ones.
    if (nextRepeat_ < now) nextRepeat_ = now + 1.0 / kRepeatsPerSecond;
}

void Controllers::stopRepeat() {
    repeatButton_ = -1;
    repeatKey_.clear();
}
