/*
 * Produces the outputs that are not pictures or trace lines. It checks the named outputs against
 * the inputs and against each other before the program loads. It writes the raw memory dump, the
 * one-line state file and the JSON report. The report comes last, from a RunSummary whose result
 * is null when the program never ran.
 */
#include "runner/outputs.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <memory>

#include "core/execution.h"
#include "runner/files.h"
#include "runner/trace.h"

namespace headless_runner {

namespace {

using Json = nlohmann::ordered_json;

// The endings ROM images go by.
constexpr std::array<std::string_view, 4> RomImageEndings = {".ch8", ".c8", ".sc8", ".xo8"};

bool looksLikeRomImage(const std::string& path)
{
    return std::any_of(RomImageEndings.begin(), RomImageEndings.end(),
                       [&](std::string_view ending) { return hasEnding(path, ending); });
}

bool exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string namedOutput(const NamedOutput& output)
{
    return std::string(output.option) + " " + shownName(output.path);
}

// The report's "how". The empty string covers a value outside the four named cases.
const char* endName(RunEnd end)
{
    switch (end) {
    case RunEnd::Bound: return "bound";
    case RunEnd::Halt: return "halt";
    case RunEnd::KeyWait: return "key wait";
    case RunEnd::StrictStop: return "strict stop";
    }
    return "";
}

// How a run that went well ended, for the report's "why".
std::string endDescription(const RunResult& result, bool countedInFrames)
{
    switch (result.end) {
    case RunEnd::Halt: return "the program jumps to itself at " + addressText(result.endAddress);
    case RunEnd::KeyWait: return "the program waits for a key at " + addressText(result.endAddress);
    case RunEnd::StrictStop: return "an instruction that matches no row at " + addressText(result.endAddress);
    case RunEnd::Bound: break;
    }
    // Reached only for Bound. With frames counted, 20 frames over 12000 steps gives "made 20
    // frames (12000 steps)"; otherwise the text is "made 12000 steps".
    const std::string steps = std::to_string(result.steps) + " steps";
    return countedInFrames ? "made " + std::to_string(result.frames) + " frames (" + steps + ")"
                           : "made " + steps;
}

Json pictureJson(const PictureCheck& check)
{
    // Pixels were compared only when the moment was reached and the expected file could be read.
    // Otherwise "matches" is false and the pixel counts are null. firstDifference is also null
    // when no pixel differs.
    const bool compared = check.reached && check.readable;
    Json first = nullptr;
    if (compared && check.comparison.differingPixels > 0) {
        first = {{"x", check.comparison.firstX}, {"y", check.comparison.firstY}};
    }
    return {
        {"file", check.file.path},
        {"moment", check.file.moment ? momentText(*check.file.moment) : "end"},
        {"reached", check.reached},
        {"readable", check.readable},
        {"matches", compared && check.comparison.matches},
        {"differingPixels", compared ? Json(check.comparison.differingPixels) : Json(nullptr)},
        {"firstDifference", first},
        {"line", check.line.empty() ? Json(nullptr) : Json(check.line)},
    };
}

Json registersJson(const lumvexor::MachineState& state)
{
    Json stack = Json::array();
    // Lists the SP entries pushed, capped at StackDepth, so an SP beyond the stack's size never
    // reads past the array.
    for (std::int32_t k = 0; k < state.SP && k < lumvexor::StackDepth; ++k) {
        stack.push_back(state.stack[static_cast<std::size_t>(k)]);
    }
    const lumvexor::OpcodeText op = lumvexor::instructionAtPC(state);
    return {
        {"PC", state.PC},
        {"instruction", std::string(op.begin(), op.end())},
        {"V", state.V},
        {"I", state.I},
        {"SP", state.SP},
        {"stack", stack},
        {"delayTimer", state.delayTimer},
        {"soundTimer", state.soundTimer},
    };
}

} // namespace

std::optional<std::string> findOutputConflict(const Options& options)
{
    const std::vector<NamedOutput> outputs = outputsOf(options);
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const NamedOutput& output = outputs[k];
        // Standard output is skipped, so any number of outputs may name "-".
        if (output.path == StandardOutputName) {
            continue;
        }
        // With no ROM named, an existing file with a ROM image ending is taken as a ROM image
        // given in an output's place. An output naming game.ch8 is refused, with the hint of that
        // option followed by " - game.ch8".
        if (!options.romPath && looksLikeRomImage(output.path) && exists(output.path)) {
            return namedOutput(output) + " would write over a ROM image, and no ROM image is named: " +
                   "did you mean '" + std::string(output.option) + " - " + shownName(output.path) + "'?";
        }
        if (options.romPath && sameFile(output.path, *options.romPath)) {
            return namedOutput(output) + " would write over the ROM image " + shownName(*options.romPath) +
                   "; inputs are never written";
        }
        for (const PictureFile& expected : options.expectedScreens) {
            if (sameFile(output.path, expected.path)) {
                return namedOutput(output) + " would write over the expected picture " +
                       shownName(expected.path) + "; inputs are never written";
            }
        }
        // Each output is compared only with those before it, so each pair is tried once and the
        // earlier option is named first. The first conflict in table order is returned.
        for (std::size_t j = 0; j < k; ++j) {
            if (outputs[j].path != StandardOutputName && sameFile(outputs[j].path, output.path)) {
                return namedOutput(outputs[j]) + " and " + namedOutput(output) +
                       " are one file; each output needs its own";
            }
        }
    }
    return std::nullopt;
}

bool writeMemory(const lumvexor::Machine& machine, const std::string& path, std::string& problem)
{
    const auto& memory = machine.state.memory;
    return writeWholeFile(path, {reinterpret_cast<const char*>(memory.data()), memory.size()}, problem);
}

bool writeState(const lumvexor::Machine& machine, std::uint64_t steps, const std::string& path,
                std::string& problem)
{
    const auto output = std::make_unique<OutputFile>();
    if (!openOutputFile(*output, path, problem)) {
        return false;
    }
    // The state is built in place at lineStart by writeTraceState, then ends in a newline before
    // commitLine hands it to the buffer.
    DelayTimerText delayText;
    char* out = writeTraceState(lineStart(*output), steps, machine.state,
                                lumvexor::instructionAtPC(machine.state), delayText);
    *out++ = '\n';
    commitLine(*output, out);
    return closeOutputFile(*output, problem);
}

bool writeReport(const std::string& path, const RunSummary& summary, std::string& problem)
{
    const RunResult* result = summary.result;
    const lumvexor::Shortfalls& shortfalls = summary.machine.state.shortfalls;
    Json report;
    report["status"] = static_cast<int>(summary.verdict.status);
    // When the status is not Success, or nothing ran, the verdict's own reason is used; otherwise
    // endDescription tells how the run ended.
    report["why"] = summary.verdict.status != Success || result == nullptr
                        ? summary.verdict.why
                        : endDescription(*result, summary.countedInFrames);
    // With no run, steps is 0 and end and registers are null. frames is null also when the run was
    // counted in steps.
    report["steps"] = result != nullptr ? result->steps : 0;
    report["frames"] = result != nullptr && summary.countedInFrames ? Json(result->frames) : Json(nullptr);
    report["end"] = result == nullptr ? Json(nullptr)
                                      : Json{{"how", endName(result->end)}, {"address", result->endAddress}};
    Json first = nullptr;
    // first is filled only when at least one unrecognised instruction was met.
    if (shortfalls.unrecognisedInstructions > 0) {
        first = {{"address", shortfalls.firstUnrecognisedAddress},
                 {"instruction", instructionText(shortfalls.firstUnrecognisedInstruction)}};
    }
    report["unrecognisedInstructions"] = {{"count", shortfalls.unrecognisedInstructions}, {"first", first}};
    report["romImageCutOff"] = shortfalls.romImageCutOff;
    report["toneRequests"] = summary.toneRequests;
    Json pictures = Json::array();
    for (const PictureCheck& check : summary.pictures) {
        pictures.push_back(pictureJson(check));
    }
    report["pictures"] = pictures;
    report["registers"] = result != nullptr ? registersJson(summary.machine.state) : Json(nullptr);
    // Indented by two spaces, with non-ASCII text kept as UTF-8. Bytes that are not valid UTF-8,
    // as a file name may hold, become U+FFFD instead of making dump throw. A final newline ends
    // the file.
    return writeWholeFile(path, report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n", problem);
}

} // namespace headless_runner
