#include "gfx/web_backend.h"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/present.h"

// The page's half of the back end is Module.moxylWeb (web/backend.js); these are its doors.

// Paints 800 x 600 pixels of red, green, blue and alpha bytes onto the canvas.
EM_JS(void, webPresent, (const uint32_t* pixels), { Module.moxylWeb.present(pixels); });
// The next key the page took: -1 for none, 0..255 a one-byte key, 256 + scan code an extended key.
EM_JS(int, webTakeKey, (), { return Module.moxylWeb.takeKey(); });
EM_JS(void, webBell, (), { Module.moxylWeb.bell(); });
EM_JS(void, webCloseDisplay, (), { Module.moxylWeb.closeDisplay(); });
EM_JS(void, webShowError, (const char* message), { Module.moxylWeb.showError(UTF8ToString(message)); });
EM_JS(void, webEnded, (int status), { Module.moxylWeb.ended(status); });
EM_JS(double, webTimeOfDay, (), {
    var now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() + now.getMilliseconds() / 1000;
});
// Waits for the storage to take the files; null, or the cause of a refusal (freed by the caller).
EM_ASYNC_JS(char*, webPersist, (const char* name), {
    var cause = await Module.moxylWeb.persist(UTF8ToString(name));
    if (!cause) return 0;
    var size = lengthBytesUTF8(cause) + 1;
    var text = _malloc(size);
    stringToUTF8(cause, text, size);
    return text;
});

namespace {

constexpr double kRetraceMs = 1000.0 / 60.0;
// Later than this many retraces, the clock is re-based instead of racing to catch up.
constexpr int64_t kMaxLateTicks = 2;
constexpr int kExtendedKey = 256;

class WebBackend final : public Backend {
public:
    WebBackend() : lastPage_(kPixelsPerPage, 0), pixels_(kPixelsPerPage, 0) {
        start_ = emscripten_get_now();
    }

    void waitForTick(int64_t tick) override {
        double due = start_ + static_cast<double>(tick - baseTick_) * kRetraceMs;
        double now = emscripten_get_now();
        if (now > due + static_cast<double>(kMaxLateTicks) * kRetraceMs) {
            // A stall (a hidden tab, a busy machine): start the clock afresh.
            start_ = now;
            baseTick_ = tick;
            due = now;
        }
        // Every tick gives the browser its turn, late or not: it takes keys and paints only
        // while the game sleeps.
        emscripten_sleep(due > now ? static_cast<unsigned>(std::ceil(due - now)) : 0);
    }

    void present(const Screen& screen) override {
        const std::vector<uint8_t>& page = screen.pages[screen.shownPage & 1];
        bool paletteChanged = !painted_ || screen.palette != lastPalette_;
        if (paletteChanged) {
            colours_ = rgbaColours(screen.palette);
            lastPalette_ = screen.palette;
        }
        if (!paletteChanged && std::memcmp(page.data(), lastPage_.data(), page.size()) == 0) return;
        pageToArgb(page, colours_, pixels_.data());
        std::memcpy(lastPage_.data(), page.data(), page.size());
        webPresent(pixels_.data());
        painted_ = true;
    }

    bool pollEvents(std::vector<std::string>& keys) override {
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
    std::array<uint32_t, 256> colours_{};
    std::array<Rgb6, 256> lastPalette_{};
    std::vector<uint8_t> lastPage_;
    std::vector<uint32_t> pixels_;
    bool painted_ = false;
    double start_ = 0;
    int64_t baseTick_ = 0;
};

}  // namespace

std::unique_ptr<Backend> makeWebBackend() { return std::make_unique<WebBackend>(); }

bool persistWebFile(const std::string& name, std::string& error) {
    char* cause = webPersist(name.c_str());
    if (!cause) return true;
    error = cause;
    std::free(cause);
    return false;
}

double webLocalTimeOfDay() { return webTimeOfDay(); }

void webProgramEnded(int status) { webEnded(status); }
