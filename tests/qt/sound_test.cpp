// The tone: its wave image read, and played on OpenAL Soft's null device, which mixes
// like a sound card but sends the result nowhere.
#define AL_ALEXT_PROTOTYPES // the device's clock, ALC_SOFT_device_clock
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qt_test_support.h"
#include "core/machine_services.h"
#include "core/timers.h"
#include "frontends/common/wave.h"
#include "shell/desktop_services.h"
#include "tests/qt/qt_inspect.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recorded_sound.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace inspect = toolkit::qt_inspect;
using toolkit::wave::readWave;

// --- Reading the wave image -------------------------------------------------------

using lumvexor::test::putLittleEndian;
using lumvexor::test::putText;

struct Chunk {
    std::string tag;
    std::vector<std::uint8_t> body;
    std::uint32_t statedSize = 0; // 0: the body's own size
};

Chunk format(int formatTag, int channels, int rate, int bits)
{
    Chunk chunk{"fmt ", {}};
    putLittleEndian(chunk.body, static_cast<std::uint32_t>(formatTag), 2);
    putLittleEndian(chunk.body, static_cast<std::uint32_t>(channels), 2);
    putLittleEndian(chunk.body, static_cast<std::uint32_t>(rate), 4);
    putLittleEndian(chunk.body, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
    putLittleEndian(chunk.body, static_cast<std::uint32_t>(channels * bits / 8), 2);
    putLittleEndian(chunk.body, static_cast<std::uint32_t>(bits), 2);
    return chunk;
}

Chunk samples(std::size_t count)
{
    Chunk chunk{"data", {}};
    for (std::size_t i = 0; i < count; ++i) {
        chunk.body.push_back(static_cast<std::uint8_t>(i + 1));
    }
    return chunk;
}

std::vector<std::uint8_t> wave(const std::vector<Chunk>& chunks, const std::string& form = "WAVE")
{
    std::vector<std::uint8_t> bytes;
    putText(bytes, "RIFF");
    putLittleEndian(bytes, 0, 4);
    putText(bytes, form);
    for (const Chunk& chunk : chunks) {
        putText(bytes, chunk.tag);
        putLittleEndian(bytes, chunk.statedSize ? chunk.statedSize : static_cast<std::uint32_t>(chunk.body.size()), 4);
        bytes.insert(bytes.end(), chunk.body.begin(), chunk.body.end());
        if (chunk.body.size() % 2 == 1) {
            bytes.push_back(0);
        }
    }
    return bytes;
}

TEST(WaveImage, ToneSampleIsMonoSixteenBitAt44100WithItsSamplesFromTheDataChunk)
{
    const auto tone = readWave(lumvexor::ToneSample);
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->channels, 1);
    EXPECT_EQ(tone->bitsPerSample, 16);
    EXPECT_EQ(tone->samplesPerSecond, 44100);
    EXPECT_EQ(tone->samples.data(), lumvexor::ToneSample.data() + 80); // past the LIST chunk
    EXPECT_EQ(tone->samples.size(), 17640u);
}

struct ReadCase {
    const char* name;
    std::vector<std::uint8_t> image;
    std::size_t sampleBytes; // 0: no sound
    std::uint8_t firstSample = 1;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class WaveImages : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WaveImages, SamplesAreFoundOrTheImageIsRefused)
{
    const ReadCase& c = GetParam();
    const auto sound = readWave(c.image);
    if (c.sampleBytes == 0) {
        EXPECT_FALSE(sound);
        return;
    }
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->samples.size(), c.sampleBytes);
    EXPECT_EQ(sound->samples.front(), c.firstSample);
}

std::vector<std::uint8_t> cutShort(std::vector<std::uint8_t> image, std::size_t bytes)
{
    image.resize(image.size() - bytes);
    return image;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveImages,
    ::testing::Values(
        ReadCase{"odd_chunk_before_format_is_skipped",
                 wave({{"LIST", {9, 9, 9}}, format(1, 1, 44100, 16), {"junk", {7}}, samples(8)}), 8},
        ReadCase{"data_before_format", wave({samples(6), format(1, 2, 22050, 8)}), 6},
        ReadCase{"data_cut_to_whole_frames", wave({format(1, 2, 44100, 16), samples(10)}), 8},
        ReadCase{"data_running_past_the_end_is_cut",
                 cutShort(wave({format(1, 1, 44100, 16), {"data", samples(8).body, 100}}), 2), 6},
        ReadCase{"no_riff", [] { auto image = wave({format(1, 1, 44100, 16), samples(8)}); image[0] = 'X'; return image; }(), 0},
        ReadCase{"no_wave", wave({format(1, 1, 44100, 16), samples(8)}, "AVI "), 0},
        ReadCase{"no_format", wave({samples(8)}), 0},
        ReadCase{"no_data", wave({format(1, 1, 44100, 16)}), 0},
        ReadCase{"empty_data", wave({format(1, 1, 44100, 16), samples(0)}), 0},
        ReadCase{"floating_point", wave({format(3, 1, 44100, 32), samples(8)}), 0},
        ReadCase{"twenty_four_bits", wave({format(1, 1, 44100, 24), samples(9)}), 0},
        ReadCase{"three_channels", wave({format(1, 3, 44100, 16), samples(12)}), 0},
        ReadCase{"short_format", wave({{"fmt ", {1, 0, 1, 0}}, samples(8)}), 0},
        ReadCase{"truncated_header", std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 0, 0}, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// --- Playing the tone ---------------------------------------------------------------

class ToneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // OpenAL Soft's null device is there on every machine, sound card or not.
        setenv("ALSOFT_DRIVERS", "null", 0);
        toolkit::startSound();
        ASSERT_TRUE(inspect::audioDevice()) << "no OpenAL device; ALSOFT_DRIVERS=" << std::getenv("ALSOFT_DRIVERS");
        toolkit::loadTone(lumvexor::ToneSample);
        source = inspect::toneSource();
        ASSERT_NE(source, 0u);
    }
    void TearDown() override { toolkit::shutDownServices(); }

    float sourceFloat(ALenum property) const
    {
        ALfloat value = -1;
        alGetSourcef(source, property, &value);
        return value;
    }
    int sourceInt(ALenum property) const
    {
        ALint value = -1;
        alGetSourcei(source, property, &value);
        return value;
    }

    ALuint source = 0;
};

// The mono tone is stored as stereo, the same samples on both sides.
TEST_F(ToneTest, ToneIsOneStereoBufferOfTheSamplesOnASourceWithoutSpatialEffect)
{
    const ALuint buffer = inspect::toneBuffer();
    ALint frequency = 0, channels = 0, bits = 0, size = 0;
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_SIZE, &size);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(size, 2 * 17640);

    EXPECT_EQ(sourceInt(AL_BUFFER), static_cast<ALint>(buffer));
    EXPECT_EQ(sourceInt(AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_EQ(sourceInt(AL_LOOPING), AL_FALSE);
    ALfloat x = -1, y = -1, z = -1;
    alGetSource3f(source, AL_POSITION, &x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
}

struct PlayCase {
    int rate;
    int volume;
    float gain;
};

void PrintTo(const PlayCase& c, std::ostream* out)
{
    *out << "rate " << c.rate << ", volume " << c.volume;
}

class TonePlays : public ToneTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(TonePlays, RateSetsThePitchAndVolumeTheGain)
{
    toolkit::setToneRate(GetParam().rate);
    toolkit::playTone(GetParam().volume);

    EXPECT_FLOAT_EQ(sourceFloat(AL_PITCH), static_cast<float>(GetParam().rate) / 44100.0f);
    EXPECT_FLOAT_EQ(sourceFloat(AL_GAIN), GetParam().gain);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Requests, TonePlays,
                         ::testing::Values(PlayCase{45000, 25, 0.25f}, PlayCase{70400, 25, 0.25f},
                                           PlayCase{44100, 100, 1.0f}, PlayCase{45100, 0, 0.0f}));

TEST_F(ToneTest, PlayRestartsAPlayingToneAndARateChangeReachesIt)
{
    toolkit::setToneRate(1); // so slow that the tone is still at its start when looked at
    toolkit::playTone(25);
    ASSERT_EQ(sourceInt(AL_SOURCE_STATE), AL_PLAYING);
    alSourcei(source, AL_SAMPLE_OFFSET, 6000);
    ASSERT_GE(sourceInt(AL_SAMPLE_OFFSET), 6000);

    toolkit::playTone(25);
    EXPECT_EQ(sourceInt(AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_LT(sourceInt(AL_SAMPLE_OFFSET), 6000);

    toolkit::setToneRate(70400);
    EXPECT_FLOAT_EQ(sourceFloat(AL_PITCH), 70400.0f / 44100.0f);
}

// --- The level that reaches the listener ---------------------------------------------

// OpenAL Soft writes what it would play to a file, laid out for an output of one or
// two channels. Volume 25 is a quarter of the sample's 0.8 of full scale.
struct LevelCase {
    const char* channels;
    std::vector<double> lowest; // per channel, of full scale
    std::vector<double> highest;
};

void PrintTo(const LevelCase& c, std::ostream* out)
{
    *out << c.channels;
}

class ToneLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ToneLevel, ReachesEachChannelAtTheStatedLevel)
{
    const LevelCase& c = GetParam();
    // OpenAL Soft reads its configuration once per process, so the tone plays in a
    // process of its own. That process runs this test again from its start: it finds
    // the folder of this one in its environment.
    constexpr const char* FolderVariable = "LUMVEXOR_TONE_LEVEL_FOLDER";
    std::optional<lumvexor::test::ScratchFolder> scratch;
    std::filesystem::path folder;
    if (const char* inherited = std::getenv(FolderVariable)) {
        folder = inherited;
    } else {
        folder = scratch.emplace().path();
    }
    const std::filesystem::path recording = folder / (std::string(c.channels) + ".wav");
    const std::filesystem::path configuration = folder / (std::string(c.channels) + ".conf");
    std::ofstream(configuration) << lumvexor::test::waveOutputConfiguration(recording, c.channels);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv(FolderVariable, folder.c_str(), 1);
    EXPECT_EXIT(
        {
            setenv("ALSOFT_CONF", configuration.c_str(), 1);
            unsetenv("ALSOFT_DRIVERS");
            toolkit::startSound();
            toolkit::loadTone(lumvexor::ToneSample);
            toolkit::setToneRate(44100);
            toolkit::playTone(25);
            std::this_thread::sleep_for(std::chrono::milliseconds(400)); // 0.2 s of tone, in real time
            toolkit::shutDownServices(); // closes the file
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv(FolderVariable);

    std::string why;
    const auto sound = lumvexor::test::readRecordedSound(recording, why);
    ASSERT_TRUE(sound) << why;
    const std::vector<double> peaks = lumvexor::test::channelPeaks(*sound);
    ASSERT_EQ(peaks.size(), c.lowest.size());
    for (std::size_t channel = 0; channel < peaks.size(); ++channel) {
        EXPECT_GE(peaks[channel], c.lowest[channel]) << "channel " << channel;
        EXPECT_LE(peaks[channel], c.highest[channel]) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ToneLevel,
    ::testing::Values(
        // Exactly the stated level on both sides, with no loss to panning.
        LevelCase{"stereo", {0.195, 0.195}, {0.205, 0.205}},
        // Both sides added: audible, and far from clipping.
        LevelCase{"mono", {0.195}, {0.9}}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.channels); });

// --- The output: its buffer, and its rest in silence ---------------------------------

// The output's periods, as OpenAL Soft reports them: its refresh is the output's
// rate over a period's frames, 44100 / 256 on the null device, unless the user's own
// configuration names other periods. The configuration the emulator hands OpenAL
// Soft is gone from the environment once the device is open, so no program the
// emulator starts inherits it.
struct BufferCase {
    const char* name;
    const char* configuration; // the user's ALSOFT_CONF; null for none
    int refresh;
};

class OutputBuffer : public ::testing::TestWithParam<BufferCase> {};

TEST_P(OutputBuffer, HasShortPeriodsUnlessTheUserConfiguredOthers)
{
    const BufferCase& c = GetParam();
    lumvexor::test::ScratchFolder folder;
    const std::filesystem::path configuration = folder.path() / "user.conf";
    if (c.configuration != nullptr) {
        std::ofstream(configuration) << c.configuration;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // OpenAL Soft reads its configuration once per process: this one is new.
            if (c.configuration != nullptr) {
                setenv("ALSOFT_CONF", configuration.c_str(), 1);
            } else {
                unsetenv("ALSOFT_CONF");
            }
            setenv("ALSOFT_DRIVERS", "null", 1);
            toolkit::startSound();
            ALCint refresh = 0;
            alcGetIntegerv(alcGetContextsDevice(alcGetCurrentContext()), ALC_REFRESH, 1, &refresh);
            const char* left = std::getenv("ALSOFT_CONF");
            const bool environmentKept = c.configuration != nullptr ? left != nullptr && configuration == left
                                                                    : left == nullptr;
            toolkit::shutDownServices();
            std::_Exit(refresh != c.refresh ? 1 : environmentKept ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, OutputBuffer,
    ::testing::Values(BufferCase{"ours", nullptr, 44100 / 256},
                      BufferCase{"the_users", "[general]\nperiod_size = 1024\nperiods = 3\n", 44100 / 1024}),
    [](const ::testing::TestParamInfo<BufferCase>& info) { return std::string(info.param.name); });

// OpenAL Soft's device clock counts the samples mixed: it stands still while the
// output rests.
ALCint64SOFT deviceClock()
{
    ALCint64SOFT clock = 0;
    alcGetInteger64vSOFT(alcGetContextsDevice(alcGetCurrentContext()), ALC_DEVICE_CLOCK_SOFT, 1, &clock);
    return clock;
}

// Whether the device's clock moves within `within`, Qt's events handled meanwhile.
bool clockMoves(std::chrono::milliseconds within)
{
    const ALCint64SOFT before = deviceClock();
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (deviceClock() != before) {
            return true;
        }
    }
    return false;
}

// Once nothing has sounded for a while the output rests, so that nothing mixes
// silence; a tone request wakes it at once, and the tone plays. Run in a process of
// its own, with an event loop for the rest's checks; the exit status says what failed.
int restAndWake()
{
    int arguments = 1;
    char name[] = "qt_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(arguments, argv);
    setenv("ALSOFT_DRIVERS", "null", 1);
    toolkit::startSound();
    toolkit::loadTone(lumvexor::ToneSample);
    if (!clockMoves(std::chrono::milliseconds(500))) {
        return 1; // not mixing at the start
    }
    // Rested: the clock stands still for a quarter of a second, within 5 s.
    bool rested = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!rested && std::chrono::steady_clock::now() < deadline) {
        rested = !clockMoves(std::chrono::milliseconds(250));
    }
    if (!rested) {
        return 2;
    }
    toolkit::setToneRate(45000);
    toolkit::playTone(25);
    ALint state = AL_STOPPED;
    alGetSourcei(inspect::toneSource(), AL_SOURCE_STATE, &state);
    const bool woke = state == AL_PLAYING && clockMoves(std::chrono::milliseconds(500));
    toolkit::shutDownServices();
    return woke ? 0 : 3;
}

TEST(ToneOutput, RestsInSilenceAndATonePlaysAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(restAndWake()), ::testing::ExitedWithCode(0), "");
}

TEST(ToneWithoutDevice, EveryCallIsWithoutEffect)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "lumvexor-no-such-driver", 1);
            toolkit::startSound();
            toolkit::loadTone(lumvexor::ToneSample);
            toolkit::setToneRate(45000);
            toolkit::playTone(25);
            const bool silent = !inspect::audioDevice() && inspect::toneSource() == 0;
            toolkit::shutDownServices();
            std::_Exit(silent ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
