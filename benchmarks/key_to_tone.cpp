// The rig of benchmarks/key-to-tone: presses a key through the X server's XTest
// extension at random moments and hears, in a recording of the sound server's output
// read from standard input, how long after each press the tone came, and whether it
// was whole.
//
//   key-to-tone-rig PRESSES KEYCODE < raw signed 16-bit mono samples at 44100 Hz
//
// The samples come as the recorder reads them (parec with a small latency); each is
// dated by the moment its block was read, less the samples after it in the block.
// For each press: the delay from the press to the first sample above a tenth of
// the tone's peak (0.2 of full scale), and over the tone's first 0.18 s any
// gap (a millisecond near zero) or click (a step between neighbouring samples three
// times the steepest of the tone). A press comes, at random, either soon after the
// last (less than a second from press to press: the output still runs) or long after
// it (more than two seconds of silence: the output rests). Prints a line a press,
// then the median and the worst delay of each kind and of all, and the broken tones.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr double Rate = 44100;
constexpr int Loud = 655;                 // 0.02 of full scale, a tenth of the tone's peak
constexpr int Quiet = 300;                // about 1 % of full scale
constexpr int GapSamples = 44;            // a millisecond
constexpr int ClickStep = 3 * 571;        // three times the tone's steepest step at 612 Hz
constexpr double ToneChecked = 0.18;      // seconds of each tone looked at, of its 0.196

struct Recording {
    std::mutex lock;
    std::vector<short> samples;
    std::vector<Clock::time_point> times; // of each sample
    bool ended = false;
};

void record(Recording& recording)
{
    std::vector<short> block(512);
    for (;;) {
        const ssize_t got = read(0, block.data(), block.size() * sizeof(short));
        const Clock::time_point now = Clock::now();
        if (got <= 0) {
            std::lock_guard guard(recording.lock);
            recording.ended = true;
            return;
        }
        const std::size_t count = static_cast<std::size_t>(got) / sizeof(short);
        std::lock_guard guard(recording.lock);
        for (std::size_t k = 0; k < count; ++k) {
            recording.samples.push_back(block[k]);
            recording.times.push_back(now - std::chrono::duration_cast<Clock::duration>(
                                                 Seconds(static_cast<double>(count - 1 - k) / Rate)));
        }
    }
}

struct Heard {
    double delay = 0; // seconds from the press to the tone
    std::optional<double> gap; // seconds into the tone
    std::optional<double> click;
};

std::optional<Heard> hear(Recording& recording, Clock::time_point press)
{
    std::lock_guard guard(recording.lock);
    const auto from = std::lower_bound(recording.times.begin(), recording.times.end(), press) - recording.times.begin();
    for (auto at = static_cast<std::size_t>(from); at < recording.samples.size(); ++at) {
        if (std::abs(recording.samples[at]) < Loud) {
            continue;
        }
        Heard heard;
        heard.delay = Seconds(recording.times[at] - press).count();
        const std::size_t end = std::min(recording.samples.size(), at + static_cast<std::size_t>(ToneChecked * Rate));
        int quiet = 0;
        for (std::size_t k = at + 1; k < end; ++k) {
            const double into = static_cast<double>(k - at) / Rate;
            quiet = std::abs(recording.samples[k]) < Quiet ? quiet + 1 : 0;
            if (quiet >= GapSamples && !heard.gap) {
                heard.gap = into;
            }
            if (std::abs(recording.samples[k] - recording.samples[k - 1]) > ClickStep && !heard.click) {
                heard.click = into;
            }
        }
        return heard;
    }
    return std::nullopt;
}

void fakeKey(xcb_connection_t* x11, std::uint8_t type, std::uint8_t keycode)
{
    xcb_test_fake_input(x11, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(x11);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: key-to-tone-rig PRESSES KEYCODE < samples\n");
        return 2;
    }
    const int presses = std::atoi(argv[1]);
    const auto keycode = static_cast<std::uint8_t>(std::atoi(argv[2]));
    xcb_connection_t* x11 = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x11) != 0) {
        std::fprintf(stderr, "key-to-tone-rig: no X server (DISPLAY)\n");
        return 1;
    }
    Recording recording;
    std::thread recorder(record, std::ref(recording));
    recorder.detach();

    std::mt19937 random(std::random_device{}());
    std::bernoulli_distribution resting(0.5);
    std::uniform_real_distribution<double> soon(0.3, 0.4);  // after the 0.58 s below
    std::uniform_real_distribution<double> later(2.5, 3.5);
    std::vector<double> delays[2]; // running, rested
    int broken = 0;
    std::this_thread::sleep_for(Seconds(3));
    for (int press = 1; press <= presses; ++press) {
        const bool rested = resting(random);
        std::this_thread::sleep_for(Seconds(rested ? later(random) : soon(random)));
        const Clock::time_point pressed = Clock::now();
        fakeKey(x11, XCB_KEY_PRESS, keycode);
        std::this_thread::sleep_for(Seconds(0.08));
        fakeKey(x11, XCB_KEY_RELEASE, keycode);
        std::this_thread::sleep_for(Seconds(0.5));
        const std::optional<Heard> heard = hear(recording, pressed);
        if (!heard) {
            std::printf("press %2d: no tone\n", press);
            ++broken;
            continue;
        }
        delays[rested].push_back(heard->delay * 1000);
        broken += heard->gap || heard->click;
        std::printf("press %2d: %6.1f ms %s", press, heard->delay * 1000, rested ? "rested " : "running");
        if (heard->gap) {
            std::printf("  gap at %.1f ms", *heard->gap * 1000);
        }
        if (heard->click) {
            std::printf("  click at %.1f ms", *heard->click * 1000);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    xcb_disconnect(x11);
    std::vector<double> all = delays[0];
    all.insert(all.end(), delays[1].begin(), delays[1].end());
    for (const auto& [name, kind] : {std::pair{"output running", &delays[0]}, std::pair{"output rested", &delays[1]},
                                     std::pair{"all", &all}}) {
        if (kind->empty()) {
            continue;
        }
        std::sort(kind->begin(), kind->end());
        const std::size_t n = kind->size();
        const double median = n % 2 ? (*kind)[n / 2] : ((*kind)[n / 2 - 1] + (*kind)[n / 2]) / 2;
        std::printf("key to tone, %s: median %.1f ms, worst %.1f ms (%zu presses)\n", name, median, kind->back(), n);
    }
    std::printf("broken tones: %d of %d\n", broken, presses);
    std::fflush(stdout);
    std::_Exit(all.empty() ? 1 : 0); // the recorder may still be reading
}
