#include "gfx/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "gfx/present.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRetraceSeconds = 1.0 / 60.0;
// Later than this many retraces, the clock is re-based instead of racing to catch up.
constexpr int64_t kMaxLateTicks = 2;
constexpr int kBellHz = 800;
constexpr double kBellSeconds = 0.25;
constexpr int kAudioRate = 44100;

class WindowBackend final : public Backend {
public:
    ~WindowBackend() override { shutDown(); }

    bool open(const WindowOptions& options, std::string& error) {
        // Without a graphics card the window surface is copied by SDL itself, not by a GL emulation.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = SDL_GetError();
            return false;
        }
        // With no display SDL falls back on drivers that show nothing; a player would see a
        // game run where no one can see it. Only an explicit SDL_VIDEODRIVER may choose them.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!SDL_getenv("SDL_VIDEODRIVER") && driver &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
             std::strcmp(driver, "evdev") == 0)) {
            error = "no display found";
            SDL_Quit();
            return false;
        }
        int scale = options.scale;
        if (scale <= 0) {
            // The largest whole multiple that fits the desktop, less room for the frame.
            SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
            SDL_GetDisplayUsableBounds(0, &usable);
            scale = std::max(1, std::min((usable.w - 40) / kScreenWidth, (usable.h - 80) / kScreenHeight));
        }
        window_ = SDL_CreateWindow("MOXYL II", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kScreenWidth * scale, kScreenHeight * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                       (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
        if (!window_) {
            error = SDL_GetError();
            SDL_Quit();
            return false;
        }
        // No vsync: the game keeps its own 60 Hz clock and sleeps between ticks.
        if (mayHaveGraphicsCard()) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ && rasterisesInSoftware(renderer_)) {
            // OpenGL drawn by the processor costs far more than SDL's own blitter.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            error = SDL_GetError();
            shutDown();
            return false;
        }
        // Our 0xAARRGGBB words serve a window of 0x00RRGGBB pixels as they are (the top byte
        // is not looked at); a texture in the window's own format is copied, not converted.
        const Uint32 format = SDL_GetWindowPixelFormat(window_) == SDL_PIXELFORMAT_RGB888
                                  ? SDL_PIXELFORMAT_RGB888
                                  : SDL_PIXELFORMAT_ARGB8888;
        frame_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                   kScreenHeight);
        if (!frame_) {
            error = SDL_GetError();
            shutDown();
            return false;
        }
        SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
        // A texture with alpha blends by default; ours is opaque, and copying it
        // without blending lets the software renderer copy rows instead of mixing pixels.
        SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
        SDL_StartTextInput();
        openAudio();
        lastPage_.assign(kPixelsPerPage, 0);
        pixels_.assign(kPixelsPerPage, 0);
        start_ = Clock::now();
        return true;
    }

    void waitForTick(int64_t tick) override {
        auto due = start_ + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(static_cast<double>(tick - baseTick_) * kRetraceSeconds));
        auto now = Clock::now();
        if (now > due + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                          static_cast<double>(kMaxLateTicks) * kRetraceSeconds))) {
            // A stall (a dragged window, a suspended laptop): start the clock afresh.
            start_ = now;
            baseTick_ = tick;
            return;
        }
        if (due > now) std::this_thread::sleep_until(due);
    }

    void present(const Screen& screen) override {
        if (!window_) return;
        const std::vector<uint8_t>& page = screen.pages[screen.shownPage & 1];
        RowSpan changed;
        if (!uploaded_) {
            colours_ = argbColours(screen.palette);
            lastPalette_ = screen.palette;
            pageToArgb(page, colours_, pixels_.data());
            std::memcpy(lastPage_.data(), page.data(), page.size());
            changed = RowSpan{0, kScreenHeight};
        } else if (screen.palette != lastPalette_) {
            // New colours change the rows that show them: the options screen pulses
            // four registers every pass, which light a few labels and no more.
            std::array<bool, 256> recoloured{};
            for (std::size_t i = 0; i < recoloured.size(); ++i) {
                recoloured[i] = !(screen.palette[i] == lastPalette_[i]);
            }
            colours_ = argbColours(screen.palette);
            lastPalette_ = screen.palette;
            changed = convertChangedRows(page, lastPage_, colours_, pixels_.data(), &recoloured);
        } else {
            // Only the rows that changed since the last picture are converted and
            // uploaded: in play the sky between the display and the bike stays black.
            changed = convertChangedRows(page, lastPage_, colours_, pixels_.data());
        }
        if (!changed.empty()) {
            SDL_Rect rows{0, changed.first, kScreenWidth, changed.end - changed.first};
            SDL_UpdateTexture(frame_, &rows,
                              pixels_.data() + static_cast<std::size_t>(changed.first) * kScreenWidth,
                              kScreenWidth * 4);
            uploaded_ = true;
            dirty_ = true;
        }
        if (dirty_) draw();
    }

    bool pollEvents(std::vector<std::string>& keys) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    return false;
                case SDL_WINDOWEVENT:
                    dirty_ = true;
                    break;
                case SDL_TEXTINPUT:
                    // Printable characters as typed, so the layout and Shift are respected.
                    for (const char* c = e.text.text; *c; ++c) {
                        auto byte = static_cast<unsigned char>(*c);
                        if (byte >= 32 && byte < 127) keys.emplace_back(1, static_cast<char>(byte));
                    }
                    break;
                case SDL_KEYDOWN:
                    keyDown(e.key.keysym, keys);
                    break;
                default:
                    break;
            }
        }
        return true;
    }

    void bell() override {
        if (audio_ == 0) return;
        // Queued, never waited for; a bell already sounding is not stacked up.
        if (SDL_GetQueuedAudioSize(audio_) > bellSamples_.size() * sizeof(int16_t) / 2) return;
        SDL_QueueAudio(audio_, bellSamples_.data(),
                       static_cast<Uint32>(bellSamples_.size() * sizeof(int16_t)));
    }

    void closeDisplay() override { shutDown(); }

    void showError(const std::string& message) override {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "MOXYL II", message.c_str(), window_);
    }

    bool headless() const override { return false; }

private:
    // Without a render node (a virtual display, a remote session) OpenGL would be emulated by the
    // processor; SDL_RENDER_DRIVER, when set, decides instead.
    static bool mayHaveGraphicsCard() {
        if (SDL_getenv("SDL_RENDER_DRIVER")) return true;
#ifdef __linux__
        std::error_code ec;
        return std::filesystem::exists("/dev/dri", ec);
#else
        return true;
#endif
    }

    // True for an OpenGL renderer that a software rasteriser (llvmpipe and the like) runs.
    static bool rasterisesInSoftware(SDL_Renderer* renderer) {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
        if (std::strncmp(info.name, "opengl", 6) != 0) return false;
        using GetString = const unsigned char* (*)(unsigned int);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (!getString) return false;
        constexpr unsigned int kGlRenderer = 0x1F01;
        const char* name = reinterpret_cast<const char*>(getString(kGlRenderer));
        if (!name) return false;
        std::string renderer_name(name);
        for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
            if (renderer_name.find(soft) != std::string::npos) return true;
        }
        return false;
    }

    void keyDown(const SDL_Keysym& key, std::vector<std::string>& keys) {
        bool alt = (key.mod & KMOD_ALT) != 0;
        bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
        if ((alt && enter) || key.sym == SDLK_F11) {
            toggleFullscreen();
            return;
        }
        switch (key.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER: keys.push_back(keys::plain(keys::kEnter)); return;
            case SDLK_ESCAPE: keys.push_back(keys::plain(keys::kEscape)); return;
            case SDLK_BACKSPACE: keys.push_back(keys::plain(keys::kBackspace)); return;
            case SDLK_TAB: keys.push_back(keys::plain(keys::kTab)); return;
            case SDLK_UP: keys.push_back(keys::extended(keys::kScanUp)); return;
            case SDLK_DOWN: keys.push_back(keys::extended(keys::kScanDown)); return;
            case SDLK_LEFT: keys.push_back(keys::extended(keys::kScanLeft)); return;
            case SDLK_RIGHT: keys.push_back(keys::extended(keys::kScanRight)); return;
            default: break;
        }
        if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
            keys.push_back(keys::extended(keys::kScanF1 + (key.sym - SDLK_F1)));
        }
    }

    void toggleFullscreen() {
        bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        dirty_ = true;
    }

    // Nearest to the largest whole multiple that fits, then smooth to the window, so
    // pixel edges stay crisp at any size; black bars keep the 4:3 shape.
    void draw() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        if (w <= 0 || h <= 0) return;  // minimised: nothing to draw
        int scale = std::max(1, std::min(w / kScreenWidth, h / kScreenHeight));
        double fit = std::min(static_cast<double>(w) / kScreenWidth, static_cast<double>(h) / kScreenHeight);
        SDL_Rect dest{0, 0, static_cast<int>(std::lround(kScreenWidth * fit)),
                      static_cast<int>(std::lround(kScreenHeight * fit))};
        dest.x = (w - dest.w) / 2;
        dest.y = (h - dest.h) / 2;
        bool needUpscaled = dest.w != kScreenWidth * scale || dest.h != kScreenHeight * scale;
        if (needUpscaled && (scale != upscale_ || !upscaled_)) {
            if (upscaled_) SDL_DestroyTexture(upscaled_);
            upscaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                          kScreenWidth * scale, kScreenHeight * scale);
            if (upscaled_) SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
            upscale_ = scale;
        }
        if (!needUpscaled || !upscaled_) {
            // Nothing to smooth: one nearest copy straight to the window.
            if (dest.w != w || dest.h != h) {
                SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
                SDL_RenderClear(renderer_);
            }
            SDL_RenderCopy(renderer_, frame_, nullptr, &dest);
        } else if (SDL_SetRenderTarget(renderer_, upscaled_) == 0) {
            SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            SDL_RenderCopy(renderer_, upscaled_, nullptr, &dest);
        }
        SDL_RenderPresent(renderer_);
        dirty_ = false;
    }

    void openAudio() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound card: a silent bell
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (audio_ == 0) return;
        auto count = static_cast<std::size_t>(kAudioRate * kBellSeconds);
        bellSamples_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            // A square wave, like a PC speaker, softened at both ends against clicks.
            double t = static_cast<double>(i) / kAudioRate;
            double envelope = std::min({1.0, static_cast<double>(i) / 200.0, static_cast<double>(count - i) / 200.0});
            double wave = std::fmod(t * kBellHz, 1.0) < 0.5 ? 1.0 : -1.0;
            bellSamples_[i] = static_cast<int16_t>(wave * envelope * 6000);
        }
        SDL_PauseAudioDevice(audio_, 0);
    }

    void shutDown() {
        if (audio_ != 0) SDL_CloseAudioDevice(audio_);
        audio_ = 0;
        if (upscaled_) SDL_DestroyTexture(upscaled_);
        if (frame_) SDL_DestroyTexture(frame_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        upscaled_ = nullptr;
        frame_ = nullptr;
        renderer_ = nullptr;
        if (window_) {
            window_ = nullptr;
            SDL_Quit();
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* frame_ = nullptr;
    SDL_Texture* upscaled_ = nullptr;
    int upscale_ = 0;
    SDL_AudioDeviceID audio_ = 0;
    std::vector<int16_t> bellSamples_;
    std::array<uint32_t, 256> colours_{};
    std::array<Rgb6, 256> lastPalette_{};
    std::vector<uint8_t> lastPage_;
    std::vector<uint32_t> pixels_;
    bool uploaded_ = false;
    bool dirty_ = true;
    Clock::time_point start_;
    int64_t baseTick_ = 0;
};

}  // namespace

std::unique_ptr<Backend> makeWindowBackend(const WindowOptions& options, std::string& error) {
    auto backend = std::make_unique<WindowBackend>();
    if (!backend->open(options, error)) return nullptr;
    return backend;
}
