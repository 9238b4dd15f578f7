// Screenshots by key: the folder made where it is missing, a name for each moment that
// never replaces an earlier shot, and the cause when one cannot be written.
#include "app/shots_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness/screenshot.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(ShotsFolder, MakesTheFolderAndNeverWritesOverAShot) {
    ScratchFolder scratch("shots");
    const std::string folder = (scratch.path() / "deep" / "shots").string();
    std::vector<uint8_t> page(kPixelsPerPage, 0);
    page[1234] = 15;
    std::array<Rgb6, 256> palette{};
    palette[15] = {63, 63, 63};

    SavedShot first = saveShotIn(folder, "20270101-120000", page, palette, writeIndexedPng);
    ASSERT_TRUE(first.saved) << first.error;
    EXPECT_EQ(first.path, folder + "/moxyl-20270101-120000.png");
    SavedShot second = saveShotIn(folder, "20270101-120000", page, palette, writeIndexedPng);
    ASSERT_TRUE(second.saved) << second.error;
    EXPECT_EQ(second.path, folder + "/moxyl-20270101-120000-2.png");

    // As --shot writes it: the page's own indices and the colour registers.
    IndexedImage image;
    std::string error;
    ASSERT_TRUE(readIndexedPng(first.path, image, error)) << error;
    EXPECT_EQ(image.pixels, page);
    EXPECT_EQ(image.palette[15], palette[15]);
}

TEST(ShotsFolder, SaysWhyWhenItCannotWrite) {
    ScratchFolder scratch("shots");
    const std::string file = (scratch.path() / "shots").string();
    std::ofstream(file) << "a file where the folder would be";
    std::vector<uint8_t> page(kPixelsPerPage, 0);
    SavedShot shot = saveShotIn(file, "20270101-120000", page, {}, writeIndexedPng);
    EXPECT_FALSE(shot.saved);
    EXPECT_EQ(shot.path, file);
    EXPECT_FALSE(shot.error.empty());

    // A writer that fails: its cause, and the name it was given.
    auto refuse = [](const std::string&, const std::vector<uint8_t>&, const std::array<Rgb6, 256>&,
                     std::string& error) {
        error = "disk full";
        return false;
    };
    const std::string folder = (scratch.path() / "other").string();
    shot = saveShotIn(folder, "20270101-120000", page, {}, refuse);
    EXPECT_FALSE(shot.saved);
    EXPECT_EQ(shot.error, "disk full");
    EXPECT_EQ(shot.path, folder + "/moxyl-20270101-120000.png");
}

TEST(ShotsFolder, StampsTheLocalDateAndTime) {
    const std::string stamp = shotStamp();
    ASSERT_EQ(stamp.size(), 15u) << stamp;
    EXPECT_EQ(stamp[8], '-');
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        if (i != 8) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
    }
}

}  // namespace
