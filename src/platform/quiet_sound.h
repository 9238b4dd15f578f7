// The window's sound, quiet whenever it can be: where there is no sound card, the sound
// library the desktop uses (ALSA) writes a dozen lines of its own to the terminal as it looks
// for one; and between bells, nothing of the sound wakes at all.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Sends the ALSA library's error messages nowhere, for the whole program. Does nothing
// where that library is not installed.
void quietSoundLibrary();

// The bell, the game's only sound: a quarter second of a square wave. An open sound device
// keeps SDL's sound thread waking for every buffer it plays, 43 times a second, paused or not
// (SDL 2 plays silence while paused), so the device is open only while the bell sounds. A
// thread of ours opens it, queues the bell and closes it once played, and between bells
// sleeps with nothing to wake it.
class BellSound {
public:
    // The name of the thread that rings it, as /proc shows it.
    static constexpr const char* kThreadName = "moxyl-bell";

    // Opens the sound once to see that there is a card (after SDL_Init); without one, the bell
    // is silent and a line on standard error says so.
    BellSound();
    ~BellSound();
    BellSound(const BellSound&) = delete;
    BellSound& operator=(const BellSound&) = delete;

    // Sounds the bell; never waits for it. A bell still sounding is not stacked up.
    void ring();
    bool available() const { return available_; }
    // True while the sound device is open: from a ring until the bell has been played.
    bool deviceOpen() const { return open_.load(); }

private:
    void run(SDL_AudioDeviceID device);
    SDL_AudioDeviceID openDevice();

    bool available_ = false;
    std::vector<int16_t> samples_;
    std::atomic<bool> open_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool rung_ = false;      // a ring not yet taken by the thread
    bool stopping_ = false;  // the window closes
    std::thread thread_;
};
