#include "runner/run.h"

#include <algorithm>
#include <limits>

#include "core/execution.h"
#include "core/keypad.h"
#include "core/timers.h"
#include "runner/trace.h"
#include "toolkit/scripted/scripted.h"

namespace headless_runner {

namespace {

using lumvexor::Machine;
using lumvexor::MachineState;
using lumvexor::OpcodeText;

constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max();

// A held keypad key is held through its first keyboard binding.
int scanCodeOf(std::uint8_t key)
{
    const auto binding =
        std::find_if(lumvexor::KeypadMap.begin(), lumvexor::KeypadMap.end(),
                     [key](const lumvexor::KeyBinding& b) { return b.key == key; });
    return binding->scanCode;
}

// Whether a moment has come by `step` of slice `frame`, and whether it has not yet passed.
bool reached(const Moment& moment, std::uint64_t step, std::uint64_t frame)
{
    return (moment.inFrames ? frame : step) >= moment.count;
}
bool notPassed(const Moment& moment, std::uint64_t step, std::uint64_t frame)
{
    return (moment.inFrames ? frame : step) <= moment.count;
}

// The held keys, and the next step at which one given in steps goes down or up
// (Never: none). Those given in slices are looked at again as each slice begins.
struct HoldSchedule {
    std::vector<KeyHold> holds;
    std::uint64_t nextChange = Never;
    bool inFrames = false;
};

HoldSchedule makeHoldSchedule(const std::vector<KeyHold>& holds)
{
    HoldSchedule schedule{holds, holds.empty() ? Never : 1, false};
    for (const KeyHold& hold : holds) {
        schedule.inFrames = schedule.inFrames || hold.from.inFrames || hold.to.inFrames;
    }
    return schedule;
}

// Presses and releases the keys as they stand at `step` of slice `frame`, then
// finds the next step at which that changes.
void applyHolds(HoldSchedule& schedule, std::uint64_t step, std::uint64_t frame)
{
    for (const KeyHold& hold : schedule.holds) {
        const bool down =
            std::any_of(schedule.holds.begin(), schedule.holds.end(), [&](const KeyHold& other) {
                return other.key == hold.key && reached(other.from, step, frame) &&
                       notPassed(other.to, step, frame);
            });
        scripted::holdScanCode(scanCodeOf(hold.key), down);
    }
    std::uint64_t next = Never;
    for (const KeyHold& hold : schedule.holds) {
        if (!hold.from.inFrames && hold.from.count > step) {
            next = std::min(next, hold.from.count);
        }
        if (!hold.to.inFrames && hold.to.count >= step && hold.to.count < Never) {
            next = std::min(next, hold.to.count + 1);
        }
    }
    schedule.nextChange = next;
}

// Whether a hold may still press a key after `step` of slice `frame`.
bool holdStillToCome(const HoldSchedule& schedule, std::uint64_t step, std::uint64_t frame)
{
    return std::any_of(schedule.holds.begin(), schedule.holds.end(), [&](const KeyHold& hold) {
        return hold.to.inFrames ? frame <= hold.to.count : step < hold.to.count;
    });
}

// The moments at which the screen is taken, each unit in its own order.
struct ScreenSchedule {
    std::vector<std::uint64_t> steps;
    std::vector<std::uint64_t> frames;
    std::size_t nextStep = 0;
    std::size_t nextFrame = 0;
};

ScreenSchedule makeScreenSchedule(const std::vector<Moment>& moments)
{
    ScreenSchedule schedule;
    for (const Moment& moment : moments) {
        (moment.inFrames ? schedule.frames : schedule.steps).push_back(moment.count);
    }
    for (auto* counts : {&schedule.steps, &schedule.frames}) {
        std::sort(counts->begin(), counts->end());
        counts->erase(std::unique(counts->begin(), counts->end()), counts->end());
    }
    return schedule;
}

// Takes the screen for every moment of `counts` from `next` on that `count` has reached.
void takeScreens(const Machine& machine, std::uint64_t count, bool inFrames,
                 const std::vector<std::uint64_t>& counts, std::size_t& next, RunResult& result)
{
    while (next < counts.size() && counts[next] <= count) {
        result.screens.push_back({{counts[next], inFrames}, screenOf(machine)});
        ++next;
    }
}

// 1NNN at address NNN: the program's end, the way test programs end.
bool isJumpToItself(const OpcodeText& op, std::int32_t address)
{
    return op[0] == '1' && lumvexor::parseHex({op.data() + 1, 3}) == address;
}

bool isKeyWait(const OpcodeText& op)
{
    return op[0] == 'F' && op[2] == '0' && op[3] == 'A';
}

// The tone request of this step, if it made one, as "<step> <rate>". A step makes
// at most one: the sound timer counts down once.
void recordTone(OutputFile& tones, std::uint64_t step, long long& reported)
{
    const long long requests = scripted::toneRequestCount();
    if (requests == reported) {
        return;
    }
    reported = requests;
    char* out = writeToneRequest(lineStart(tones), step, scripted::lastToneRequest().rate);
    *out++ = '\n';
    commitLine(tones, out);
}

// Executes instruction `op` at PC and writes its line: the state before it, and the
// random byte it drew if it is a CXNN that drew one.
void traceStep(Machine& machine, std::uint64_t step, const OpcodeText& op, OutputFile& trace,
               DelayTimerText& delayText)
{
    char* out = writeTraceState(lineStart(trace), step, machine.state, op, delayText);
    const long drawsBefore = scripted::randomDraws();
    lumvexor::executeStep(machine);
    if (op[0] == 'C' && scripted::randomDraws() != drawsBefore) {
        out = writeRandomByte(out, static_cast<std::uint8_t>(scripted::lastRandomByte()));
    }
    *out++ = '\n';
    commitLine(trace, out);
}

// What the steps of one run share beside the machine.
struct Stepping {
    const RunPlan& plan;
    HoldSchedule holds;
    ScreenSchedule screens;
    DelayTimerText delayText;
    long long tonesReported;
    RunResult result;
};

void endRun(RunResult& result, RunEnd end, std::int32_t address)
{
    result.end = end;
    result.endAddress = address;
}

// The next step, in slice `frame`; true when the run ends with it.
bool makeStep(Machine& machine, Stepping& s, std::uint64_t frame)
{
    const RunPlan& plan = s.plan;
    const std::uint64_t step = ++s.result.steps;
    if (step == s.holds.nextChange) {
        applyHolds(s.holds, step, frame);
    }
    // A step that the delay timer takes executes nothing.
    const bool executes = !lumvexor::delayTimerHolds(machine.state);
    const std::int32_t address = machine.state.PC;
    const OpcodeText op = lumvexor::instructionAtPC(machine.state);
    if (plan.trace != nullptr && executes) {
        traceStep(machine, step, op, *plan.trace, s.delayText);
    } else {
        lumvexor::executeStep(machine);
    }
    if (plan.tones != nullptr) {
        recordTone(*plan.tones, step, s.tonesReported);
    }
    bool ends = false;
    if (plan.untilHalt && executes && isJumpToItself(op, address)) {
        endRun(s.result, RunEnd::Halt, address);
        ends = true;
    } else if (plan.untilHalt && executes && isKeyWait(op) && machine.state.PC == address &&
               !holdStillToCome(s.holds, step, frame)) {
        endRun(s.result, RunEnd::KeyWait, address);
        ends = true;
    } else if (plan.strict && machine.state.shortfalls.unrecognisedInstructions != 0) {
        endRun(s.result, RunEnd::StrictStop, machine.state.shortfalls.firstUnrecognisedAddress);
        ends = true;
    }
    takeScreens(machine, step, false, s.screens.steps, s.screens.nextStep, s.result);
    return ends;
}

void runSlices(Machine& machine, Stepping& s, std::uint64_t frames)
{
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        s.result.frames = frame;
        if (s.holds.inFrames) {
            applyHolds(s.holds, s.result.steps + 1, frame);
        }
        bool ends = false;
        std::int32_t count = 0;
        for (; lumvexor::sliceGoesOn(machine.host, count) && !ends; ++count) {
            ends = makeStep(machine, s, frame);
        }
        if (!lumvexor::sliceGoesOn(machine.host, count)) {
            takeScreens(machine, frame, true, s.screens.frames, s.screens.nextFrame, s.result);
        }
        if (ends) {
            return;
        }
    }
}

// Nothing to look at between the steps but the held keys and the screens: the loop
// the benchmark times.
void runPlainSteps(Machine& machine, Stepping& s, std::uint64_t steps)
{
    const std::vector<std::uint64_t>& screenSteps = s.screens.steps;
    const auto nextScreen = [&] {
        return s.screens.nextStep < screenSteps.size() ? screenSteps[s.screens.nextStep] : Never;
    };
    std::uint64_t screenStep = nextScreen();
    for (std::uint64_t step = 1; step <= steps; ++step) {
        if (step == s.holds.nextChange) {
            applyHolds(s.holds, step, 0);
        }
        lumvexor::executeStep(machine);
        if (step == screenStep) {
            takeScreens(machine, step, false, screenSteps, s.screens.nextStep, s.result);
            screenStep = nextScreen();
        }
    }
    s.result.steps = steps;
}

} // namespace

RunResult runMachine(Machine& machine, const RunPlan& plan)
{
    Stepping s{plan, makeHoldSchedule(plan.holds), makeScreenSchedule(plan.screenMoments), {},
               scripted::toneRequestCount(), {}};
    // Right after loading, before the first step.
    takeScreens(machine, 0, false, s.screens.steps, s.screens.nextStep, s.result);
    takeScreens(machine, 0, true, s.screens.frames, s.screens.nextFrame, s.result);
    if (plan.frames) {
        runSlices(machine, s, *plan.frames);
    } else if (!plan.untilHalt && !plan.strict && plan.trace == nullptr && plan.tones == nullptr) {
        runPlainSteps(machine, s, plan.steps);
    } else {
        while (s.result.steps < plan.steps && !makeStep(machine, s, 0)) {
        }
    }
    if (s.result.end == RunEnd::Bound) {
        s.result.endAddress = machine.state.PC;
    }
    return std::move(s.result);
}

} // namespace headless_runner
