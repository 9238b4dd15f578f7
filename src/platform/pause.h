// Pausing a game in a window: the Pause key, a controller's Guide button, F1 (which
// shows the help), or the window losing the keyboard or being minimised stops the
// retrace clock, so the game's tick stands still. It goes on when the player presses
// and lets go of any key, button or mouse button (Pause and Guide too); that press
// never reaches the game. A game played from a script never pauses: its keys are fixed
// to their ticks.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "kit/shown_picture.h"
#include "platform/controllers.h"

// What the window saw that a pause cares about.
enum class PauseInput {
    kToggle,   // the Pause key or the Guide button pressed
    kHelp,     // F1 pressed: pauses with the help shown
    kLeave,    // the window lost the keyboard or was minimised
    kPress,    // another key, button or mouse button pressed
    kRelease,  // a key, button or mouse button let go
};

class Pause {
public:
    explicit Pause(bool allowed) : allowed_(allowed) {}
    bool paused() const { return paused_; }
    // Paused by F1: the window shows the help instead of the pause's notice.
    bool helping() const { return paused_ && helping_; }
    // Takes what the window saw; true when it belongs to the pause and must not reach
    // the game (every input while paused, and the one that pauses).
    bool take(PauseInput input);

private:
    bool allowed_;
    bool paused_ = false;
    bool helping_ = false;
    // A press came while paused: its release goes on. A key held down from before the
    // pause (the Pause key itself) is let go without going on.
    bool pressed_ = false;
};

// The notice a paused window shows over the picture, in the game's own font. Code page
// 437 has no dash of an em's width: its box-drawing line (C4h) fills the whole cell, so
// it reads as the longest dash the font can draw.
constexpr const char* kPauseNotice = "Paused \xC4 press any key to go on";
// The rows and columns of the 800 x 600 picture the notice covers.
Changes pauseNoticeArea();
// Draws the notice over `pixels`, 800 x 600 words 0xAARRGGBB, the picture below it dimmed.
void drawPauseNotice(uint32_t* pixels);

// What a window event is to a pause: a key or mouse button pressed or let go, the window
// left. The Pause key's own repeats, and events a pause does not care about, are nothing.
std::optional<PauseInput> pauseInputOf(const SDL_Event& e);
// What a controller's press or release is to a pause: Guide pauses and goes on.
std::optional<PauseInput> pauseInputOf(const ControllerInput& in);

// The next event while paused, or false after a while without one: sleeping, never
// spinning, and still seeing a controller plugged in.
bool waitForPausedEvent(SDL_Event& e);
// The same, leaving the event in SDL's queue for whoever reads it next.
void waitForAnyEvent();
