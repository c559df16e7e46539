#include "frontends/runner/report.h"

#include <nlohmann/json.hpp>

#include "core/execution.h"
#include "frontends/runner/files.h"
#include "frontends/runner/trace.h"

namespace runner {

namespace {

using Json = nlohmann::ordered_json;

const char* endName(RunEnd end)
{
    switch (end) {
    case RunEnd::Bound: return "bound";
    case RunEnd::Halt: return "halt";
    case RunEnd::KeyWait: return "key wait";
    case RunEnd::Exit: return "exit";
    case RunEnd::StrictStop: return "strict stop";
    case RunEnd::Timeout: return "timeout";
    case RunEnd::Interrupted: return "interrupted";
    case RunEnd::BadHold: return "hold";
    }
    return "";
}

Json momentJson(const std::optional<Moment>& moment)
{
    return moment ? momentText(*moment) : "end";
}

Json lineJson(const std::string& line)
{
    return line.empty() ? Json(nullptr) : Json(line);
}

Json pictureJson(const Check& check)
{
    const bool compared = check.reached && check.readable && !check.updated;
    Json first = nullptr;
    if (compared && check.comparison.differingPixels > 0) {
        first = {{"x", check.comparison.firstX}, {"y", check.comparison.firstY}};
    }
    return {
        {"file", check.file->path},
        {"moment", momentJson(check.moment)},
        {"reached", check.reached},
        {"readable", check.readable},
        {"updated", check.updated},
        {"matches", compared && check.comparison.matches},
        {"differingPixels", compared ? Json(check.comparison.differingPixels) : Json(nullptr)},
        {"firstDifference", first},
        {"line", lineJson(check.line)},
    };
}

Json stateJson(const Check& check)
{
    return {
        {"file", check.file->path},
        {"moment", momentJson(check.moment)},
        {"reached", check.reached},
        {"matches", check.reached && check.differences.empty()},
        {"differences", check.differences},
    };
}

Json memoryJson(const Check& check)
{
    return {
        {"address", check.memory->address},
        {"moment", momentJson(check.moment)},
        {"expected", hexBytes(check.memory->bytes)},
        {"found", check.reached ? Json(hexBytes(check.found)) : Json(nullptr)},
        {"reached", check.reached},
        {"matches", check.reached && check.found == check.memory->bytes},
        {"line", lineJson(check.line)},
    };
}

constexpr ShortfallKind ShortfallKinds[] = {
    {&lumvexor::Shortfalls::unrecognised, "instruction that is none of this machine's was skipped",
     "instructions that are none of this machine's were skipped", "is no instruction of this machine",
     "unrecognisedInstructions"},
    {&lumvexor::Shortfalls::callsOnFullStack, "call on a full stack was not made",
     "calls on a full stack were not made", "is a call on a full stack", "callsOnFullStack"},
    {&lumvexor::Shortfalls::returnsOnEmptyStack, "return on an empty stack was not made",
     "returns on an empty stack were not made", "is a return on an empty stack", "returnsOnEmptyStack"},
};

// The delay timer's value stands in the document as this text until it is written.
constexpr std::string_view DelayMark = "\x01" "delay\x01";

Json registersJson(const lumvexor::MachineState& state)
{
    Json stack = Json::array();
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
        {"delayTimer", DelayMark},
        {"soundTimer", state.soundTimer},
    };
}

} // namespace

std::span<const ShortfallKind> shortfallKinds()
{
    return ShortfallKinds;
}

std::string memoryBytes(const lumvexor::Machine& machine)
{
    const auto& memory = machine.state.memory;
    return {reinterpret_cast<const char*>(memory.data()), memory.size()};
}

std::string stateLine(const lumvexor::Machine& machine, std::uint64_t steps)
{
    char line[OutputStream::MaxLine];
    DelayTimerText delayText;
    char* out = writeTraceState(line, steps, machine.state, lumvexor::instructionAtPC(machine.state), delayText);
    *out++ = '\n';
    return {line, out};
}

std::string endDescription(const RunResult& result, bool countedInFrames)
{
    switch (result.end) {
    case RunEnd::Halt: return "the program jumps to itself at " + addressText(result.endAddress);
    case RunEnd::KeyWait: return "the program waits for a key at " + addressText(result.endAddress);
    case RunEnd::Exit: return "the program exits at " + addressText(result.endAddress);
    default: break;
    }
    const std::string steps = std::to_string(result.steps) + " steps";
    return countedInFrames ? "made " + std::to_string(result.frames) + " frames (" + steps + ")" : "made " + steps;
}

std::string reportText(const RunSummary& summary)
{
    const RunResult* result = summary.result;
    const lumvexor::Shortfalls& shortfalls = summary.machine.state.shortfalls;
    Json report;
    report["status"] = static_cast<int>(summary.verdict.status);
    report["why"] = summary.verdict.status != Success || result == nullptr ? summary.verdict.why
                                                                           : endDescription(*result, summary.countedInFrames);
    report["steps"] = result != nullptr ? result->steps : 0;
    report["frames"] = result != nullptr && summary.countedInFrames ? Json(result->frames) : Json(nullptr);
    report["end"] =
        result == nullptr ? Json(nullptr) : Json{{"how", endName(result->end)}, {"address", result->endAddress}};
    for (const ShortfallKind& kind : ShortfallKinds) {
        const lumvexor::SkippedInstructions& skipped = shortfalls.*kind.skipped;
        Json first = nullptr;
        if (skipped.count > 0) {
            first = {{"address", skipped.firstAddress}, {"instruction", instructionText(skipped.firstInstruction)}};
        }
        report[kind.field] = {{"count", skipped.count}, {"first", first}};
    }
    report["romImageCutOff"] = shortfalls.romImageCutOff;
    report["toneRequests"] = summary.toneRequests;
    Json pictures = Json::array();
    Json states = Json::array();
    Json memory = Json::array();
    const std::span<const Check> checks =
        summary.checkpoints != nullptr ? std::span<const Check>(summary.checkpoints->checks) : std::span<const Check>();
    for (const Check& check : checks) {
        if (check.kind == Check::Kind::Picture) {
            pictures.push_back(pictureJson(check));
        } else if (check.kind == Check::Kind::State) {
            states.push_back(stateJson(check));
        } else if (check.kind == Check::Kind::Memory) {
            memory.push_back(memoryJson(check));
        }
    }
    report["pictures"] = pictures;
    report["states"] = states;
    report["memory"] = memory;
    report["registers"] = result != nullptr ? registersJson(summary.machine.state) : Json(nullptr);
    std::string text = report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // The delay timer as the trace and --state write it: a script that holds one
    // against the other finds the same text.
    const std::string mark = "\"delayTimer\": " + Json(DelayMark).dump();
    if (const std::size_t at = text.find(mark); at != std::string::npos) {
        text.replace(at, mark.size(), "\"delayTimer\": " + delayTimerText(summary.machine.state.delayTimer));
    }
    return text;
}

} // namespace runner
