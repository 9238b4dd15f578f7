// Where the user data folder is, from the environment, and what is refused.
#include <gtest/gtest.h>

#include "app/user_data.h"

namespace {

// The environment's two values are passed in as plain arguments, so no test has to change the real
// environment; a null pointer stands for an unset variable. This helper folds both outcomes of
// userDataFolder into one string, and its "error: " prefix makes an unexpected refusal readable in
// a failed comparison. The error tests call the function directly, and the last test turns to the
// file names given on the command line.
std::string folder(const char* xdg, const char* home) {
    std::string error;
    std::optional<std::string> f = userDataFolder(xdg, home, error);
    return f ? *f : "error: " + error;
}

TEST(UserDataFolder, AnAbsoluteXdgDataHomeIsTaken) {
    EXPECT_EQ(folder("/data/me", "/home/me"), "/data/me/moxyl");
    // A slash at the end must not be doubled when the folder name is added.
    EXPECT_EQ(folder("/data/me/", "/home/me"), "/data/me/moxyl");
    // HOME is not needed then.
    EXPECT_EQ(folder("/data/me", nullptr), "/data/me/moxyl");
}

TEST(UserDataFolder, WithoutAnAbsoluteXdgDataHomeItIsUnderHome) {
    EXPECT_EQ(folder(nullptr, "/home/me"), "/home/me/.local/share/moxyl");
    // Empty or relative: ignored, as the XDG rules ask.
    EXPECT_EQ(folder("", "/home/me"), "/home/me/.local/share/moxyl");
    EXPECT_EQ(folder("data", "/home/me"), "/home/me/.local/share/moxyl");
    EXPECT_EQ(folder("./../etc", "/home/me/"), "/home/me/.local/share/moxyl");
}

TEST(UserDataFolder, NoUsableHomeIsAnErrorThatSaysSo) {
    // The cast gives the three entries one type; with a bare nullptr the type of the list could
    // not be deduced. When printing, null is replaced by a word because streaming a null char
    // pointer is undefined.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        std::string error;
        EXPECT_FALSE(userDataFolder(nullptr, home, error)) << (home ? home : "(unset)");
        EXPECT_NE(error.find("HOME"), std::string::npos) << error;
    }
    std::string error;
    // A relative first value is ignored and so does not make up for the missing HOME.
    EXPECT_FALSE(userDataFolder("relative", nullptr, error));
    EXPECT_NE(error.find("HOME is not set"), std::string::npos) << error;
}

}  // namespace
