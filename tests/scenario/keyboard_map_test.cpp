// The player's keyboard map as the real program plays it: keyboard.txt in the folder it
// plays in (the user data folder with --user-data), read when a window opens. In a real
// window a mapped key reaches the game as its game key, and the recording holds the game
// key; a bad line is one message, and the default keys play.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scenario/harness.h"

namespace {

// moxyl with `args` in `folder`, in a window of SDL's dummy video driver (no display
// needed), a script playing: the map is read, and its words said, all the same.
Outcome runWithDummyWindow(GameFolder& folder, const std::string& env, const std::string& args) {
    folder.write("play.keys", "seed 1\nclock 43200\nt5 enter\n");
    return runIn(folder.path("."), env + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                       shellQuote(MOXYL_BINARY) +
                                       " --script play.keys --max-ticks 20 " + args);
}

const std::string kBadMap = "z = h\nx = stand\n";

std::string badMapMessage(const std::string& shown) {
    return "moxyl: " + shown +
           ":2: unknown game key 'stand' (game keys are named as in key scripts: space, enter, "
           "esc, backspace, tab, up, down, left, right, f1 to f10, one printable character, "
           "chr:N, ext:N; or none); the keyboard keeps its default keys\n";
}

TEST(KeyboardMapFile, ABadLineIsOneMessageThatNamesTheFileAndTheLine) {
    GameFolder folder;
    folder.write("keyboard.txt", kBadMap);
    Outcome ran = runWithDummyWindow(folder, "", "");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, badMapMessage("keyboard.txt") + "moxyl: stopped after 20 retraces\n");
    // A good file, or none, says nothing; headless, none is read.
    folder.write("keyboard.txt", "# mine\nz = h\nh = none\n");
    EXPECT_EQ(runWithDummyWindow(folder, "", "").err, "moxyl: stopped after 20 retraces\n");
    folder.write("keyboard.txt", kBadMap);
    EXPECT_EQ(runWithDummyWindow(folder, "", "--headless").err,
              "moxyl: stopped after 20 retraces\n");
}

TEST(KeyboardMapFile, IsReadFromTheUserDataFolderWithUserData) {
    GameFolder folder(false);
    std::filesystem::create_directories(folder.path("data/moxyl"));
    folder.write("data/moxyl/keyboard.txt", kBadMap);
    folder.write("keyboard.txt", "not read: the game plays in the user data folder\n");
    const std::string data = std::filesystem::canonical(folder.path("data")).string();
    Outcome ran = runWithDummyWindow(folder, "XDG_DATA_HOME=" + shellQuote(data), "--user-data");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err,
              badMapMessage(data + "/moxyl/keyboard.txt") + "moxyl: stopped after 20 retraces\n");
}

#ifdef MOXYL_WINDOW
// A game played by hand in a window on a virtual display: W plays (Enter), K rolls (H),
// B is unbound, Y types itself, X leaves (Esc). The recording holds the game's keys, and
// replays to the same game.
TEST(KeyboardMapInAWindow, MappedKeysReachTheGameAsTheirGameKeys) {
    ASSERT_EQ(std::system("{ command -v Xvfb && command -v xdotool; } >/dev/null"), 0)
        << "Xvfb and xdotool are needed: scripts/install-deps.sh installs them";
    GameFolder folder;
    folder.write("keyboard.txt", "w = enter   # plays\nk = h\nb = none\nx = esc\n");
    const HandPlay played = playByHand(folder, "--trace trace.jsonl --record played.keys", R"(
grow() {  # waits until the trace is $1 lines longer than $2 (at most 10 s)
  n=0; while [ $(lines) -lt $(($2 + $1)) ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done
}
xdotool key w; grow 10 0
[ $(lines) -ge 10 ] || fail "W did not start the game"
for key in b k K y; do xdotool key $key; sleep 0.2; done
xdotool key x)");
    ASSERT_EQ(played.status, 0) << played.why;
    // No word from the game about its map (a sanitized build adds a report of its own).
    EXPECT_EQ(folder.read("stderr.txt").find("moxyl:"), std::string::npos)
        << folder.read("stderr.txt");

    EXPECT_EQ(recordedKeys(folder.read("played.keys")),
              (std::vector<std::string>{"enter", "h", "H", "y", "esc"}))
        << folder.read("played.keys");
    expectReplaysToTheSameGame(folder);
}

// On an AZERTY keyboard the keys are mapped as they are typed: the key where QWERTY has Q
// types "a" there, which the map makes the game's Q; AZERTY's own Q is unbound, and its
// comma is the game's M. The keys are pressed by their place on the keyboard (X keycodes).
TEST(KeyboardMapInAWindow, OnAnAzertyKeyboardTheKeysAreMappedAsTyped) {
    ASSERT_EQ(std::system("{ command -v Xvfb && command -v xdotool && command -v setxkbmap; } "
                          ">/dev/null"),
              0)
        << "Xvfb, xdotool and setxkbmap are needed: scripts/install-deps.sh installs them";
    GameFolder folder;
    folder.write("keyboard.txt", "a = q\nq = none\n, = m\n");
    const HandPlay played =
        playByHand(folder, "--record played.keys --trace trace.jsonl", R"(
press() { xdotool keydown $1 keyup $1; sleep 0.3; }
press 36  # Return
n=0; while [ $(lines) -lt 10 ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done
[ $(lines) -ge 10 ] || fail "Return did not start the game"
press 24  # where QWERTY has Q: AZERTY's A
press 38  # where QWERTY has A: AZERTY's Q
press 58  # where QWERTY has M: AZERTY's comma
# Escape until the game ends: a screen that waits for a key may take the first.
n=0; while kill -0 $pid 2>/dev/null && [ $n -lt 10 ]; do xdotool key Escape; sleep 0.5; n=$((n + 1)); done)",
                   "setxkbmap fr || { echo 'no AZERTY layout' >failed.txt; exit 1; }");
    ASSERT_EQ(played.status, 0) << played.why;
    std::vector<std::string> keys = recordedKeys(folder.read("played.keys"));
    ASSERT_GE(keys.size(), 4u) << folder.read("played.keys");
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 3),
              (std::vector<std::string>{"enter", "q", "m"}))
        << folder.read("played.keys");
    for (std::size_t i = 3; i < keys.size(); ++i) EXPECT_EQ(keys[i], "esc") << i;
}
#endif

}  // namespace
