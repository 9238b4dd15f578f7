// The files the harness writes as it goes: a recording in runs/ is its owner's alone.
#include "harness/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class OutputFileCreate : public testing::TestWithParam<mode_t> {
protected:
    void TearDown() override { ::umask(umaskBefore_); }
    // One call sets 022 and returns the mask it replaces. Members initialise in declaration order,
    // so this must stay above the folder, which is then made under 022 and not under the mask
    // being tested.
    mode_t umaskBefore_ = ::umask(022);
    ScratchFolder folder{"output"};
    std::string path = (folder.path() / "run-20260101-120000-01.keys").string();
};

// Mode 0600 whatever the umask: none, the usual, one that takes the owner's write too.
TEST_P(OutputFileCreate, MakesTheFileTheOwnersAloneWhateverTheUmask) {
    ::umask(GetParam());
    OutputFile out;
    std::string error;
    // Starts as the opposite of the expected answer, so the check below fails unless create sets
    // it.
    bool taken = true;
    ASSERT_TRUE(out.create(path, "seed 1\n", error, taken)) << error;
    EXPECT_FALSE(taken);
    ASSERT_TRUE(out.write("clock 2\n", error)) << error;
    ASSERT_TRUE(out.close(error)) << error;
    EXPECT_EQ(readBytes(path), "seed 1\nclock 2\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "a temporary file was left beside it";
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600))
        << "mode " << std::oct << static_cast<int>(fs::status(path).permissions());
}

// With 0277, a file opened with mode 0600 gets 0600 & ~0277 = 0400, so the mode passed at creation
// is not enough to reach 0600.
INSTANTIATE_TEST_SUITE_P(Umasks, OutputFileCreate, testing::Values(0, 022, 077, 0277));

TEST(OutputFile, CreateNeverTakesAFileThatIsThere) {
    ScratchFolder folder{"output"};
    const std::string path = (folder.path() / "run.keys").string();
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // create runs.
    std::ofstream(path) << "another program's";
    // Differs from 0600, so a create that changed the existing file's mode would show in the last
    // check.
    fs::permissions(path, fs::perms(0644));
    OutputFile out;
    std::string error;
    bool taken = false;
    EXPECT_FALSE(out.create(path, "seed 1\n", error, taken));
    EXPECT_TRUE(taken);
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(readBytes(path), "another program's");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));
}

}  // namespace
