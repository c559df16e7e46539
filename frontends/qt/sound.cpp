// The tone on OpenAL: one buffer holding the wave's samples and one source playing
// it. The shell starts the sound and loads the tone (desktop_services.h), the machine
// sets its rate and plays it (machine_services.h): one unit, over one device and
// source. OpenAL mixes on a thread of its own, so a play returns at once and the
// tone goes on while the window is in the background. Without an audio device every
// call is without effect.
//
// The output's buffer: OpenAL Soft mixes in periods of 256 frames, four of them, of
// which its PulseAudio output keeps three in the server (17 ms at 44.1 kHz), rather
// than in its own 1024-frame periods: a tone then follows the picture it belongs to
// within a refresh. Most of a key's way to its tone is the wait for the next slice
// (up to a frame); a shorter buffer would gain little there and leave a late mixer
// less slack. OpenAL Soft takes the periods from its configuration alone, read once
// as the first device opens: the emulator hands it one there, unless the user names
// a configuration of their own (ALSOFT_CONF), which is then taken whole.
//
// The output rests while nothing sounds: a second or two after the last tone, the
// device is paused (unless it writes a file), so neither OpenAL Soft's mixer nor the
// sound server works on silence (with periods this short, each would wake 172 times a
// second for it). A tone request wakes it at once: the source starts before the output does, so the
// output's first period already holds the tone, and a resumed output starts with an
// empty buffer, so that tone is if anything earlier than one in a running output.
//
// A mono tone is stored as stereo, the same samples on both sides. OpenAL pans a
// mono source to the centre of a stereo output, 4.5 dB down on each side; the two
// channels of a stereo source reach the two sides as they are, so the volume alone
// sets the level there. A mono output adds the two: twice the level, still far from
// full scale with a 0.8 sample at volume 25. (Direct channels would be exact on
// stereo too but silent on a mono output, and OpenAL Soft cannot tell a program
// which of the two it has.)
#include <sys/mman.h>
#include <unistd.h>

#define AL_ALEXT_PROTOTYPES // the device's pause and resume, ALC_SOFT_pause_device
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine_services.h"
#include "frontends/common/wave.h"
#include "frontends/qt/qt_services.h"
#include "shell/desktop_services.h"

namespace {

// The output's periods, as OpenAL Soft's configuration names them.
constexpr std::string_view OutputBuffer = "[general]\nperiod_size = 256\nperiods = 4\n";
// How long the output goes on in silence before it rests: a checks' interval
// without a tone request, or the tone playing, at either end.
constexpr int RestCheckMilliseconds = 1000;

struct Sound {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffer = 0;
    ALuint source = 0;
    int toneRate = 0;   // the tone's own samples per second
    int playRate = 0;   // as last asked for; 0 while none was
    bool resting = false;        // the device is paused
    bool askedSinceCheck = false; // a tone request since the last rest check
    std::unique_ptr<QTimer> restCheck; // while the output runs, where Qt's event loop is
};
Sound sound;

// Opens the default device with the output buffer above, through a configuration
// that lives in memory only and is forgotten once read.
ALCdevice* openDevice()
{
    if (std::getenv("ALSOFT_CONF") != nullptr) {
        return alcOpenDevice(nullptr);
    }
    const int file = memfd_create("lumvexor-openal", MFD_CLOEXEC);
    if (file < 0 || write(file, OutputBuffer.data(), OutputBuffer.size()) != static_cast<ssize_t>(OutputBuffer.size())) {
        if (file >= 0) {
            close(file);
        }
        return alcOpenDevice(nullptr);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(file);
    setenv("ALSOFT_CONF", path.c_str(), 1);
    ALCdevice* device = alcOpenDevice(nullptr);
    unsetenv("ALSOFT_CONF"); // read: the programs the emulator starts do not inherit it
    close(file);
    return device;
}

bool tonePlaying()
{
    ALint state = AL_STOPPED;
    alGetSourcei(sound.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void checkRest()
{
    if (sound.askedSinceCheck || (sound.source != 0 && tonePlaying())) {
        sound.askedSinceCheck = false;
        return;
    }
    alcDevicePauseSOFT(sound.device);
    sound.resting = true;
    sound.restCheck->stop();
}

// The output runs, and rests again after a silence.
void wakeOutput()
{
    if (sound.resting) {
        alcDeviceResumeSOFT(sound.device);
        sound.resting = false;
    }
    sound.askedSinceCheck = true;
    if (sound.restCheck && !sound.restCheck->isActive()) {
        sound.restCheck->start();
    }
}

// The samples as stereo frames: each mono sample twice, left and right.
std::vector<std::uint8_t> stereoFrames(const toolkit::wave::WaveSound& wave)
{
    if (wave.channels == 2) {
        return {wave.samples.begin(), wave.samples.end()};
    }
    const std::size_t sampleBytes = static_cast<std::size_t>(wave.bitsPerSample / 8);
    std::vector<std::uint8_t> frames(2 * wave.samples.size());
    for (std::size_t at = 0; at + sampleBytes <= wave.samples.size(); at += sampleBytes) {
        std::memcpy(&frames[2 * at], &wave.samples[at], sampleBytes);
        std::memcpy(&frames[2 * at + sampleBytes], &wave.samples[at], sampleBytes);
    }
    return frames;
}

// The sample is played faster or slower: pitch and length both follow the rate.
void applyPlayRate()
{
    if (sound.source != 0 && sound.playRate > 0) {
        alSourcef(sound.source, AL_PITCH, static_cast<ALfloat>(sound.playRate) / static_cast<ALfloat>(sound.toneRate));
    }
}

void releaseTone()
{
    if (sound.source != 0) {
        alSourceStop(sound.source);
        alDeleteSources(1, &sound.source);
        sound.source = 0;
    }
    if (sound.buffer != 0) {
        alDeleteBuffers(1, &sound.buffer);
        sound.buffer = 0;
    }
}

} // namespace

namespace toolkit {

void startSound()
{
    if (sound.device != nullptr) {
        return;
    }
    sound.device = openDevice();
    if (sound.device == nullptr) {
        return;
    }
    // Headphones may switch OpenAL Soft to HRTF, which places a stereo source's two
    // channels in space: the tone has no spatial effect, so none. The output limiter
    // would never act on a tone that peaks at 0.2 of full scale, yet it works out a
    // gain for every sample, silent or not: about a third of the mixer's time.
    const ALCint attributes[] = {ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    sound.context = alcCreateContext(sound.device, attributes);
    if (sound.context == nullptr || alcMakeContextCurrent(sound.context) == ALC_FALSE) {
        qt::releaseSound();
        return;
    }
    alDistanceModel(AL_NONE); // no distance model: the level is the volume alone
    // OpenAL Soft's file writer records in real time and is no output to spare; its
    // 1.19 release would also write the samples after a pause over its file's header.
    const char* name = alcGetString(sound.device, ALC_ALL_DEVICES_SPECIFIER);
    const bool writesFile = name != nullptr && std::string_view(name) == "Wave File Writer";
    if (!writesFile && alcIsExtensionPresent(sound.device, "ALC_SOFT_pause_device") == ALC_TRUE &&
        QCoreApplication::instance() != nullptr) {
        sound.restCheck = std::make_unique<QTimer>();
        sound.restCheck->setInterval(RestCheckMilliseconds);
        QObject::connect(sound.restCheck.get(), &QTimer::timeout, &checkRest);
        wakeOutput();
    }
}

void loadTone(std::span<const std::uint8_t> wave)
{
    if (sound.context == nullptr) {
        return;
    }
    const std::optional<wave::WaveSound> tone = wave::readWave(wave);
    if (!tone) {
        return;
    }
    releaseTone();
    alGetError(); // forget any earlier error: the next check is about this tone
    const std::vector<std::uint8_t> frames = stereoFrames(*tone);
    alGenBuffers(1, &sound.buffer);
    alBufferData(sound.buffer, tone->bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16, frames.data(),
                 static_cast<ALsizei>(frames.size()), tone->samplesPerSecond);
    alGenSources(1, &sound.source);
    alSourcei(sound.source, AL_BUFFER, static_cast<ALint>(sound.buffer));
    // No spatial effect: the source sits on the listener, which never moves.
    alSourcei(sound.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(sound.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcei(sound.source, AL_LOOPING, AL_FALSE);
    if (alGetError() != AL_NO_ERROR) {
        releaseTone();
        return;
    }
    sound.toneRate = tone->samplesPerSecond;
    applyPlayRate();
}

void setToneRate(int samplesPerSecond)
{
    if (samplesPerSecond > 0) {
        sound.playRate = samplesPerSecond;
        applyPlayRate();
    }
}

void playTone(int volume)
{
    if (sound.source == 0) {
        return;
    }
    // 100 is full level; 25 is a quarter of the amplitude, 12 dB down.
    alSourcef(sound.source, AL_GAIN, static_cast<ALfloat>(std::clamp(volume, 0, 100)) / 100.0f);
    // A playing source starts again from its first sample: never two at once.
    alSourcePlay(sound.source);
    wakeOutput();
}

namespace qt {

void releaseSound()
{
    sound.restCheck.reset();
    releaseTone();
    if (sound.context != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(sound.context);
    }
    if (sound.device != nullptr) {
        alcCloseDevice(sound.device);
    }
    sound = Sound{};
}

} // namespace qt

} // namespace toolkit
