// The real program in a real window on a virtual display (Xvfb): what the window
// shows is the page the game drew, pixel for pixel at a whole multiple, and smoothed
// into 4:3 with black bars at any other size. The window is read back with xwd.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bike_icon.h"
#include "harness/screenshot.h"
#include "kit/contrast.h"
#include "kit/notice.h"
#include "kit/smooth_scale.h"
#include "scenario/harness.h"
#ifdef MOXYL_WINDOW
#include "machine/controller_map.h"
#include "machine/keyboard_map.h"
#include "platform/help_overlay.h"
#endif

namespace {

// A crash after a roll: the crash screen then waits for a key, and its picture stays
// as it is from tick 400 on.
const std::string kCrash =
    "seed 1\nclock 43200\nt20 enter\nf5-12 space\nf16-19 b\nf20-23 h\nf24 g\n";

// An X window dump: 32-bit pixels and the masks that place red, green and blue in them.
struct WindowDump {
    int width = 0, height = 0;
    std::vector<std::array<uint8_t, 3>> rgb;
};

uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

uint8_t channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    return static_cast<uint8_t>((pixel & mask) >> shift);
}

bool readWindowDump(const std::string& bytes, WindowDump& dump, std::string& error) {
    if (bytes.size() < 100) {
        error = "the window dump is " + std::to_string(bytes.size()) + " bytes long";
        return false;
    }
    auto field = [&](int n) { return bigEndian32(bytes, static_cast<std::size_t>(n) * 4); };
    const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
    const uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
    const uint32_t red = field(14), green = field(15), blue = field(16), colours = field(19);
    if (format != 2 || bitsPerPixel != 32) {
        error = "the window dump is not of 32-bit pixels";
        return false;
    }
    const std::size_t start = headerSize + static_cast<std::size_t>(colours) * 12;
    if (bytes.size() < start + static_cast<std::size_t>(bytesPerLine) * height) {
        error = "the window dump is cut short";
        return false;
    }
    dump.width = static_cast<int>(width);
    dump.height = static_cast<int>(height);
    dump.rgb.resize(static_cast<std::size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            std::size_t at = start + static_cast<std::size_t>(y) * bytesPerLine + x * 4;
            uint32_t pixel = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                auto byte = static_cast<uint8_t>(bytes[at + i]);
                pixel |=
                    byteOrder == 0 ? uint32_t{byte} << (8 * i) : uint32_t{byte} << (8 * (3 - i));
            }
            dump.rgb[static_cast<std::size_t>(y) * width + x] = {
                channel(pixel, red), channel(pixel, green), channel(pixel, blue)};
        }
    }
    return true;
}

struct Shown {
    IndexedImage page;
    WindowDump window;
    std::string err;       // the game's standard error
    std::string geometry;  // the X window's real place and size, "WxH+X+Y", as it was dumped
    std::string extra;     // what Play's shell wrote to extra.txt
};

// One game in a window on a virtual display.
struct Play {
    std::string screen = "1280x1024";  // the virtual screen, "WxH"
    std::string options;               // more of the game's options
    std::string renderer;              // SDL_RENDER_DRIVER, or empty for the game's own choice
    bool manager = false;              // a window manager (openbox) on the display
    std::string before;  // shell run before the game starts (exports for it)
    std::string first;  // shell run as soon as the window is there (the page still changes)
    std::string then;   // shell run once the page of tick 400 is written (it no longer changes)
    std::string keys = kCrash;
    GameFolder* folder = nullptr;  // the folder to play in; none: a new one of its own
};

// The X window's real place and size as "WxH+X+Y": what the display shows, whatever SDL
// believes.
const char* const kGeometry =
    "xwininfo -name 'MOXYL II' | awk '/Width:/ {w=$2} /Height:/ {h=$2} "
    "/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} "
    "END {print w \"x\" h \"+\" x \"+\" y}'";

// Plays `play.keys` in a window, writes the page of tick 400 as a screenshot, and dumps
// the window half a second after `play.then`.
bool playInWindow(const Play& play, Shown& shown) {
    if (std::system("{ command -v Xvfb && command -v xwd && command -v xdotool && command -v "
                    "xwininfo; } >/dev/null") != 0) {
        ADD_FAILURE() << "Xvfb, xwd, xdotool and xwininfo are needed: scripts/install-deps.sh "
                         "installs them";
        return false;
    }
    if (play.manager && std::system("command -v openbox >/dev/null") != 0) {
        ADD_FAILURE() << "openbox is needed: scripts/install-deps.sh installs it";
        return false;
    }
    GameFolder own(play.folder == nullptr);
    GameFolder& folder = play.folder ? *play.folder : own;
    folder.write("crash.keys", play.keys);
    const std::string script =
        virtualDisplay(play.screen) +
        // Openbox names itself on the root window before it is ready to take windows (a
        // window mapped then is never shown, and SDL waits for it for ever): a second more.
        (play.manager ? "openbox --sm-disable >openbox.txt 2>&1 & manager=$!\n"
                        "n=0; until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window || "
                        "[ $n -ge 200 ]; do sleep 0.05; n=$((n + 1)); done; sleep 1\n"
                      : std::string()) +
        (play.renderer.empty() ? std::string("unset SDL_RENDER_DRIVER\n")
                               : "export SDL_RENDER_DRIVER=" + shellQuote(play.renderer) + "\n") +
        play.before + "\n" +
        // A game that hangs fails the test instead of holding it up.
        "timeout -k 5 60 " + shellQuote(MOXYL_BINARY) +
        " --script crash.keys --shot t400:page.png --max-ticks 600 " + play.options +
        " >stdout.txt 2>stderr.txt & pid=$!\n"
        "n=0; until xwininfo -name 'MOXYL II' >/dev/null 2>&1 || ! kill -0 $pid 2>/dev/null || "
        "[ $n -ge 200 ]; do sleep 0.05; n=$((n + 1)); done\n" +
        play.first +
        "\nn=0; while [ ! -s page.png ] && kill -0 $pid 2>/dev/null && [ $n -lt 600 ]; do sleep "
        "0.05; n=$((n + 1)); done\n" +
        play.then + "\nsleep 0.5; " + kGeometry +
        " >geometry.txt; xwd -silent -name 'MOXYL II' >window.xwd\n"
        "wait $pid; status=$?\n" +
        (play.manager ? "kill $manager; wait $manager\n" : "") +
        "kill $xvfb; wait $xvfb\n"
        "exit $status\n";
    folder.write("window.sh", script);
    folder.write("extra.txt", "");
    const std::string command = "cd " + shellQuote(folder.path(".")) + " && sh window.sh";
    int raw = std::system(command.c_str());
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    shown.err = folder.read("stderr.txt");
    shown.geometry = folder.read("geometry.txt");
    shown.extra = folder.read("extra.txt");
    while (!shown.geometry.empty() && shown.geometry.back() == '\n') shown.geometry.pop_back();
    EXPECT_EQ(status, 0) << shown.err << folder.read("xvfb.txt");
    std::string error;
    if (!readIndexedPng(folder.path("page.png"), shown.page, error)) {
        ADD_FAILURE() << error << "\n" << shown.err;
        return false;
    }
    if (!readWindowDump(folder.read("window.xwd"), shown.window, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    return status == 0;
}

// Plays kCrash in a window on a virtual screen of `screen` ("WxH"), writes the page of
// tick 400 as a screenshot, resizes the window to `resize` ("W H") if given, and dumps
// the window half a second later. `renderer` is SDL_RENDER_DRIVER for the game, or empty
// for the game's own choice.
bool showInWindow(const std::string& renderer, const std::string& screen,
                  const std::string& options, const std::string& resize, Shown& shown) {
    Play play;
    play.renderer = renderer;
    play.screen = screen;
    play.options = options;
    if (!resize.empty()) play.then = "xdotool search --name 'MOXYL II' windowsize " + resize;
    return playInWindow(play, shown);
}

std::array<uint8_t, 3> pageColour(const IndexedImage& page, int x, int y) {
    return page
        .rgb[page.pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)]];
}

std::array<uint8_t, 3> windowColour(const WindowDump& window, int x, int y) {
    return window.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(window.width) +
                      static_cast<std::size_t>(x)];
}

const std::array<uint8_t, 3> kFrameGrey{0xAA, 0xAA, 0xAA};

// The four corners of a notice's frame, light grey, in the window at its own size.
bool framed(const WindowDump& window, const NoticeBox& box) {
    const int right = box.left + box.width - 1, bottom = box.top + box.height - 1;
    return windowColour(window, box.left, box.top) == kFrameGrey &&
           windowColour(window, right, box.top) == kFrameGrey &&
           windowColour(window, box.left, bottom) == kFrameGrey &&
           windowColour(window, right, bottom) == kFrameGrey;
}

// At a whole multiple every window pixel is the colour of the page pixel it enlarges.
void expectSharp(const Shown& shown, int scale) {
    ASSERT_EQ(shown.window.width, kScreenWidth * scale);
    ASSERT_EQ(shown.window.height, kScreenHeight * scale);
    int lit = 0;
    for (int y = 0; y < shown.window.height; ++y) {
        for (int x = 0; x < shown.window.width; ++x) {
            auto want = pageColour(shown.page, x / scale, y / scale);
            ASSERT_EQ(windowColour(shown.window, x, y), want) << "window pixel " << x << ", " << y;
            lit += want != std::array<uint8_t, 3>{0, 0, 0};
        }
    }
    EXPECT_GT(lit, 1000) << "the crash screen should show more than a black page";
}

// Each way of drawing the window: as the game chooses (on a virtual display, with no
// graphics card, it writes into the window's surface), and through an SDL renderer, as
// with a graphics card, which SDL's software renderer stands in for here.
class Window : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Drawn, Window, testing::Values("", "software"), [](const auto& info) {
    return info.param.empty() ? std::string("AsTheGameChooses")
                              : std::string("ByTheSoftwareRenderer");
});

TEST_P(Window, ShowsThePageAsItIsAtItsOwnSize) {
    Shown shown;
    ASSERT_TRUE(showInWindow(GetParam(), "1280x1024", "", "", shown));
    expectSharp(shown, 1);
}

TEST_P(Window, DoublesEveryPixelAtTwiceTheSize) {
    Shown shown;
    ASSERT_TRUE(showInWindow(GetParam(), "1800x1400", "--scale 2", "", shown));
    expectSharp(shown, 2);
}

// A window made 1000 x 700 takes the page smoothed to 933 x 700, with black bars of
// 33 and 34 columns at the sides. (A virtual display has no window manager to make a
// window full-screen; a resize takes the same way.)
TEST_P(Window, SmoothsThePageIntoAWindowOfAnotherShape) {
    Shown shown;
    ASSERT_TRUE(showInWindow(GetParam(), "1280x1024", "", "1000 700", shown));
    ASSERT_EQ(shown.window.width, 1000);
    ASSERT_EQ(shown.window.height, 700);
    const std::array<uint8_t, 3> black{0, 0, 0};
    for (int x : {0, 32, 966, 999}) {
        for (int y = 0; y < 700; ++y)
            ASSERT_EQ(windowColour(shown.window, x, y), black) << x << ", " << y;
    }
    // Each lit page pixel's colour is found where the middle of it lands, give or
    // take what smoothing mixes in from its neighbours.
    long long difference = 0;
    int lit = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            auto want = pageColour(shown.page, x, y);
            if (want == black) continue;
            auto got = windowColour(shown.window, 33 + (x * 933 * 2 + 933) / (2 * kScreenWidth),
                                    (y * 700 * 2 + 700) / (2 * kScreenHeight));
            for (int c = 0; c < 3; ++c) difference += std::abs(int{want[c]} - int{got[c]});
            ++lit;
        }
    }
    ASSERT_GT(lit, 1000);
    EXPECT_LT(static_cast<double>(difference) / (lit * 3.0), 40.0)
        << "the average difference of a lit pixel";
}

// Away from a whole multiple the window shows the page as the 4:3 rectangle in the
// middle, smoothed, with black bars: exactly, pixel for pixel, the page smoothed whole by
// the game's scaler, however the window came to be drawn (whole, or band by band).
void expectSmoothedExactly(const Shown& shown, int width, int height) {
    ASSERT_EQ(shown.window.width, width);
    ASSERT_EQ(shown.window.height, height);
    const int multiple = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
    const double fit = std::min(static_cast<double>(width) / kScreenWidth,
                                static_cast<double>(height) / kScreenHeight);
    const int w = static_cast<int>(std::lround(kScreenWidth * fit));
    const int h = static_cast<int>(std::lround(kScreenHeight * fit));
    const int left = (width - w) / 2, top = (height - h) / 2;
    std::vector<uint32_t> argb(kPixelsPerPage);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const auto& c = shown.page.rgb[shown.page.pixels[i]];
        argb[i] = 0xff000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    }
    SmoothScaler scaler(w, h, multiple);
    std::vector<uint32_t> want(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    scaler.scale(argb.data(), ScaledArea{0, 0, w, h}, want.data(), static_cast<std::size_t>(w));
    int lit = 0, wrongCount = 0;
    ScaledArea wrong{width, height, 0, 0};
    std::string first;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::array<uint8_t, 3> expected{0, 0, 0};
            if (x >= left && x < left + w && y >= top && y < top + h) {
                const uint32_t p =
                    want[static_cast<std::size_t>(y - top) * static_cast<std::size_t>(w) +
                         static_cast<std::size_t>(x - left)];
                expected = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                            static_cast<uint8_t>(p)};
            }
            if (windowColour(shown.window, x, y) != expected) {
                if (wrong.empty())
                    first = "first at " + std::to_string(x) + ", " + std::to_string(y);
                wrong.left = std::min(wrong.left, x);
                wrong.top = std::min(wrong.top, y);
                wrong.right = std::max(wrong.right, x + 1);
                wrong.bottom = std::max(wrong.bottom, y + 1);
                ++wrongCount;
            }
            lit += expected != std::array<uint8_t, 3>{0, 0, 0};
        }
    }
    EXPECT_EQ(wrongCount, 0) << "window pixels unlike the page smoothed, " << first
                             << ", all within columns " << wrong.left << ".." << wrong.right
                             << ", rows " << wrong.top << ".." << wrong.bottom;
    EXPECT_GT(lit, 1000) << "the crash screen should show more than a black page";
}

// A window made another size as soon as it opens: everything after (the ride, the crash,
// the crash screen's smoke) reaches it as bands of change, each smoothed and sent alone.
struct OddSize {
    const char* screen;
    int width, height;
};

void PrintTo(const OddSize& c, std::ostream* os) {
    *os << c.width << 'x' << c.height << " on " << c.screen;
}

class WindowAtAnOddSize : public testing::TestWithParam<OddSize> {};

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowAtAnOddSize,
    testing::Values(OddSize{"1280x1024", 1000, 750}, OddSize{"1280x1024", 1001, 699},
                    OddSize{"1920x1080", 1360, 765}, OddSize{"1920x1440", 1700, 1300}),
    [](const auto& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

TEST_P(WindowAtAnOddSize, ShowsBandByBandWhatAWholeRedrawWould) {
    const OddSize size = GetParam();
    Play play;
    play.screen = size.screen;
    play.first = "xdotool search --name 'MOXYL II' windowsize " + std::to_string(size.width) + " " +
                 std::to_string(size.height);
    Shown shown;
    ASSERT_TRUE(playInWindow(play, shown));
    expectSmoothedExactly(shown, size.width, size.height);
}

// Full screen on a 1920 x 1080 display, with a window manager and without one (a bare X
// server, where nothing answers a request for full screen): the X window itself covers
// the display, and shows the whole picture. F11 goes back to the window and comes again;
// the keys are pressed early, so that the crash after them reaches the window band by band.
struct FullScreen {
    const char* name;
    bool manager;
    const char* options;
    const char* keys;  // pressed in the window as soon as it is there ("" for none)
    bool full;         // full screen at the end
};

class WindowFullScreen : public testing::TestWithParam<FullScreen> {};

// The case by its name in ctest's listing, not as raw bytes.
void PrintTo(const FullScreen& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Desktops, WindowFullScreen,
    testing::Values(FullScreen{"BareXFromTheCommandLine", false, "--fullscreen", "", true},
                    FullScreen{"BareXByF11", false, "", "F11", true},
                    FullScreen{"BareXByAltEnterAndBack", false, "--fullscreen", "alt+Return",
                               false},
                    FullScreen{"BareXThereAndBackAndThere", false, "", "F11 F11 F11", true},
                    FullScreen{"ManagedFromTheCommandLine", true, "--fullscreen", "", true},
                    FullScreen{"ManagedThereAndBack", true, "", "F11 F11", false},
                    FullScreen{"ManagedBackFromFullScreen", true, "--fullscreen", "F11", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(WindowFullScreen, CoversTheDisplayWithTheWholePicture) {
    const FullScreen& c = GetParam();
    Play play;
    play.screen = "1920x1080";
    play.manager = c.manager;
    play.options = c.options;
    std::istringstream keys(c.keys);
    for (std::string key; keys >> key;) {
        play.first += "xdotool search --name 'MOXYL II' windowfocus key " + key + "; sleep 0.7\n";
    }
    Shown shown;
    ASSERT_TRUE(playInWindow(play, shown));
    if (c.full) {
        EXPECT_EQ(shown.geometry, "1920x1080+0+0");
        expectSmoothedExactly(shown, 1920, 1080);
    } else {
        EXPECT_EQ(shown.geometry.substr(0, 8), "800x600+") << shown.geometry;
        expectSharp(shown, 1);
    }
}

// --scale beyond the screen: the largest whole multiple that fits, and one line that says so.
// Nothing else reaches the terminal but the game's own lines (no sound card here: one line
// says so, and the sound library's own complaints stay out).
struct TooLarge {
    const char* screen;
    int scale;
    const char* note;
};

void PrintTo(const TooLarge& c, std::ostream* os) {
    *os << "--scale " << c.scale << " on " << c.screen;
}

class WindowScale : public testing::TestWithParam<TooLarge> {};

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowScale,
    testing::Values(
        TooLarge{"1280x1024", 2,
                 "moxyl: --scale 2 does not fit the screen's 1280 x 1024; using --scale 1\n"},
        TooLarge{"1920x1080", 3,
                 "moxyl: --scale 3 does not fit the screen's 1920 x 1080; using --scale 1\n"},
        TooLarge{"1800x1400", 3,
                 "moxyl: --scale 3 does not fit the screen's 1800 x 1400; using --scale 2\n"}),
    [](const auto& info) {
        return std::string(info.param.screen) + "Scale" + std::to_string(info.param.scale);
    });

TEST_P(WindowScale, KeepsTheWindowOnTheScreenAndSaysSo) {
    const TooLarge& c = GetParam();
    Play play;
    play.screen = c.screen;
    play.options = "--scale " + std::to_string(c.scale);
    Shown shown;
    ASSERT_TRUE(playInWindow(play, shown));
    const int fits = c.scale == 3 && std::string(c.screen) == "1800x1400" ? 2 : 1;
    expectSharp(shown, fits);
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(shown.geometry.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4)
        << shown.geometry;
    int screenWidth = 0, screenHeight = 0;
    ASSERT_EQ(std::sscanf(c.screen, "%dx%d", &screenWidth, &screenHeight), 2);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, screenWidth);
    EXPECT_LE(y + h, screenHeight);
    EXPECT_NE(shown.err.find(c.note), std::string::npos) << shown.err;
    // Under the sanitizers LeakSanitizer ends the program's output with the suppressions it
    // used (tests/lsan.supp): its own lines, not the game's.
    std::string err = shown.err;
    const std::size_t used = err.find("Suppressions used:");
    if (used != std::string::npos) err.erase(err.rfind("\n---", used) + 1);
    std::istringstream lines(err);
    int sound = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("moxyl: ", 0), 0u) << "a line not of the game's own: " << line;
        sound += line.find("sound") != std::string::npos;
    }
    EXPECT_LE(sound, 1) << shown.err;
}

// The window's icon is the desktop icon's drawing, pixel for pixel, as the window manager
// reads it (_NET_WM_ICON: width, height, then 0xAARRGGBB a pixel).
TEST(WindowIcon, IsTheBikeOfTheDesktopIcon) {
    Play play;
    play.then = "xprop -name 'MOXYL II' -notype -f _NET_WM_ICON 32c _NET_WM_ICON >extra.txt";
    Shown shown;
    ASSERT_TRUE(playInWindow(play, shown));
    const std::size_t equals = shown.extra.find('=');
    ASSERT_NE(equals, std::string::npos) << shown.extra;
    std::vector<uint32_t> words;
    std::string text = shown.extra.substr(equals + 1);
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text);
    for (unsigned long word; in >> word;) words.push_back(static_cast<uint32_t>(word));
    const std::vector<uint8_t> rgba = drawBikeIcon(64);
    ASSERT_EQ(words.size(), 2 + rgba.size() / 4);
    EXPECT_EQ(words[0], 64u);
    EXPECT_EQ(words[1], 64u);
    for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
        const uint32_t want = uint32_t{rgba[i * 4 + 3]} << 24 | uint32_t{rgba[i * 4]} << 16 |
                              uint32_t{rgba[i * 4 + 1]} << 8 | rgba[i * 4 + 2];
        ASSERT_EQ(words[2 + i], want) << "icon pixel " << i;
    }
}

// Without a sound card the sound is shut again once it fails to open: no thread of SDL's
// goes on looking for a card, and the game runs on one thread.
TEST(WindowWithoutSound, SaysSoOnceAndLeavesNoThreadBehind) {
    Play play;
    // $pid is the timeout that runs the game; the game is its child.
    play.then = "ls /proc/$(pgrep -P $pid)/task | wc -l >extra.txt";
    Shown shown;
    ASSERT_TRUE(playInWindow(play, shown));
    const std::size_t said = shown.err.find("moxyl: no sound");
    if (said == std::string::npos) GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(shown.err.find("moxyl: no sound", said + 1), std::string::npos) << shown.err;
    EXPECT_EQ(std::atoi(shown.extra.c_str()), 1) << "threads of the game";
}

}  // namespace

namespace {

// Watching in a window: the title names the recording, Space stops the replay where it
// is, Right speeds it up, the other keys never reach the game, Escape ends it, and the
// data files are as they were.
TEST(WatchInAWindow, PausesGoesFasterAndEndsAsThePlayerSays) {
    ASSERT_EQ(std::system("{ command -v Xvfb && command -v xdotool; } >/dev/null"), 0)
        << "Xvfb and xdotool are needed: scripts/install-deps.sh installs them";
    // A long recorded game, so that passes keep coming while the test looks.
    const std::string recording =
        std::string(MOXYL_SOURCE_DIR) + "/tests/scenario/replays/arcade_tricks.keys";
    GameFolder folder;
    folder.write("rqvtpz.ini", "2\r\n105\r\n");
    const std::string records = folder.read("bikehigh.sco");
    const std::string script =
        virtualDisplay("1280x1024") + shellQuote(MOXYL_BINARY) + " --watch " +
        shellQuote(recording) +
        " --trace trace.jsonl >stdout.txt 2>stderr.txt & pid=$!\n"
        "n=0; while [ ! -s trace.jsonl ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done\n"
        "sleep 0.3\n"
        "w=$(xdotool search --name 'MOXYL II' | head -1)\n"
        "xdotool getwindowname $w >title1.txt\n"
        "xdotool key --window $w space; sleep 0.3\n"
        "xdotool getwindowname $w >title2.txt; xwd -silent -id $w >paused.xwd\n"
        "wc -l <trace.jsonl >paused1.txt; sleep 0.5; wc -l <trace.jsonl >paused2.txt\n"
        "xdotool key --window $w space Right; sleep 0.3\n"
        "xdotool getwindowname $w >title3.txt; xwd -silent -id $w >fast.xwd\n"
        "xdotool key --window $w Left; sleep 0.3; xwd -silent -id $w >own.xwd\n"
        // Keys of the game: in a replay they must change nothing.
        "xdotool key --window $w Return b h q Return; sleep 0.3\n"
        "xdotool key --window $w Escape 2>/dev/null\n"
        "wait $pid; status=$?\n"
        "kill $xvfb; wait $xvfb\n"
        "exit $status\n";
    folder.write("watch.sh", script);
    int raw = std::system(("cd " + shellQuote(folder.path(".")) + " && sh watch.sh").c_str());
    ASSERT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << folder.read("stderr.txt");
    EXPECT_EQ(folder.read("title1.txt"), "MOXYL II - watching arcade_tricks.keys\n");
    EXPECT_EQ(folder.read("title2.txt"), "MOXYL II - watching arcade_tricks.keys (paused)\n");
    EXPECT_EQ(folder.read("title3.txt"), "MOXYL II - watching arcade_tricks.keys (2x)\n");
    EXPECT_EQ(folder.read("paused1.txt"), folder.read("paused2.txt"))
        << "the replay went on while paused";
    // The state is shown over the picture as well, for a full screen shows no title; at
    // the replay's own pace nothing is.
    const Notice paused({NoticeLine{"Paused \xC4 Space goes on"}}, NoticePlace::kTop);
    const Notice fast({NoticeLine{"2x \xC4 Left is slower"}}, NoticePlace::kTop);
    WindowDump pausedDump, fastDump, ownDump;
    std::string error;
    ASSERT_TRUE(readWindowDump(folder.read("paused.xwd"), pausedDump, error)) << error;
    ASSERT_TRUE(readWindowDump(folder.read("fast.xwd"), fastDump, error)) << error;
    ASSERT_TRUE(readWindowDump(folder.read("own.xwd"), ownDump, error)) << error;
    EXPECT_TRUE(framed(pausedDump, paused.box())) << "no notice while paused";
    EXPECT_TRUE(framed(fastDump, fast.box())) << "no notice at 2x";
    EXPECT_FALSE(framed(fastDump, paused.box()));
    EXPECT_FALSE(framed(ownDump, fast.box()) || framed(ownDump, paused.box()))
        << "a notice at the replay's own pace";
    EXPECT_NE(folder.read("stdout.txt").find("Thanks for riding"), std::string::npos);
    EXPECT_EQ(folder.read("bikehigh.sco"), records);

    // Every pass the window played is the pass the headless replay plays.
    EXPECT_EQ(folder.read("rqvtpz.ini"), "2\r\n105\r\n");
    GameFolder headless;
    headless.write("rqvtpz.ini", "2\r\n105\r\n");
    GameRun replayed = headless.run("", {"--watch", recording});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    std::string watched = folder.read("trace.jsonl");
    ASSERT_FALSE(watched.empty());
    EXPECT_EQ(headless.read("trace.jsonl").substr(0, watched.size()), watched);
}

}  // namespace

namespace {

// The window remembered in the user data folder (window.txt) from one game to the next.
// The ride of the day names its day in the window's title.
TEST(DailyInAWindow, TheTitleNamesTheDay) {
    ASSERT_EQ(std::system("{ command -v Xvfb && command -v xdotool; } >/dev/null"), 0)
        << "Xvfb and xdotool are needed: scripts/install-deps.sh installs them";
    GameFolder folder;
    const std::string script =
        virtualDisplay("1280x1024") + shellQuote(MOXYL_BINARY) +
        " --daily=2027-01-04 >stdout.txt 2>stderr.txt & pid=$!\n"
        "w=$(timeout 20 xdotool search --sync --name 'MOXYL II' | head -1)\n"
        "xdotool getwindowname $w >title.txt\n"
        "xdotool key --window $w Escape 2>/dev/null\n"
        "wait $pid; status=$?\n"
        "kill $xvfb; wait $xvfb\n"
        "exit $status\n";
    folder.write("daily.sh", script);
    int raw = std::system(("cd " + shellQuote(folder.path(".")) + " && sh daily.sh").c_str());
    ASSERT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << folder.read("stderr.txt");
    EXPECT_EQ(folder.read("title.txt"), "MOXYL II - ride of the day 2027-01-04\n");
}

class RememberedWindow : public testing::Test {
protected:
    RememberedWindow() : data_("window-data") {
        std::filesystem::create_directories(data_.path() / "moxyl");
    }
    // A game of the user data folder's; `then` as for Play.
    Play game(const std::string& options = "") const {
        Play play;
        play.before = "export XDG_DATA_HOME=" + shellQuote(data_.path().string());
        play.options = "--user-data " + options;
        return play;
    }
    std::string memoryFile() const { return (data_.path() / "moxyl" / "window.txt").string(); }
    void remember(const std::string& text) const {
        std::ofstream(memoryFile(), std::ios::binary) << text;
    }

    ScratchFolder data_;
};

// With a window manager, the window is put back where the player left it, at the size
// the player made it.
TEST_F(RememberedWindow, OpensWhereAndAsLargeAsItWasLeft) {
    Play first = game();
    first.manager = true;
    first.first = "w=$(xdotool search --name 'MOXYL II' | head -1); xdotool windowsize $w 1000 750; "
                  "sleep 0.5; xdotool windowmove $w 150 120; sleep 0.5";
    Shown left;
    ASSERT_TRUE(playInWindow(first, left));
    ASSERT_EQ(left.geometry.substr(0, 9), "1000x750+") << left.geometry;
    const std::string kept = readBytes(memoryFile());
    EXPECT_NE(kept.find("\nsize 1000 750\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\nfullscreen no\n"), std::string::npos) << kept;

    Play second = game();
    second.manager = true;
    Shown back;
    ASSERT_TRUE(playInWindow(second, back));
    EXPECT_EQ(back.geometry, left.geometry);
    expectSmoothedExactly(back, 1000, 750);
    EXPECT_EQ(readBytes(memoryFile()), kept);
}

// Left full screen, the next game starts full screen; --scale opens a window all the same,
// and leaves the window remembered as it then was.
TEST_F(RememberedWindow, StartsFullScreenWhenLeftSoUnlessScaleAsksForAWindow) {
    Play first = game();
    first.screen = "1920x1080";
    first.first = "xdotool search --name 'MOXYL II' windowfocus key F11; sleep 0.7";
    Shown left;
    ASSERT_TRUE(playInWindow(first, left));
    EXPECT_EQ(left.geometry, "1920x1080+0+0");
    const std::string kept = readBytes(memoryFile());
    EXPECT_NE(kept.find("\nfullscreen yes\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\nsize 800 600\n"), std::string::npos) << "the size as a window: " << kept;

    Play second = game();
    second.screen = "1920x1080";
    Shown full;
    ASSERT_TRUE(playInWindow(second, full));
    EXPECT_EQ(full.geometry, "1920x1080+0+0");
    expectSmoothedExactly(full, 1920, 1080);

    Play third = game("--scale 1");
    third.screen = "1920x1080";
    Shown window;
    ASSERT_TRUE(playInWindow(third, window));
    EXPECT_EQ(window.geometry.substr(0, 8), "800x600+") << window.geometry;
    EXPECT_NE(readBytes(memoryFile()).find("\nfullscreen no\n"), std::string::npos);
}

// A bad line is told with the file and the line, and the window opens as it would without it.
TEST_F(RememberedWindow, ABadLineIsToldAndTheRestStillCounts) {
    remember("size 1000 750\nposition 3000 3000\nfullscreen perhaps\n");
    Shown shown;
    ASSERT_TRUE(playInWindow(game(), shown));
    EXPECT_NE(shown.err.find("moxyl: " + memoryFile() + ":3: fullscreen is yes or no"),
              std::string::npos)
        << shown.err;
    // The place is off the display: the window is centred instead.
    EXPECT_EQ(shown.geometry, "1000x750+140+137");
    expectSmoothedExactly(shown, 1000, 750);
}

// The window manager holds the window to its smallest size, three quarters of the picture:
// the picture shown there is the page smoothed to 600 x 450.
TEST_F(RememberedWindow, IsNeverMadeSmallerThanTheTextCanBeRead) {
    Play play;
    play.manager = true;
    play.first = "w=$(xdotool search --name 'MOXYL II' | head -1); xdotool windowsize $w 300 900";
    Shown shown;
    ASSERT_TRUE(playInWindow(play, shown));
    EXPECT_EQ(shown.geometry.substr(0, 8), "600x900+") << shown.geometry;
    expectSmoothedExactly(shown, 600, 900);
}

// With whole pixels, full screen on 1920 x 1080 shows the page at its own size in the
// middle, pixel for pixel, with black around it.
TEST_F(RememberedWindow, WholePixelsFullScreenCentresTheLargestWholeMultiple) {
    remember("scaling whole\n");
    Play play = game("--fullscreen");
    play.screen = "1920x1080";
    Shown shown;
    ASSERT_TRUE(playInWindow(play, shown));
    EXPECT_EQ(shown.geometry, "1920x1080+0+0");
    ASSERT_EQ(shown.window.width, 1920);
    ASSERT_EQ(shown.window.height, 1080);
    const std::array<uint8_t, 3> black{0, 0, 0};
    int lit = 0;
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            const bool inside = x >= 560 && x < 1360 && y >= 240 && y < 840;
            const auto want = inside ? pageColour(shown.page, x - 560, y - 240) : black;
            ASSERT_EQ(windowColour(shown.window, x, y), want) << "window pixel " << x << ", " << y;
            lit += want != black;
        }
    }
    EXPECT_GT(lit, 1000) << "the crash screen should show more than a black page";
    EXPECT_NE(readBytes(memoryFile()).find("\nscaling whole\n"), std::string::npos);
}

// The title screen, left as it is: its blue words and its speed gauge stand still.
const std::string kTitle = "seed 1\nclock 43200\n";

// The readable view changes what the window shows, and nothing of what the game drew:
// the page of tick 400 is the same, byte for byte; the blue words are shown lifted; the
// gauge gets its marks.
TEST(WindowContrast, ChangesTheColoursShownAndNotThePage) {
    Play plain;
    plain.keys = kTitle;
    Play readable = plain;
    readable.options = "--contrast";
    Shown as, lifted;
    ASSERT_TRUE(playInWindow(plain, as));
    ASSERT_TRUE(playInWindow(readable, lifted));
    EXPECT_EQ(as.page.pixels, lifted.page.pixels) << "--shot saw the readable view";
    EXPECT_EQ(as.page.palette, lifted.page.palette);
    ASSERT_EQ(lifted.window.width, kScreenWidth);
    ASSERT_EQ(as.window.width, kScreenWidth);

    const Rgb6 blue = readableColour(1, Rgb6{0, 0, 42});
    const std::array<uint8_t, 3> liftedBlue{widenComponent(blue.r), widenComponent(blue.g),
                                            widenComponent(blue.b)};
    int blues = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (as.page.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] != 1) continue;
            ASSERT_EQ(windowColour(as.window, x, y), (std::array<uint8_t, 3>{0, 0, 170}))
                << x << ", " << y;
            ASSERT_EQ(windowColour(lifted.window, x, y), liftedBlue) << x << ", " << y;
            ++blues;
        }
    }
    EXPECT_GT(blues, 1000) << "the title's blue words";

    const std::array<uint8_t, 3> white{255, 255, 255}, black{0, 0, 0};
    for (int x : {353, 447}) {
        EXPECT_EQ(windowColour(lifted.window, x, 206), white) << "no mark at " << x;
        EXPECT_EQ(windowColour(as.window, x, 206), black) << "a mark without --contrast";
    }
}

// Played with the readable view, a game's trace and its screenshot are those of the
// same script played headless.
TEST(WindowContrast, LeavesTheTraceAndTheShotAsTheyAre) {
    GameFolder folder;
    Play play;
    play.folder = &folder;
    play.options = "--contrast --trace trace.jsonl";
    Shown shown;
    ASSERT_TRUE(playInWindow(play, shown));
    const std::string windowed = folder.read("trace.jsonl");

    GameFolder headless;
    GameRun run = headless.run(kCrash, {"--max-ticks", "600", "--shot", "t400:page.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(windowed, headless.read("trace.jsonl"));
    EXPECT_GT(std::count(windowed.begin(), windowed.end(), '\n'), 20);
    EXPECT_EQ(folder.read("page.png"), headless.read("page.png"));
}

// F12 writes the shown page, as --shot does, to shots/, says where on standard error and
// over the picture; a script's game goes on as it would.
TEST(WindowScreenshot, WritesTheShownPageAndSaysWhere) {
    GameFolder folder;
    Play play;
    play.folder = &folder;
    play.then = "w=$(xdotool search --name 'MOXYL II' | head -1); xdotool key --window $w F12; "
                "sleep 0.3; ls shots >extra.txt";
    Shown shown;
    ASSERT_TRUE(playInWindow(play, shown));
    std::string name = shown.extra;
    while (!name.empty() && name.back() == '\n') name.pop_back();
    ASSERT_TRUE(name.starts_with("moxyl-") && name.ends_with(".png") &&
                name.find('\n') == std::string::npos)
        << "shots/ holds: " << shown.extra;
    EXPECT_NE(shown.err.find("moxyl: screenshot saved to " + folder.path("shots/" + name)),
              std::string::npos)
        << shown.err;

    // The crash screen stands still from tick 400 on: the shot is that page.
    IndexedImage shot;
    std::string error;
    ASSERT_TRUE(readIndexedPng(folder.path("shots/" + name), shot, error)) << error;
    EXPECT_EQ(shot.width, kScreenWidth);
    EXPECT_EQ(shot.pixels, shown.page.pixels);
    EXPECT_EQ(shot.palette, shown.page.palette);

    const Notice said({NoticeLine{"Saved shots/" + name}}, NoticePlace::kTop);
    EXPECT_TRUE(framed(shown.window, said.box())) << "no note over the picture";
}

#ifdef MOXYL_WINDOW
// A game played by hand: F1 shows the help and stops the game's clock; the key that
// closes it, and F1, never reach the game; F12 while it shows writes the game's page,
// without the help. Each step writes "name value" lines to marks.txt.
TEST(HelpInAWindow, PausesTheGameAndNoKeyReachesIt) {
    ASSERT_EQ(std::system("{ command -v Xvfb && command -v xwd && command -v xdotool; } "
                          ">/dev/null"),
              0)
        << "Xvfb, xwd and xdotool are needed: scripts/install-deps.sh installs them";
    GameFolder folder;
    const std::string script = "set -u\n" + virtualDisplay("1024x768") + shellQuote(MOXYL_BINARY) +
                               R"( --trace trace.jsonl --record played.keys --max-ticks 20000 >stdout.txt 2>stderr.txt &
pid=$!
fail() { echo "$1" >failed.txt; kill $pid; kill $xvfb; exit 1; }
lines() { wc -l <trace.jsonl 2>/dev/null || echo 0; }
cpu() { awk '{ print $14 + $15 }' /proc/$pid/stat; }
mark() { echo "$1 $2" >>marks.txt; }
grow() {  # waits until the trace is $1 lines longer than $2 (at most 10 s)
  n=0; while [ $(lines) -lt $(($2 + $1)) ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done
}
settle() {  # waits until the trace has stood still for 0.3 s (at most 10 s)
  last=-1 still=0 n=0
  while [ $still -lt 3 ] && [ $n -lt 100 ]; do
    now=$(lines); if [ $now -eq $last ]; then still=$((still + 1)); else still=0; fi
    last=$now; sleep 0.1; n=$((n + 1))
  done
}
mark hz $(getconf CLK_TCK)
game=$(timeout 20 xdotool search --sync --name 'MOXYL II' | head -1)
[ -n "$game" ] || fail "no window"
xdotool windowfocus --sync $game
xdotool key Return; grow 10 0
[ $(lines) -ge 10 ] || fail "the game did not start"
xdotool key F1; settle
mark help-from $(lines); c=$(cpu); sleep 0.5; mark help-to $(lines); mark help-cpu $(($(cpu) - c))
xwd -silent -id $game >help.xwd
xdotool key F12; sleep 0.3
xdotool key x; grow 5 $(lines)
mark on $(lines)
xwd -silent -id $game >after.xwd
xdotool key Escape
wait $pid; status=$?
kill $xvfb; wait $xvfb
exit $status
)";
    folder.write("help.sh", script);
    int raw = std::system(("cd " + shellQuote(folder.path(".")) + " && sh help.sh").c_str());
    ASSERT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0)
        << folder.read("failed.txt") << folder.read("stderr.txt") << folder.read("xvfb.txt");

    std::map<std::string, long> m;
    {
        std::istringstream in(folder.read("marks.txt"));
        std::string name;
        long value = 0;
        while (in >> name >> value) m[name] = value;
    }
    ASSERT_TRUE(m.contains("on")) << folder.read("marks.txt");
    EXPECT_EQ(m["help-to"], m["help-from"]) << "passes were played while the help showed";
    EXPECT_LT(m["help-cpu"], m["hz"] / 10) << "processor ticks in half a second of help";
    EXPECT_GE(m["on"], m["help-to"] + 5) << "the game did not go on after a key";

    // The clock stood still: no pass took more retraces than a pass takes.
    std::istringstream trace(folder.read("trace.jsonl"));
    long lastTick = -1;
    for (std::string line; std::getline(trace, line);) {
        const long tick = nlohmann::json::parse(line).at("tick");
        if (lastTick >= 0) EXPECT_LE(tick - lastTick, 6);
        lastTick = tick;
    }
    // Only the game's own keys were played, and the game is the one its recording plays.
    EXPECT_EQ(recordedKeys(folder.read("played.keys")), (std::vector<std::string>{"enter", "esc"}))
        << folder.read("played.keys");
    expectReplaysToTheSameGame(folder);

    // The help over the picture while it showed, and the picture alone after.
    WindowDump help, after;
    std::string error;
    ASSERT_TRUE(readWindowDump(folder.read("help.xwd"), help, error)) << error;
    ASSERT_TRUE(readWindowDump(folder.read("after.xwd"), after, error)) << error;
    ASSERT_EQ(help.width, kScreenWidth);
    const Notice shownHelp = helpNotice(helpRows(defaultKeyboard(), defaultControllerMap()));
    EXPECT_TRUE(framed(help, shownHelp.box())) << "no help in the window";
    EXPECT_FALSE(framed(after, shownHelp.box())) << "the help stayed after the game went on";

    // F12 while the help showed: the game's page, as the window shows it outside the help.
    const std::string err = folder.read("stderr.txt");
    const std::string said = "moxyl: screenshot saved to ";
    const std::size_t at = err.find(said);
    ASSERT_NE(at, std::string::npos) << err;
    const std::string file = err.substr(at + said.size(), err.find('\n', at) - at - said.size());
    IndexedImage shot;
    ASSERT_TRUE(readIndexedPng(file, shot, error)) << file << ": " << error;
    const NoticeBox box = shownHelp.box();
    // Under the help, where the window shows its words, the shot shows the game's page.
    const std::array<uint8_t, 3> white{255, 255, 255}, yellow{255, 255, 85};
    int inked = 0, inkedInShot = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const auto& colour = shot.rgb[shot.pixels[static_cast<std::size_t>(y * kScreenWidth + x)]];
            const bool underHelp = x >= box.left && x < box.left + box.width && y >= box.top &&
                                   y < box.top + box.height;
            if (!underHelp) {
                ASSERT_EQ(windowColour(help, x, y), colour) << x << ", " << y;
            } else if (windowColour(help, x, y) == white || windowColour(help, x, y) == yellow) {
                ++inked;
                inkedInShot += windowColour(help, x, y) == colour;
            }
        }
    }
    EXPECT_GT(inked, 5000) << "the help's words";
    EXPECT_LT(inkedInShot, inked / 10) << "the help is in the screenshot";
}

// The help lists the keys of the player's keyboard.txt: here a wider column of keys that
// play, and so a wider help than the default keys give.
TEST(HelpInAWindow, ShowsTheKeysOfThePlayersKeyboardMap) {
    ASSERT_EQ(std::system("{ command -v Xvfb && command -v xwd && command -v xdotool; } "
                          ">/dev/null"),
              0)
        << "Xvfb, xwd and xdotool are needed: scripts/install-deps.sh installs them";
    GameFolder folder;
    const std::string map = "w = enter\nx = enter\ny = enter\nz = enter\n1 = enter\nb = none\n";
    folder.write("keyboard.txt", map);
    const HandPlay played = playByHand(folder, "", R"(
sleep 0.5; xdotool key F1; sleep 0.7
xwd -silent -id $game >help.xwd
xdotool key space; sleep 0.3; xdotool key Escape)");
    ASSERT_EQ(played.status, 0) << played.why;
    WindowDump help;
    std::string error;
    ASSERT_TRUE(readWindowDump(folder.read("help.xwd"), help, error)) << error;
    const KeyboardMap mine{{{"w", "\r"}, {"x", "\r"}, {"y", "\r"}, {"z", "\r"}, {"1", "\r"},
                            {"b", ""}}};
    const NoticeBox shown = helpNotice(helpRows(keyboardKeys(mine), defaultControllerMap())).box();
    const NoticeBox usual =
        helpNotice(helpRows(defaultKeyboard(), defaultControllerMap())).box();
    ASSERT_NE(shown.width, usual.width) << "the map does not widen the help";
    EXPECT_TRUE(framed(help, shown)) << "no help of the player's keys in the window";
    EXPECT_FALSE(framed(help, usual)) << "the help of the default keys in the window";
}
#endif

}  // namespace
