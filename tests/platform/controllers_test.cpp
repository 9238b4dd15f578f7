// Game controllers in the window back end, played through SDL's virtual joysticks on
// SDL's window-less video driver: every control types its key, through the same
// keyboard path as the keys typed; controllers come and go while the game runs; the
// first to press plays; Guide pauses unless a script plays.
#ifdef MOXYL_WINDOW

#include "platform/controllers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/window_backend.h"

namespace {

const std::string kSpace = " ";
const std::string kEnter = keys::plain(keys::kEnter);
const std::string kEscape = keys::plain(keys::kEscape);
const std::string kUp = keys::extended(keys::kScanUp);
const std::string kDown = keys::extended(keys::kScanDown);
const std::string kLeft = keys::extended(keys::kScanLeft);
const std::string kRight = keys::extended(keys::kScanRight);

using Keys = std::vector<std::string>;

// A virtual controller with every button and axis of SDL's controller, numbered as
// SDL numbers them, so that virtual button n is SDL_GameControllerButton n.
class Pad {
public:
    Pad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.name = "moxyl test pad";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        id_ = SDL_JoystickInstanceID(joystick_);
        // A virtual trigger at the middle of its joystick axis reads half pressed.
        axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    ~Pad() { unplug(); }
    Pad(const Pad&) = delete;
    Pad& operator=(const Pad&) = delete;

    void button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void axis(int a, int value) {
        SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value));
    }
    void unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
        }
    }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

// The window back end on SDL's dummy video driver, which opens a window that no one sees.
class WindowControllers : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL passes on a controller's events only to a window that has the keyboard (the
        // game is paused without it anyway); the dummy driver's window never has it.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    }
    void TearDown() override {
        pads_.clear();
        backend_.reset();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
    }

    void open(WindowOptions options = {}) {
        std::string error;
        backend_ = makeWindowBackend(options, error);
        ASSERT_NE(backend_, nullptr) << error;
    }
    Pad& plugIn() { return *pads_.emplace_back(std::make_unique<Pad>()); }
    // The keys of one poll, as the machine takes them at a retrace.
    Keys poll() {
        Keys keys;
        EXPECT_TRUE(backend_->pollEvents(keys));
        return keys;
    }
    Keys tap(Pad& pad, int b) {
        pad.button(b, true);
        Keys keys = poll();
        pad.button(b, false);
        Keys after = poll();
        keys.insert(keys.end(), after.begin(), after.end());
        return keys;
    }

    std::unique_ptr<Backend> backend_;
    std::vector<std::unique_ptr<Pad>> pads_;
};

struct Control {
    const char* name;
    int button;  // SDL_CONTROLLER_BUTTON_..., or -1 for an axis
    int axis;
    int value;
    std::string key;
};

void PrintTo(const Control& c, std::ostream* os) {
    *os << c.name;
}

class EveryControl : public WindowControllers, public testing::WithParamInterface<Control> {};

// The map a player finds without reading.
INSTANTIATE_TEST_SUITE_P(
    DefaultMap, EveryControl,
    testing::Values(Control{"A", SDL_CONTROLLER_BUTTON_A, 0, 0, kSpace},
                    Control{"B", SDL_CONTROLLER_BUTTON_B, 0, 0, "b"},
                    Control{"X", SDL_CONTROLLER_BUTTON_X, 0, 0, "h"},
                    Control{"Y", SDL_CONTROLLER_BUTTON_Y, 0, 0, "g"},
                    Control{"LeftShoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, 0, "v"},
                    Control{"RightShoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, 0, "n"},
                    Control{"LeftStickClick", SDL_CONTROLLER_BUTTON_LEFTSTICK, 0, 0, "q"},
                    Control{"RightStickClick", SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0, 0, "m"},
                    Control{"Start", SDL_CONTROLLER_BUTTON_START, 0, 0, kEnter},
                    Control{"Back", SDL_CONTROLLER_BUTTON_BACK, 0, 0, kEscape},
                    Control{"DpadUp", SDL_CONTROLLER_BUTTON_DPAD_UP, 0, 0, kUp},
                    Control{"DpadDown", SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, 0, kDown},
                    Control{"DpadLeft", SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, 0, kLeft},
                    Control{"DpadRight", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, 0, kRight},
                    Control{"LeftTrigger", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, "q"},
                    Control{"RightTrigger", -1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, "m"},
                    Control{"StickUp", -1, SDL_CONTROLLER_AXIS_LEFTY, -32768, kUp},
                    Control{"StickDown", -1, SDL_CONTROLLER_AXIS_LEFTY, 32767, kDown},
                    Control{"StickLeft", -1, SDL_CONTROLLER_AXIS_LEFTX, -32768, kLeft},
                    Control{"StickRight", -1, SDL_CONTROLLER_AXIS_LEFTX, 32767, kRight}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(EveryControl, TypesItsKeyOncePerPress) {
    ASSERT_NO_FATAL_FAILURE(open());
    Pad& pad = plugIn();
    EXPECT_EQ(poll(), Keys{});  // plugged in: nothing typed
    const Control& c = GetParam();
    for (int press = 0; press < 2; ++press) {
        if (c.button >= 0) {
            pad.button(c.button, true);
        } else {
            pad.axis(c.axis, c.value);
        }
        EXPECT_EQ(poll(), Keys{c.key}) << "press " << press;
        EXPECT_EQ(poll(), Keys{}) << "held, before the repeat begins";
        if (c.button >= 0) {
            pad.button(c.button, false);
        } else {
            pad.axis(c.axis, c.axis >= SDL_CONTROLLER_AXIS_TRIGGERLEFT ? -32768 : 0);
        }
        EXPECT_EQ(poll(), Keys{}) << "let go";
    }
}

TEST_F(WindowControllers, ButtonsWithoutAKeyTypeNothing) {
    ASSERT_NO_FATAL_FAILURE(open());
    Pad& pad = plugIn();
    poll();
    for (int b : {SDL_CONTROLLER_BUTTON_MISC1, SDL_CONTROLLER_BUTTON_PADDLE1,
                  SDL_CONTROLLER_BUTTON_PADDLE4}) {
        EXPECT_EQ(tap(pad, b), Keys{}) << b;
    }
    // The right stick steers nothing.
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    EXPECT_EQ(poll(), Keys{});
}

// The stick types once a push: it must come back inside the dead zone before it types
// again, and what it does in between (a wobble, a half push) types nothing.
TEST_F(WindowControllers, TheStickTypesOnceAPushWithADeadZone) {
    ASSERT_NO_FATAL_FAILURE(open());
    Pad& pad = plugIn();
    poll();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 9000);  // inside the dead zone
    EXPECT_EQ(poll(), Keys{});
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 25000);
    EXPECT_EQ(poll(), Keys{kRight});
    for (int wobble : {32767, 15000, 30000, 11000, 32767}) {
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, wobble);
        EXPECT_EQ(poll(), Keys{}) << wobble;
    }
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(poll(), Keys{});
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(poll(), Keys{kRight});
    // Flicked straight across: a push the other way.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(poll(), Keys{kLeft});
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    // Down the other axis while it rests.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    EXPECT_EQ(poll(), Keys{kDown});
}

TEST_F(WindowControllers, APlayersMapReplacesTheDefault) {
    WindowOptions options;
    options.controllers.key(ControllerControl::kA) = "b";
    options.controllers.key(ControllerControl::kStickUp) = keys::extended(keys::kScanF1);
    options.controllers.key(ControllerControl::kB).clear();
    ASSERT_NO_FATAL_FAILURE(open(options));
    Pad& pad = plugIn();
    poll();
    EXPECT_EQ(tap(pad, SDL_CONTROLLER_BUTTON_A), Keys{"b"});
    EXPECT_EQ(tap(pad, SDL_CONTROLLER_BUTTON_B), Keys{});
    EXPECT_EQ(tap(pad, SDL_CONTROLLER_BUTTON_X), Keys{"h"});
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    EXPECT_EQ(poll(), Keys{keys::extended(keys::kScanF1)});
}

// Plugged in after the start, unplugged, and plugged in again; with two, the first to
// press plays and the other is left alone until the first is unplugged.
TEST_F(WindowControllers, ControllersComeAndGoAndTheFirstToPressPlays) {
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(poll(), Keys{});
    Pad& first = plugIn();
    poll();
    EXPECT_EQ(tap(first, SDL_CONTROLLER_BUTTON_A), Keys{kSpace});
    first.unplug();
    EXPECT_EQ(poll(), Keys{});

    Pad& second = plugIn();
    Pad& third = plugIn();
    poll();
    EXPECT_EQ(tap(third, SDL_CONTROLLER_BUTTON_Y), Keys{"g"});
    EXPECT_EQ(tap(second, SDL_CONTROLLER_BUTTON_X), Keys{}) << "the second is not playing";
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(poll(), Keys{});
    EXPECT_EQ(tap(third, SDL_CONTROLLER_BUTTON_B), Keys{"b"});
    third.unplug();
    poll();
    EXPECT_EQ(tap(second, SDL_CONTROLLER_BUTTON_X), Keys{"h"}) << "the second plays now";
}

// Guide pauses: while paused the controls type nothing, and a press let go goes on,
// itself typing nothing. With a script playing nothing pauses.
TEST_F(WindowControllers, GuidePausesUnlessAScriptPlays) {
    ASSERT_NO_FATAL_FAILURE(open());
    Pad& pad = plugIn();
    poll();
    EXPECT_EQ(tap(pad, SDL_CONTROLLER_BUTTON_GUIDE), Keys{});
    EXPECT_EQ(tap(pad, SDL_CONTROLLER_BUTTON_A), Keys{}) << "paused: the press that goes on";
    EXPECT_EQ(tap(pad, SDL_CONTROLLER_BUTTON_A), Keys{kSpace}) << "going on";

    backend_.reset();
    pads_.clear();
    WindowOptions scripted;
    scripted.pausable = false;
    ASSERT_NO_FATAL_FAILURE(open(scripted));
    Pad& again = plugIn();
    poll();
    EXPECT_EQ(tap(again, SDL_CONTROLLER_BUTTON_GUIDE), Keys{});
    EXPECT_EQ(tap(again, SDL_CONTROLLER_BUTTON_A), Keys{kSpace});
}

// A held button repeats as a held key does, at the repeat's own pace. SDL's virtual
// controller supplies the events; the clock is the test's.
TEST(Controllers, AHeldButtonRepeatsLikeAKeyAndTheStickDoesNot) {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    {
        Controllers controllers(defaultControllerMap());
        Pad pad;
        Keys keys;
        auto events = [&](double now) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                ControllerInput in = controllers.take(e, now);
                if (in.kind == ControllerInput::Kind::kPress) keys.push_back(in.key);
            }
            controllers.repeat(now, keys);
        };
        events(0);
        pad.button(SDL_CONTROLLER_BUTTON_A, true);
        events(10.0);
        EXPECT_EQ(keys, Keys{kSpace});
        events(10.0 + Controllers::kRepeatDelaySeconds - 0.01);
        EXPECT_EQ(keys.size(), 1u) << "not before the delay";
        const double step = 1.0 / Controllers::kRepeatsPerSecond;
        for (int i = 0; i < 4; ++i) events(10.0 + Controllers::kRepeatDelaySeconds + i * step);
        EXPECT_EQ(keys, Keys(5, kSpace));
        // The last button pressed is the one that repeats, as with keys.
        pad.button(SDL_CONTROLLER_BUTTON_B, true);
        events(11.0);
        events(11.0 + Controllers::kRepeatDelaySeconds);
        EXPECT_EQ(keys, (Keys{kSpace, kSpace, kSpace, kSpace, kSpace, "b", "b"}));
        // A stall does not bring a burst of repeats.
        events(20.0);
        events(20.0);
        EXPECT_EQ(keys.size(), 8u);
        pad.button(SDL_CONTROLLER_BUTTON_B, false);
        pad.button(SDL_CONTROLLER_BUTTON_A, false);
        keys.clear();
        events(21.0);
        events(30.0);
        EXPECT_EQ(keys, Keys{}) << "let go";
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
        events(31.0);
        events(40.0);
        EXPECT_EQ(keys, Keys{kDown}) << "the stick types once a push";
        // Paused: the repeat stops until the button is pressed anew.
        pad.button(SDL_CONTROLLER_BUTTON_X, true);
        events(41.0);
        controllers.stopRepeat();
        events(50.0);
        EXPECT_EQ(keys, (Keys{kDown, "h"}));
    }
    SDL_Quit();
}

// SDL reads the devices (and, on a real desktop, asks the system's device list what was
// plugged in) at every retrace only while a controller plays; with none, twice a second.
// A virtual joystick that is no controller counts the reads: SDL calls its Update at each.
TEST(Controllers, ReadTheDevicesAtEveryRetraceOnlyWhileOneIsPluggedIn) {
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    {
        static int reads = 0;
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_THROTTLE;
        desc.naxes = 1;
        desc.name = "moxyl test throttle";
        desc.Update = [](void*) { ++reads; };
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        ASSERT_FALSE(SDL_IsGameController(index));
        SDL_Joystick* throttle = SDL_JoystickOpen(index);
        ASSERT_NE(throttle, nullptr) << SDL_GetError();
        reads = 0;  // what opening it read

        Controllers controllers(defaultControllerMap());
        auto retrace = [&](double now) {
            controllers.update(now);
            SDL_Event e;
            while (SDL_PollEvent(&e)) controllers.take(e, now);
        };
        for (int tick = 0; tick < 30; ++tick) retrace(10.0 + tick / 60.0);
        EXPECT_EQ(reads, 1) << "half a second of retraces without a controller";
        retrace(10.0 + Controllers::kDeviceCheckSeconds);
        EXPECT_EQ(reads, 2);
        {
            Pad pad;
            const int before = reads;
            for (int tick = 1; tick <= 30; ++tick) retrace(11.0 + tick / 60.0);
            EXPECT_EQ(reads, before + 30) << "a controller is read at every retrace";
        }
        const int unplugged = reads;
        retrace(12.0);  // the last read of the unplugged controller
        for (int tick = 1; tick < 30; ++tick) retrace(12.0 + tick / 60.0);
        EXPECT_EQ(reads, unplugged + 1) << "unplugged, twice a second again";
        SDL_JoystickClose(throttle);
    }
    SDL_Quit();
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, nullptr);
}

}  // namespace

#endif  // MOXYL_WINDOW
