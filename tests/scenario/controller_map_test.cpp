// The player's controller map as the real program reads it: controller.txt in the folder
// it plays in (the user data folder with --user-data), read when a window opens. A bad
// line is one message on standard error, and the game plays on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "scenario/harness.h"

namespace {

struct Ran {
    int status = -1;
    std::string err;
};

// moxyl with `args` in `folder`, in a window of SDL's dummy video driver (no display
// needed) unless the arguments say --headless, with `env` before it.
Ran runIn(GameFolder& folder, const std::string& env, const std::string& args) {
    folder.write("play.keys", "seed 1\nclock 43200\nt5 enter\n");
    const std::string command = "cd " + shellQuote(folder.path(".")) + " && " + env +
                                " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                shellQuote(MOXYL_BINARY) + " --script play.keys --max-ticks 20 " +
                                args + " >stdout.txt 2>stderr.txt";
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.read("stderr.txt")};
}

const std::string kBadMap = "a = space\nb = brake\n";

std::string badMapMessage(const std::string& path) {
    return "moxyl: " + path +
           ":2: unknown key 'brake' (keys are named as in key scripts: space, enter, esc, "
           "backspace, tab, up, down, left, right, f1 to f10, one printable character, chr:N, "
           "ext:N; or none); game controllers keep their default keys\n";
}

TEST(ControllerMapFile, ABadLineIsOneMessageThatNamesTheFileAndTheGamePlaysOn) {
    GameFolder folder;
    folder.write("controller.txt", kBadMap);
    Ran ran = runIn(folder, "", "");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, badMapMessage(std::filesystem::canonical(folder.path("controller.txt"))) +
                           "moxyl: stopped after 20 retraces\n");
}

TEST(ControllerMapFile, AGoodFileOrNoneSaysNothing) {
    GameFolder folder;
    Ran ran = runIn(folder, "", "");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "moxyl: stopped after 20 retraces\n");
    folder.write("controller.txt", "# mine\na = b\nb = space\n");
    ran = runIn(folder, "", "");
    EXPECT_EQ(ran.err, "moxyl: stopped after 20 retraces\n");
}

TEST(ControllerMapFile, IsReadFromTheUserDataFolderWithUserData) {
    GameFolder folder(false);
    std::filesystem::create_directories(folder.path("data/moxyl"));
    folder.write("data/moxyl/controller.txt", kBadMap);
    folder.write("controller.txt", "not read: the game plays in the user data folder\n");
    const std::string data = std::filesystem::canonical(folder.path("data")).string();
    Ran ran = runIn(folder, "XDG_DATA_HOME=" + shellQuote(data), "--user-data");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err,
              badMapMessage(data + "/moxyl/controller.txt") + "moxyl: stopped after 20 retraces\n");
}

TEST(ControllerMapFile, HeadlessNoControllerFileIsRead) {
    GameFolder folder;
    folder.write("controller.txt", kBadMap);
    Ran ran = runIn(folder, "", "--headless");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "moxyl: stopped after 20 retraces\n");
}

}  // namespace
