// The flip's pace against scripted displays, in scripted time: each picture goes on
// at a retrace, flips end more than 1/31 s apart, about 31 flips a second at 60, 75
// and 144 Hz, 30 on a 30 Hz display, and the timer keeps 31 a second where retraces
// come once a second, stop for a while, or never come.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frontends/common/frame_pace.h"

namespace toolkit::pacing {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr int FrameRate = 30;
constexpr nanoseconds MoreThanAFrameApart(32'258'065); // the first nanosecond past 1/31 s
const Clock::time_point Start = Clock::time_point{} + seconds(1000);

// Retraces every 1/hertz s from Start on, while the window is seen: not from
// hiddenFrom to shownAgain (seconds after Start).
struct Retraces {
    double hertz = 0; // 0: none ever comes
    double hiddenFrom = 1e9;
    double shownAgain = 1e9;

    nanoseconds period() const { return nanoseconds(static_cast<std::int64_t>(1e9 / hertz + 0.5)); }
    bool seen(Clock::time_point t) const
    {
        const double s = std::chrono::duration<double>(t - Start).count();
        return s < hiddenFrom || s >= shownAgain;
    }
    bool isRetrace(Clock::time_point t) const
    {
        return hertz > 0 && seen(t) && (t - Start) % period() == nanoseconds(0);
    }
    // The first retrace after t, or none before `until`.
    std::optional<Clock::time_point> after(Clock::time_point t, Clock::time_point until) const
    {
        if (hertz <= 0) {
            return std::nullopt;
        }
        for (Clock::time_point r = Start + ((t - Start) / period() + 1) * period(); r <= until; r += period()) {
            if (seen(r)) {
                return r;
            }
        }
        return std::nullopt;
    }
};

struct Picture {
    Clock::time_point at;
    bool atRetrace;
};

// A display in scripted time: a wait for a retrace ends at the retrace or at its
// deadline, a sleep when asked; the thread wakes from either a little late
// (lateness, a repeating pattern) and puts the picture on then.
class ScriptedDisplay {
public:
    ScriptedDisplay(Retraces retraces, std::vector<nanoseconds> lateness)
        : retraces_(retraces), lateness_(std::move(lateness))
    {
    }

    Clock::time_point now() const { return now_; }
    bool waitForRetrace(Clock::time_point deadline)
    {
        retrace_ = retraces_.after(now_, deadline);
        wakeAt(retrace_ ? *retrace_ : std::max(now_, deadline));
        return retrace_.has_value();
    }
    void present()
    {
        pictures.push_back({now_, retrace_ && retraces_.isRetrace(*retrace_)});
        retrace_.reset();
    }
    void sleepUntil(Clock::time_point moment) { wakeAt(std::max(now_, moment)); }
    void work(nanoseconds slice) { now_ += slice; }

    std::vector<Picture> pictures;

private:
    void wakeAt(Clock::time_point moment) { now_ = moment + lateness_[wakes_++ % lateness_.size()]; }

    Retraces retraces_;
    std::vector<nanoseconds> lateness_;
    std::size_t wakes_ = 0;
    Clock::time_point now_ = Start;
    std::optional<Clock::time_point> retrace_;
};

struct Case {
    std::string name;
    Retraces retraces;
    double refreshHertz; // as the display reports it
    std::vector<nanoseconds> lateness;
    double flipsPerSecond;
    // Every picture from this second on goes on at a retrace; negative: none need.
    double atRetracesFrom;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class FramePaceTest : public ::testing::TestWithParam<Case> {};

TEST_P(FramePaceTest, PicturesAtRetracesAndFlipsMoreThanAFramePeriodApart)
{
    const Case& c = GetParam();
    FramePace pace;
    setFrameRate(pace, FrameRate);
    setRefreshRate(pace, c.refreshHertz);
    ScriptedDisplay display(c.retraces, c.lateness);
    std::vector<Clock::time_point> ends;
    // Slices and frames of 0.5 to 3 ms between flips.
    const nanoseconds work[] = {milliseconds(1), nanoseconds(500'000), milliseconds(3), nanoseconds(1'700'000)};
    for (std::size_t i = 0; display.now() < Start + seconds(12); ++i) {
        display.work(work[i % std::size(work)]);
        flip(pace, display);
        ends.push_back(*pace.previousFlipEnd);
    }

    for (std::size_t i = 1; i < ends.size(); ++i) {
        ASSERT_GE(ends[i] - ends[i - 1], MoreThanAFrameApart) << "flip " << i;
    }
    // Over ten seconds after the first: flips between the first and the last end there.
    std::vector<Clock::time_point> counted;
    std::copy_if(ends.begin(), ends.end(), std::back_inserter(counted), [](Clock::time_point end) {
        return end >= Start + seconds(1) && end < Start + seconds(11);
    });
    ASSERT_GE(counted.size(), 2u);
    const double span = std::chrono::duration<double>(counted.back() - counted.front()).count();
    EXPECT_NEAR(static_cast<double>(counted.size() - 1) / span, c.flipsPerSecond, 0.1);

    if (c.atRetracesFrom >= 0) {
        const auto from = Start + std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double>(c.atRetracesFrom));
        for (std::size_t i = 0; i < display.pictures.size(); ++i) {
            const Picture& picture = display.pictures[i];
            if (picture.at >= from) {
                ASSERT_TRUE(picture.atRetrace) << "picture " << i << " at "
                                               << std::chrono::duration<double>(picture.at - Start).count() << " s";
            }
            // None replaced before the display showed it: at least half a refresh apart.
            if (i > 0 && picture.at >= from) {
                ASSERT_GE(picture.at - display.pictures[i - 1].at, c.retraces.period() / 2) << "picture " << i;
            }
        }
    }
}

const std::vector<nanoseconds> OnTime = {nanoseconds(0)};
// A busy machine: the thread wakes up to 4 ms late; or mostly on time, but now and
// then up to 25 ms late.
const std::vector<nanoseconds> Late = {milliseconds(2), nanoseconds(300'000), milliseconds(4), nanoseconds(50'000)};
const std::vector<nanoseconds> VeryLate = {
    nanoseconds(0), nanoseconds(0), nanoseconds(0), nanoseconds(0), nanoseconds(0), nanoseconds(0),
    milliseconds(25), nanoseconds(0), nanoseconds(0), nanoseconds(0), milliseconds(1), nanoseconds(0),
    nanoseconds(0), milliseconds(12), nanoseconds(0), nanoseconds(0), nanoseconds(0), nanoseconds(0),
    nanoseconds(0), nanoseconds(0), nanoseconds(0), nanoseconds(0), nanoseconds(0), nanoseconds(0)};

INSTANTIATE_TEST_SUITE_P(
    Displays, FramePaceTest,
    ::testing::Values(Case{"At60Hz", {60}, 60, OnTime, 31, 0.5}, Case{"At75Hz", {75}, 75, OnTime, 31, 0.5},
                      Case{"At144Hz", {144}, 144, OnTime, 31, 0.5},
                      Case{"At60HzWakingLate", {60}, 60, Late, 31, 0.5},
                      Case{"At144HzWakingLate", {144}, 144, Late, 31, 0.5},
                      Case{"At60HzWakingVeryLate", {60}, 60, VeryLate, 31, 0.5},
                      Case{"At144HzWakingVeryLate", {144}, 144, VeryLate, 31, 0.5},
                      // The display paces the flips itself.
                      Case{"At30Hz", {30}, 30, OnTime, 30, 0.5},
                      // An X server's rate for a window off screen.
                      Case{"OneRetraceASecond", {1}, 60, OnTime, 31, -1},
                      Case{"NoRetraces", {0}, 60, OnTime, 31, -1},
                      Case{"NoRetracesWakingLate", {0}, 60, Late, 31, -1},
                      // Hidden from 3 s to 6 s: the machine runs on at the same pace.
                      Case{"At60HzHiddenForAWhile", {60, 3, 6}, 60, OnTime, 31, 6.5},
                      Case{"At30HzHiddenForAWhile", {30, 3, 6}, 30, OnTime, 30.3, 6.5}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace toolkit::pacing
