// The execution step on the workloads that matter for the headless runner: ordinary
// programs (arithmetic, random bytes, skips, small sprites), 16 x 16 sprites, key
// polls, the built-in program, and a program that has ended in a jump to itself.
// Each workload runs twice, on the core's step and on a plain interpreter of the
// same machine (plain_interpreter.h), and the end of the output holds both rates and
// their ratio. Each workload loops for good and never starts the sound timer, so the
// scripted toolkit records nothing while it runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/plain_interpreter.h"
#include "benchmarks/workloads.h"
#include "core/execution.h"
#include "core/keypad.h"
#include "core/machine.h"
#include "tests/scripted/scripted.h"
#include "tests/support/rom_bytes.h"

namespace {

using namespace lumvexor;

using StepFunction = void (*)(Machine&);

// A loaded program whose reset pause is over, over a fresh scripted toolkit.
std::unique_ptr<Machine> machineRunning(const std::vector<std::uint16_t>& program,
                                        const std::vector<std::uint8_t>& dataAt0x300 = {})
{
    scripted::reset();
    auto machine = std::make_unique<Machine>();
    clearMemory(machine->state);
    resetMachine(machine->state, machine->frameBuffer);
    setDisplayMode(machine->frameBuffer, DisplayMode::LowRes);
    test::writeInstructions(machine->state, ProgramStart, program);
    std::int32_t address = 0x300;
    for (std::uint8_t byte : dataAt0x300) {
        writeByte(machine->state, address++, byte);
    }
    machine->state.delayTimer = 0.0;
    machine->host.speed = NormalSpeed;
    return machine;
}

void runSteps(benchmark::State& state, Machine& machine, StepFunction step)
{
    for (auto _ : state) {
        step(machine);
    }
    state.SetItemsProcessed(state.iterations());
}

// One 5-row draw in eleven instructions, beside arithmetic, random bytes and skips.
void mixedProgram(benchmark::State& state, StepFunction step)
{
    const auto machine = machineRunning({benchmarks::MixedProgram.begin(), benchmarks::MixedProgram.end()});
    runSteps(state, *machine, step);
}

// Two 16 x 16 draws in every five instructions.
void largeSprites(benchmark::State& state, StepFunction step)
{
    std::vector<std::uint8_t> sprite;
    for (int row = 0; row < 16; ++row) {
        sprite.push_back(row % 2 == 0 ? 0xF0 : 0x3C);
        sprite.push_back(row % 3 == 0 ? 0xFF : 0x81);
    }
    const auto machine = machineRunning(
        {
            0xA300, // 200: I = the sprite
            0xD010, // 202: draw 16 x 16 at (V0, V1)
            0x7005, // 204: V0 += 5
            0xD120, // 206: draw 16 x 16 at (V1, V2)
            0x7103, // 208: V1 += 3
            0x1202, // 20A: again
        },
        sprite);
    runSteps(state, *machine, step);
}

// A held key read by EX9E, EXA1 and FX0A: each polls the keyboard.
void keyPolls(benchmark::State& state, StepFunction step)
{
    const auto machine = machineRunning({
        0x6007, // 200: V0 = 7
        0xE09E, // 202: skip if key 7 is down
        0x7101, // 204: (skipped)
        0xE1A1, // 206: skip if key V1 is up
        0x7201, // 208: V2 += 1
        0xF30A, // 20A: wait for a key: key 7 is there
        0x1202, // 20C: again
    });
    scripted::holdScanCode(KeypadMap[7].scanCode, true);
    runSteps(state, *machine, step);
}

// A program that has ended, the way test programs end: a jump to itself, for good.
void haltedProgram(benchmark::State& state, StepFunction step)
{
    const auto machine = machineRunning({
        0x1200, // 200: jump to 200
    });
    runSteps(state, *machine, step);
}

// The walkers of the built-in program: self-rewritten code, calls, random bytes and
// one-pixel draws.
void builtInProgram(benchmark::State& state, StepFunction step)
{
    scripted::reset();
    auto machine = std::make_unique<Machine>();
    loadBootProgramSequence(*machine);
    machine->host.speed = NormalSpeed;
    runSteps(state, *machine, step);
}

struct Workload {
    const char* name;
    void (*run)(benchmark::State&, StepFunction);
};

constexpr Workload Workloads[] = {
    {"mixed", mixedProgram},
    {"largeSprites", largeSprites},
    {"keyPolls", keyPolls},
    {"builtInProgram", builtInProgram},
    {"haltedProgram", haltedProgram},
};

constexpr const char* CoreSide = "core";
constexpr const char* BaselineSide = "baseline";

// The console's report, and the steps per second of every run kept by name: the
// median over the repetitions where there are several, the one run otherwise.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (run.error_occurred || rate == run.counters.end()) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[name] = rate->second.value;
            } else if (run.run_type == Run::RT_Iteration) {
                singles[name].push_back(rate->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Zero when the benchmark did not run.
    double stepsPerSecond(const std::string& name) const
    {
        if (const auto median = medians.find(name); median != medians.end()) {
            return median->second;
        }
        const auto found = singles.find(name);
        if (found == singles.end() || found->second.empty()) {
            return 0.0;
        }
        std::vector<double> rates = found->second;
        std::sort(rates.begin(), rates.end());
        return rates[rates.size() / 2];
    }

private:
    std::map<std::string, double> medians;
    std::map<std::string, std::vector<double>> singles;
};

void printComparison(const RateReporter& reporter)
{
    std::printf("\n%-16s %18s %18s %16s\n", "workload", "core steps/s", "baseline steps/s",
                "core / baseline");
    for (const Workload& workload : Workloads) {
        const double core = reporter.stepsPerSecond(std::string(workload.name) + "/" + CoreSide);
        const double baseline = reporter.stepsPerSecond(std::string(workload.name) + "/" + BaselineSide);
        if (core <= 0.0 || baseline <= 0.0) {
            continue; // filtered out
        }
        std::printf("%-16s %18.0f %18.0f %16.2f\n", workload.name, core, baseline, core / baseline);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Five repetitions in random order by default, so that a change in the machine's
    // load falls on both sides alike; the command line can set other values.
    std::vector<char*> arguments{argv[0]};
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_display_aggregates_only=true";
    arguments.insert(arguments.end(), {repetitions.data(), interleaving.data(), aggregates.data()});
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    for (const Workload& workload : Workloads) {
        for (const auto& [side, step] : {std::pair{CoreSide, &executeStep}, std::pair{BaselineSide, &plain::step}}) {
            benchmark::RegisterBenchmark((std::string(workload.name) + "/" + side).c_str(), workload.run,
                                         StepFunction{step});
        }
    }
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printComparison(reporter);
    benchmark::Shutdown();
    return 0;
}
