// plain-interpreter: runs a ROM image on the plain interpreter, as lumvexor-headless
// --benchmark runs it on the core, and prints its steps per second in the same form.
// Built on its own with -O2 and without link-time optimisation, as a plain
// interpreter would be; benchmarks/compare-runner sets the two side by side.
//
//   plain-interpreter [--steps N] [--seed N] ROM
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "benchmarks/plain_interpreter.h"
#include "core/machine.h"
#include "tests/scripted/scripted.h"

namespace {

constexpr const char* Usage = "usage: plain-interpreter [--steps N] [--seed N] ROM\n";

bool readNumber(const char* text, unsigned long long& number)
{
    char* end = nullptr;
    number = std::strtoull(text, &end, 10);
    return *text >= '0' && *text <= '9' && end != nullptr && *end == '\0';
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long long steps = 100000;
    unsigned long long seed = 1;
    std::string rom;
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        unsigned long long* number = argument == "--steps" ? &steps : argument == "--seed" ? &seed : nullptr;
        if (number != nullptr && k + 1 < argc && readNumber(argv[k + 1], *number)) {
            ++k;
        } else if (number == nullptr && rom.empty() && !argument.starts_with("--")) {
            rom = argument;
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (rom.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }

    scripted::reset();
    scripted::setMessageBoxEcho(true);
    scripted::setKeepRecords(false);
    scripted::seedRandom(static_cast<std::uint32_t>(seed));
    const auto machine = std::make_unique<lumvexor::Machine>();
    machine->host.romPath = rom;
    lumvexor::loadRomImageSequence(*machine);
    if (scripted::messageBoxCount() != 0) {
        return 1;
    }
    machine->host.speed = lumvexor::NormalSpeed;

    const auto start = std::chrono::steady_clock::now();
    for (unsigned long long done = 0; done < steps; ++done) {
        lumvexor::plain::step(*machine);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double seconds = elapsed.count();
    const double rate = seconds > 0.0 ? static_cast<double>(steps) / seconds : 0.0;
    std::printf("%llu steps in %.6f s: %.0f steps/s\n", steps, seconds, rate);
    return 0;
}
