#include "frontends/runner/run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <tuple>
#include <vector>

#include "core/execution.h"
#include "core/keypad.h"
#include "core/timers.h"
#include "frontends/runner/checkpoints.h"
#include "frontends/runner/files.h"
#include "frontends/runner/host.h"
#include "frontends/runner/trace.h"

namespace runner {

namespace {

using lumvexor::Machine;
using lumvexor::OpcodeText;
using Clock = std::chrono::steady_clock;
using Lane = Timeline::Lane;

// Steps between two looks at the clock and at the signals: well under a millisecond.
constexpr std::uint64_t StepsBetweenLooks = 1 << 16;

std::atomic<int> stopping{0};
std::mutex committing; // held while a run's outputs are put in place, and while a signal is taken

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

// A held keypad key is held through its first keyboard binding.
int scanCodeOf(std::uint8_t key)
{
    const auto binding = std::find_if(lumvexor::KeypadMap.begin(), lumvexor::KeypadMap.end(),
                                      [key](const lumvexor::KeyBinding& b) { return b.key == key; });
    return binding->scanCode;
}

Timeline::Lane laneOf(const Moment& moment)
{
    return moment.inFrames ? Timeline::Lane::Slices : Timeline::Lane::Steps;
}

// What the steps of one run share beside the machine.
struct Stepping {
    Stepping(Machine& m, Host& h, const RunPlan& p)
        : machine(m), host(h), plan(p), timeline(*p.timeline), pressed(p.holds.size()), released(p.holds.size()),
          holdsToRelease(p.holds.size())
    {
    }

    Machine& machine;
    Host& host;
    const RunPlan& plan;
    Timeline& timeline;
    // Whether each hold has pressed its key and let go of it; how many holds press
    // each keypad key now; how many have yet to let go.
    std::vector<bool> pressed;
    std::vector<bool> released;
    std::array<std::uint32_t, 17> downCount{};
    std::size_t holdsToRelease;
    std::uint64_t nextDue = Never; // the step of the timeline's next entry in steps
    std::uint64_t nextLook = StepsBetweenLooks;
    std::uint64_t nextAfter = Never; // the first of the two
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

// A hold presses or lets go of its key, once `made` steps were made in slice `frame`;
// the line of the problem when it lets go before it has pressed: its ends count
// different units and came the wrong way round, so it never presses its key.
std::optional<std::string> holdKey(Stepping& s, const Timeline::Entry& entry, std::uint64_t made, std::uint64_t frame)
{
    const KeyHold& hold = s.plan.holds[entry.index];
    std::uint32_t& count = s.downCount[hold.key];
    if (entry.what == Timeline::What::Press) {
        if (!s.released[entry.index]) { // else said when it let go
            s.pressed[entry.index] = true;
            if (count++ == 0) {
                holdScanCode(s.host, scanCodeOf(hold.key), true);
            }
        }
        return std::nullopt;
    }
    s.released[entry.index] = true;
    --s.holdsToRelease;
    if (!s.pressed[entry.index]) {
        const std::string ended = hold.to.inFrames
                                      ? momentPhrase(hold.to) + " ended with step " + std::to_string(made)
                                      : momentPhrase(hold.to) + " came in slice " + std::to_string(frame);
        return "--hold " + hold.text + ": " + ended + ", before " + momentPhrase(hold.from) +
               (hold.from.inFrames ? " began" : "") + ": the key is never pressed";
    }
    if (--count == 0) {
        holdScanCode(s.host, scanCodeOf(hold.key), false);
    }
    return std::nullopt;
}

// What the timeline holds by `point` of `lane`, once `made` steps were made in slice
// `frame`. False when a hold turns out never to press its key: the run ends there.
bool takeDue(Stepping& s, Lane lane, std::uint64_t point, std::uint64_t made, std::uint64_t frame)
{
    std::optional<std::string> problem;
    s.timeline.takeDue(lane, point, [&](const Timeline::Entry& entry) {
        if (entry.what == Timeline::What::Check) {
            takeCheck(*s.plan.checkpoints, entry.index, s.machine, made);
        } else if (auto line = holdKey(s, entry, made, frame); line && !problem) {
            problem = std::move(line);
        }
    });
    s.nextDue = s.timeline.nextStep();
    s.nextAfter = std::min(s.nextDue, s.nextLook);
    if (problem) {
        s.result.steps = made;
        s.result.problem = std::move(*problem);
        endRun(s, RunEnd::BadHold, s.machine.state.PC);
    }
    return !problem;
}

// What is due after `step`, and the clock and the signals when it is time to look.
// True when the run ends here.
bool afterStep(Stepping& s, std::uint64_t step, std::uint64_t frame, bool ends)
{
    takeDue(s, Lane::Steps, Timeline::after(step), step, frame);
    if (!ends && step >= s.nextLook) {
        s.nextLook = step + StepsBetweenLooks;
        s.nextAfter = std::min(s.nextDue, s.nextLook);
        if (stopSignal() != 0) {
            endRun(s, RunEnd::Interrupted, s.machine.state.PC);
            return true;
        }
        if (s.deadline && Clock::now() >= *s.deadline) {
            endRun(s, RunEnd::Timeout, s.machine.state.PC);
            return true;
        }
    }
    return ends;
}

// Writes the trace's line of instruction `op` at PC, the state before it, then
// executes it unless it is the exit that ends the run; a CXNN's line ends with the
// random byte it drew.
void traceStep(Stepping& s, std::uint64_t step, const OpcodeText& op, bool execute)
{
    OutputStream& trace = *s.plan.trace;
    char* out = writeTraceState(lineStart(trace), step, s.machine.state, op, s.delayText);
    const std::uint64_t drawsBefore = s.host.randomDraws;
    if (execute) {
        lumvexor::executeStep(s.machine);
    }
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
    // The program's exit ends the run in place of the restart.
    const bool exits = plan.untilHalt && executes && isExit(op);
    if (plan.trace != nullptr && executes) {
        traceStep(s, step, op, !exits);
    } else if (!exits) {
        lumvexor::executeStep(machine);
    }
    const lumvexor::Shortfalls& shortfalls = machine.state.shortfalls;
    const RunEnd end = exits ? RunEnd::Exit
                       : !plan.untilHalt || !executes ? RunEnd::Bound
                       : isJumpToItself(op, address, machine.state.PC) ? RunEnd::Halt
                       : isKeyWait(op) && machine.state.PC == address && s.holdsToRelease == 0 ? RunEnd::KeyWait
                                                                                               : RunEnd::Bound;
    if (end != RunEnd::Bound) {
        endRun(s, end, address);
        return true;
    }
    if (plan.strict && shortfalls.unrecognised.count + shortfalls.callsOnFullStack.count +
                               shortfalls.returnsOnEmptyStack.count != 0) {
        endRun(s, RunEnd::StrictStop, address);
        return true;
    }
    return false;
}

// Step number `step`, in slice `frame`; true when the run ends with it.
template <bool Watchful>
bool makeStep(Stepping& s, std::uint64_t step, std::uint64_t frame)
{
    if (step == s.nextDue && !takeDue(s, Lane::Steps, Timeline::before(step), step - 1, frame)) {
        return true;
    }
    bool ends = false;
    if constexpr (Watchful) {
        ends = watchfulStep(s, step);
    } else {
        lumvexor::executeStep(s.machine);
    }
    return step >= s.nextAfter ? afterStep(s, step, frame, ends) : ends;
}

template <bool Watchful>
void runSlices(Stepping& s, std::uint64_t frames)
{
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        s.result.frames = frame;
        if (!takeDue(s, Lane::Slices, Timeline::before(frame), s.result.steps, frame)) {
            return;
        }
        bool ends = false;
        std::int32_t count = 0;
        for (; lumvexor::sliceGoesOn(s.machine.host, count) && !ends; ++count) {
            ends = makeStep<Watchful>(s, ++s.result.steps, frame);
        }
        if (!lumvexor::sliceGoesOn(s.machine.host, count)) {
            takeDue(s, Lane::Slices, Timeline::after(frame), s.result.steps, frame);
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
            s.result.steps = s.result.end == RunEnd::BadHold ? s.result.steps : step;
            return;
        }
    }
    s.result.steps = steps;
}

} // namespace

Timeline::Timeline(std::span<const KeyHold> holds, std::span<const std::optional<Moment>> checks)
{
    for (std::uint32_t k = 0; k < holds.size(); ++k) {
        const KeyHold& hold = holds[k];
        entries_.push_back({laneOf(hold.from), before(hold.from.count), What::Press, k});
        entries_.push_back({laneOf(hold.to), hold.to.count == Never ? Never : before(hold.to.count + 1), What::Release, k});
    }
    for (std::uint32_t k = 0; k < checks.size(); ++k) {
        const auto& moment = checks[k];
        entries_.push_back({moment ? laneOf(*moment) : Lane::End, moment ? after(moment->count) : 0, What::Check, k});
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.lane, a.at, a.what, a.index) < std::tie(b.lane, b.at, b.what, b.index);
    });
    for (const Lane lane : {Lane::Slices, Lane::End}) {
        next_[static_cast<std::size_t>(lane)] = static_cast<std::size_t>(
            std::find_if(entries_.begin(), entries_.end(), [lane](const Entry& e) { return e.lane >= lane; }) -
            entries_.begin());
    }
}

std::uint64_t Timeline::nextStep() const
{
    const std::size_t next = next_[static_cast<std::size_t>(Lane::Steps)];
    const bool due = next < entries_.size() && entries_[next].lane == Lane::Steps && entries_[next].at != Never;
    return due ? entries_[next].at / 2 : Never;
}

std::vector<std::uint32_t> Timeline::checksNotTaken() const
{
    std::vector<std::uint32_t> checks;
    for (const Lane lane : {Lane::Steps, Lane::Slices}) {
        for (std::size_t k = next_[static_cast<std::size_t>(lane)]; k < entries_.size() && entries_[k].lane == lane; ++k) {
            if (entries_[k].what == What::Check) {
                checks.push_back(entries_[k].index);
            }
        }
    }
    std::sort(checks.begin(), checks.end());
    return checks;
}

int stopSignal()
{
    return stopping.load(std::memory_order_relaxed);
}

void requestStop(int signal)
{
    const std::lock_guard lock(committing);
    stopping.store(signal);
}

bool unlessStopped(const std::function<void()>& commit)
{
    const std::lock_guard lock(committing);
    if (stopping.load() != 0) {
        return false;
    }
    commit();
    return true;
}

RunResult runMachine(Machine& machine, Host& host, const RunPlan& plan)
{
    Stepping s(machine, host, plan);
    if (plan.timeoutSeconds) {
        s.deadline = s.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*plan.timeoutSeconds));
    }
    // Right after loading, before the first step: moment 0 of either unit.
    takeDue(s, Lane::Steps, Timeline::after(0), 0, 0);
    takeDue(s, Lane::Slices, Timeline::after(0), 0, 0);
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
