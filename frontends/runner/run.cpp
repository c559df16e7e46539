#include "frontends/runner/run.h"

#include <algorithm>
#include <chrono>

#include "core/execution.h"
#include "core/timers.h"
#include "frontends/runner/checkpoints.h"
#include "frontends/runner/holds.h"
#include "frontends/runner/host.h"
#include "frontends/runner/output_files.h"
#include "frontends/runner/trace.h"

namespace runner {

namespace {

using lumvexor::Machine;
using lumvexor::OpcodeText;
using Clock = std::chrono::steady_clock;

// Steps between two looks at the clock and at the signals: well under a millisecond.
constexpr std::uint64_t StepsBetweenLooks = 1 << 16;

// A jump to the address it stands at (1NNN at NNN, or BNNN whose NNN + V0 is its own
// address) leaves PC where it was: the program's end, the way test programs end.
bool isJumpToItself(const OpcodeText& op, std::int32_t address, std::int32_t pcAfter)
{
    return (op[0] == '1' || op[0] == 'B') && pcAfter == address;
}

bool isKeyWait(const OpcodeText& op)
{
    return op[0] == 'F' && op[2] == '0' && op[3] == 'A';
}

bool isExit(const OpcodeText& op)
{
    return op[0] == '0' && op[1] == '0' && op[2] == 'F' && op[3] == 'D';
}

// What the steps of one run share beside the machine.
struct Stepping {
    Stepping(Machine& m, Host& h, const RunPlan& p) : machine(m), host(h), plan(p), holds(p.holds) {}

    Machine& machine;
    Host& host;
    const RunPlan& plan;
    HoldSchedule holds;
    std::vector<std::uint64_t> stepMoments;
    std::vector<std::uint64_t> frameMoments;
    std::size_t nextStepMoment = 0;
    std::size_t nextFrameMoment = 0;
    std::uint64_t nextHoldStep = Never;  // before the step
    std::uint64_t nextAfterStep = Never; // after the step: a moment or a look at the clock
    std::uint64_t nextLook = StepsBetweenLooks;
    Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> deadline;
    DelayTimerText delayText;
    RunResult result;
};

void endRun(Stepping& s, RunEnd end, std::int32_t address)
{
    s.result.end = end;
    s.result.endAddress = address;
}

void planAfterStep(Stepping& s)
{
    const std::uint64_t moment =
        s.nextStepMoment < s.stepMoments.size() ? s.stepMoments[s.nextStepMoment] : Never;
    s.nextAfterStep = std::min(moment, s.nextLook);
}

// Presses and lets go the keys due at `step`; false when a hold turns out never to press.
bool holdKeys(Stepping& s, std::uint64_t step, std::uint64_t frame)
{
    auto problem = s.holds.atStep(s.host, step, frame);
    s.nextHoldStep = s.holds.nextStep();
    if (problem) {
        // The run ends before this step.
        s.result.steps = step - 1;
        s.result.problem = std::move(*problem);
        endRun(s, RunEnd::BadHold, s.machine.state.PC);
        return false;
    }
    return true;
}

// The moments reached by `step`, and the clock and the signals when it is time to look.
// True when the run ends here.
bool afterStep(Stepping& s, std::uint64_t step)
{
    while (s.nextStepMoment < s.stepMoments.size() && s.stepMoments[s.nextStepMoment] <= step) {
        takeMoment(*s.plan.checkpoints, s.machine, {s.stepMoments[s.nextStepMoment++], false}, step);
    }
    bool ends = false;
    if (step >= s.nextLook) {
        s.nextLook = step + StepsBetweenLooks;
        if (stopSignal().load(std::memory_order_relaxed) != 0) {
            endRun(s, RunEnd::Interrupted, s.machine.state.PC);
            ends = true;
        } else if (s.deadline && Clock::now() >= *s.deadline) {
            endRun(s, RunEnd::Timeout, s.machine.state.PC);
            ends = true;
        }
    }
    planAfterStep(s);
    return ends;
}

// Executes instruction `op` at PC and writes its line: the state before it, and the
// random byte it drew if it is a CXNN that drew one.
void traceStep(Stepping& s, std::uint64_t step, const OpcodeText& op, OutputFile& trace)
{
    char* out = writeTraceState(lineStart(trace), step, s.machine.state, op, s.delayText);
    const std::uint64_t drawsBefore = s.host.randomDraws;
    lumvexor::executeStep(s.machine);
    if (op[0] == 'C' && s.host.randomDraws != drawsBefore) {
        out = writeRandomByte(out, static_cast<std::uint8_t>(s.host.lastRandomByte));
    }
    *out++ = '\n';
    commitLine(trace, out);
}

// One step with all that may watch it: the trace, the tones' step, the ends of
// --until-halt and --strict. True when the run ends with it.
bool watchfulStep(Stepping& s, std::uint64_t step)
{
    Machine& machine = s.machine;
    const RunPlan& plan = s.plan;
    // A step that the delay timer takes executes nothing.
    const bool executes = !lumvexor::delayTimerHolds(machine.state);
    const std::int32_t address = machine.state.PC;
    const OpcodeText op = lumvexor::instructionAtPC(machine.state);
    s.host.step = step;
    if (plan.untilHalt && executes && isExit(op)) {
        // The program's exit ends the run in place of the restart.
        if (plan.trace != nullptr) {
            char* out = writeTraceState(lineStart(*plan.trace), step, machine.state, op, s.delayText);
            *out++ = '\n';
            commitLine(*plan.trace, out);
        }
        endRun(s, RunEnd::Exit, address);
        return true;
    }
    if (plan.trace != nullptr && executes) {
        traceStep(s, step, op, *plan.trace);
    } else {
        lumvexor::executeStep(machine);
    }
    if (plan.untilHalt && executes && isJumpToItself(op, address, machine.state.PC)) {
        endRun(s, RunEnd::Halt, address);
        return true;
    }
    if (plan.untilHalt && executes && isKeyWait(op) && machine.state.PC == address && !s.holds.stillToCome()) {
        endRun(s, RunEnd::KeyWait, address);
        return true;
    }
    if (plan.strict && machine.state.shortfalls.unrecognised.count != 0) {
        endRun(s, RunEnd::StrictStop, machine.state.shortfalls.unrecognised.firstAddress);
        return true;
    }
    return false;
}

// Step number `step`, in slice `frame`; true when the run ends with it.
template <bool Watchful>
bool makeStep(Stepping& s, std::uint64_t step, std::uint64_t frame)
{
    if (step == s.nextHoldStep && !holdKeys(s, step, frame)) {
        return true;
    }
    bool ends = false;
    if constexpr (Watchful) {
        ends = watchfulStep(s, step);
    } else {
        lumvexor::executeStep(s.machine);
    }
    if (step == s.nextAfterStep || (ends && s.nextStepMoment < s.stepMoments.size() &&
                                    s.stepMoments[s.nextStepMoment] == step)) {
        ends = afterStep(s, step) || ends;
    }
    return ends;
}

template <bool Watchful>
void runSlices(Stepping& s, std::uint64_t frames)
{
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        s.result.frames = frame;
        const std::uint64_t firstStep = s.result.steps + 1;
        if (auto problem = s.holds.atSlice(s.host, frame, firstStep)) {
            s.result.problem = std::move(*problem);
            endRun(s, RunEnd::BadHold, s.machine.state.PC);
            return;
        }
        bool ends = false;
        std::int32_t count = 0;
        for (; lumvexor::sliceGoesOn(s.machine.host, count) && !ends; ++count) {
            ends = makeStep<Watchful>(s, ++s.result.steps, frame);
        }
        if (!lumvexor::sliceGoesOn(s.machine.host, count)) {
            while (s.nextFrameMoment < s.frameMoments.size() && s.frameMoments[s.nextFrameMoment] <= frame) {
                takeMoment(*s.plan.checkpoints, s.machine, {s.frameMoments[s.nextFrameMoment++], true},
                           s.result.steps);
            }
        }
        if (ends) {
            return;
        }
    }
}

// The count of steps made is kept in the loop and written down once it ends: the loop
// the benchmark times does nothing else between two steps but look for what is due.
template <bool Watchful>
void runSteps(Stepping& s, std::uint64_t steps)
{
    for (std::uint64_t step = 1; step <= steps; ++step) {
        if (makeStep<Watchful>(s, step, 0)) {
            s.result.steps = s.result.end == RunEnd::BadHold ? step - 1 : step;
            return;
        }
    }
    s.result.steps = steps;
}

} // namespace

std::atomic<int>& stopSignal()
{
    static std::atomic<int> signal{0};
    return signal;
}

RunResult runMachine(Machine& machine, Host& host, const RunPlan& plan)
{
    Stepping s(machine, host, plan);
    if (plan.checkpoints != nullptr) {
        s.stepMoments = momentsOf(*plan.checkpoints, false);
        s.frameMoments = momentsOf(*plan.checkpoints, true);
    }
    if (plan.timeoutSeconds) {
        s.deadline = s.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*plan.timeoutSeconds));
    }
    // Right after loading, before the first step: moment 0 of either unit.
    for (const bool inFrames : {false, true}) {
        const std::vector<std::uint64_t>& moments = inFrames ? s.frameMoments : s.stepMoments;
        std::size_t& next = inFrames ? s.nextFrameMoment : s.nextStepMoment;
        if (next < moments.size() && moments[next] == 0) {
            takeMoment(*plan.checkpoints, machine, {0, inFrames}, 0);
            ++next;
        }
    }
    s.nextHoldStep = s.holds.nextStep();
    planAfterStep(s);
    const bool watchful = plan.untilHalt || plan.strict || plan.trace != nullptr || host.tones != nullptr;
    if (plan.frames) {
        watchful ? runSlices<true>(s, *plan.frames) : runSlices<false>(s, *plan.frames);
    } else {
        watchful ? runSteps<true>(s, plan.steps) : runSteps<false>(s, plan.steps);
    }
    if (s.result.end == RunEnd::Bound) {
        s.result.endAddress = machine.state.PC;
    }
    s.result.seconds = std::chrono::duration<double>(Clock::now() - s.start).count();
    return std::move(s.result);
}

} // namespace runner
