// Turning palette pages into display pixels, in the two byte orders the displays take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gfx/present.h"
#include "gfx/screenshot.h"

namespace {

// Every register gets its own components, so that each 6-bit value 0..63
// appears in every channel and no two channels of a register agree.
std::array<Rgb6, 256> everyComponent() {
    std::array<Rgb6, 256> palette{};
    for (int i = 0; i < 256; ++i) {
        palette[i] = Rgb6{static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i + 21) % 64),
                          static_cast<uint8_t>((i + 42) % 64)};
    }
    return palette;
}

TEST(Present, ArgbWordsHoldRedGreenBlueFromTheTopByteDown) {
    auto palette = everyComponent();
    auto colours = argbColours(palette);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(colours[i] >> 24, 0xffu);
        EXPECT_EQ((colours[i] >> 16) & 0xff, widenComponent(palette[i].r));
        EXPECT_EQ((colours[i] >> 8) & 0xff, widenComponent(palette[i].g));
        EXPECT_EQ(colours[i] & 0xff, widenComponent(palette[i].b));
    }
}

TEST(Present, RgbaWordsLieInMemoryAsRedGreenBlueAlphaBytes) {
    auto palette = everyComponent();
    auto colours = rgbaColours(palette);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        uint8_t bytes[4];
        std::memcpy(bytes, &colours[i], 4);
        // The browser build runs little-endian; so do the machines the tests run on.
        EXPECT_EQ(bytes[0], widenComponent(palette[i].r));
        EXPECT_EQ(bytes[1], widenComponent(palette[i].g));
        EXPECT_EQ(bytes[2], widenComponent(palette[i].b));
        EXPECT_EQ(bytes[3], 0xff);
    }
}

TEST(Present, EveryPixelOfThePageTakesItsRegistersColour) {
    std::vector<uint8_t> page(kPixelsPerPage);
    for (int i = 0; i < kPixelsPerPage; ++i) page[i] = static_cast<uint8_t>((i * 7 + i / kScreenWidth) & 0xff);
    auto colours = rgbaColours(everyComponent());
    std::vector<uint32_t> out(kPixelsPerPage, 0);
    pageToArgb(page, colours, out.data());
    for (int i : {0, 1, kScreenWidth - 1, kScreenWidth, kPixelsPerPage / 2, kPixelsPerPage - 1}) {
        EXPECT_EQ(out[i], colours[page[i]]) << "pixel " << i;
    }
    for (int i = 0; i < kPixelsPerPage; ++i) {
        if (out[i] != colours[page[i]]) {
            ADD_FAILURE() << "pixel " << i << " differs";
            break;
        }
    }
}

}  // namespace

namespace {

// Only the rows that differ from the last converted page are converted; the
// result is the same picture as converting the whole page.
TEST(Present, ChangedRowsGiveTheSamePictureAsTheWholePage) {
    auto colours = argbColours(everyComponent());
    std::vector<uint8_t> before(kPixelsPerPage);
    for (int i = 0; i < kPixelsPerPage; ++i) before[i] = static_cast<uint8_t>(i % 251);
    std::vector<uint32_t> out(kPixelsPerPage);
    pageToArgb(before, colours, out.data());
    std::vector<uint8_t> shown = before;

    std::vector<uint8_t> after = before;
    for (int y : {5, 7, 599}) after[static_cast<std::size_t>(y) * kScreenWidth + 13] ^= 0x5a;
    after[kScreenWidth * 7 + kScreenWidth - 1] = 3;  // the last pixel of a row counts too
    RowSpan span = convertChangedRows(after, shown, colours, out.data());
    EXPECT_EQ(span.first, 5);
    EXPECT_EQ(span.end, 600);
    EXPECT_EQ(shown, after);
    std::vector<uint32_t> whole(kPixelsPerPage);
    pageToArgb(after, colours, whole.data());
    EXPECT_TRUE(out == whole) << "the converted rows differ from a whole conversion";

    // Nothing changed since: nothing to convert, and nothing written.
    std::vector<uint32_t> untouched(kPixelsPerPage, 0x12345678u);
    span = convertChangedRows(after, shown, colours, untouched.data());
    EXPECT_TRUE(span.empty());
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](uint32_t p) { return p == 0x12345678u; }));

    // A change in the first row alone.
    after[0] = static_cast<uint8_t>(after[0] + 1);
    span = convertChangedRows(after, shown, colours, untouched.data());
    EXPECT_EQ(span.first, 0);
    EXPECT_EQ(span.end, 1);
    EXPECT_EQ(untouched[0], colours[after[0]]);
    EXPECT_EQ(untouched[kScreenWidth], 0x12345678u);
}

}  // namespace

namespace {

// A colour register that changes recolours the rows that show it, and only those.
TEST(Present, ARecolouredRegisterConvertsTheRowsThatShowIt) {
    auto palette = everyComponent();
    auto colours = argbColours(palette);
    std::vector<uint8_t> page(kPixelsPerPage, 0);
    page[static_cast<std::size_t>(100) * kScreenWidth + 400] = 11;
    page[static_cast<std::size_t>(140) * kScreenWidth + kScreenWidth - 1] = 11;
    page[static_cast<std::size_t>(300) * kScreenWidth + 5] = 47;
    std::vector<uint8_t> shown = page;
    std::vector<uint32_t> out(kPixelsPerPage, 0x12345678u);

    palette[11] = Rgb6{1, 2, 3};
    colours = argbColours(palette);
    std::array<bool, 256> recoloured{};
    recoloured[11] = true;
    RowSpan span = convertChangedRows(page, shown, colours, out.data(), &recoloured);
    EXPECT_EQ(span.first, 100);
    EXPECT_EQ(span.end, 141);
    for (int y : {100, 140}) {
        for (int x = 0; x < kScreenWidth; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
            ASSERT_EQ(out[i], colours[page[i]]) << x << ", " << y;
        }
    }
    // Rows in the span without the register, and the row of another register, are left alone.
    EXPECT_EQ(out[static_cast<std::size_t>(120) * kScreenWidth], 0x12345678u);
    EXPECT_EQ(out[static_cast<std::size_t>(300) * kScreenWidth + 5], 0x12345678u);
    EXPECT_EQ(shown, page);

    // Black recoloured: every row shows it.
    recoloured = {};
    recoloured[0] = true;
    span = convertChangedRows(page, shown, colours, out.data(), &recoloured);
    EXPECT_EQ(span.first, 0);
    EXPECT_EQ(span.end, kScreenHeight);
    EXPECT_EQ(out[static_cast<std::size_t>(120) * kScreenWidth], colours[0]);
}

}  // namespace
