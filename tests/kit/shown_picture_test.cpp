// The window's picture kept up to date by converting only what changed.
#include "kit/shown_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kit/contrast.h"
#include "kit/present.h"

namespace {

std::size_t at(int x, int y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
}

// The picture's 800 x 600 words, row by row, wherever it keeps them.
std::vector<uint32_t> pictureOf(const ShownPicture& picture) {
    std::vector<uint32_t> words(kPixelsPerPage);
    for (int y = 0; y < kScreenHeight; ++y)
        std::copy_n(picture.pixels() + static_cast<std::size_t>(y) * picture.pitch(), kScreenWidth,
                    words.begin() + static_cast<std::ptrdiff_t>(at(0, y)));
    return words;
}

// The picture must always be the shown page through the palette, as a whole conversion gives it.
void expectWholeConversion(const ShownPicture& picture, const Screen& screen,
                           ShownPicture::ColourWords colourWords = argbColours) {
    std::vector<uint32_t> whole(kPixelsPerPage);
    pageToArgb(screen.page(screen.shownPage & 1), colourWords(screen.palette), whole.data());
    const std::vector<uint32_t> words = pictureOf(picture);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (words[i] != whole[i]) {
            ADD_FAILURE() << "pixel " << i % kScreenWidth << ", " << i / kScreenWidth
                          << " is stale";
            return;
        }
    }
}

bool inside(const ChangedArea& a, int x, int y) {
    return x >= a.left && x < a.right && y >= a.top && y < a.bottom;
}

// Every pixel the update rewrote lies in its row's changed columns, and those in one of
// its bands; the bands run top to bottom apart.
void expectChangesCover(const std::vector<uint32_t>& before, const ShownPicture& picture,
                        const Changes& changes) {
    const std::vector<uint32_t> after = pictureOf(picture);
    for (int i = 1; i < changes.count; ++i)
        EXPECT_LT(changes.bands[i - 1].bottom, changes.bands[i].top);
    const auto inBands = [&](int x, int y) {
        for (int i = 0; i < changes.count; ++i)
            if (inside(changes.bands[i], x, y)) return true;
        return false;
    };
    for (int y = 0; y < kScreenHeight; ++y) {
        const ChangedColumns columns = changes.rows[static_cast<std::size_t>(y)];
        if (!columns.empty() && !(inBands(columns.left, y) && inBands(columns.right - 1, y))) {
            ADD_FAILURE() << "row " << y << " changed outside every band";
            return;
        }
        for (int x = 0; x < kScreenWidth; ++x) {
            if (after[at(x, y)] == before[at(x, y)]) continue;
            if (x < columns.left || x >= columns.right) {
                ADD_FAILURE() << "pixel " << x << ", " << y << " changed outside its row's columns";
                return;
            }
        }
    }
}

struct Fixture {
    Screen screen;
    ShownPicture picture{argbColours};
    Fixture() {
        setMode800x600(screen);
        picture.update(screen);
    }
    // Updates, checks the result against a whole conversion, and returns the changes.
    Changes update() {
        const std::vector<uint32_t> before = pictureOf(picture);
        Changes changes = picture.update(screen);
        expectWholeConversion(picture, screen);
        expectChangesCover(before, picture, changes);
        return changes;
    }
    void set(int x, int y, uint8_t colour) {
        screen.rowsToWrite(screen.shownPage, y, y, x, x)[at(x, y)] = colour;
    }
};

void expectBand(const ChangedArea& band, int left, int top, int right, int bottom) {
    EXPECT_EQ(band.left, left);
    EXPECT_EQ(band.top, top);
    EXPECT_EQ(band.right, right);
    EXPECT_EQ(band.bottom, bottom);
}

// In the colour words of the display it is for: a window's or a browser's.
TEST(ShownPicture, TheFirstUpdateConvertsTheWholePage) {
    Screen screen;
    setMode800x600(screen);
    drawLine(screen, kModeReplace, 14, 0, 0, 799, 599);
    for (ShownPicture::ColourWords words : {&argbColours, &rgbaColours}) {
        ShownPicture picture{words};
        Changes changes = picture.update(screen);
        ASSERT_EQ(changes.count, 1);
        expectBand(changes.bands[0], 0, 0, kScreenWidth, kScreenHeight);
        expectWholeConversion(picture, screen, words);
    }
}

TEST(ShownPicture, NothingChangedMeansNothingToSend) {
    Fixture f;
    EXPECT_TRUE(f.update().empty());
}

// Pixels are looked at eight at a time, so one changed pixel converts its eight.
TEST(ShownPicture, OneChangedPixelIsOneBandOfEight) {
    Fixture f;
    f.set(13, 5, 9);
    Changes changes = f.update();
    ASSERT_EQ(changes.count, 1);
    expectBand(changes.bands[0], 8, 5, 16, 6);
    f.set(kScreenWidth - 1, kScreenHeight - 1, 3);  // the last pixel counts too
    changes = f.update();
    ASSERT_EQ(changes.count, 1);
    expectBand(changes.bands[0], kScreenWidth - 8, kScreenHeight - 1, kScreenWidth, kScreenHeight);
}

// Changes close together share a band; changes far apart get their own, so the
// rows between them are not sent.
TEST(ShownPicture, ChangesFarApartGetBandsOfTheirOwn) {
    Fixture f;
    f.set(100, 10, 1);
    f.set(300, 10 + Changes::kJoinGap, 1);  // close enough to join
    f.set(500, 200, 1);
    Changes changes = f.update();
    ASSERT_EQ(changes.count, 2);
    expectBand(changes.bands[0], 96, 10, 304, 11 + Changes::kJoinGap);
    expectBand(changes.bands[1], 496, 200, 504, 201);
    EXPECT_EQ(changes.bounds().top, 10);
    EXPECT_EQ(changes.bounds().bottom, 201);
    EXPECT_EQ(changes.bounds().left, 96);
    EXPECT_EQ(changes.bounds().right, 504);
}

TEST(ShownPicture, BandsBeyondTheLastJoinIt) {
    Fixture f;
    for (int i = 0; i < Changes::kMaxBands + 4; ++i) f.set(8 * i, 30 * i, 2);
    Changes changes = f.update();
    ASSERT_EQ(changes.count, Changes::kMaxBands);
    const ChangedArea& last = changes.bands[Changes::kMaxBands - 1];
    expectBand(last, 8 * (Changes::kMaxBands - 1), 30 * (Changes::kMaxBands - 1),
               8 * (Changes::kMaxBands + 4), 30 * (Changes::kMaxBands + 3) + 1);
}

// A colour register that changes recolours the pixels that show it, and only those.
TEST(ShownPicture, ARecolouredRegisterConvertsThePixelsThatShowIt) {
    Fixture f;
    f.set(400, 100, 11);
    f.set(kScreenWidth - 1, 140, 11);

    // Register 11 takes a new colour after the page (already shown) changed at `x, y`.
    auto recolourAfter = [&f](int x, int y, uint8_t colour) {
        f.set(x, y, colour);
        f.update();
        f.screen.palette[11].r = static_cast<uint8_t>((f.screen.palette[11].r + 1) & 63);
        return f.update();
    };
    Changes changes = recolourAfter(5, 300, 47);
    ASSERT_EQ(changes.count, 2);
    expectBand(changes.bands[0], 400, 100, 408, 101);
    expectBand(changes.bands[1], kScreenWidth - 8, 140, kScreenWidth, 141);

    // Recoloured again after the row changed elsewhere: the register is still found.
    changes = recolourAfter(200, 100, 7);
    ASSERT_EQ(changes.count, 2);
    expectBand(changes.bands[0], 400, 100, 408, 101);

    // A register moved onto a row that never showed it is recoloured there.
    changes = recolourAfter(600, 300, 11);
    ASSERT_EQ(changes.count, 3);
    expectBand(changes.bands[2], 600, 300, 608, 301);

    // Black recoloured: every pixel shows a register that changed or black.
    f.screen.palette[0] = Rgb6{10, 0, 0};
    changes = f.update();
    ASSERT_EQ(changes.count, 1);
    expectBand(changes.bands[0], 0, 0, kScreenWidth, kScreenHeight);
}

// Registers that pulse in turns, a few at a time, are each found where they are shown and
// nowhere else: not where another of them is, nor where one of them was drawn over.
TEST(ShownPicture, RegistersThatPulseInTurnsAreFoundWhereTheyAreShown) {
    Fixture f;
    f.set(100, 50, 11);
    f.set(300, 50, 12);
    f.set(500, 400, 13);
    f.set(700, 400, 11);
    f.update();
    struct Pulse {
        std::vector<std::size_t> registers;
        std::vector<ChangedArea> bands;
    };
    const std::vector<Pulse> pulses{
        {{11}, {{100 & ~7, 50, (100 | 7) + 1, 51}, {696, 400, 704, 401}}},
        {{12}, {{296, 50, 304, 51}}},
        {{11, 13}, {{96, 50, 104, 51}, {496, 400, 704, 401}}},
        {{12}, {{296, 50, 304, 51}}},
        {{13}, {{496, 400, 504, 401}}},
        {{11, 12, 13}, {{96, 50, 304, 51}, {496, 400, 704, 401}}},
    };
    for (const Pulse& pulse : pulses) {
        for (std::size_t r : pulse.registers)
            f.screen.palette[r].b = static_cast<uint8_t>((f.screen.palette[r].b + 1) & 63);
        Changes changes = f.update();
        ASSERT_EQ(changes.count, static_cast<int>(pulse.bands.size()));
        for (std::size_t i = 0; i < pulse.bands.size(); ++i) {
            const ChangedArea& want = pulse.bands[i];
            expectBand(changes.bands[i], want.left, want.top, want.right, want.bottom);
        }
    }
    // Register 11 drawn over at 700, 400 and 12 drawn at 600, 50: a pulse of all three
    // converts the pixels that show them now, a pulse of 11 alone the one left of it.
    f.set(700, 400, 7);
    f.set(600, 50, 12);
    f.update();
    for (std::size_t r : {11, 12, 13})
        f.screen.palette[r].b = static_cast<uint8_t>((f.screen.palette[r].b + 1) & 63);
    Changes changes = f.update();
    ASSERT_EQ(changes.count, 2);
    expectBand(changes.bands[0], 96, 50, 608, 51);
    expectBand(changes.bands[1], 496, 400, 504, 401);
    f.screen.palette[11].b = static_cast<uint8_t>((f.screen.palette[11].b + 1) & 63);
    changes = f.update();
    ASSERT_EQ(changes.count, 1);
    expectBand(changes.bands[0], 96, 50, 104, 51);
}

// Registers that pulsed and then stopped (the title screen left for a ride) are looked for
// no longer, and found again where they are shown when they pulse once more, also in rows
// drawn meanwhile.
TEST(ShownPicture, RegistersThatStopPulsingAreFoundAgainWhenTheyPulseOnceMore) {
    Fixture f;
    f.set(100, 50, 11);
    f.set(500, 400, 12);
    f.update();
    for (int pulse = 0; pulse < 5; ++pulse) {
        f.screen.palette[11].g = static_cast<uint8_t>((f.screen.palette[11].g + 1) & 63);
        f.screen.palette[12].g = static_cast<uint8_t>((f.screen.palette[12].g + 1) & 63);
        ASSERT_EQ(f.update().count, 2);
    }
    // Well past a second of updates with no register recoloured, register 11 drawn
    // elsewhere and taken away where it was.
    for (int quiet = 0; quiet < 150; ++quiet) {
        f.set(10 + quiet, 300, quiet == 80 ? 11 : 3);
        if (quiet == 100) f.set(100, 50, 4);
        f.update();
        if (HasFatalFailure()) return;
    }
    f.screen.palette[11].g = static_cast<uint8_t>((f.screen.palette[11].g + 1) & 63);
    Changes changes = f.update();
    ASSERT_EQ(changes.count, 1);
    expectBand(changes.bands[0], 88, 300, 96, 301);
    f.screen.palette[12].g = static_cast<uint8_t>((f.screen.palette[12].g + 1) & 63);
    changes = f.update();
    ASSERT_EQ(changes.count, 1);
    expectBand(changes.bands[0], 496, 400, 504, 401);
}

// A display may lend its own pixels to keep the picture in: the whole picture is converted
// into them, what changes later is converted there and nowhere else, and the picture's own
// words, stale meanwhile, are whole again when it keeps them once more.
TEST(ShownPicture, APictureKeptInLentMemoryIsConvertedThere) {
    constexpr std::size_t kPitch = 1000;
    constexpr uint32_t kUntouched = 0x12345678;
    Fixture f;
    drawLine(f.screen, kModeReplace, 11, 0, 0, 799, 599);
    f.update();
    std::vector<uint32_t> memory(kPitch * 700, kUntouched);
    uint32_t* origin = memory.data() + 50 * kPitch + 100;
    // Outside the 800 x 600 words at origin the lent memory is left as it was.
    auto expectUntouchedAround = [&] {
        for (std::size_t i = 0; i < memory.size(); ++i) {
            const auto x = static_cast<std::ptrdiff_t>(i % kPitch) - 100;
            const auto y = static_cast<std::ptrdiff_t>(i / kPitch) - 50;
            if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) continue;
            if (memory[i] != kUntouched) {
                ADD_FAILURE() << "word " << i << " of the lent memory was written";
                return;
            }
        }
    };

    f.picture.keepIn(origin, kPitch);
    EXPECT_EQ(f.picture.pixels(), origin);
    EXPECT_EQ(f.picture.pitch(), kPitch);
    expectWholeConversion(f.picture, f.screen);
    expectUntouchedAround();

    drawText(f.screen, kModeReplace, 13, 0, "MOXYL II", 300, 300);
    f.update();
    f.screen.palette[11] = Rgb6{1, 2, 3};
    f.update();
    expectUntouchedAround();

    // The same memory, fresh (a new surface where the old one was): converted whole again.
    std::fill(memory.begin(), memory.end(), kUntouched);
    f.picture.keepIn(origin, kPitch, true);
    expectWholeConversion(f.picture, f.screen);
    expectUntouchedAround();

    f.picture.keepIn(nullptr, 0);
    EXPECT_EQ(f.picture.pitch(), static_cast<std::size_t>(kScreenWidth));
    EXPECT_NE(f.picture.pixels(), origin);
    expectWholeConversion(f.picture, f.screen);
}

// The display may show either page; after a flip the other page is what must be shown.
TEST(ShownPicture, AFlipShowsTheOtherPage) {
    Fixture f;
    setDrawPage(f.screen, 1);
    fillScreen(f.screen, 4);
    drawLine(f.screen, kModeReplace, 15, 0, 599, 799, 0);
    f.screen.shownPage = 1;
    Changes changes = f.update();
    EXPECT_FALSE(changes.empty());
    f.screen.shownPage = 0;
    f.screen.palette[4] = Rgb6{0, 0, 0};
    f.update();
    f.screen.shownPage = 1;
    f.update();
}

// Drawn as the game draws, on alternate pages each cleared first: a flip compares the
// columns that either page drew since its clear, and the whole row where the two pages
// were cleared to different colours.
TEST(ShownPicture, FlipsBetweenClearedPagesShowEachPageWhole) {
    Fixture f;
    struct Frame {
        int page, clearColour, x, y;
    };
    const Frame frames[] = {
        {1, 0, 100, 5},   {0, 0, 600, 5},   {1, 0, 7, 599}, {0, 0, 7, 599},
        {1, 9, 300, 300}, {0, 0, 300, 300}, {1, 0, 0, 0},   {0, 0, 799, 0},
    };
    for (const Frame& frame : frames) {
        setDrawPage(f.screen, frame.page);
        fillScreen(f.screen, frame.clearColour);
        drawLine(f.screen, kModeReplace, 14, frame.x, frame.y, frame.x + 20, frame.y);
        f.screen.shownPage = frame.page;
        f.update();
    }
}

// Frames drawn as the game draws them, on alternate pages cleared first (mostly to black,
// now and then to another colour), with short runs of black and of colours in a few rows:
// runs that overlap, that lie inside what the other page drew or beyond it, black drawn over
// black, and rows that the next frame leaves alone. The picture is the page each time.
TEST(ShownPicture, PagesDrawnAndClearedAtRandomAreShownWhole) {
    Fixture f;
    std::mt19937 random(2027);
    const auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    const int clears[] = {0, 0, 0, 9};
    const uint8_t colours[] = {0, 1, 2, 9};
    for (int frame = 0; frame < 160; ++frame) {
        const int page = frame % 2;
        setDrawPage(f.screen, page);
        fillScreen(f.screen, clears[pick(4)]);
        for (int run = pick(5); run > 0; --run) {
            const int y = 100 + pick(4);
            const int left = pick(kScreenWidth);
            const int right = std::min(kScreenWidth - 1, left + pick(90));
            std::vector<uint8_t>& pixels = f.screen.rowsToWrite(page, y, y, left, right);
            std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(at(left, y)),
                      pixels.begin() + static_cast<std::ptrdiff_t>(at(right, y)) + 1,
                      colours[pick(4)]);
        }
        f.screen.shownPage = page;
        f.update();
        if (HasFailure()) return;
    }
}

// What a window at a whole multiple copies: each row's changed columns, each pixel
// repeated; the rest of what it holds stays as it was.
TEST(CopyChanged, CopiesEachRowsChangedColumnsAtAnyWholeMultiple) {
    Fixture f;
    f.set(13, 5, 9);
    f.set(700, 5, 9);
    drawLine(f.screen, kModeReplace, 14, 80, 570, 280, 440);
    f.set(799, 599, 3);
    const Changes changes = f.update();
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        const auto width = static_cast<std::size_t>(kScreenWidth * scale) + 5;  // a wider surface
        std::vector<uint32_t> out(width * kScreenHeight * static_cast<std::size_t>(scale), 7);
        for (int i = 0; i < changes.count; ++i)
            copyChanged(f.picture.pixels(), changes, changes.bands[i], scale, out.data(), width);
        for (std::size_t at = 0; at < out.size(); ++at) {
            const int x = static_cast<int>(at % width) / scale,
                      y = static_cast<int>(at / width) / scale;
            const ChangedColumns columns = changes.rows[static_cast<std::size_t>(y)];
            const bool copied = x < kScreenWidth && x >= columns.left && x < columns.right;
            ASSERT_EQ(out[at], copied ? f.picture.pixels()[::at(x, y)] : 7u)
                << "surface pixel " << at % width << ", " << at / width;
        }
    }
}

// Rows are passed over while their version stands still; two screens drawn alike keep
// the same versions with different pixels, so another screen, or a screen whose pages an
// assignment replaced, is looked at whole.
TEST(ShownPicture, AnotherScreenIsLookedAtWhole) {
    Screen first, second;
    for (Screen* s : {&first, &second}) setMode800x600(*s);
    drawPoint(first, kModeReplace, 1, 5, 5);
    drawPoint(second, kModeReplace, 2, 5, 5);
    ASSERT_EQ(first.rowVersion(0, 5), second.rowVersion(0, 5));

    ShownPicture picture{argbColours};
    picture.update(first);
    EXPECT_FALSE(picture.update(second).empty());
    expectWholeConversion(picture, second);
    picture.update(first);
    first = second;
    EXPECT_FALSE(picture.update(first).empty());
    expectWholeConversion(picture, first);
}

}  // namespace

namespace {

// The readable view switched on and off while the picture pulses: each switch converts
// the whole page in the new words, and what changes after is converted in them.
TEST(ShownPicture, NewColourWordsConvertThePageWholeAndGoOnInThem) {
    Screen screen;
    setMode800x600(screen);
    fillBox(screen, kModeReplace, 1, 10, 10, 300, 40);
    fillBox(screen, kModeReplace, 11, 400, 100, 402, 115);
    ShownPicture picture{argbColours};
    picture.update(screen);
    // Register 11 pulses a while: the picture learns where it is shown.
    for (int level = 0; level < 4; ++level) {
        screen.palette[11] = Rgb6{0, static_cast<uint8_t>(63 - level), 0};
        picture.update(screen);
    }
    int row = 200;
    for (ShownPicture::ColourWords words : {&readableArgbColours, &argbColours}) {
        // Drawn in the pulsing register just before the switch, so no update saw it.
        fillBox(screen, kModeReplace, 11, 600, row, 620, row);
        row += 50;
        picture.setColourWords(words);
        Changes changes = picture.update(screen);
        ASSERT_EQ(changes.count, 1);
        expectBand(changes.bands[0], 0, 0, kScreenWidth, kScreenHeight);
        expectWholeConversion(picture, screen, words);
        screen.palette[11] = Rgb6{0, 0, 0};
        picture.update(screen);
        expectWholeConversion(picture, screen, words);
        screen.rowsToWrite(screen.shownPage, 20, 20, 5, 5)[at(5, 20)] = 1;
        picture.update(screen);
        expectWholeConversion(picture, screen, words);
        screen.palette[11] = Rgb6{0, 30, 0};
        picture.update(screen);
        expectWholeConversion(picture, screen, words);
    }
}

}  // namespace
