#pragma once

// What the audio library wrote when it was told to write its output to a WAV file
// instead of a sound card: the samples of every channel, full scale 1.0.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumvexor::test {

struct RecordedSound {
    int rate = 0;                               // samples per second
    std::vector<std::vector<double>> channels;  // one list of samples per channel
    bool headerComplete = false;                // the writer filled in the data size when it closed
};

// Reads 16-bit or 32-bit float PCM, plain or extensible; a data chunk whose size was
// never filled in is taken to run to the end of the file. Nothing, with the reason
// in why, when the file is no such WAV file.
std::optional<RecordedSound> readRecordedSound(const std::filesystem::path& file, std::string& why);

// The largest magnitude of each channel.
std::vector<double> channelPeaks(const RecordedSound& sound);

// An OpenAL Soft configuration that writes what would be played, in real time, to
// `recording` as 16-bit samples at 44100 per second, in `channels` ("mono",
// "stereo", "quad", ...).
std::string waveOutputConfiguration(const std::filesystem::path& recording, const std::string& channels);

} // namespace lumvexor::test
