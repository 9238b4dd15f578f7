// Notices over the shown picture: where their box stands, that they draw inside it and
// nowhere else, and the layer that keeps one over a picture that goes on changing.
#include "kit/notice.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/contrast.h"

namespace {

struct Placed {
    const char* name;
    NoticePlace place;
    int top;
};

void PrintTo(const Placed& p, std::ostream* os) {
    *os << p.name;
}

class NoticeAt : public testing::TestWithParam<Placed> {};

INSTANTIATE_TEST_SUITE_P(Places, NoticeAt,
                         testing::Values(Placed{"Centre", NoticePlace::kCentre, (600 - 52) / 2},
                                         Placed{"Top", NoticePlace::kTop, 8},
                                         Placed{"Bottom", NoticePlace::kBottom, 600 - 8 - 52}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ten characters at twice the font's size, with the margins: centred across, and
// placed down as asked; drawn inside its area, the picture outside it untouched.
TEST_P(NoticeAt, StandsWhereAskedAndDrawsOnlyInItsArea) {
    const Notice notice({NoticeLine{"0123456789"}}, GetParam().place);
    const NoticeBox box = notice.box();
    EXPECT_EQ(box.width, 10 * kCellWidth * 2 + 32);
    EXPECT_EQ(box.height, kCellHeight * 2 + 24);
    EXPECT_EQ(box.left, (kScreenWidth - box.width) / 2);
    EXPECT_EQ(box.top, GetParam().top);

    const Changes area = notice.area();
    ASSERT_EQ(area.count, 1);
    EXPECT_EQ(area.bands[0].top, box.top);
    EXPECT_EQ(area.bands[0].bottom, box.top + box.height);

    const uint32_t grey = 0xFF808080;
    std::vector<uint32_t> pixels(kPixelsPerPage, grey);
    notice.draw(pixels.data());
    int inked = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const uint32_t p = pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
            const bool inside = x >= box.left && x < box.left + box.width && y >= box.top &&
                                y < box.top + box.height;
            if (!inside) {
                ASSERT_EQ(p, grey) << x << ", " << y;
            } else {
                ASSERT_TRUE(p == 0xFF202020 || p == kNoticeFrame || p == kNoticeInk)
                    << x << ", " << y << ": " << std::hex << p;
                inked += p == kNoticeInk;
            }
        }
    }
    EXPECT_GT(inked, 300);
}

// A deep dim darkens to an eighth, every component alone: no bits of one run into the next.
TEST(Notice, DimsThePictureBeneathComponentByComponent) {
    std::vector<uint32_t> pixels(kPixelsPerPage, 0xFFFFFFFF);
    const Notice deep({NoticeLine{""}}, NoticePlace::kCentre, Notice::kDeepDim);
    deep.draw(pixels.data());
    const NoticeBox box = deep.box();
    EXPECT_EQ(pixels[static_cast<std::size_t>((box.top + 6) * kScreenWidth + box.left + 6)],
              0xFF1F1F1Fu);
    std::fill(pixels.begin(), pixels.end(), 0xFF01FF80);
    Notice({NoticeLine{""}}, NoticePlace::kCentre).draw(pixels.data());
    EXPECT_EQ(pixels[static_cast<std::size_t>((box.top + 6) * kScreenWidth + box.left + 6)],
              0xFF003F20u);
}

// Lines too long for the picture are cut at its edges, never written past them.
TEST(Notice, ALineLongerThanThePictureStaysInsideIt) {
    const Notice notice({NoticeLine{std::string(200, 'W'), 4}}, NoticePlace::kBottom);
    EXPECT_EQ(notice.box().left, 0);
    EXPECT_EQ(notice.box().width, kScreenWidth);
    std::vector<uint32_t> pixels(kPixelsPerPage + kScreenWidth, 0);
    notice.draw(pixels.data());
    for (int x = 0; x < kScreenWidth; ++x)
        ASSERT_EQ(pixels[static_cast<std::size_t>(kPixelsPerPage + x)], 0u);
}

TEST(JoinChanges, HoldsEveryRowAndColumnOfBoth) {
    Changes a, b;
    a.addRow(10, 5, 20);
    a.addRow(300, 0, 8);
    b.addRow(10, 100, 120);
    b.addRow(11, 1, 2);
    const Changes joined = joinChanges(a, b);
    EXPECT_EQ(joined.rows[10].left, 5);
    EXPECT_EQ(joined.rows[10].right, 120);
    EXPECT_EQ(joined.rows[11].left, 1);
    EXPECT_EQ(joined.rows[300].right, 8);
    EXPECT_TRUE(joined.rows[12].empty());
    EXPECT_EQ(joined.bounds().top, 10);
    EXPECT_EQ(joined.bounds().bottom, 301);
}

// The layer's picture follows the picture beneath wherever it changed, the notice drawn
// over it afresh; the picture beneath is never drawn on.
TEST(NoticeLayer, FollowsThePictureBeneathAndLeavesItAsItIs) {
    std::vector<uint32_t> picture(kPixelsPerPage, 0xFF000010);
    NoticeLayer layer;
    Changes none;
    EXPECT_EQ(layer.compose(picture.data(), none, false), picture.data()) << "nothing over it";

    const Notice notice({NoticeLine{"2x"}}, NoticePlace::kTop);
    layer.show(notice);
    Changes first;
    const uint32_t* shown = layer.compose(picture.data(), first, false);
    ASSERT_NE(shown, picture.data());
    EXPECT_EQ(picture[static_cast<std::size_t>(20 * kScreenWidth + 400)], 0xFF000010u);
    EXPECT_EQ(first.rows[20].left, notice.box().left) << "the notice's area is sent";
    EXPECT_EQ(shown[599 * kScreenWidth + 799], 0xFF000010u) << "the first copy is whole";

    // A change beneath, out of the notice and under it.
    picture[500 * kScreenWidth + 10] = 0xFFFF0000;
    picture[20 * kScreenWidth + 400] = 0xFFFFFFFF;
    Changes changed;
    changed.addRow(20, 400, 401);
    changed.addRow(500, 10, 11);
    shown = layer.compose(picture.data(), changed, false);
    EXPECT_EQ(shown[500 * kScreenWidth + 10], 0xFFFF0000u);
    EXPECT_EQ(changed.rows[500].left, 10);
    EXPECT_EQ(changed.rows[20].left, notice.box().left);
    // Under the notice the new picture, dimmed; the ink and the frame on top.
    const uint32_t under = shown[20 * kScreenWidth + 400];
    EXPECT_TRUE(under == 0xFF3F3F3F || under == kNoticeInk) << std::hex << under;

    layer.hide();
    EXPECT_FALSE(layer.shown());
}

// The readable view's marks at the gauge's ends go over the picture with no box.
TEST(NoticeLayer, DrawsTheGaugeMarksWithoutABox) {
    std::vector<uint32_t> picture(kPixelsPerPage, 0xFF000000);
    NoticeLayer layer;
    layer.markGauge(true);
    ASSERT_TRUE(layer.shown());
    Changes changes;
    const uint32_t* shown = layer.compose(picture.data(), changes, false);
    const Changes marks = speedGaugeMarksArea();
    int white = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const uint32_t p = shown[y * kScreenWidth + x];
            if (p == 0xFF000000) continue;
            ASSERT_EQ(p, 0xFFFFFFFFu) << x << ", " << y;
            const ChangedColumns row = marks.rows[static_cast<std::size_t>(y)];
            ASSERT_TRUE(x >= row.left && x < row.right) << x << ", " << y;
            ++white;
        }
    }
    EXPECT_EQ(white, 2 * (1 + 3 + 5 + 7 + 9));
    EXPECT_FALSE(changes.rows[206].empty());
}

}  // namespace
