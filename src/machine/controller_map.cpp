/*
 * Translates controls to and from their mapping-file names through one table, and builds the
 * default key map once, on first use.
 */
#include "machine/controller_map.h"

#include <cctype>
#include <tuple>

#include "machine/machine.h"

namespace {

// Indexed by the enum's value, so the order must match ControllerControl: a name out of place
// would silently rename controls in both directions.
constexpr std::array<std::string_view, kControllerControls> kNames{
    "a",
    "b",
    "x",
    "y",
    "back",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "misc1",
    "paddle1",
    "paddle2",
    "paddle3",
    "paddle4",
    "touchpad",
    "lefttrigger",
    "righttrigger",
    "stickup",
    "stickdown",
    "stickleft",
    "stickright",
};

ControllerMap makeDefault() {
    using C = ControllerControl;
    // Controls not set below, such as the paddles and the touchpad, keep an empty text.
    ControllerMap map;
    map.key(C::kA) = " ";
    map.key(C::kB) = "b";
    map.key(C::kX) = "h";
    map.key(C::kY) = "g";
    map.key(C::kLeftShoulder) = "v";
    map.key(C::kRightShoulder) = "n";
    map.key(C::kLeftTrigger) = "q";
    map.key(C::kLeftStick) = "q";
    map.key(C::kRightTrigger) = "m";
    map.key(C::kRightStick) = "m";
    map.key(C::kStart) = keys::plain(keys::kEnter);
    map.key(C::kBack) = keys::plain(keys::kEscape);
    // The D-pad and the stick share one scan code per direction, so either types the same arrow.
    for (auto [pad, stick, scan] : {std::tuple{C::kDpadUp, C::kStickUp, keys::kScanUp},
                                    std::tuple{C::kDpadDown, C::kStickDown, keys::kScanDown},
                                    std::tuple{C::kDpadLeft, C::kStickLeft, keys::kScanLeft},
                                    std::tuple{C::kDpadRight, C::kStickRight, keys::kScanRight}}) {
        map.key(pad) = keys::extended(scan);
        map.key(stick) = keys::extended(scan);
    }
    return map;
}

}  // namespace

std::string_view controllerControlName(ControllerControl control) {
    // at() throws std::out_of_range for kCount, which has no name.
    return kNames.at(static_cast<std::size_t>(control));
}

std::optional<ControllerControl> controllerControlNamed(std::string_view name) {
    std::string lower(name);
    // tolower is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // "DpUp" becomes "dpup", found at index 10, which is kDpadUp.
        if (kNames[i] == lower) return static_cast<ControllerControl>(i);
    }
    return std::nullopt;
}

const ControllerMap& defaultControllerMap() {
    static const ControllerMap map = makeDefault();
    return map;
}
