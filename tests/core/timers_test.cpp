// The delay timer's pauses, the sound timer's tone runs and the tone sample itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/timers.h"
#include "tests/core/test_machine.h"

namespace lumvexor::test {
namespace {

// The pause after FX15 with N: 10 N steps or one more, as 0.1 has no exact binary form.
int statedPause(int n)
{
    // N = 0 sets no pause at all.
    if (n == 0) return 0;
    // Inside 2..4 and 19..75 the pause is exactly 10 N steps: N = 3 gives 30.
    if ((n >= 2 && n <= 4) || (n >= 19 && n <= 75)) return 10 * n;
    // Elsewhere it is one step more: N = 1 gives 11 and N = 255 gives 2551.
    return 10 * n + 1;
}

// Runs FX15 with every value of V1, then counts the steps before the following 6201 sets V2. The
// 3000 cap ends the loop should the pause never end, and it lies above the longest stated pause of
// 2551.
TEST(DelayTimer, PauseAfterFX15ForEveryValue)
{
    for (int n = 0; n <= 255; ++n) {
        TestMachine t;
        t.loadProgram({0xF115, 0x6201});
        t.state.V[1] = static_cast<std::uint8_t>(n);
        t.step(); // FX15
        int pauses = 0;
        while (t.state.V[2] == 0 && pauses < 3000) {
            t.step();
            // The step that finally runs 6201 is not a pause step, so it is not counted.
            if (t.state.V[2] == 0) ++pauses;
        }
        EXPECT_EQ(pauses, statedPause(n)) << "N = " << n;
        // Both instructions have run: 0x200 plus two 2-byte instructions.
        EXPECT_EQ(t.state.PC, 0x204);
    }
}

TEST(DelayTimer, ResetHoldsTheMachineFor200Steps)
{
    TestMachine t;
    t.loadProgram({0x6201});
    // A delay of 20.0 lasts 200 steps, the same 10 steps per unit that FX15 gives. Throughout them
    // the PC, V2 and the sound timer stay as they were, and no tone is requested.
    t.state.delayTimer = 20.0;
    t.state.soundTimer = 5;
    t.step(200);
    EXPECT_EQ(t.state.V[2], 0);
    EXPECT_EQ(t.state.PC, 0x200);
    EXPECT_EQ(t.state.soundTimer, 5) << "the sound timer stands still during a pause";
    EXPECT_TRUE(scripted::toneRequests().empty());
    t.step();
    EXPECT_EQ(t.state.V[2], 1);
}

TEST(DelayTimer, FX07AlwaysReadsZero)
{
    TestMachine t;
    // V3 <- delay after the reset pause; after FX15 with 7; after FX15 with 0.
    t.loadProgram({0xF307, 0x6107, 0xF115, 0xF407, 0x6100, 0xF115, 0xF507});
    t.state.delayTimer = 20.0;
    // Filling the targets with 0x55 first shows that FX07 writes zero rather than leaving them
    // alone.
    for (int r : {3, 4, 5}) t.state.V[r] = 0x55;
    // The count is 200 pause steps plus F307; then 6107 and F115; 71 pause steps for 7; F407; then
    // 6100 and F115, with no pause for 0; and finally F507.
    t.step(201 + 2 + 71 + 1 + 2 + 1);
    EXPECT_EQ(t.state.PC, 0x20E);
    EXPECT_EQ(t.state.V[3], 0);
    EXPECT_EQ(t.state.V[4], 0);
    EXPECT_EQ(t.state.V[5], 0);
}

std::vector<int> rates()
{
    std::vector<int> result;
    for (const scripted::ToneRequest& request : scripted::toneRequests()) {
        // Every tone request is checked for volume 25 while its rate is collected.
        EXPECT_EQ(request.volume, 25);
        result.push_back(request.rate);
    }
    return result;
}

std::vector<int> fallingRun(int n)
{
    std::vector<int> result;
    // N requests, from 100 (N - 1) + 45000 down to 45000: N = 3 gives 45200, 45100, 45000, and N =
    // 0 gives none.
    for (int k = n - 1; k >= 0; --k) result.push_back(100 * k + 45000);
    return result;
}

TEST(SoundTimer, FX18StartsARunOfFallingRates)
{
    for (int n : {0, 1, 2, 60, 255}) {
        SCOPED_TRACE(testing::Message() << "N = " << n);
        TestMachine t;
        t.loadProgram({0xF118, 0x1202});
        t.state.V[1] = static_cast<std::uint8_t>(n);
        // FX18, then a jump to itself; 300 steps exceed the 255 requests, one per step, that N =
        // 255 produces.
        t.step(1 + 300);
        EXPECT_EQ(rates(), fallingRun(n));
        EXPECT_EQ(t.state.soundTimer, 0);
    }
}

TEST(SoundTimer, FirstRequestComesOnTheFX18StepItself)
{
    TestMachine t;
    t.loadProgram({0xF118});
    t.state.V[1] = 255;
    t.step();
    ASSERT_EQ(scripted::toneRequests().size(), 1u);
    // 100 * 254 + 45000 = 70400, and the timer has already counted down once on this step.
    EXPECT_EQ(scripted::toneRequests()[0].rate, 70400);
    EXPECT_EQ(t.state.soundTimer, 254);
}

TEST(SoundTimer, StandsStillDuringADelayPauseAndCountsOnAfterwards)
{
    TestMachine t;
    // FX18 with 5, FX15 with 2, then a loop.
    t.loadProgram({0x6105, 0x6202, 0xF118, 0xF215, 0x1208});
    // After 6105, 6202, FX18 and FX15, two requests are out: 45400 on the FX18 step and 45300 on
    // the FX15 step.
    t.step(4);
    EXPECT_EQ(rates(), (std::vector<int>{45400, 45300}));
    t.step(20);
    EXPECT_EQ(t.state.soundTimer, 3) << "20 pause steps";
    // Once the pause ends, the remaining three requests follow, completing the run of five.
    t.step(10);
    EXPECT_EQ(rates(), fallingRun(5));
}

TEST(SoundTimer, AWaitingFX0AKeepsItRunning)
{
    TestMachine t;
    t.loadProgram({0x6103, 0xF118, 0xF00A});
    t.step(10);
    EXPECT_EQ(rates(), fallingRun(3));
    // FX0A waits at 0x204 for a key, yet the run of three requests still completes.
    EXPECT_EQ(t.state.PC, 0x204);
}

// Long runs keep counts only: the same requests, and memory that does not grow.
TEST(ScriptedRecords, CountsAndTheLastToneRequestWithoutKeepingRecords)
{
    TestMachine t;
    scripted::setKeepRecords(false);
    // Before any request, the last one reads rate 44100.
    EXPECT_EQ(scripted::lastToneRequest().rate, 44100);
    // Two message boxes, then FX18 with 3 and a loop.
    t.loadProgram({0x0011, 0x0010, 0x6103, 0xF118, 0x1208});
    t.step(5);
    EXPECT_EQ(scripted::messageBoxCount(), 2);
    // Five steps: two message boxes, 6103, FX18 with one request (45200), and the loop with the
    // next (45100).
    EXPECT_EQ(scripted::toneRequestCount(), 2);
    EXPECT_EQ(scripted::lastToneRequest().rate, 45100);
    EXPECT_EQ(scripted::lastToneRequest().volume, 25);
    t.step(10);
    EXPECT_EQ(scripted::toneRequestCount(), 3);
    EXPECT_EQ(scripted::lastToneRequest().rate, 45000);
    // With records off, only the counts and the last request are kept; the lists stay empty.
    EXPECT_TRUE(scripted::messageBoxes().empty());
    EXPECT_TRUE(scripted::toneRequests().empty());

    scripted::setKeepRecords(true);
    t.loadProgram({0x6102, 0xF118});
    t.step(2);
    // Only requests made after records are switched back on are listed, while the count carries on
    // from 3 to 4.
    EXPECT_EQ(rates(), (std::vector<int>{45100}));
    EXPECT_EQ(scripted::toneRequestCount(), 4);
}

std::uint32_t le(std::size_t offset, int bytes)
{
    std::uint32_t value = 0;
    // Little-endian: the highest byte is read first and shifted up by each later byte, so the byte
    // at offset ends lowest.
    for (int k = bytes - 1; k >= 0; --k) value = value << 8 | ToneSample[offset + static_cast<std::size_t>(k)];
    return value;
}

std::string text(std::size_t offset)
{
    return std::string(reinterpret_cast<const char*>(ToneSample.data() + offset), 4);
}

TEST(ToneSample, HeaderFields)
{
    EXPECT_EQ(ToneSample.size(), 17720u);
    EXPECT_EQ(text(0), "RIFF");
    // The RIFF size is the file size less 8. The byte rate 88200 is 44100 samples of 2 bytes. The
    // 28-byte LIST chunk at 36 ends at 72, where data begins, and 17640 data bytes from 80 end at
    // 17720.
    EXPECT_EQ(le(4, 4), 17712u);
    EXPECT_EQ(text(8), "WAVE");
    EXPECT_EQ(text(12), "fmt ");
    EXPECT_EQ(le(16, 4), 16u);
    EXPECT_EQ(le(20, 2), 1u);
    EXPECT_EQ(le(22, 2), 1u);
    EXPECT_EQ(le(24, 4), 44100u);
    EXPECT_EQ(le(28, 4), 88200u);
    EXPECT_EQ(le(32, 2), 2u);
    EXPECT_EQ(le(34, 2), 16u);
    EXPECT_EQ(text(36), "LIST");
    EXPECT_EQ(le(40, 4), 28u);
    EXPECT_EQ(text(44), "INFO");
    EXPECT_EQ(text(72), "data");
    EXPECT_EQ(le(76, 4), 17640u);
}

TEST(ToneSample, SamplesAreOneHundredTwentyPeriodsOf600Hz)
{
    std::vector<int> samples;
    for (std::size_t offset = 80; offset < ToneSample.size(); offset += 2) {
        samples.push_back(static_cast<std::int16_t>(le(offset, 2)));
    }
    // 8820 16-bit samples are 0.2 s at 44100 Hz; a 600 Hz period is 73.5 samples, so that makes
    // 120 periods.
    ASSERT_EQ(samples.size(), 8820u);
    EXPECT_EQ(samples[0], 0);
    EXPECT_GT(samples[1], 0) << "starts rising";
    int peak = 0;
    int upwardCrossings = 0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        peak = std::max(peak, std::abs(samples[n]));
        const double expected = 0.8 * 32767 * std::sin(2 * std::numbers::pi * 600 * static_cast<double>(n) / 44100);
        EXPECT_NEAR(samples[n], expected, 1.0) << "sample " << n;
        if (n > 0 && samples[n - 1] < 0 && samples[n] >= 0) ++upwardCrossings;
    }
    // 0.8 of 32767 is 26213.6.
    EXPECT_NEAR(peak, 26214, 3) << "0.8 of full scale, no fade";
    // The 120th period would end at sample 8820, one past the last, so only 119 upward crossings
    // are seen.
    EXPECT_EQ(upwardCrossings, 119) << "120 periods: the 120th ends after the last sample";
    EXPECT_LT(samples.back(), 0) << "the last sample leads into the zero crossing";
    EXPECT_GT(samples.back(), -3000);
}

} // namespace
} // namespace lumvexor::test
