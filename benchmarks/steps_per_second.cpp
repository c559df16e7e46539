// Steps a second of the execution step on two workloads, the built-in program and the
// mixed program, timed with the steady clock alone: the same source is built for this
// machine (build/benchmarks/steps-per-second) and for the browser's engine
// (build/web/steps-per-second.js, run by node), where Google Benchmark cannot go;
// benchmarks/compare-web runs the two side by side.
//
//   steps-per-second [STEPS]      (default 50 million a workload)
//
// The machine's services are quiet ones of this program's own: no keys, no sound, no
// message boxes; the random bytes are the real toolkits'.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "benchmarks/workloads.h"
#include "core/execution.h"
#include "core/machine.h"
#include "core/machine_services.h"
#include "frontends/common/random_bytes.h"

namespace toolkit {

void showMessageBox(std::string_view, std::string_view) {}
bool pollKeyboard() { return false; }
bool isScanCodeDown(int) { return false; }
void setToneRate(int) {}
void playTone(int) {}

} // namespace toolkit

namespace {

using namespace lumvexor;

std::unique_ptr<Machine> builtInProgram()
{
    auto machine = std::make_unique<Machine>();
    loadBootProgramSequence(*machine);
    return machine;
}

std::unique_ptr<Machine> mixedProgram()
{
    auto machine = std::make_unique<Machine>();
    clearMemory(machine->state);
    resetMachine(machine->state, machine->frameBuffer);
    setDisplayMode(machine->frameBuffer, DisplayMode::LowRes);
    std::int32_t address = ProgramStart;
    for (const std::uint16_t instruction : benchmarks::MixedProgram) {
        writeByte(machine->state, address++, instruction >> 8);
        writeByte(machine->state, address++, instruction & 0xFF);
    }
    machine->state.delayTimer = 0.0;
    return machine;
}

// The steps run in chunks, each a call of a function of its own. The browser's engine
// puts a function's optimised code in place at its next call, never in the middle of
// one: a loop inlined into main, which is entered once, would be timed in the
// engine's first, quick code to the end.
constexpr long long ChunkSteps = 1LL << 20;

[[gnu::noinline]] void runSteps(Machine& machine, long long steps)
{
    for (long long step = 0; step < steps; ++step) {
        executeStep(machine);
    }
}

double stepsPerSecond(Machine& machine, long long steps)
{
    const auto start = std::chrono::steady_clock::now();
    for (long long done = 0; done < steps; done += ChunkSteps) {
        runSteps(machine, std::min(ChunkSteps, steps - done));
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    return static_cast<double>(steps) / seconds.count();
}

} // namespace

int main(int argumentCount, char** arguments)
{
    const long long steps = argumentCount > 1 ? std::atoll(arguments[1]) : 50'000'000;
    toolkit::seedRandomBytes(1);
    // A first run of each warms the caches (and the browser's engine compiles its
    // optimised code); the second is timed.
    const auto builtIn = builtInProgram();
    stepsPerSecond(*builtIn, steps / 10);
    std::printf("builtInProgram %.0f\n", stepsPerSecond(*builtIn, steps));
    const auto mixed = mixedProgram();
    stepsPerSecond(*mixed, steps / 10);
    std::printf("mixed %.0f\n", stepsPerSecond(*mixed, steps));
    return 0;
}
