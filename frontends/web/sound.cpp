// The tone on Web Audio: the page keeps the wave's samples as one buffer and plays
// it through one gain; a play stops the tone that is playing and starts it again from
// its first sample, and the rate sets the playback rate of the one playing. The page
// asks for sound only after a first key or click, as browsers allow it no sooner:
// until then a play is without effect.
#include <optional>

#include "core/machine_services.h"
#include "frontends/common/wave.h"
#include "frontends/web/web_page.h"
#include "shell/desktop_services.h"

namespace toolkit {

void startSound()
{
    lumvexor_page_startSound();
}

void loadTone(std::span<const std::uint8_t> image)
{
    const std::optional<wave::WaveSound> tone = wave::readWave(image);
    if (!tone) {
        return;
    }
    lumvexor_page_loadTone(tone->samples.data(), static_cast<int>(tone->samples.size()), tone->channels,
                           tone->bitsPerSample, tone->samplesPerSecond);
}

void setToneRate(int samplesPerSecond)
{
    if (samplesPerSecond > 0) {
        lumvexor_page_setToneRate(samplesPerSecond);
    }
}

void playTone(int volume)
{
    lumvexor_page_playTone(volume < 0 ? 0 : volume > 100 ? 100 : volume);
}

} // namespace toolkit
