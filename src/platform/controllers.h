// Game controllers in the window: any number, plugged in and out while the game runs.
// The first one whose button, trigger or stick is pressed plays; the others are left
// alone until it is unplugged. A press types the key of its control (ControllerMap),
// through the same keyboard buffer as the keys the player types.
#pragma once

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "machine/controller_map.h"

// What one event of a controller means to the window.
struct ControllerInput {
    enum class Kind {
        kNone,     // not a controller's event, or not the playing one's, or nothing pressed
        kPress,    // a control was pressed: `key` is its key text (empty: it types nothing)
        kRelease,  // a control was let go
        kGuide,    // the Guide button was pressed: pause, or go on
    };
    Kind kind = Kind::kNone;
    std::string key;
};

class Controllers {
public:
    // A held button repeats as a held key does: after this long, this many times a second.
    static constexpr double kRepeatDelaySeconds = 0.5;
    static constexpr double kRepeatsPerSecond = 25;
    // A stick or trigger counts as pushed beyond kPushed and let go again below kLetGo:
    // the gap between them keeps a wobbling stick from typing a key at every wobble.
    static constexpr int kPushed = 20000;
    static constexpr int kLetGo = 10000;

    // With none plugged in, SDL looks for new controllers this often, not at every retrace.
    static constexpr double kDeviceCheckSeconds = 0.5;

    // SDL reads the controllers only when asked (SDL_HINT_AUTO_UPDATE_JOYSTICKS, which the
    // window turns off before it opens them).
    explicit Controllers(ControllerMap map) : map_(std::move(map)) {}
    ~Controllers();
    Controllers(const Controllers&) = delete;
    Controllers& operator=(const Controllers&) = delete;

    // Takes one SDL event: a controller plugged in or out, or a press or release of the
    // playing controller. `now` (seconds, any fixed origin) starts a held button's repeat.
    ControllerInput take(const SDL_Event& e, double now);
    // Has SDL read the controllers, before the window's events are taken: at every call
    // while one is open, for its controls; with none, once every kDeviceCheckSeconds, when
    // SDL hears of those plugged in (its device events) through the system's device list,
    // which it would otherwise ask twice at every retrace.
    void update(double now);
    // Appends the held button's repeat when one is due at `now`.
    void repeat(double now, std::vector<std::string>& keys);
    // Stops the held button's repeat (the game paused): it repeats again when pressed anew.
    void stopRepeat();

private:
    // The state of the playing controller's sticks and triggers: -1, 0 or 1 a direction.
    struct Pushes {
        int stickX = 0, stickY = 0;
        bool leftTrigger = false, rightTrigger = false;
    };

    bool plays(SDL_JoystickID id);
    ControllerInput axisMoved(const SDL_ControllerAxisEvent& axis);

    ControllerMap map_;
    std::map<SDL_JoystickID, SDL_GameController*> open_;
    SDL_JoystickID playing_ = -1;  // -1: none has pressed anything yet
    Pushes pushes_;
    int repeatButton_ = -1;  // the held button that repeats (-1: none)
    std::string repeatKey_;
    double nextRepeat_ = 0;
    double nextDeviceCheck_ = 0;
};
