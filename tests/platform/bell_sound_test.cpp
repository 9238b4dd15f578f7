// The bell on SDL's dummy sound driver: between bells no sound device is open and nothing
// of the sound wakes; a bell opens the device, and it is closed again once played.
#ifdef MOXYL_WINDOW

#include "platform/quiet_sound.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "machine/machine.h"
#include "platform/window_backend.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The process's threads whose name begins with `prefix`, each as its /proc folder.
std::vector<fs::path> threadsNamed(const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name = readBytes((task.path() / "comm").string());
        if (name.rfind(prefix, 0) == 0) found.push_back(task.path());
    }
    return found;
}

long voluntarySwitches(const fs::path& task) {
    const std::string status = readBytes((task / "status").string());
    const std::size_t at = status.find("voluntary_ctxt_switches:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 24);
}

// Waits, up to five seconds, for `done`; true when it came.
bool within5s(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class Bell : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_VIDEODRIVER");
    }
};

// SDL names the thread of an open playback device SDLAudioP<n>.
constexpr const char* kSdlSoundThread = "SDLAudioP";

TEST_F(Bell, OpensTheDeviceOnlyWhileItSoundsAndSleepsSoundlyBetween) {
    ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
    {
        BellSound bell;
        ASSERT_TRUE(bell.available());
        // The device opened to find the card is closed at once.
        ASSERT_TRUE(within5s([&] { return !bell.deviceOpen(); }));
        ASSERT_TRUE(within5s([] { return threadsNamed(kSdlSoundThread).empty(); }));
        const std::vector<fs::path> ours = threadsNamed(BellSound::kThreadName);
        ASSERT_EQ(ours.size(), 1u);
        const long before = voluntarySwitches(ours[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(voluntarySwitches(ours[0]), before) << "the bell's thread woke with no bell";
        EXPECT_TRUE(threadsNamed(kSdlSoundThread).empty());

        for (int ring = 0; ring < 2; ++ring) {
            bell.ring();
            bell.ring();  // a bell still sounding is not stacked up
            ASSERT_TRUE(within5s([&] { return bell.deviceOpen(); })) << "ring " << ring;
            EXPECT_EQ(threadsNamed(kSdlSoundThread).size(), 1u);
            ASSERT_TRUE(within5s([&] { return !bell.deviceOpen(); })) << "ring " << ring;
            EXPECT_TRUE(within5s([] { return threadsNamed(kSdlSoundThread).empty(); }));
        }
    }
    EXPECT_TRUE(threadsNamed(BellSound::kThreadName).empty());
    SDL_Quit();
}

// The window's bell is that one: no device open while the game plays without a bell.
TEST_F(Bell, TheWindowKeepsNoSoundDeviceOpenBetweenBells) {
    std::string error;
    std::unique_ptr<Backend> window = makeWindowBackend(WindowOptions{}, error);
    ASSERT_NE(window, nullptr) << error;
    std::vector<std::string> keys;
    for (int tick = 1; tick <= 30; ++tick) {
        window->waitForTick(tick);
        window->pollEvents(keys);
    }
    EXPECT_TRUE(within5s([] { return threadsNamed(kSdlSoundThread).empty(); }));
    window->bell();
    EXPECT_TRUE(within5s([] { return threadsNamed(kSdlSoundThread).size() == 1; }));
    EXPECT_TRUE(within5s([] { return threadsNamed(kSdlSoundThread).empty(); }));
    window.reset();
    EXPECT_TRUE(threadsNamed(BellSound::kThreadName).empty());
}

}  // namespace

#endif
