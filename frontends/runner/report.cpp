/*
 * Builds the JSON report of a run: reportText gathers the verdict, step and frame counts, how the
 * run ended, the skipped-instruction counters named in the ShortfallKinds table, each check's
 * outcome and the final registers into one ordered_json object, whose keys keep the order they
 * were set in. checkJson shapes one check by its kind, and registersJson shapes the machine state.
 * The delay timer goes in as a marker string and is swapped for delayTimerText's wording after the
 * dump, so the report words it the way the trace does. endDescription gives the "why" of a run
 * that went well.
 */
#include "frontends/runner/report.h"

#include <nlohmann/json.hpp>

#include "core/execution.h"
#include "frontends/runner/files.h"
#include "frontends/runner/trace.h"

namespace runner {

namespace {

using Json = nlohmann::ordered_json;

// In the order of RunEnd.
constexpr const char* EndNames[] = {"bound", "halt", "key wait", "exit", "strict stop", "timeout", "interrupted", "hold"};

// Each entry pairs a pointer to a Shortfalls member with its phrases and report field; reportText
// walks this table in order, so the report's fields come in this order.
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

Json checkJson(const Check& check)
{
    // A check with no moment is taken at the end and written "end"; an empty line becomes null.
    const Json moment = check.moment ? momentText(*check.moment) : "end";
    const Json line = check.line.empty() ? Json(nullptr) : Json(check.line);
    switch (check.kind) {
    case Check::Kind::Picture: {
        // Only a reached, readable picture that was not just updated is compared; otherwise
        // "matches" is false and "differingPixels" null, and "firstDifference" stays null unless
        // at least one pixel differs.
        const bool compared = check.reached && check.readable && !check.updated;
        const Comparison& comparison = check.comparison;
        const bool differs = compared && comparison.differingPixels > 0;
        return {
            {"file", check.file->path},
            {"moment", moment},
            {"reached", check.reached},
            {"readable", check.readable},
            {"updated", check.updated},
            {"matches", compared && comparison.matches},
            {"differingPixels", compared ? Json(comparison.differingPixels) : Json(nullptr)},
            {"firstDifference", differs ? Json{{"x", comparison.firstX}, {"y", comparison.firstY}} : Json(nullptr)},
            {"line", line},
        };
    }
    case Check::Kind::State:
        return {
            {"file", check.file->path},
            {"moment", moment},
            {"reached", check.reached},
            {"matches", check.reached && check.differences.empty()},
            {"differences", check.differences},
        };
    // Memory checks land here, so this branch reads check.memory rather than check.file.
    default:
        return {
            {"address", check.memory->address},
            {"moment", moment},
            {"expected", hexBytes(check.memory->bytes)},
            {"found", check.reached ? Json(hexBytes(check.found)) : Json(nullptr)},
            {"reached", check.reached},
            {"matches", check.reached && check.found == check.memory->bytes},
            {"line", line},
        };
    }
}

Json registersJson(const lumvexor::MachineState& state)
{
    // Only slots below SP and within StackDepth are listed: SP 3 gives three entries, and SP 0 or
    // negative gives an empty array.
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

// Halt, KeyWait and Exit name their address; any other end tells how far the run went, e.g. 60
// frames and 42000 steps counted in frames give "made 60 frames (42000 steps)".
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
    // "why" keeps the verdict's own text unless the run succeeded and has a result to describe.
    report["status"] = static_cast<int>(summary.verdict.status);
    report["why"] = summary.verdict.status != Success || result == nullptr ? summary.verdict.why
                                                                           : endDescription(*result, summary.countedInFrames);
    report["steps"] = result != nullptr ? result->steps : 0;
    report["frames"] = result != nullptr && summary.countedInFrames ? Json(result->frames) : Json(nullptr);
    // EndNames is indexed by the RunEnd value, so its order must follow the enum's.
    report["end"] = result == nullptr ? Json(nullptr)
                                      : Json{{"how", EndNames[static_cast<int>(result->end)]},
                                             {"address", result->endAddress}};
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
    // The pictures, the states and the memory, each in the order of its checks.
    Json checks = {{"pictures", Json::array()}, {"states", Json::array()}, {"memory", Json::array()}};
    // An empty list stands in when checkpoints is null, so the loop simply makes no checks.
    static const std::vector<Check> none;
    for (const Check& check : summary.checkpoints != nullptr ? summary.checkpoints->checks : none) {
        // Checks of any other kind are left out of the report.
        const char* list = check.kind == Check::Kind::Picture  ? "pictures"
                           : check.kind == Check::Kind::State  ? "states"
                           : check.kind == Check::Kind::Memory ? "memory"
                                                               : nullptr;
        if (list != nullptr) {
            checks[list].push_back(checkJson(check));
        }
    }
    // update adds the three arrays as top-level keys after those already set.
    report.update(checks);
    report["registers"] = result != nullptr ? registersJson(summary.machine.state) : Json(nullptr);
    // The replace error handler swaps bytes that are not valid UTF-8 rather than letting the dump
    // throw.
    std::string text = report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // The delay timer as the trace and --state write it: a script that holds one
    // against the other finds the same text.
    const std::string mark = "\"delayTimer\": " + Json(DelayMark).dump();
    // When registers is null the marker is absent and nothing is replaced; otherwise only its
    // single occurrence is rewritten.
    if (const std::size_t at = text.find(mark); at != std::string::npos) {
        text.replace(at, mark.size(), "\"delayTimer\": " + delayTimerText(summary.machine.state.delayTimer));
    }
    return text;
}

} // namespace runner
