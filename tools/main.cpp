// lumvexor-headless: runs a ROM image, or the built-in program, on the emulator's
// machine core through the scripted toolkit: no window, no sound, no pacing.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/machine.h"
#include "toolkit/headless/headless.h"
#include "tools/command_line.h"
#include "tools/final_state.h"
#include "tools/run.h"
#include "tools/screen_check.h"

namespace {

using namespace headless_runner;

// The exit statuses, the first that applies: a file that cannot be opened, read
// or written; no halt within the bound (the program never reached its end, so its
// picture says little); a picture that differs.
constexpr int Success = 0;
constexpr int Failure = 1;
constexpr int UsageError = 2;
constexpr int PictureDiffers = 3;
constexpr int NoHalt = 4;

void reportProblem(const std::string& problem)
{
    std::fprintf(stderr, "lumvexor-headless: %s\n", problem.c_str());
}

// The load sequences of start-up and of Open ROM image, then the pokes. False when
// the ROM image could not be opened; its message box has been shown then.
bool loadProgram(Machine& m, const Options& options)
{
    if (!options.romPath) {
        lumvexor::loadBootProgramSequence(m);
    } else {
        m.host.romPath = *options.romPath;
        const long long boxesBefore = headless::messageBoxCount();
        lumvexor::loadRomImageSequence(m);
        if (headless::messageBoxCount() != boxesBefore) {
            return false;
        }
    }
    m.host.speed = options.speed;
    for (const Poke& poke : options.pokes) {
        lumvexor::writeByte(m.state, poke.address, poke.value);
    }
    return true;
}

RunBound boundOf(const Options& options)
{
    return {options.steps, options.frames, options.untilHalt};
}

RunResult runBenchmark(Machine& m, const Options& options, HoldSchedule& holds)
{
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = runMachine(m, boundOf(options), holds, {});
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double seconds = elapsed.count();
    const double rate = seconds > 0.0 ? static_cast<double>(result.steps) / seconds : 0.0;
    std::printf("%llu steps in %.6f s: %.0f steps/s\n",
                static_cast<unsigned long long>(result.steps), seconds, rate);
    return result;
}

// Runs with the trace and tones files open; false when one of them cannot be written.
bool runRecording(Machine& m, const Options& options, HoldSchedule& holds, RunResult& result)
{
    std::string problem;
    const auto trace = std::make_unique<OutputFile>();
    const auto tones = std::make_unique<OutputFile>();
    Recorders recorders;
    if (!options.tracePath.empty()) {
        if (!openOutputFile(*trace, options.tracePath, true, problem)) {
            reportProblem(problem);
            return false;
        }
        recorders.trace = trace.get();
    }
    if (!options.tonesPath.empty()) {
        if (!openOutputFile(*tones, options.tonesPath, false, problem)) {
            reportProblem(problem);
            closeOutputFile(*trace, problem);
            return false;
        }
        recorders.tones = tones.get();
    }
    result = runMachine(m, boundOf(options), holds, recorders);
    bool written = true;
    for (OutputFile* output : {recorders.trace, recorders.tones}) {
        if (output != nullptr && !closeOutputFile(*output, problem)) {
            reportProblem(problem);
            written = false;
        }
    }
    return written;
}

bool writeFinalState(const Machine& m, const Options& options, std::uint64_t steps)
{
    std::string problem;
    bool written = true;
    for (const ScreenFile& screen : options.screens) {
        const bool ok = screen.format == ScreenFormat::Png
                            ? writeScreenPicture(m, screen.path, problem)
                            : writeScreenText(m, screen.path, problem);
        if (!ok) {
            reportProblem(problem);
            written = false;
        }
    }
    if (!options.memoryPath.empty() && !writeMemory(m, options.memoryPath, problem)) {
        reportProblem(problem);
        written = false;
    }
    if (!options.statePath.empty() && !writeState(m, steps, options.statePath, problem)) {
        reportProblem(problem);
        written = false;
    }
    return written;
}

// The exit status once the files are written: no halt and a picture that differs,
// each with its line, where nothing graver came first.
int judgeEnd(const Machine& m, const Options& options, const RunResult& result, int status)
{
    if (options.untilHalt && !result.halted) {
        const std::string steps = std::to_string(result.steps) + " steps";
        const std::string bound =
            options.frames ? std::to_string(*options.frames) + " frames (" + steps + ")" : steps;
        reportProblem("no halt within " + bound + ": the program never jumped to itself");
        status = status == Success ? NoHalt : status;
    }
    if (options.expectedScreen) {
        std::string report;
        const ScreenCheck check = checkScreen(m, *options.expectedScreen, report);
        if (check != ScreenCheck::Matches) {
            reportProblem(report);
        }
        if (check == ScreenCheck::Unreadable) {
            status = Failure;
        } else if (check == ScreenCheck::Differs && status == Success) {
            status = PictureDiffers;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::string problem;
    const auto options =
        parseCommandLine({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, problem);
    if (!options) {
        reportProblem(problem);
        std::fputs(usageText(), stderr);
        return UsageError;
    }
    if (options->help) {
        std::fputs(usageText(), stdout);
        return Success;
    }

    // Message boxes are printed and dismissed at once; nothing is kept of them or of
    // the tone requests beyond counts, so runs of any length stay in the same memory.
    headless::reset();
    headless::setMessageBoxEcho(true);
    headless::setKeepRecords(false);
    headless::seedRandom(options->seed);

    const auto m = std::make_unique<Machine>();
    if (!loadProgram(*m, *options)) {
        return Failure;
    }
    HoldSchedule holds = makeHoldSchedule(options->holds);
    RunResult result;
    if (options->benchmark) {
        result = runBenchmark(*m, *options, holds);
    } else if (!runRecording(*m, *options, holds, result)) {
        return Failure;
    }
    const bool written = writeFinalState(*m, *options, result.steps);
    return judgeEnd(*m, *options, result, written ? Success : Failure);
}
