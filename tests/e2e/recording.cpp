/*
 * Finds where sound is in a recording and measures one such stretch as a falling tone. bursts()
 * scans the first channel for loud samples and groups them into stretches split by long enough
 * quiet; analyseFallingTone() takes one of those stretches and goes from rising zero crossings to
 * the pitch of each period, a median over five periods, runs of near-equal pitch and finally
 * steps, from which it derives the summary fields. describe() turns the result into one report
 * line. Both analysing functions read channels.front(), so the recording must have at least one
 * channel.
 */
#include "tests/e2e/recording.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace e2e {

namespace {

// Takes its copy by value so nth_element can reorder it; for an even count it returns the upper
// middle, e.g. {1, 2, 3, 4} gives 3.
double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

std::vector<Burst> bursts(const Recording& recording, double threshold, double gap)
{
    std::vector<Burst> result;
    const std::vector<double>& samples = recording.channels.front();
    // At 44100 samples a second the default gap of 0.1 s is 4410 samples.
    const std::size_t gapSamples = static_cast<std::size_t>(gap * recording.rate);
    std::size_t start = 0;
    std::size_t last = 0;
    bool inBurst = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) <= threshold) {
            continue;
        }
        // The distance is counted from the last loud sample, so a burst ends only when more than
        // gapSamples quiet samples follow; its end is that last loud sample, not the start of the
        // silence.
        if (inBurst && i - last > gapSamples) {
            result.push_back({static_cast<double>(start) / recording.rate, static_cast<double>(last) / recording.rate});
            inBurst = false;
        }
        if (!inBurst) {
            start = i;
            inBurst = true;
        }
        last = i;
    }
    if (inBurst) {
        result.push_back({static_cast<double>(start) / recording.rate, static_cast<double>(last) / recording.rate});
    }
    return result;
}

FallingTone analyseFallingTone(const Recording& recording, const Burst& burst)
{
    FallingTone tone;
    tone.onset = burst.start;
    tone.end = burst.end;
    const std::vector<double>& samples = recording.channels.front();
    const std::size_t first = static_cast<std::size_t>(burst.start * recording.rate);
    // Clamps the end to the last sample when the burst's end time rounds past the data.
    const std::size_t last = std::min(samples.size() - 1, static_cast<std::size_t>(burst.end * recording.rate));
    for (const std::vector<double>& channel : recording.channels) {
        double peak = 0;
        for (std::size_t i = first; i <= last && i < channel.size(); ++i) {
            peak = std::max(peak, std::abs(channel[i]));
        }
        tone.peaks.push_back(peak);
    }

    // Rising zero crossings, placed between samples; armed only after the wave has
    // been clearly below zero, so that noise near zero adds none.
    std::vector<double> crossings;
    bool armed = false;
    for (std::size_t i = first + 1; i <= last; ++i) {
        const double a = samples[i - 1];
        const double b = samples[i];
        if (b < -0.02) {
            armed = true;
        }
        if (armed && a < 0 && b >= 0) {
            // Places the crossing by straight-line interpolation: a = -0.2, b = 0.6 at i = 11
            // gives 10.25.
            crossings.push_back(static_cast<double>(i - 1) + (-a) / (b - a));
            armed = false;
        }
    }
    // Fewer than eight crossings give fewer than seven periods; the tone then has no steps and its
    // pitch fields stay 0.
    if (crossings.size() < 8) {
        return tone;
    }
    // The pitch of every period, smoothed over five periods against the restarts.
    std::vector<double> hertz;
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
        // Crossings 100 samples apart at 44100 samples a second give 441 Hz.
        hertz.push_back(recording.rate / (crossings[k + 1] - crossings[k]));
    }
    std::vector<double> smooth(hertz.size());
    for (std::size_t k = 0; k < hertz.size(); ++k) {
        // The window runs from k-2 to k+2 and is cut short at both ends of the list.
        const std::size_t from = k < 2 ? 0 : k - 2;
        const std::size_t to = std::min(hertz.size(), k + 3);
        smooth[k] = median(std::vector<double>(hertz.begin() + static_cast<std::ptrdiff_t>(from),
                                               hertz.begin() + static_cast<std::ptrdiff_t>(to)));
    }
    // Runs of one pitch; runs of fewer than five periods are the moments of change.
    struct Run {
        std::size_t from;
        std::size_t to; // exclusive, in periods
        double sum;
    };
    std::vector<Run> runs;
    for (std::size_t k = 0; k < smooth.size(); ++k) {
        if (!runs.empty()) {
            Run& run = runs.back();
            // Each value is compared with the run's mean so far, not with the previous value, so a
            // slow drift still starts a new run.
            if (std::abs(smooth[k] - run.sum / static_cast<double>(run.to - run.from)) <= 2.5) {
                run.sum += smooth[k];
                run.to = k + 1;
                continue;
            }
        }
        runs.push_back({k, k + 1, smooth[k]});
    }
    for (const Run& run : runs) {
        const double pitch = run.sum / static_cast<double>(run.to - run.from);
        const double start = (crossings[run.from] / recording.rate);
        // run.to is at most hertz.size(), one less than crossings.size(), so this index is always
        // in range.
        const double end = (crossings[run.to] / recording.rate);
        if (run.to - run.from < 5) {
            continue;
        }
        // A run within 1.5 Hz of the previous step only lengthens that step; the step keeps its
        // first pitch.
        if (!tone.steps.empty() && std::abs(tone.steps.back().hertz - pitch) <= 1.5) {
            tone.steps.back().end = end;
            continue;
        }
        tone.steps.push_back({start, end, pitch});
    }
    if (tone.steps.empty()) {
        return tone;
    }
    tone.firstHertz = tone.steps.front().hertz;
    tone.lastHertz = tone.steps.back().hertz;
    tone.fallSeconds = tone.steps.back().start - tone.onset;
    tone.ringOutSeconds = tone.end - tone.steps.back().start;
    std::vector<double> falls;
    tone.neverRises = true;
    // With a single step the loop does not run: neverRises stays true and stepHertz is the median
    // of nothing, 0.
    for (std::size_t i = 0; i + 1 < tone.steps.size(); ++i) {
        falls.push_back(tone.steps[i].hertz - tone.steps[i + 1].hertz);
        tone.neverRises = tone.neverRises && tone.steps[i + 1].hertz <= tone.steps[i].hertz + 1.0;
    }
    tone.stepHertz = median(falls);
    return tone;
}

std::string describe(const FallingTone& tone)
{
    std::ostringstream out;
    // Times and levels print with three decimals; the step list switches to one decimal further
    // down.
    out.setf(std::ios::fixed);
    out.precision(3);
    out << "onset " << tone.onset << " s, end " << tone.end << " s, falling part " << tone.fallSeconds
        << " s, ring-out " << tone.ringOutSeconds << " s, peaks";
    for (double peak : tone.peaks) {
        out << ' ' << peak;
    }
    out << " of full scale, "
        << tone.steps.size() << " steps from " << tone.firstHertz << " Hz to " << tone.lastHertz
        << " Hz, median step " << tone.stepHertz << " Hz\n  steps:";
    out.precision(1);
    for (const Step& step : tone.steps) {
        out << ' ' << step.hertz << '@' << step.start;
    }
    return out.str();
}

} // namespace e2e
