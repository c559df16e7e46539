// The tone on DirectSound: one secondary buffer holding the wave's samples, played
// once per request. The shell starts the sound and loads the tone
// (desktop_services.h), the machine sets its rate and plays it (machine_services.h):
// one unit, over one device and buffer. DirectSound mixes on a thread of its own, so
// a play returns at once, and the buffer keeps sounding while the window is in the
// background. Without an audio device every call is without effect.
//
// A mono buffer reaches both sides of a stereo output at its whole level (DirectSound
// pans by lowering one side only), so the volume alone sets the level there.
#include <windows.h>
// The headers below build on windows.h.
#include <mmsystem.h>
#include <dsound.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/machine_services.h"
#include "frontends/common/wave.h"
#include "frontends/win32/win32_services.h"
#include "shell/desktop_services.h"

namespace {

struct Sound {
    IDirectSound8* device = nullptr;
    IDirectSoundBuffer* tone = nullptr;
    int playRate = 0; // as last asked for; 0 while none was
};
Sound sound;

void releaseTone()
{
    if (sound.tone != nullptr) {
        sound.tone->Stop();
        sound.tone->Release();
        sound.tone = nullptr;
    }
}

// The volume on the scale 0 .. 100 as DirectSound's attenuation in hundredths of a
// decibel: 25 is a quarter of the amplitude, 12.04 dB down.
LONG attenuation(int volume)
{
    if (volume <= 0) {
        return DSBVOLUME_MIN;
    }
    const double decibels = 20.0 * std::log10(std::min(volume, 100) / 100.0);
    return std::max(static_cast<LONG>(DSBVOLUME_MIN), static_cast<LONG>(std::lround(decibels * 100.0)));
}

// The sample is played faster or slower: pitch and length both follow the rate.
void applyPlayRate()
{
    if (sound.tone != nullptr && sound.playRate > 0) {
        sound.tone->SetFrequency(static_cast<DWORD>(
            std::clamp(sound.playRate, static_cast<int>(DSBFREQUENCY_MIN), static_cast<int>(DSBFREQUENCY_MAX))));
    }
}

} // namespace

namespace toolkit {

void startSound()
{
    if (sound.device != nullptr) {
        return;
    }
    if (FAILED(DirectSoundCreate8(nullptr, &sound.device, nullptr))) {
        sound.device = nullptr;
        return; // no audio device: the emulator runs silently
    }
    // The sound starts before the main window: the desktop's window holds the
    // device's cooperative level, as for any program that plays in the background.
    if (FAILED(sound.device->SetCooperativeLevel(GetDesktopWindow(), DSSCL_NORMAL))) {
        win32::releaseSound();
    }
}

void loadTone(std::span<const std::uint8_t> wave)
{
    if (sound.device == nullptr) {
        return;
    }
    const std::optional<wave::WaveSound> tone = wave::readWave(wave);
    if (!tone || tone->samples.empty()) {
        return;
    }
    releaseTone();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(tone->channels);
    format.nSamplesPerSec = static_cast<DWORD>(tone->samplesPerSecond);
    format.wBitsPerSample = static_cast<WORD>(tone->bitsPerSample);
    format.nBlockAlign = static_cast<WORD>(tone->channels * tone->bitsPerSample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    DSBUFFERDESC description{};
    description.dwSize = sizeof description;
    // Its rate and volume set at every request; heard whichever window is in front.
    description.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS |
                          DSBCAPS_GETCURRENTPOSITION2;
    description.dwBufferBytes = static_cast<DWORD>(tone->samples.size());
    description.lpwfxFormat = &format;
    if (FAILED(sound.device->CreateSoundBuffer(&description, &sound.tone, nullptr))) {
        sound.tone = nullptr;
        return;
    }
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD size1 = 0;
    DWORD size2 = 0;
    if (FAILED(sound.tone->Lock(0, description.dwBufferBytes, &part1, &size1, &part2, &size2, 0))) {
        releaseTone();
        return;
    }
    std::memcpy(part1, tone->samples.data(), size1);
    sound.tone->Unlock(part1, size1, part2, size2);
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
    if (sound.tone == nullptr) {
        return;
    }
    sound.tone->SetVolume(attenuation(volume));
    // A playing buffer starts again from its first sample: never two at once.
    sound.tone->Stop();
    sound.tone->SetCurrentPosition(0);
    sound.tone->Play(0, 0, 0);
}

namespace win32 {

void releaseSound()
{
    releaseTone();
    if (sound.device != nullptr) {
        sound.device->Release();
    }
    sound = Sound{};
}

} // namespace win32

} // namespace toolkit
