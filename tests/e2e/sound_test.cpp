// Sound and speed: a program sounds the tone with the sound timer at 255, and the
// recording of what the emulator played is heard end to end: pitch falling a step
// a frame, level on each channel of a stereo output, ring-out, and how long the
// falling part lasts at two speeds; and on a mono output, a tone that is not clipped.
//
// These are the only scenarios that time anything. They check that the loop keeps
// its pace and that the speed setting works at all, so the tolerances are wide.
// Where the recording keeps its own clock rather than the real one (Wine's, on
// Windows), the length of the falling part is not known from it: pitch, level, the
// steps and the last play's ring-out are, as they count samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/e2e/emulator.h"
#include "tests/e2e/picture.h"
#include "tests/e2e/recording.h"

namespace e2e {
namespace {

constexpr double FramesPerSecond = 31;  // each flip waits for 1/31 s
constexpr double SampleRate = 44100;    // the tone's own rate
constexpr double ToneHertz = 600;
constexpr int Requests = 255;           // the sound timer's value
constexpr double Tolerance = 0.25;

double heard(double rate)
{
    return ToneHertz * rate / SampleRate;
}

// Sound timer 255, then a jump to itself for ever.
std::vector<std::uint8_t> fallingToneProgram()
{
    return romOf({0x60FF, 0xF018, 0x1204});
}

std::optional<Recording> recordingOf(Emulator& emulator)
{
    emulator.exitByKeys();
    EXPECT_TRUE(emulator.process().waitForExit(Seconds(5))) << "Exit did not end the emulator";
    std::string why;
    auto recording = readRecordedSound(emulator.recording(), why);
    EXPECT_TRUE(recording) << why;
    if (recording && !recording->headerComplete) {
        std::printf("[ note     ] the recording's data size was never filled in (the audio device "
                    "was not closed)\n");
    }
    return recording;
}

// What every run of the tone shows, whatever the speed: a falling pitch in steps of
// speed x 100 samples per second, one a frame, at a quarter of the sample's 0.8 of
// full scale on both sides of the stereo output, ending on 45000 samples per second
// for one whole play of the sample.
void expectFallingTone(const FallingTone& tone, int speed)
{
    ASSERT_EQ(tone.peaks.size(), 2u) << "a stereo recording";
    EXPECT_NEAR(tone.peaks[0], 0.25 * 0.8, 0.01) << "level on the left";
    EXPECT_NEAR(tone.peaks[1], 0.25 * 0.8, 0.01) << "level on the right";
    EXPECT_GE(tone.firstHertz, heard(70400) - 60) << "starts near the top of the run";
    EXPECT_LE(tone.firstHertz, heard(70400) + 3);
    EXPECT_NEAR(tone.lastHertz, heard(45000), 3) << "ends at the lowest rate";
    // At low speeds the last two rates lie too close to tell apart within a frame,
    // so the ring-out is known to about a frame: the timed tolerance applies, or a
    // frame and a half where the recording's own clock makes a frame longer.
    const double frame = desktop().recordsInRealTime() || tone.steps.empty()
                             ? 1 / FramesPerSecond
                             : tone.fallSeconds / static_cast<double>(tone.steps.size());
    EXPECT_NEAR(tone.ringOutSeconds, 8820 / 45000.0, std::max(Tolerance * 8820 / 45000.0, 1.5 * frame))
        << "the last play rings out to its end";
    EXPECT_TRUE(tone.neverRises);
    const double step = heard(speed * 100.0);
    EXPECT_NEAR(tone.stepHertz, step, Tolerance * step)
        << "the pitch falls by " << speed << " requests a frame";
    const double frames = std::ceil(static_cast<double>(Requests) / speed);
    EXPECT_NEAR(static_cast<double>(tone.steps.size()), frames, 0.15 * frames + 1) << "one step a frame";
}

class Sound : public Scenario {};

TEST_F(Sound, AtNormalSpeedTheFallingToneLastsAboutFourTenthsOfASecond)
{
    writeBytes(cwd() / "tone.ch8", fallingToneProgram());
    Emulator& emulator = startEmulator();
    ASSERT_TRUE(emulator.waitForMainWindow());
    ASSERT_TRUE(emulator.openRom(cwd() / "tone.ch8"));
    sleepFor(Seconds(2));
    const auto recording = recordingOf(emulator);
    ASSERT_TRUE(recording);
    const std::vector<Burst> heardBursts = bursts(*recording);
    ASSERT_EQ(heardBursts.size(), 1u) << "one run of the tone";
    const FallingTone tone = analyseFallingTone(*recording, heardBursts.front());
    const double expected = Requests / (20 * FramesPerSecond);
    std::printf("[ measured ] speed normal (20): falling part %.3f s (expected %.3f s), %s\n", tone.fallSeconds,
                expected, describe(tone).c_str());
    expectFallingTone(tone, 20);
    if (desktop().recordsInRealTime()) {
        EXPECT_NEAR(tone.fallSeconds, expected, Tolerance * expected);
    }
}

TEST_F(Sound, AtMinusFourAfterResetTheFallingToneLastsFourTimesAsLong)
{
    writeBytes(cwd() / "tone.ch8", fallingToneProgram());
    Emulator& emulator = startEmulator();
    ASSERT_TRUE(emulator.waitForMainWindow());
    ASSERT_TRUE(emulator.openRom(cwd() / "tone.ch8"));
    sleepFor(Seconds(1.6)); // the tone at the speed that Open sets
    emulator.chooseSpeed(0); // "-4"
    emulator.resetGame();
    sleepFor(Seconds(3.8));
    const auto recording = recordingOf(emulator);
    ASSERT_TRUE(recording);
    const std::vector<Burst> heardBursts = bursts(*recording);
    ASSERT_EQ(heardBursts.size(), 2u) << "the tone after Open, then after Reset game";
    const FallingTone normal = analyseFallingTone(*recording, heardBursts[0]);
    const FallingTone slow = analyseFallingTone(*recording, heardBursts[1]);
    const double expected = Requests / (5 * FramesPerSecond);
    std::printf("[ measured ] speed -4 (5): falling part %.3f s (expected %.3f s), %.2f times the %.3f s "
                "after Open, %s\n",
                slow.fallSeconds, expected, slow.fallSeconds / normal.fallSeconds, normal.fallSeconds,
                describe(slow).c_str());
    expectFallingTone(normal, 20);
    expectFallingTone(slow, 5);
    if (desktop().recordsInRealTime()) {
        EXPECT_NEAR(slow.fallSeconds, expected, Tolerance * expected);
    } else {
        EXPECT_NEAR(slow.fallSeconds / normal.fallSeconds, 4.0, Tolerance * 4.0)
            << "four times as long as at normal speed, on the recording's own clock";
    }
}

// A mono output adds what a stereo one keeps apart: the tone is there, and far
// from full scale.
TEST_F(Sound, OnAMonoOutputTheToneIsThereAndNotClipped)
{
    writeBytes(cwd() / "tone.ch8", fallingToneProgram());
    Emulator& emulator = startEmulator({.environment = {}, .soundChannels = "mono", .recordSound = true});
    ASSERT_TRUE(emulator.waitForMainWindow());
    ASSERT_TRUE(emulator.openRom(cwd() / "tone.ch8"));
    sleepFor(Seconds(1.5));
    const auto recording = recordingOf(emulator);
    ASSERT_TRUE(recording);
    ASSERT_EQ(recording->channels.size(), 1u) << "a mono recording";
    const std::vector<Burst> heardBursts = bursts(*recording);
    ASSERT_EQ(heardBursts.size(), 1u) << "one run of the tone";
    const FallingTone tone = analyseFallingTone(*recording, heardBursts.front());
    std::printf("[ measured ] mono output: %s\n", describe(tone).c_str());
    EXPECT_GE(tone.peaks[0], 0.25 * 0.8 - 0.01) << "heard at least at the stated level";
    EXPECT_LE(tone.peaks[0], 0.9) << "clipped, or nearly so";
    EXPECT_NEAR(tone.lastHertz, heard(45000), 3) << "the whole falling tone, to its lowest rate";
}

// Without any audio device the emulator starts, and a program that sounds the tone
// runs on as if it were heard.
TEST_F(Sound, WithoutAnAudioDeviceTheEmulatorRunsSilently)
{
    // Sound timer 255, then the glyph of 7 at (5, 5), and a jump to itself.
    writeBytes(cwd() / "tone-and-glyph.ch8", romOf({0x60FF, 0xF018, 0x6A07, 0xFA29, 0x6005, 0x6105, 0xD015, 0x120E}));
    const Cells glyph = cellsOf(machinePictureOfRom(cwd() / "tone-and-glyph.ch8", 1000));
    Emulator& emulator = startEmulator({.environment = {}, .soundChannels = "stereo", .recordSound = false,
                                        .audioDevice = false});
    ASSERT_TRUE(emulator.waitForMainWindow()) << "no window without an audio device";
    ASSERT_TRUE(emulator.openRom(cwd() / "tone-and-glyph.ch8"));
    EXPECT_EQ(waitForPicture(emulator, "glyph", glyph), "");
    emulator.exitByKeys();
    ASSERT_TRUE(emulator.process().waitForExit(Seconds(5))) << "Exit did not end the emulator";
    EXPECT_EQ(*emulator.process().status(), 0);
}

} // namespace
} // namespace e2e
