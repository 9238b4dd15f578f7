#include "platform/web_backend.h"

#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/contrast.h"
#include "kit/notice.h"
#include "kit/present.h"
#include "kit/shown_picture.h"
#include "machine/key_table.h"
#include "machine/keyboard_map.h"
#include "machine/replay_clock.h"
#include "machine/retrace_pacer.h"

// The page's half of the back end is Module.moxylWeb (web/backend.js); these are its doors.

// Paints onto the canvas the parts of 800 x 600 pixels of red, green, blue and alpha bytes
// that `bands` name: `count` rectangles, each as left, top, width and height.
EM_JS(void, webPresent, (const uint32_t* pixels, const int32_t* bands, int count),
      { Module.moxylWeb.present(pixels, bands, count); });
// The next key the page took: -1 for none, 0..255 a one-byte key, 256 + scan code an extended key.
EM_JS(int, webTakeKey, (), { return Module.moxylWeb.takeKey(); });
// Tells the page the key `code` (as webTakeKey gives it) of the key KeyboardEvent.key calls `domKey`.
EM_JS(void, webNameKey, (const char* domKey, int code),
      { Module.moxylInput.nameKey(UTF8ToString(domKey), code); });
EM_JS(void, webBell, (), { Module.moxylWeb.bell(); });
EM_JS(void, webCloseDisplay, (), { Module.moxylWeb.closeDisplay(); });
EM_JS(void, webShowError, (const char* message), { Module.moxylWeb.showError(UTF8ToString(message)); });
EM_JS(void, webEnded, (int status), { Module.moxylWeb.ended(status); });
EM_JS(double, webTimeOfDay, (), {
    var now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() + now.getMilliseconds() / 1000;
});
// Sleeps `ms` milliseconds, handing the browser its turn, and for as long as the page is
// paused (a hidden tab, a page that lost the focus, the Pause key); 1 when a pause came
// between, else 0; 2 when, paused, the page's keyboard map was saved (the game reads it and
// waits again).
EM_ASYNC_JS(int, webWait, (double ms), { return await Module.moxylWeb.wait(ms); });
// Whether the page saved keyboard.txt since the last call.
EM_JS(int, webTakeKeyboardChange, (), { return Module.moxylWeb.takeKeyboardChange() ? 1 : 0; });
// The keyboard map for the page: `count` keys pressed and the game keys they type instead
// (-1: none), the keys the help lists (`helpCount` labels, each ending in a 0 byte, and their
// game keys), and the cause when the file was bad ("" when not).
EM_JS(void, webUseKeyboard,
      (const int32_t* pressed, const int32_t* game, int count, const char* labels,
       const int32_t* helpKeys, int helpCount, const char* error),
      {
          var map = {};
          for (var i = 0; i < count; i++) map[HEAP32[(pressed >> 2) + i]] = HEAP32[(game >> 2) + i];
          var help = [];
          for (var j = 0, at = labels; j < helpCount; j++) {
              var label = UTF8ToString(at);
              at += lengthBytesUTF8(label) + 1;
              help.push([HEAP32[(helpKeys >> 2) + j], label]);
          }
          Module.moxylInput.useKeyboard(map, help, UTF8ToString(error));
      });
// Waits for the storage to take the file; null, or the cause of a refusal (freed by the caller).
EM_ASYNC_JS(char*, webPersist, (const char* name), {
    var cause = await Module.moxylWeb.persist(UTF8ToString(name));
    if (!cause) return 0;
    var size = lengthBytesUTF8(cause) + 1;
    var text = _malloc(size);
    stringToUTF8(cause, text, size);
    return text;
});

// The folder storage.js keeps the data files in (freed by the caller).
EM_JS(char*, webFolder, (), {
    var folder = Module.moxylFiles.folder();
    var size = lengthBytesUTF8(folder) + 1;
    var text = _malloc(size);
    stringToUTF8(folder, text, size);
    return text;
});
EM_JS(void, webRide, (int riding), { Module.moxylWeb.riding(riding !== 0); });
EM_JS(void, webOffer, (int offered), { Module.moxylWeb.offerClip(offered !== 0); });
EM_JS(int, webTakeClipRequest, (), { return Module.moxylWeb.takeClipRequest() ? 1 : 0; });
EM_JS(void, webClipOf, (const char* tail, double crashAt, double tick, const char* seed), {
    Module.moxylKeeper.clip(UTF8ToString(tail), crashAt, tick, UTF8ToString(seed));
});
// The run keeper's moments (web/keeper.js); seeds go as decimal text, which a double
// could not hold whole.
EM_JS(void, webRunsFrom, (double startTimeOfDay, int master, const char* seed, double rideDay),
      { Module.moxylKeeper.begin(startTimeOfDay, master, UTF8ToString(seed), rideDay); });
EM_JS(void, webRunKeyBytes, (double tick, const char* key, int size),
      { Module.moxylKeeper.key(tick, HEAPU8.slice(key, key + size)); });
EM_JS(void, webRunRecordSaved, (int highScore, int gameMode, int thisGames, int raised),
      { Module.moxylKeeper.record(highScore, gameMode, thisGames, raised); });
EM_JS(void, webRunOver, (int score, int gameMode), { Module.moxylKeeper.over(score, gameMode); });
EM_JS(void, webRunRestartAt, (double tick, const char* seed, const char* keys, int size), {
    Module.moxylKeeper.restart(tick, UTF8ToString(seed), HEAPU8.slice(keys, keys + size));
});
EM_JS(void, webRunsEndAt, (double tick), { Module.moxylKeeper.end(tick); });
// Tells the page how a watched run plays: paused or not, and at which speed (1, 2 or 4).
EM_JS(void, webWatchShown, (int paused, int speed),
      { Module.moxylWeb.watchState(paused !== 0, speed); });
// Tells the page the player ended a watched run (Escape) before its end.
EM_JS(void, webWatchStopped, (), { Module.moxylWeb.watchStopped(); });
// Whether the page's readable-contrast switch is on.
EM_JS(int, webContrast, (), { return Module.moxylWeb.contrast() ? 1 : 0; });
// Whether the player asked for a screenshot since the last call.
EM_JS(int, webTakeShotRequest, (), { return Module.moxylWeb.takeShotRequest() ? 1 : 0; });
// Hands the page the shown page, 800 x 600 palette indices, and the 256 colour registers
// as red, green and blue of 6 bits each, for it to write as an 8-bit PNG.
EM_JS(void, webShotBytes, (const uint8_t* page, const uint8_t* palette), {
    Module.moxylWeb.deliverShot(HEAPU8.slice(page, page + 800 * 600),
                                HEAPU8.slice(palette, palette + 768));
});

namespace {

constexpr int kExtendedKey = 256;

// A key text as the page's keys number it.
int webKeyCode(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() == 2 && text[0] == '\0') return kExtendedKey + byte(1);
    return text.empty() ? -1 : byte(0);
}

constexpr int kKeyboardSaved = 2;  // webWait's answer when the page saved the keyboard map

// The keys that steer a watched run, as the page's keys number them.
constexpr int kSpaceKey = ' ';
constexpr int kEscapeKey = 27;
constexpr int kRightKey = kExtendedKey + 77;
constexpr int kLeftKey = kExtendedKey + 75;
// How often a paused replay looks at the keys (a wait that hands the browser its turn).
constexpr double kPausedLookMs = 50;

// Every key a keyboard can press whose game key under `map` is another (or none).
void useKeyboard(const KeyboardMap& map, const std::string& error) {
    std::vector<int32_t> pressed, game;
    auto consider = [&](const std::string& key) {
        const std::string typed = gameKeyOf(map, key);
        if (typed == key || !keyboardHasKey(key)) return;
        pressed.push_back(webKeyCode(key));
        game.push_back(webKeyCode(typed));
    };
    for (int c = ' '; c < 127; ++c) consider(std::string(1, static_cast<char>(c)));
    for (const NamedKey& k : namedKeys()) consider(std::string(k.text));
    std::string labels;
    std::vector<int32_t> helpKeys;
    for (const KeyboardKey& k : keyboardKeys(map)) {
        labels += k.label + '\0';
        helpKeys.push_back(webKeyCode(k.key));
    }
    webUseKeyboard(pressed.data(), game.data(), static_cast<int>(pressed.size()), labels.data(),
                   helpKeys.data(), static_cast<int>(helpKeys.size()), error.c_str());
}

class WebBackend final : public Backend {
public:
    WebBackend(KeyboardReader readKeyboard, bool watching)
        : readKeyboard_(std::move(readKeyboard)), watching_(watching) {
        // The page names its keys from the game's own table.
        for (const NamedKey& k : namedKeys()) {
            webNameKey(std::string(k.domKey).c_str(), webKeyCode(k.text));
        }
        readKeyboardMap();
        if (watching_) webWatchShown(0, replay_.speed());
    }

    void waitForTick(int64_t tick) override {
        if (watching_) return waitWatching(tick);
        double wait = pacer_.secondsUntil(tick, secondsNow());
        // Every tick gives the browser its turn, late or not: it takes keys and paints only
        // while the game sleeps. While the page is paused the wait does not return, but for
        // the keyboard map its editor saves meanwhile.
        int woke = webWait(std::ceil(wait * 1000.0));
        while (woke == kKeyboardSaved) {
            if (webTakeKeyboardChange() != 0) readKeyboardMap();
            woke = webWait(0);
        }
        if (woke != 0) {
            // Back from a pause: the clock starts afresh as after a stall, this tick due now.
            pacer_.rebase(tick, secondsNow());
        }
    }

    void present(const Screen& screen) override {
        if (webTakeShotRequest() != 0) deliverShot(screen);
        // The page's switch of the readable view: the picture is converted whole again.
        const bool contrast = webContrast() != 0;
        if (contrast != contrast_) {
            contrast_ = contrast;
            shown_.setColourWords(contrast ? readableRgbaColours : rgbaColours);
        }
        // Only what changed is converted and painted: the title screen's pulsing colours
        // light a few labels, and the canvas is given those and not the page between.
        Changes changes = shown_.update(screen);
        // The readable view's marks at the speed gauge's ends, over a copy of the picture.
        const bool marks = contrast_ && showsSpeedGauge(screen.page(screen.shownPage));
        if (marks != marks_) {
            marks_ = marks;
            marked_.markGauge(marks);
            // Gone: the picture beneath is painted where they were.
            if (!marks) changes = joinChanges(changes, speedGaugeMarksArea());
        }
        const uint32_t* pixels = marked_.compose(shown_.pixels(), changes, false);
        if (changes.empty()) return;
        std::array<int32_t, 4 * Changes::kMaxBands> bands{};
        for (int i = 0; i < changes.count; ++i) {
            const ChangedArea& band = changes.bands[static_cast<std::size_t>(i)];
            int32_t* rect = bands.data() + 4 * i;
            rect[0] = band.left;
            rect[1] = band.top;
            rect[2] = band.right - band.left;
            rect[3] = band.bottom - band.top;
        }
        webPresent(pixels, bands.data(), changes.count);
    }

    bool pollEvents(std::vector<std::string>& keys) override {
        // A replay takes no keys from the player; these steer it, and Escape ends it.
        if (watching_) return steerReplay();
        if (webTakeKeyboardChange() != 0) readKeyboardMap();
        for (int key = webTakeKey(); key >= 0; key = webTakeKey()) {
            if (key >= kExtendedKey) {
                keys.push_back(keys::extended(key - kExtendedKey));
            } else {
                keys.push_back(keys::plain(static_cast<char>(key)));
            }
        }
        // A tab is closed with everything in it; the game never sees it.
        return true;
    }

    void bell() override { webBell(); }
    void closeDisplay() override { webCloseDisplay(); }
    void showError(const std::string& message) override { webShowError(message.c_str()); }
    bool headless() const override { return false; }

    bool fileSaved(const std::string& name, std::string& error) override {
        return persistWebFile(name, error);
    }

private:
    static double secondsNow() { return emscripten_get_now() / 1000.0; }

    void waitWatching(int64_t tick) {
        // Paused, the run stands still; the keys that steer it are still read.
        while (replay_.paused() && !closed_) {
            webWait(kPausedLookMs);
            steerReplay();
        }
        double wait = pacer_.secondsUntil(tick, replay_.now(secondsNow())) / replay_.speed();
        if (webWait(std::ceil(wait * 1000.0)) != 0) {
            // Back from the page's own pause (a hidden tab): on from here, as after a stall.
            pacer_.rebase(tick, replay_.now(secondsNow()));
        }
    }

    // Space pauses and goes on, Right plays faster (2x, 4x), Left slower, Escape ends (false);
    // every other key is dropped.
    bool steerReplay() {
        for (int key = webTakeKey(); key >= 0 && !closed_; key = webTakeKey()) {
            if (key == kEscapeKey) {
                closed_ = true;
                webWatchStopped();
                break;
            } else if (key == kSpaceKey) {
                replay_.steer(ReplayClock::Steer::pauseOrGoOn, secondsNow());
            } else if (key == kRightKey) {
                replay_.steer(ReplayClock::Steer::faster, secondsNow());
            } else if (key == kLeftKey) {
                replay_.steer(ReplayClock::Steer::slower, secondsNow());
            } else {
                continue;
            }
            webWatchShown(replay_.paused() ? 1 : 0, replay_.speed());
        }
        return !closed_;
    }

    // The map as the file now has it, for the page; a bad file's message is said once, as
    // on a PC, and the default keys play.
    void readKeyboardMap() {
        std::string error;
        const KeyboardMap map = readKeyboard_ ? readKeyboard_(error) : KeyboardMap{};
        if (!error.empty()) printError(error);
        useKeyboard(map, error);
    }

    // The page as the game drew it, as --shot writes it on a PC: its indices and registers.
    static void deliverShot(const Screen& screen) {
        std::array<uint8_t, 768> palette{};
        for (std::size_t i = 0; i < screen.palette.size(); ++i) {
            palette[3 * i] = screen.palette[i].r & 63;
            palette[3 * i + 1] = screen.palette[i].g & 63;
            palette[3 * i + 2] = screen.palette[i].b & 63;
        }
        webShotBytes(screen.page(screen.shownPage).data(), palette.data());
    }

    ShownPicture shown_{rgbaColours};
    bool contrast_ = false;
    bool marks_ = false;
    NoticeLayer marked_;  // the gauge's marks over the picture
    RetracePacer pacer_{secondsNow()};
    KeyboardReader readKeyboard_;
    bool watching_ = false;
    bool closed_ = false;
    ReplayClock replay_{secondsNow()};  // a watched run's own clock
};

}  // namespace

std::unique_ptr<Backend> makeWebBackend(KeyboardReader readKeyboard) {
    return std::make_unique<WebBackend>(std::move(readKeyboard), false);
}

std::unique_ptr<Backend> makeWebWatchBackend() {
    return std::make_unique<WebBackend>(KeyboardReader{}, true);
}

bool persistWebFile(const std::string& name, std::string& error) {
    char* cause = webPersist(name.c_str());
    if (!cause) return true;
    error = cause;
    std::free(cause);
    return false;
}

double webLocalTimeOfDay() { return webTimeOfDay(); }

std::string webDataFolder() {
    char* folder = webFolder();
    std::string path = folder;
    std::free(folder);
    return path;
}

void webRiding(bool riding) { webRide(riding ? 1 : 0); }

void webOfferClip(bool offered) { webOffer(offered ? 1 : 0); }

bool webClipWanted() { return webTakeClipRequest() != 0; }

void webMakeClip(const std::string& tail, int64_t crashAt, int64_t tick, uint64_t seed) {
    webClipOf(tail.c_str(), static_cast<double>(crashAt), static_cast<double>(tick),
              std::to_string(seed).c_str());
}

void webRunsBegin(double startTimeOfDay, bool master, const std::string& seed, int64_t rideDay) {
    webRunsFrom(startTimeOfDay, master ? 1 : 0, seed.c_str(), static_cast<double>(rideDay));
}

void webRunKey(int64_t tick, const std::string& key) {
    webRunKeyBytes(static_cast<double>(tick), key.data(), static_cast<int>(key.size()));
}

void webRunRecord(bool highScore, int gameMode, bool thisGames, bool raised) {
    webRunRecordSaved(highScore ? 1 : 0, gameMode, thisGames ? 1 : 0, raised ? 1 : 0);
}

void webRunGameOver(int32_t score, int gameMode) { webRunOver(score, gameMode); }

void webRunRestart(int64_t tick, uint64_t seed, const std::vector<std::string>& bufferedKeys) {
    // Each key as its length in one byte, then its bytes: a key is one or two.
    std::string keys;
    for (const std::string& key : bufferedKeys) {
        keys += static_cast<char>(key.size());
        keys += key;
    }
    webRunRestartAt(static_cast<double>(tick), std::to_string(seed).c_str(), keys.data(),
                    static_cast<int>(keys.size()));
}

void webRunsEnd(int64_t tick) { webRunsEndAt(static_cast<double>(tick)); }

void webProgramEnded(int status) { webEnded(status); }
