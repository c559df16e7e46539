// lumvexor-headless: runs a ROM image, or the built-in program, on the emulator's
// machine core through the scripted toolkit: no window, no sound, no pacing. A run
// is a pipeline: the command line is read and the outputs are checked against the
// inputs; the program is loaded and run; its pictures are written and checked; its
// other outputs are written.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "core/machine.h"
#include "runner/command_line.h"
#include "runner/files.h"
#include "runner/outputs.h"
#include "runner/pictures.h"
#include "runner/run.h"
#include "runner/trace.h"
#include "runner/verdict.h"
#include "toolkit/scripted/scripted.h"

namespace {

using namespace headless_runner;
using lumvexor::Machine;

int usageError(const std::string& problem)
{
    say(problem);
    say("Try 'lumvexor-headless --help'.");
    return UsageError;
}

// The load sequence of start-up or of Open ROM image, then the pokes. False when
// the program is not to run: the ROM image cannot be read, or --strict refuses it.
bool loadProgram(Machine& machine, const Options& options, Verdict& verdict)
{
    if (!options.romPath) {
        lumvexor::loadBootProgramSequence(machine);
    } else {
        const std::string& path = *options.romPath;
        if (const auto why = whyUnreadable(path)) {
            verdict.add(Failure, shownName(path) + ": " + *why);
            return false;
        }
        machine.host.romPath = path;
        lumvexor::loadRomImageSequence(machine);
        if (machine.state.shortfalls.romImageUnopened) {
            verdict.add(Failure, shownName(path) + ": it could not be opened");
            return false;
        }
        if (machine.state.shortfalls.romImageCutOff) {
            std::error_code error;
            const std::string size = std::to_string(std::filesystem::file_size(path, error));
            const std::string line = shownName(path) + " holds " + size + " bytes, more than the " +
                                     std::to_string(lumvexor::MaxRomImageSize) + " that load";
            if (options.strict) {
                verdict.add(StrictStop, line + "; --strict refuses it");
                return false;
            }
            say("warning: " + line + ": the rest is left out");
        }
    }
    machine.host.speed = options.speed;
    for (const Poke& poke : options.pokes) {
        lumvexor::writeByte(machine.state, poke.address, poke.value);
    }
    return true;
}

RunPlan planOf(const Options& options)
{
    RunPlan plan;
    plan.steps = options.steps;
    plan.frames = options.frames;
    plan.untilHalt = options.untilHalt;
    plan.strict = options.strict;
    plan.holds = options.holds;
    for (const auto* pictures : {&options.screens, &options.expectedScreens}) {
        for (const PictureFile& picture : *pictures) {
            if (picture.moment) {
                plan.screenMoments.push_back(*picture.moment);
            }
        }
    }
    return plan;
}

// Runs with the trace and tones files open; nothing when one of them cannot be
// opened. A benchmark prints its line.
std::optional<RunResult> runProgram(Machine& machine, const Options& options, Verdict& verdict)
{
    RunPlan plan = planOf(options);
    const auto trace = std::make_unique<OutputFile>();
    const auto tones = std::make_unique<OutputFile>();
    std::string problem;
    for (const auto& [path, output, recorder] :
         {std::tuple{&options.tracePath, trace.get(), &plan.trace},
          std::tuple{&options.tonesPath, tones.get(), &plan.tones}}) {
        if (path->empty()) {
            continue;
        }
        if (!openOutputFile(*output, *path, problem)) {
            verdict.add(Failure, problem);
            closeOutputFile(*trace, problem);
            return std::nullopt;
        }
        *recorder = output;
    }

    const auto start = std::chrono::steady_clock::now();
    RunResult result = runMachine(machine, plan);
    if (options.benchmark) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const double seconds = elapsed.count();
        const double rate = seconds > 0.0 ? static_cast<double>(result.steps) / seconds : 0.0;
        std::printf("%llu steps in %.6f s: %.0f steps/s\n",
                    static_cast<unsigned long long>(result.steps), seconds, rate);
    }
    for (OutputFile* output : {plan.trace, plan.tones}) {
        if (output != nullptr && !closeOutputFile(*output, problem)) {
            verdict.add(Failure, problem);
        }
    }
    return result;
}

void writeEndFiles(const Machine& machine, const Options& options, const RunResult& result, Verdict& verdict)
{
    std::string problem;
    if (!options.memoryPath.empty() && !writeMemory(machine, options.memoryPath, problem)) {
        verdict.add(Failure, problem);
    }
    if (!options.statePath.empty() && !writeState(machine, result.steps, options.statePath, problem)) {
        verdict.add(Failure, problem);
    }
}

// --until-halt, and the bound came first.
void judgeBound(const Options& options, const RunResult& result, Verdict& verdict)
{
    if (!options.untilHalt || result.end != RunEnd::Bound) {
        return;
    }
    const std::string steps = std::to_string(result.steps) + " steps";
    const std::string bound =
        options.frames ? std::to_string(*options.frames) + " frames (" + steps + ")" : steps;
    verdict.add(NoHalt, "no halt within " + bound +
                            ": the program never jumped to itself or waited for a key");
}

// What the machine could not do: the strict stop, right after the run, or the count
// of skipped instructions, at the very end.
std::string unrecognisedLine(const lumvexor::Shortfalls& shortfalls)
{
    return instructionText(shortfalls.firstUnrecognisedInstruction) + " at " +
           addressText(shortfalls.firstUnrecognisedAddress);
}

} // namespace

int main(int argc, char** argv)
{
    std::string problem;
    const auto options =
        parseCommandLine({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, problem);
    if (!options) {
        return usageError(problem);
    }
    if (options->help) {
        std::fputs(usageText().c_str(), stdout);
        return Success;
    }
    if (options->version) {
        std::puts("lumvexor-headless " LUMVEXOR_VERSION);
        return Success;
    }
    if (const auto conflict = findOutputConflict(*options)) {
        return usageError(*conflict);
    }

    // Nothing is kept of message boxes or tone requests beyond counts, so runs of any
    // length stay in the same memory. The program's own message boxes are printed
    // and dismissed at once; a failed first load has a line of its own.
    scripted::reset();
    scripted::setKeepRecords(false);
    scripted::seedRandom(options->seed);

    Verdict verdict;
    const auto machine = std::make_unique<Machine>();
    std::optional<RunResult> result;
    std::vector<PictureCheck> pictures;
    if (loadProgram(*machine, *options, verdict)) {
        scripted::setMessageBoxEcho(true, "lumvexor-headless: message box: ");
        result = runProgram(*machine, *options, verdict);
    }
    if (result) {
        const lumvexor::Shortfalls& shortfalls = machine->state.shortfalls;
        if (result->end == RunEnd::StrictStop) {
            verdict.add(StrictStop, "step " + std::to_string(result->steps) + ": " +
                                        unrecognisedLine(shortfalls) +
                                        " is no instruction of this machine; --strict ends the run here");
        }
        const Screen end = screenOf(*machine);
        writeScreens(*options, *result, end, verdict);
        writeEndFiles(*machine, *options, *result, verdict);
        judgeBound(*options, *result, verdict);
        pictures = checkExpectedScreens(*options, *result, end, verdict);
        if (shortfalls.unrecognisedInstructions > 0 && result->end != RunEnd::StrictStop) {
            const std::uint64_t count = shortfalls.unrecognisedInstructions;
            say("warning: " + std::to_string(count) +
                (count == 1 ? " instruction that is none of this machine's was skipped: "
                            : " instructions that are none of this machine's were skipped, the first ") +
                unrecognisedLine(shortfalls));
        }
    }
    if (!options->reportPath.empty()) {
        const RunSummary summary{verdict, result ? &*result : nullptr, options->frames.has_value(), *machine,
                                 pictures, scripted::toneRequestCount()};
        if (!writeReport(options->reportPath, summary, problem)) {
            verdict.add(Failure, problem);
        }
    }
    return verdict.status;
}
