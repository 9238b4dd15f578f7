// The zoom-in that opens every run.
#include "screens/intro_zoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "fake_backend.h"
#include "machine/machine.h"
#include "platform/headless_backend.h"
#include "render/render_fixture.h"
#include "state/game_state.h"

namespace {

TEST(IntroZoomTest, DoesNothingAtTheFastestSpeed) {
    GameState g;
    Machine m{makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory()};
    for (int p = 0; p < 2; ++p) std::ranges::fill(m.screen.pageToWrite(p), uint8_t{5});
    g.fastestSpeed = 1;
    const GameState before = g;
    const auto pages = m.screen.pages();
    playIntroZoom(g, m);
    EXPECT_EQ(m.tick(), 0);
    EXPECT_EQ(g.drawPage, 0);
    EXPECT_EQ(g.bikeModel, before.bikeModel);
    EXPECT_EQ(g.bikePoints, before.bikePoints);
    EXPECT_EQ(m.screen.pages(), pages);
}

TEST(IntroZoomTest, NineteenStepsShrinkTheFigureToItsRidingSize) {
    std::vector<FakeBackend::Shown> shown;
    auto backend = std::make_unique<FakeBackend>();
    backend->shownLog = &shown;
    Machine m{std::move(backend), MachineSetup{}, DataFolder::inMemory()};
    GameState g;
    std::ranges::fill(m.screen.pageToWrite(0), uint8_t{6});
    std::ranges::fill(m.screen.pageToWrite(1), uint8_t{5});

    playIntroZoom(g, m);

    constexpr int kWheel[19] = {150, 142, 135, 128, 120, 112, 105, 98, 90, 82,
                                75,  68,  60,  52,  45,  38,  30,  22, 15};
    constexpr int kHead[19] = {60, 57, 54, 51, 48, 45, 42, 39, 36, 33,
                               30, 27, 24, 21, 18, 15, 12, 9,  6};
    ASSERT_EQ(shown.size(), 19u);  // one retrace a step
    EXPECT_EQ(m.tick(), 19);
    EXPECT_EQ(g.drawPage, 1);
    // The first step shows page 1 as it was; each later one the page drawn before.
    EXPECT_EQ(shown[0].page, 1);
    EXPECT_TRUE(std::all_of(shown[0].pixels.begin(), shown[0].pixels.end(),
                            [](uint8_t v) { return v == 5; }));

    // Step k's picture: presented at step k + 1, and the last one left on page 0.
    auto picture = [&](int k) -> const std::vector<uint8_t>& {
        return k < 18 ? shown[k + 1].pixels : m.screen.page(0);
    };
    for (int k = 0; k < 19; ++k) {
        SCOPED_TRACE(testing::Message() << "step " << k);
        if (k < 18) {
            EXPECT_EQ(shown[k + 1].page, k % 2);
        }
        const auto& pic = picture(k);
        const int f = static_cast<int>(std::nearbyint(160 * (10 - 0.5 * k)));
        auto model = [f](int v, int offset) {
            return offset + static_cast<int>(std::floor(v * f / 256.0));
        };
        // Wheel: the last white pixel right of the front axle on its row.
        const int wx = model(50, 200), wy = model(-15, 569);
        int wheel = 0;
        for (int d = 1; wx + d < kScreenWidth; ++d)
            if (pixelAt(pic, wx + d, wy) == 15) wheel = d;
        EXPECT_EQ(wheel, kWheel[k]);
        // Head: the run of rider colour right of its centre.
        const int hx = model(25, 200), hy = model(-90, 569);
        int head = 0;
        while (pixelAt(pic, hx + head + 1, hy) == 7) ++head;
        EXPECT_EQ(head, kHead[k]);
        EXPECT_EQ(pixelAt(pic, 0, 570), 15);  // the ground line
        EXPECT_EQ(pixelAt(pic, 799, 570), 15);
        // Every step starts from a cleared page.
        EXPECT_TRUE(
            std::none_of(pic.begin(), pic.end(), [](uint8_t v) { return v == 5 || v == 6; }));
    }
    // At its riding size the figure stands on y 569 at its origin, flat across.
    EXPECT_EQ(g.bikePoints[1], (Point3{231, 559, 0}));
    EXPECT_EQ(g.bikePoints[19], (Point3{193, 559, 0}));
    EXPECT_EQ(g.bikeModel[1], (Point3{50, -15, 0}));  // the model keeps the rest shape
}

}  // namespace
