#include "platform/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "kit/contrast.h"
#include "kit/notice.h"
#include "kit/present.h"
#include "kit/shown_picture.h"
#include "machine/replay_clock.h"
#include "machine/retrace_pacer.h"
#include "platform/controllers.h"
#include "platform/fullscreen.h"
#include "platform/help_overlay.h"
#include "platform/pause.h"
#include "platform/quiet_sound.h"
#include "platform/sdl_keys.h"
#include "platform/window_memory.h"
#include "platform/window_picture.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long the note that a screenshot was written stays over the picture.
constexpr double kShotNoticeSeconds = 3.0;

// The keys of the window itself, which never reach the game.
bool fullscreenKey(const SDL_Keysym& key) {
    bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    return ((key.mod & KMOD_ALT) != 0 && enter) || key.sym == SDLK_F11;
}

class WindowBackend final : public Backend {
public:
    explicit WindowBackend(const WindowOptions& options)
        : shown_(options.contrast ? readableArgbColours : argbColours),
          pause_(options.pausable),
          keyboard_(options.keyboard),
          help_(helpNotice(helpRows(keyboardKeys(options.keyboard), options.controllers))),
          saveShot_(options.saveShot),
          contrast_(options.contrast) {}
    ~WindowBackend() override { shutDown(); }

    bool open(const WindowOptions& options, std::string& error) {
        // Without a graphics card the window surface is copied by SDL itself, not by a GL
        // emulation.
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
        memoryFolder_ = options.userDataFolder;
        if (!memoryFolder_.empty()) {
            std::vector<std::string> warnings;
            memory_ = loadWindowMemory(memoryFolder_, warnings);
            for (const std::string& w : warnings) std::fprintf(stderr, "moxyl: %s\n", w.c_str());
        }
        const WindowStart start = windowStartOnDesktop(memory_, options.scale, options.fullscreen);
        if (!start.note.empty()) std::fprintf(stderr, "moxyl: %s\n", start.note.c_str());
        watching_ = options.watching;
        title_ = options.title.empty() ? "MOXYL II" : options.title;
        // Full screen is asked for once the window is there: how depends on the desktop.
        window_ = SDL_CreateWindow(title_.c_str(), start.place.x, start.place.y, start.place.w,
                                   start.place.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            error = SDL_GetError();
            SDL_Quit();
            return false;
        }
        setMinimumSize();
        setIcon(options);
        keeper_.noteWindowed(window_);
        if (start.fullscreen) fullscreen_.set(window_, true);
        picture_ = makeWindowPicture(window_, memory_.scaling, error);
        if (!picture_) {
            shutDown();
            return false;
        }
        namedKeys_ = sdlKeyTexts();
        SDL_StartTextInput();
        // Without controller support (no joystick device access) the keyboard still plays.
        // The controllers are read when Controllers::update says, not at every event poll.
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            controllers_ = std::make_unique<Controllers>(options.controllers);
        }
        bell_ = std::make_unique<BellSound>();
        pacer_ = RetracePacer(secondsNow());
        replay_ = ReplayClock(secondsNow());
        return true;
    }

    void waitForTick(int64_t tick) override {
        if (watching_) {
            // Paused, time stands still; the keys that steer the replay are still read.
            while (replay_.paused() && !closed_) {
                std::vector<std::string> ignored;
                pollEvents(ignored);
                // A window uncovered or resized meanwhile is drawn again, and a notice
                // that came or went (the wait wakes at least four times a second).
                if ((dirty_ || wantedNotice() != noticeWords_) && lastScreen_)
                    present(*lastScreen_);
                if (replay_.paused() && !closed_) waitForAnyEvent();
            }
            double wait = pacer_.secondsUntil(tick, replay_.now(secondsNow()));
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(wait / replay_.speed()));
            return;
        }
        if (pause_.paused()) holdWhilePaused(tick);
        double wait = pacer_.secondsUntil(tick, secondsNow());
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }

    void present(const Screen& screen) override {
        if (!window_) return;
        lastScreen_ = &screen;
        if (chooseNotice(screen)) {
            presentNoticed(screen);
            return;
        }
        // Only what changed since the last picture is converted and sent: in play the
        // sky between the display and the bike stays black, and the options screen's
        // pulsing colours light a few labels and no more.
        fullscreen_.check(window_);
        // Kept in the window's own pixels, the picture is converted into them whole again
        // whenever the window is drawn whole: after any event of the window, its surface
        // may be a new one where the old one was.
        const PictureMemory memory = picture_->memory();
        if (memory.fromPage) {
            shown_.keepNoWords();
            const Changes changes = shown_.update(screen);
            picture_->showPage(shown_, changes, dirty_);
        } else {
            shown_.keepIn(memory.pixels, memory.pitch, memory.fresh || dirty_);
            const Changes changes = shown_.update(screen);
            picture_->show(shown_.pixels(), changes, dirty_);
        }
        dirty_ = false;
    }

    bool pollEvents(std::vector<std::string>& keys) override {
        if (closed_) return false;
        if (controllers_) controllers_->update(secondsNow());
        SDL_Event e;
        while (!closed_ && SDL_PollEvent(&e)) {
            if (watching_ && (e.type == SDL_TEXTINPUT || e.type == SDL_KEYDOWN)) {
                // A replay takes no keys from the player; these steer it.
                if (e.type == SDL_KEYDOWN && !watchKey(e.key.keysym)) return false;
                continue;
            }
            takeEvent(e, keys);
        }
        if (controllers_ && !pause_.paused()) controllers_->repeat(secondsNow(), keys);
        return !closed_;
    }

    void bell() override {
        if (bell_) bell_->ring();
    }

    void closeDisplay() override { shutDown(); }

    void showError(const std::string& message) override {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "MOXYL II", message.c_str(), window_);
    }

    bool headless() const override { return false; }

private:
    static double secondsNow() {
        return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    }

    // Over the picture, the note of a screenshot for a while, else the state of a replay
    // that is not playing at its own pace; true when a notice is up.
    std::string wantedNotice() const {
        if (secondsNow() < shotNoticeUntil_) return shotWords_;
        if (watching_ && replay_.paused()) return "Paused \xC4 Space goes on";
        if (watching_ && replay_.speed() > 1)
            return std::to_string(replay_.speed()) + "x \xC4 Left is slower";
        return {};
    }

    bool chooseNotice(const Screen& screen) {
        // The readable view marks the speed gauge's ends while the title screen shows it.
        notices_.markGauge(contrast_ && showsSpeedGauge(screen.page(screen.shownPage)));
        const std::string words = wantedNotice();
        if (words != noticeWords_) {
            noticeWords_ = words;
            if (words.empty()) {
                notices_.hide();
            } else {
                notices_.show(Notice({NoticeLine{words}}, NoticePlace::kTop));
            }
        }
        // The picture beneath is drawn whole again, in the window's memory, once nothing
        // lies over it.
        if (layered_ && !notices_.shown()) dirty_ = true;
        layered_ = notices_.shown();
        return layered_;
    }

    // The picture with a notice over it: kept in the picture's own words, which the
    // notice is drawn over a copy of.
    void presentNoticed(const Screen& screen) {
        shown_.keepIn(nullptr, 0);
        Changes changes = shown_.update(screen);
        const uint32_t* noticed = notices_.compose(shown_.pixels(), changes, dirty_);
        picture_->show(noticed, changes, dirty_);
        dirty_ = false;
    }

    // F12: the shown page as the game left it, written by the app; the player is told
    // where it went.
    void takeShot() {
        if (!saveShot_ || !lastScreen_) return;
        const Screen& screen = *lastScreen_;
        shotWords_ = saveShot_(screen.page(screen.shownPage), screen.palette);
        if (shotWords_.empty()) return;
        shotNoticeUntil_ = secondsNow() + kShotNoticeSeconds;
    }

    // One event: keys typed go to `keys`, a closed window sets closed_. While paused
    // nothing reaches the game.
    void takeEvent(const SDL_Event& e, std::vector<std::string>& keys) {
        if (e.type == SDL_QUIT) closed_ = true;
        if (e.type == SDL_WINDOWEVENT) dirty_ = true;
        if (e.type == SDL_KEYDOWN && fullscreenKey(e.key.keysym)) {
            keyDown(e.key.keysym, keys);  // paused or not
            return;
        }
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12) {
            if (!e.key.repeat) takeShot();  // paused or not; never the game's
            return;
        }
        ControllerInput pad =
            controllers_ ? controllers_->take(e, secondsNow()) : ControllerInput{};
        std::optional<PauseInput> input =
            pad.kind == ControllerInput::Kind::kNone ? pauseInputOf(e) : pauseInputOf(pad);
        if ((input && pause_.take(*input)) || pause_.paused()) return;
        switch (e.type) {
            case SDL_TEXTINPUT:
                // Printable characters as typed, so the layout and Shift are respected.
                for (const char* c = e.text.text; *c; ++c) {
                    auto byte = static_cast<unsigned char>(*c);
                    if (byte >= 32 && byte < 127) typed(std::string(1, *c), keys);
                }
                break;
            case SDL_KEYDOWN:
                keyDown(e.key.keysym, keys);
                break;
            default:
                if (pad.kind == ControllerInput::Kind::kPress && !pad.key.empty())
                    keys.push_back(pad.key);
                break;
        }
    }

    // Waits for events, sleeping, until the player goes on or closes the window; the
    // retrace clock then starts afresh, as after a stall, with `tick` due now.
    void holdWhilePaused(int64_t tick) {
        if (controllers_) controllers_->stopRepeat();
        // The notice (or the help, when F1 paused) is drawn on a copy of the picture,
        // taken from the picture's own words: the window's are drawn over.
        shown_.keepIn(nullptr, 0);
        std::vector<uint32_t> noticed(shown_.pixels(), shown_.pixels() + kPixelsPerPage);
        Changes notice;
        if (pause_.helping()) {
            help_.draw(noticed.data());
            notice = help_.area();
        } else {
            drawPauseNotice(noticed.data());
            notice = pauseNoticeArea();
        }
        picture_->show(noticed.data(), notice, true);
        dirty_ = false;
        std::vector<std::string> ignored;
        while (pause_.paused() && !closed_) {
            if (controllers_) controllers_->update(secondsNow());
            SDL_Event e;
            if (!waitForPausedEvent(e)) continue;
            do {
                takeEvent(e, ignored);
            } while (pause_.paused() && !closed_ && SDL_PollEvent(&e));
            if (dirty_ && pause_.paused()) {
                picture_->show(noticed.data(), notice, true);
                dirty_ = false;
            }
        }
        // The notice was drawn on the window, never on the game's page: put the page back.
        picture_->show(shown_.pixels(), notice, true);
        noticeWords_.clear();  // a notice of the window's own is drawn again
        notices_.hide();
        notices_.markGauge(false);
        layered_ = false;
        pacer_.rebase(tick, secondsNow());
    }

    // Steers a replay; false for Escape, which ends it.
    bool watchKey(const SDL_Keysym& key) {
        bool alt = (key.mod & KMOD_ALT) != 0;
        bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
        if ((alt && enter) || key.sym == SDLK_F11) {
            toggleFullscreen();
            return true;
        }
        if (key.sym == SDLK_F12) {
            takeShot();
            return true;
        }
        switch (key.sym) {
            case SDLK_ESCAPE:
                closed_ = true;
                return false;
            case SDLK_SPACE:
                replay_.steer(ReplayClock::Steer::pauseOrGoOn, secondsNow());
                break;
            case SDLK_RIGHT:
                replay_.steer(ReplayClock::Steer::faster, secondsNow());
                break;
            case SDLK_LEFT:
                replay_.steer(ReplayClock::Steer::slower, secondsNow());
                break;
            default:
                return true;
        }
        std::string title = title_;
        if (replay_.paused()) {
            title += " (paused)";
        } else if (replay_.speed() > 1) {
            title += " (" + std::to_string(replay_.speed()) + "x)";
        }
        SDL_SetWindowTitle(window_, title.c_str());
        // Shown over the picture too, where a title is not seen (full screen).
        dirty_ = true;
        return true;
    }

    void keyDown(const SDL_Keysym& key, std::vector<std::string>& keys) {
        if (fullscreenKey(key)) {
            toggleFullscreen();
            return;
        }
        auto named = namedKeys_.find(key.sym);
        if (named != namedKeys_.end()) typed(named->second, keys);
    }

    // A key pressed, as the player's keyboard map has it type for the game (or not at all).
    void typed(const std::string& pressed, std::vector<std::string>& keys) const {
        std::string game = gameKeyOf(keyboard_, pressed);
        if (!game.empty()) keys.push_back(std::move(game));
    }

    void toggleFullscreen() {
        // Full screen takes the display's size and place: the window's are kept before.
        if (!fullscreen_.on(window_)) keeper_.noteWindowed(window_);
        fullscreen_.toggle(window_);
        dirty_ = true;
    }

    void setIcon(const WindowOptions& options) {
        const auto bytes = static_cast<std::size_t>(options.iconSize) * options.iconSize * 4;
        if (options.iconSize <= 0 || options.icon.size() != bytes) return;
        // SDL copies the pixels; it only reads them here.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(options.icon.data()), options.iconSize, options.iconSize, 32,
            options.iconSize * 4, SDL_PIXELFORMAT_RGBA32);
        if (!icon) return;
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }

    // Small enough for any desktop, large enough for the font (kMinimumWindowWidth).
    void setMinimumSize() {
        SDL_Rect usable{0, 0, kMinimumWindowWidth, kMinimumWindowHeight};
        SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &usable);
        SDL_SetWindowMinimumSize(window_, std::min(kMinimumWindowWidth, std::max(usable.w, 1)),
                                 std::min(kMinimumWindowHeight, std::max(usable.h, 1)));
    }

    // The window as it is left, for the next game.
    void remember() {
        if (memoryFolder_.empty() || !window_) return;
        const WindowMemory memory = keeper_.memoryAtEnd(window_, fullscreen_.on(window_), memory_);
        std::string error;
        if (!saveWindowMemory(memoryFolder_, memory, error))
            std::fprintf(stderr, "moxyl: the window is not remembered: %s\n", error.c_str());
        memoryFolder_.clear();
    }

    void shutDown() {
        remember();
        bell_.reset();
        controllers_.reset();
        picture_.reset();
        if (window_) SDL_DestroyWindow(window_);
        if (window_) {
            window_ = nullptr;
            SDL_Quit();
        }
    }

    SDL_Window* window_ = nullptr;
    Fullscreen fullscreen_;
    std::unique_ptr<WindowPicture> picture_;
    std::unique_ptr<BellSound> bell_;
    WindowMemory memory_;       // as read at the start
    std::string memoryFolder_;  // where it is kept; empty: nowhere, or already saved
    WindowKeeper keeper_;
    ShownPicture shown_;
    bool dirty_ = true;
    RetracePacer pacer_{0};
    std::unique_ptr<Controllers> controllers_;
    Pause pause_;
    SdlKeyTexts namedKeys_;  // built once SDL's video is up
    KeyboardMap keyboard_;
    Notice help_;
    ShotSaver saveShot_;
    std::string shotWords_;       // what the last screenshot told the player
    double shotNoticeUntil_ = 0;  // ... over the picture until then
    NoticeLayer notices_;         // a notice over the picture as it goes on
    std::string noticeWords_;     // the words notices_ shows; empty: none
    bool layered_ = false;        // the last picture had notices_ over it
    bool contrast_ = false;
    bool closed_ = false;  // the player closed the window
    std::string title_;
    bool watching_ = false;
    ReplayClock replay_{0};               // a watched recording's own clock
    const Screen* lastScreen_ = nullptr;  // the machine's screen, as last presented
};

}  // namespace

std::unique_ptr<Backend> makeWindowBackend(const WindowOptions& options, std::string& error) {
    auto backend = std::make_unique<WindowBackend>(options);
    if (!backend->open(options, error)) return nullptr;
    return backend;
}
