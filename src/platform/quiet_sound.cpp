#include "platform/quiet_sound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#ifdef __linux__
#include <dlfcn.h>
#include <pthread.h>

namespace {

// The shape of ALSA's error handler (snd_lib_error_handler_t).
using ErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                              const char* fmt, ...);
using SetErrorHandler = int (*)(ErrorHandler);

void discard(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietSoundLibrary() {
    // SDL loads the library itself when it opens the sound; loaded here first, the same
    // library takes the handler. It stays loaded to the end, as the handler must.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(discard);
}

#else

void quietSoundLibrary() {}

#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBellHz = 800;
constexpr double kBellSeconds = 0.25;
constexpr int kAudioRate = 44100;
constexpr int kBufferSamples = 1024;
// After the bell's last sample has left the queue, the card still plays what SDL and the
// driver hold: the device is closed this long after the bell was queued.
constexpr auto kPlayedAfter = std::chrono::milliseconds(500);

// No sound card: the bell is silent, and the player is told so once.
void noSound() {
    const std::string cause = SDL_GetError();
    std::fprintf(stderr, "moxyl: no sound%s; the bell is silent\n",
                 cause.empty() ? "" : (" (" + cause + ")").c_str());
}

}  // namespace

BellSound::BellSound() {
    quietSoundLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        noSound();
        return;
    }
    SDL_AudioDeviceID device = openDevice();
    if (device == 0) {
        // Left open, the sound would go on looking for a card ten times a second.
        noSound();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    const auto count = static_cast<std::size_t>(kAudioRate * kBellSeconds);
    samples_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A square wave, like a PC speaker, softened at both ends against clicks.
        double t = static_cast<double>(i) / kAudioRate;
        double envelope = std::min({1.0, static_cast<double>(i) / 200.0,
                                    static_cast<double>(count - i) / 200.0});
        double wave = std::fmod(t * kBellHz, 1.0) < 0.5 ? 1.0 : -1.0;
        samples_[i] = static_cast<int16_t>(wave * envelope * 6000);
    }
    available_ = true;
    open_ = true;
    // The device opened to look for the card is closed by the thread, which waits for
    // SDL's own sound thread to end; the window need not.
    thread_ = std::thread([this, device] { run(device); });
}

BellSound::~BellSound() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    if (available_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void BellSound::ring() {
    if (!available_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rung_ = true;
    }
    wake_.notify_one();
}

SDL_AudioDeviceID BellSound::openDevice() {
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
}

void BellSound::run(SDL_AudioDeviceID device) {
#ifdef __linux__
    pthread_setname_np(pthread_self(), kThreadName);
#endif
    auto closeAt = Clock::now();
    bool toldFailure = false;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const auto woken = [this] { return rung_ || stopping_; };
        if (device == 0) {
            wake_.wait(lock, woken);  // no timeout: nothing wakes it but a bell
        } else {
            wake_.wait_until(lock, closeAt, woken);
        }
        if (stopping_) break;
        const bool rung = rung_;
        rung_ = false;
        lock.unlock();
        if (rung) {
            if (device == 0) device = openDevice();
            if (device != 0) {
                open_ = true;
                const auto bytes = static_cast<Uint32>(samples_.size() * sizeof(int16_t));
                if (SDL_GetQueuedAudioSize(device) <= bytes / 2)
                    SDL_QueueAudio(device, samples_.data(), bytes);
                SDL_PauseAudioDevice(device, 0);
                closeAt = Clock::now() + kPlayedAfter;
            } else if (!toldFailure) {
                toldFailure = true;
                std::fprintf(stderr, "moxyl: the bell cannot sound (%s)\n", SDL_GetError());
            }
        } else if (device != 0 && Clock::now() >= closeAt) {
            if (SDL_GetQueuedAudioSize(device) > 0) {
                closeAt = Clock::now() + kPlayedAfter;  // the card plays slower than asked
            } else {
                SDL_CloseAudioDevice(device);
                device = 0;
                open_ = false;
            }
        }
        lock.lock();
    }
    lock.unlock();
    if (device != 0) SDL_CloseAudioDevice(device);
    open_ = false;
}
