// The real program in a real window on a virtual display (Xvfb): what the window
// shows is the page the game drew, pixel for pixel at a whole multiple, and smoothed
// into 4:3 with black bars at any other size. The window is read back with xwd.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "harness/screenshot.h"
#include "scenario/harness.h"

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
};

// Plays kCrash in a window on a virtual screen of `screen` ("WxH"), writes the page of
// tick 400 as a screenshot, resizes the window to `resize` ("W H") if given, and dumps
// the window half a second later. `renderer` is SDL_RENDER_DRIVER for the game, or empty
// for the game's own choice.
bool showInWindow(const std::string& renderer, const std::string& screen,
                  const std::string& options, const std::string& resize, Shown& shown) {
    if (std::system("{ command -v Xvfb && command -v xwd && command -v xdotool; } >/dev/null") !=
        0) {
        ADD_FAILURE() << "Xvfb, xwd and xdotool are needed: scripts/install-deps.sh installs them";
        return false;
    }
    GameFolder folder;
    folder.write("crash.keys", kCrash);
    // Xvfb picks a free display itself and names it on descriptor 3, so that tests
    // running side by side never reach for the same one.
    const std::string script =
        "Xvfb -displayfd 3 -nolisten tcp -screen 0 " + screen +
        "x24 3>display.txt 2>xvfb.txt & xvfb=$!\n"
        "n=0; while [ ! -s display.txt ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done\n"
        "export DISPLAY=:$(cat display.txt)\n" +
        (renderer.empty() ? std::string("unset SDL_RENDER_DRIVER\n")
                          : "export SDL_RENDER_DRIVER=" + shellQuote(renderer) + "\n") +
        shellQuote(MOXYL_BINARY) + " --script crash.keys --shot t400:page.png --max-ticks 600 " +
        options +
        " >stdout.txt 2>stderr.txt & pid=$!\n"
        "n=0; while [ ! -s page.png ] && kill -0 $pid 2>/dev/null && [ $n -lt 600 ]; do sleep "
        "0.05; n=$((n + 1)); done\n" +
        (resize.empty() ? "" : "xdotool search --name 'MOXYL II' windowsize " + resize + "\n") +
        "sleep 0.5; xwd -silent -name 'MOXYL II' >window.xwd\n"
        "wait $pid; status=$?\n"
        "kill $xvfb; wait $xvfb\n"
        "exit $status\n";
    folder.write("window.sh", script);
    const std::string command = "cd " + shellQuote(folder.path(".")) + " && sh window.sh";
    int raw = std::system(command.c_str());
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    EXPECT_EQ(status, 0) << folder.read("stderr.txt") << folder.read("xvfb.txt");
    std::string error;
    if (!readIndexedPng(folder.path("page.png"), shown.page, error)) {
        ADD_FAILURE() << error << "\n" << folder.read("stderr.txt");
        return false;
    }
    if (!readWindowDump(folder.read("window.xwd"), shown.window, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    return status == 0;
}

std::array<uint8_t, 3> pageColour(const IndexedImage& page, int x, int y) {
    return page
        .rgb[page.pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)]];
}

std::array<uint8_t, 3> windowColour(const WindowDump& window, int x, int y) {
    return window.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(window.width) +
                      static_cast<std::size_t>(x)];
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
        "Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>display.txt 2>xvfb.txt & "
        "xvfb=$!\n"
        "n=0; while [ ! -s display.txt ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done\n"
        "export DISPLAY=:$(cat display.txt)\n" +
        shellQuote(MOXYL_BINARY) + " --watch " + shellQuote(recording) +
        " --trace trace.jsonl >stdout.txt 2>stderr.txt & pid=$!\n"
        "n=0; while [ ! -s trace.jsonl ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done\n"
        "sleep 0.3\n"
        "w=$(xdotool search --name 'MOXYL II' | head -1)\n"
        "xdotool getwindowname $w >title1.txt\n"
        "xdotool key --window $w space; sleep 0.3\n"
        "xdotool getwindowname $w >title2.txt\n"
        "wc -l <trace.jsonl >paused1.txt; sleep 0.5; wc -l <trace.jsonl >paused2.txt\n"
        "xdotool key --window $w space Right; sleep 0.3\n"
        "xdotool getwindowname $w >title3.txt\n"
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
