/*
 * Reads a WAV file into per-channel samples by walking its RIFF chunks: the "fmt " chunk sets
 * format, channel count, rate and sample width, and the first "data" chunk is then decoded with
 * those values and returned at once. A "fmt " chunk has to come before "data", because decoding
 * uses whatever the earlier chunks left behind. channelPeaks reduces a decoded sound to one peak
 * per channel. waveOutputConfiguration builds the configuration text whose output
 * readRecordedSound then reads back.
 */
#include "tests/support/recorded_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lumvexor::test {

namespace {

// Four bytes from `at` on, lowest first; the caller keeps at + 3 inside the vector. E.g. 44 AC 00
// 00 gives 0xAC44 = 44100.
std::uint32_t little32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Two bytes, lowest first; the bytes are promoted to int before the shift, so the high byte is not
// lost.
std::uint16_t little16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

std::optional<RecordedSound> readRecordedSound(const std::filesystem::path& file, std::string& why)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which fails the size check below and
    // reports 0 bytes.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0) {
        why = "no RIFF/WAVE file at " + file.string() + " (" + std::to_string(bytes.size()) + " bytes)";
        return std::nullopt;
    }
    int format = 0;
    int channels = 0;
    int bits = 0;
    RecordedSound sound;
    // Chunks follow the 12-byte RIFF header, each as a 4-byte id, a 4-byte little-endian size and
    // then the body.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id(reinterpret_cast<const char*>(&bytes[at]), 4);
        const std::uint32_t size = little32(bytes, at + 4);
        const std::size_t body = at + 8;
        // A "fmt " body shorter than 16 bytes is skipped and leaves the zeros, which the format
        // check at the data chunk then refuses.
        if (id == "fmt " && body + 16 <= bytes.size()) {
            format = little16(bytes, body);
            channels = little16(bytes, body + 2);
            sound.rate = static_cast<int>(little32(bytes, body + 4));
            bits = little16(bytes, body + 14);
            // In the extensible format the real tag (1 or 3) is the first two bytes of the
            // sub-format, at body offset 24.
            if (format == 0xFFFE && body + 26 <= bytes.size()) {
                format = little16(bytes, body + 24); // the sub-format's first two bytes
            }
        } else if (id == "data") {
            std::size_t length = size;
            // A size of 0 or all ones, or one that runs past the file, means the writer never
            // finished the header; the data is then taken to the end of the file.
            sound.headerComplete = size != 0 && size != 0xFFFFFFFF && body + size <= bytes.size();
            if (!sound.headerComplete) {
                length = bytes.size() - body;
            }
            // Only 16-bit integer (1) or 32-bit float (3) samples are accepted; a data chunk that
            // comes before any "fmt " chunk still has 0 channels and is refused here.
            if (channels < 1 || (format == 1 && bits != 16) || (format == 3 && bits != 32) ||
                (format != 1 && format != 3)) {
                why = "unexpected sample format " + std::to_string(format) + ", " + std::to_string(bits) +
                      " bits, " + std::to_string(channels) + " channels";
                return std::nullopt;
            }
            sound.channels.resize(static_cast<std::size_t>(channels));
            const std::size_t sampleBytes = static_cast<std::size_t>(bits / 8);
            const std::size_t frame = static_cast<std::size_t>(channels) * sampleBytes;
            // Only whole frames are read. E.g. stereo 16-bit makes a 4-byte frame, so 10 bytes of
            // data give 2 frames and the last 2 bytes are dropped.
            for (std::size_t p = body; p + frame <= body + length; p += frame) {
                for (std::size_t c = 0; c < sound.channels.size(); ++c) {
                    const std::size_t sample = p + c * sampleBytes;
                    double value = 0;
                    if (format == 1) {
                        // Signed 16-bit over 32768: -32768 becomes -1.0 and 32767 becomes just
                        // under 1.0.
                        value = static_cast<std::int16_t>(little16(bytes, sample)) / 32768.0;
                    } else {
                        float f = 0;
                        // The four bytes are taken as a float in the host's byte order.
                        std::memcpy(&f, &bytes[sample], 4);
                        value = f;
                    }
                    sound.channels[c].push_back(value);
                }
            }
            return sound;
        }
        // An odd-sized body is followed by one pad byte, so a chunk of size 15 moves `at` on by 8
        // + 15 + 1 = 24.
        at = body + size + (size & 1);
    }
    why = "no data chunk in " + file.string();
    return std::nullopt;
}

// A channel with no samples has a peak of 0.
std::vector<double> channelPeaks(const RecordedSound& sound)
{
    std::vector<double> peaks;
    for (const std::vector<double>& samples : sound.channels) {
        double peak = 0;
        for (double sample : samples) {
            peak = std::max(peak, std::abs(sample));
        }
        peaks.push_back(peak);
    }
    return peaks;
}

// The 16-bit samples it asks for are the format 1, 16-bit case that readRecordedSound accepts.
std::string waveOutputConfiguration(const std::filesystem::path& recording, const std::string& channels)
{
    return "[general]\ndrivers=wave\nchannels=" + channels +
           "\nfrequency=44100\nsample-type=int16\nperiod_size=256\n[wave]\nfile=" + recording.string() + "\n";
}

} // namespace lumvexor::test
