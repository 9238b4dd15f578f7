// What each control of a game controller types: the key text its button, trigger or
// stick push puts into the keyboard buffer, as the key it stands for would. The window
// back end reads the controllers; the map itself is plain data, so the program can read
// a player's own from a file and the tests can check it without a controller.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Every control a map may name, in the order of the names below. The Guide button is
// not among them: it always pauses.
enum class ControllerControl {
    kA,
    kB,
    kX,
    kY,
    kBack,
    kStart,
    kLeftStick,   // the left stick pressed in
    kRightStick,  // the right stick pressed in
    kLeftShoulder,
    kRightShoulder,
    kDpadUp,
    kDpadDown,
    kDpadLeft,
    kDpadRight,
    kMisc1,  // Share, Capture, Mute: the extra button some controllers have
    kPaddle1,
    kPaddle2,
    kPaddle3,
    kPaddle4,
    kTouchpad,  // the touchpad pressed
    kLeftTrigger,
    kRightTrigger,
    kStickUp,  // the left stick pushed one way
    kStickDown,
    kStickLeft,
    kStickRight,
    kCount
};

constexpr std::size_t kControllerControls = static_cast<std::size_t>(ControllerControl::kCount);

// The name of a control in a mapping file ("a", "leftshoulder", "dpup", "stickleft"):
// SDL's names for buttons and triggers, and "stick..." for the left stick's pushes.
std::string_view controllerControlName(ControllerControl control);
// The control of a name, case ignored; nullopt for an unknown name.
std::optional<ControllerControl> controllerControlNamed(std::string_view name);

struct ControllerMap {
    // The key text of each control; empty: the control types nothing.
    std::array<std::string, kControllerControls> keys;

    const std::string& key(ControllerControl control) const {
        return keys[static_cast<std::size_t>(control)];
    }
    std::string& key(ControllerControl control) { return keys[static_cast<std::size_t>(control)]; }
    bool operator==(const ControllerMap&) const = default;
};

// The map a player finds without reading: A gas and front flip, B brake and back flip,
// X and Y the rolls, the shoulders the spins, the left trigger or stick click the pose,
// the right ones the kickout, Start plays (and turbo), Back leaves, and the D-pad and the
// left stick are the arrows of the title screen.
const ControllerMap& defaultControllerMap();
