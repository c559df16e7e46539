// Pacing as a player sees it, measured from outside the emulator over ten seconds of
// the built-in program, whose walkers change the picture every frame: the display
// server receives 31.0 ± 0.5 new pictures a second, and no two less than half a
// refresh apart (a picture replaced before the display could show it). On X11 the
// pictures are the window's Damage events, at Xvfb's 60 Hz; on Wayland the commits
// of a new buffer that the compositor receives, at 60 and at 144 Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>

#include "tests/e2e/emulator.h"
#include "tests/e2e/picture.h"

namespace e2e {
namespace {

constexpr double Measured = 10; // seconds

class Pacing : public Scenario, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        if (desktop().refreshRate() != 60) {
            desktop().setRefreshRate(60); // for the scenarios after this one
        }
        Scenario::TearDown();
    }
};

TEST_P(Pacing, ThirtyOnePicturesASecondEachShown)
{
    const int hertz = GetParam();
    if (!desktop().setRefreshRate(hertz)) {
        GTEST_SKIP() << desktop().description() << " refreshes at " << desktop().refreshRate() << " Hz only";
    }
    Emulator& emulator = startEmulator({.environment = {}, .soundChannels = "stereo", .recordSound = false});
    ASSERT_TRUE(emulator.waitForMainWindow());
    sleepFor(Seconds(1)); // shown, and the built-in program drawing

    const auto window = emulator.geometry();
    ASSERT_TRUE(window);
    // The drawing area, below the menu bar.
    const Geometry drawing{0, window->height - DrawingHeight, window->width, DrawingHeight};
    const std::vector<double> times = desktop().pictureTimes(emulator.window(), drawing, Seconds(Measured));
    std::ofstream(folder() / "pictures.tsv") << [&times] {
        std::string lines;
        for (double at : times) {
            lines += std::to_string(at) + "\n";
        }
        return lines;
    }();
    ASSERT_GE(times.size(), 2u) << "no pictures reached the display server";
    std::vector<double> gaps(times.size());
    std::adjacent_difference(times.begin(), times.end(), gaps.begin());
    gaps.erase(gaps.begin());
    const double perSecond = static_cast<double>(gaps.size()) / (times.back() - times.front());
    const double closest = *std::min_element(gaps.begin(), gaps.end());
    std::printf("[ pacing   ] %d Hz: %zu pictures in %.2f s, %.2f a second; closest two %.1f ms apart, "
                "farthest %.1f ms\n",
                hertz, times.size(), times.back() - times.front(), perSecond, closest * 1000,
                *std::max_element(gaps.begin(), gaps.end()) * 1000);

    EXPECT_NEAR(perSecond, 31.0, 0.5) << "(pictures.tsv)";
    EXPECT_GE(closest, 0.5 / hertz) << "a picture was replaced before the display showed it (pictures.tsv)";
}

INSTANTIATE_TEST_SUITE_P(Refresh, Pacing, ::testing::Values(60, 144),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Hz"; });

} // namespace
} // namespace e2e
