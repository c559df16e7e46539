/*
 * Walks a RIFF/WAVE image's chunks from offset 12, keeping the last "fmt " and "data" chunks met,
 * then checks the format and trims the samples to whole frames. The samples point into the
 * caller's image, which must outlive the result.
 */
#include "frontends/common/wave.h"

#include <algorithm>
#include <string_view>

namespace toolkit::wave {

namespace {

// Numbers in a wave image are little-endian.
std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

int read16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8;
}

bool hasTag(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag)
{
    return std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

constexpr int PcmFormat = 1;

} // namespace

std::optional<WaveSound> readWave(std::span<const std::uint8_t> image)
{
    if (image.size() < 12 || !hasTag(image, 0, "RIFF") || !hasTag(image, 8, "WAVE")) {
        return std::nullopt;
    }
    std::optional<WaveSound> format;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t at = 12;
    while (at + 8 <= image.size()) {
        const std::size_t size = read32(image, at + 4);
        const std::size_t body = at + 8;
        // Clipping keeps a truncated data chunk and every read inside the image; the walk still
        // steps by the declared size, which ends the loop.
        const std::size_t length = std::min(size, image.size() - body);
        if (hasTag(image, at, "fmt ")) {
            // The body holds the format tag at +0 (1 for PCM), channels at +2, rate at +4 and bits
            // per sample at +14; the rate is capped to fit an int.
            if (length < 16 || read16(image, body) != PcmFormat) {
                return std::nullopt;
            }
            format = WaveSound{read16(image, body + 2), read16(image, body + 14),
                               static_cast<int>(std::min<std::uint32_t>(read32(image, body + 4), 0x7FFFFFFF)),
                               {}};
        } else if (hasTag(image, at, "data")) {
            data = image.subspan(body, length);
        }
        at = body + size + (size & 1); // chunks start on even offsets
    }
    if (!format || !data || (format->channels != 1 && format->channels != 2) ||
        (format->bitsPerSample != 8 && format->bitsPerSample != 16) || format->samplesPerSecond <= 0) {
        return std::nullopt;
    }
    // Two channels of 16 bits make a 4-byte frame, so 10 data bytes keep 8; less than one frame
    // leaves nothing and is refused.
    const std::size_t frameSize = static_cast<std::size_t>(format->channels * format->bitsPerSample / 8);
    format->samples = data->first(data->size() - data->size() % frameSize);
    if (format->samples.empty()) {
        return std::nullopt;
    }
    return format;
}

} // namespace toolkit::wave
