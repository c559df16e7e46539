// runner_benchmark: what many moments cost lumvexor-headless. The same run of 100000
// steps of the built-in program, through the runner's library as the program runs it,
// with one checkpoint (--screen FILE@N) or 5000, with one comparison (--expect-screen
// FILE@N, of text pictures that an earlier run wrote) or 5000, and with one hold or
// 5000: each moment is handled once as the run reaches it, so 5000 checkpoints should
// cost about the run and their 5000 files (files/5000: the same files written and put
// in place without the runner), 5000 comparisons about what 5000 checkpoints cost, and
// 5000 holds about the run alone.
//
//   build/tests/runner/runner_benchmark [Google Benchmark options]
//
// The files go to /dev/shm where there is one, so that the disk's flushes, which come
// when a file written anew replaces another, do not drown what the runner does.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontends/runner/program.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int RunSteps = 100000;
constexpr int Many = 5000;

// Standard output and standard error that swallow what they are given.
struct Quiet {
    int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ~Quiet()
    {
        ::close(out);
        ::close(err);
    }
};

void runWords(benchmark::State& state, const std::vector<std::string>& words)
{
    const Quiet quiet;
    for (auto _ : state) {
        const int status = runner::runCommandLine(words, {quiet.out, quiet.err});
        if (status != 0) {
            state.SkipWithError("the run did not succeed");
            return;
        }
    }
    state.counters["moments"] = static_cast<double>(state.range(0));
}

std::filesystem::path scratchParent()
{
    return std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::path();
}

// The text picture of the built-in program's 128 x 64 pixels: the size of each file.
const std::string Picture(64 * 129, '.');

// `count` text pictures, spread evenly over the run.
void checkpoints(benchmark::State& state)
{
    const lumvexor::test::ScratchFolder scratch("runner-benchmark", scratchParent());
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::string> words = {"--steps", std::to_string(RunSteps)};
    for (int k = 1; k <= count; ++k) {
        words.push_back("--screen");
        words.push_back(scratch.file("shot-" + std::to_string(k) + ".txt@" + std::to_string(k * (RunSteps / count))));
    }
    runWords(state, words);
}

// `count` text pictures compared, spread evenly over the run: each file is the
// picture of the run at its moment, written by a run before the timed ones.
void comparisons(benchmark::State& state)
{
    const lumvexor::test::ScratchFolder scratch("runner-benchmark", scratchParent());
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::string> written = {"--steps", std::to_string(RunSteps)};
    std::vector<std::string> compared = written;
    for (int k = 1; k <= count; ++k) {
        const std::string picture =
            scratch.file("shot-" + std::to_string(k) + ".txt@" + std::to_string(k * (RunSteps / count)));
        written.insert(written.end(), {"--screen", picture});
        compared.insert(compared.end(), {"--expect-screen", picture});
    }
    const Quiet quiet;
    if (runner::runCommandLine(written, {quiet.out, quiet.err}) != 0) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    runWords(state, compared);
}

// `count` holds of keys 0 to F in turn, spread evenly over the run.
void holds(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::string> words = {"--steps", std::to_string(RunSteps)};
    const int length = RunSteps / count;
    for (int k = 0; k < count; ++k) {
        constexpr char Keys[] = "0123456789ABCDEF";
        const int from = k * length + 1;
        words.push_back("--hold");
        words.push_back(std::string(1, Keys[k % 16]) + "@" + std::to_string(from) + "-" +
                        std::to_string(from + length / 2));
    }
    runWords(state, words);
}

// The files of the checkpoints alone, made as the runner makes them: each a new file
// beside its name, written, then put in its place.
void files(benchmark::State& state)
{
    const lumvexor::test::ScratchFolder scratch("runner-benchmark", scratchParent());
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int k = 1; k <= count; ++k) {
            const std::string name = scratch.file("shot-" + std::to_string(k) + ".txt");
            const std::string beside = scratch.file(".shot-" + std::to_string(k) + ".txt.new");
            const int created = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            ::close(created);
            const int file = ::open(beside.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            benchmark::DoNotOptimize(::write(file, Picture.data(), Picture.size()));
            ::close(file);
            ::rename(beside.c_str(), name.c_str());
        }
    }
    state.counters["moments"] = static_cast<double>(count);
}

BENCHMARK(checkpoints)->Arg(1)->Arg(Many)->Unit(benchmark::kMillisecond);
BENCHMARK(comparisons)->Arg(1)->Arg(Many)->Unit(benchmark::kMillisecond);
BENCHMARK(files)->Arg(Many)->Unit(benchmark::kMillisecond);
BENCHMARK(holds)->Arg(1)->Arg(Many)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
