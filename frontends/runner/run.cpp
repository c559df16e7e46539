#include "frontends/runner/run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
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

constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max();

// Steps between two looks at the clock and at the signals: well under a millisecond.
constexpr std::uint64_t StepsBetweenLooks = 1 << 16;

std::atomic<int> stopping{0};
std::mutex committing; // held while a run's outputs are put in place, and while a signal is taken

// The moments of a run, a sorted list for the steps and one for the slices, which the
// run reads as it goes: the keys that holds press and let go before a step or as a
// slice begins, and the checks made after a step or as a slice ends. Each entry is
// handled once, so thousands of moments cost about what their work does.
//
// A point of a lane is 2N before step (or slice) N begins, and 2N + 1 after it has
// ended; at one point a hold that lets go comes before one that presses, so a key
// stays down from one to the next. A moment too far to count so is never reached.
enum class What : std::uint8_t { Release, Press, Check };
struct Entry {
    std::uint64_t at;
    What what;
    std::uint32_t index; // of the hold or the check

    auto operator<=>(const Entry&) const = default;
};
struct Lane {
    std::vector<Entry> entries;
    std::size_t next = 0;
};

constexpr std::uint64_t before(std::uint64_t n)
{
    return n > Never / 2 - 1 ? Never : 2 * n;
}

constexpr std::uint64_t after(std::uint64_t n)
{
    return n > Never / 2 - 1 ? Never : 2 * n + 1;
}

enum class HoldState : std::uint8_t { Waiting, Pressed, Released };

// What the steps of one run share beside the machine.
struct Stepping {
    Machine& machine;
    Host& host;
    const Options& options;
    Checkpoints& checkpoints;
    OutputStream* trace;
    Lane steps = {};
    Lane slices = {};
    std::vector<HoldState> holds = {};
    std::array<std::uint32_t, lumvexor::KeypadKeyCount> downCount = {}; // holds that press each key now: down while any does
    std::size_t holdsToRelease = 0;
    std::uint64_t nextDue = Never; // the step of the next entry in steps
    std::uint64_t nextLook = StepsBetweenLooks;
    std::uint64_t nextAfter = Never; // the first of the two
    Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> deadline = {};
    DelayTimerText delayText = {};
    RunResult result = {};
};

Lane& laneOf(Stepping& s, const Moment& moment)
{
    return moment.inFrames ? s.slices : s.steps;
}

// The holds' presses and releases and the checks with a moment, in the order given.
void buildTimeline(Stepping& s)
{
    const auto& holds = s.options.holds;
    for (std::uint32_t k = 0; k < holds.size(); ++k) {
        const std::uint64_t end = holds[k].to.count == Never ? Never : before(holds[k].to.count + 1);
        laneOf(s, holds[k].from).entries.push_back({before(holds[k].from.count), What::Press, k});
        laneOf(s, holds[k].to).entries.push_back({end, What::Release, k});
    }
    for (std::uint32_t k = 0; k < s.checkpoints.checks.size(); ++k) {
        if (const auto& moment = s.checkpoints.checks[k].moment) {
            laneOf(s, *moment).entries.push_back({after(moment->count), What::Check, k});
        }
    }
    std::ranges::sort(s.steps.entries);
    std::ranges::sort(s.slices.entries);
    s.holds.assign(holds.size(), HoldState::Waiting);
    s.holdsToRelease = holds.size();
}

void endRun(Stepping& s, RunEnd end, std::int32_t address)
{
    s.result.end = end;
    s.result.endAddress = address;
}

// A hold presses or lets go of its key, once `made` steps were made in slice `frame`;
// the line of the problem when it lets go before it has pressed: its ends count
// different units and came the wrong way round, so it never presses its key.
std::optional<std::string> holdKey(Stepping& s, const Entry& entry, std::uint64_t made, std::uint64_t frame)
{
    const KeyHold& hold = s.options.holds[entry.index];
    HoldState& state = s.holds[entry.index];
    std::uint32_t& count = s.downCount[hold.key];
    if (entry.what == What::Press) {
        if (state == HoldState::Waiting) { // else it let go already, and said so
            state = HoldState::Pressed;
            pressKey(s.host, hold.key, ++count != 0);
        }
        return std::nullopt;
    }
    const HoldState was = std::exchange(state, HoldState::Released);
    --s.holdsToRelease;
    if (was == HoldState::Waiting) {
        const std::string ended = hold.to.inFrames
                                      ? momentPhrase(hold.to) + " ended with step " + std::to_string(made)
                                      : momentPhrase(hold.to) + " came in slice " + std::to_string(frame);
        return "--hold " + hold.text + ": " + ended + ", before " + momentPhrase(hold.from) +
               (hold.from.inFrames ? " began" : "") + ": the key is never pressed";
    }
    pressKey(s.host, hold.key, --count != 0);
    return std::nullopt;
}

// What `lane` holds by `point`, once `made` steps were made in slice `frame`. False
// when a hold turns out never to press its key: the run ends there.
bool takeDue(Stepping& s, Lane& lane, std::uint64_t point, std::uint64_t made, std::uint64_t frame)
{
    std::optional<std::string> problem;
    for (; lane.next < lane.entries.size() && lane.entries[lane.next].at <= point; ++lane.next) {
        const Entry& entry = lane.entries[lane.next];
        if (entry.what == What::Check) {
            takeCheck(s.checkpoints, s.checkpoints.checks[entry.index], s.machine, made);
        } else if (auto line = holdKey(s, entry, made, frame); line && !problem) {
            problem = std::move(line);
        }
    }
    const bool stepsLeft = s.steps.next < s.steps.entries.size() && s.steps.entries[s.steps.next].at != Never;
    s.nextDue = stepsLeft ? s.steps.entries[s.steps.next].at / 2 : Never;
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
    takeDue(s, s.steps, after(step), step, frame);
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
    OutputStream& trace = *s.trace;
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
    const bool untilHalt = s.options.untilHalt;
    // A step that the delay timer takes executes nothing.
    const bool executes = !lumvexor::delayTimerHolds(machine.state);
    const std::int32_t address = machine.state.PC;
    const OpcodeText op = lumvexor::instructionAtPC(machine.state);
    s.host.step = step;
    // The program's exit (00FD) ends the run in place of the restart.
    const bool exits = untilHalt && executes && std::string_view(op.data(), op.size()) == "00FD";
    if (s.trace != nullptr && executes) {
        traceStep(s, step, op, !exits);
    } else if (!exits) {
        lumvexor::executeStep(machine);
    }
    // A jump that leaves PC where it was (1NNN at NNN, or BNNN whose NNN + V0 is its
    // own address) is the program's end, the way test programs end; so is an FX0A
    // that waits for a key no hold will press.
    const bool stays = machine.state.PC == address;
    const RunEnd end = exits ? RunEnd::Exit
                       : !untilHalt || !executes || !stays ? RunEnd::Bound
                       : op[0] == '1' || op[0] == 'B' ? RunEnd::Halt
                       : op[0] == 'F' && op[2] == '0' && op[3] == 'A' && s.holdsToRelease == 0 ? RunEnd::KeyWait
                                                                                               : RunEnd::Bound;
    if (end != RunEnd::Bound) {
        endRun(s, end, address);
        return true;
    }
    const lumvexor::Shortfalls& shortfalls = machine.state.shortfalls;
    if (s.options.strict && shortfalls.unrecognised.count + shortfalls.callsOnFullStack.count +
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
    if (step == s.nextDue && !takeDue(s, s.steps, before(step), step - 1, frame)) {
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
        if (!takeDue(s, s.slices, before(frame), s.result.steps, frame)) {
            return;
        }
        bool ends = false;
        std::int32_t count = 0;
        for (; lumvexor::sliceGoesOn(s.machine.host, count) && !ends; ++count) {
            ends = makeStep<Watchful>(s, ++s.result.steps, frame);
        }
        if (!lumvexor::sliceGoesOn(s.machine.host, count)) {
            takeDue(s, s.slices, after(frame), s.result.steps, frame);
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

RunResult runMachine(Machine& machine, Host& host, const Options& options, Checkpoints& checkpoints,
                     OutputStream* trace)
{
    Stepping s{machine, host, options, checkpoints, trace};
    buildTimeline(s);
    if (options.timeoutSeconds) {
        const std::chrono::duration<double> timeout(*options.timeoutSeconds);
        s.deadline = s.start + std::chrono::duration_cast<Clock::duration>(timeout);
    }
    // Right after loading, before the first step: moment 0 of either unit.
    takeDue(s, s.steps, after(0), 0, 0);
    takeDue(s, s.slices, after(0), 0, 0);
    const bool watchful = options.untilHalt || options.strict || trace != nullptr || host.tones != nullptr;
    if (options.frames) {
        watchful ? runSlices<true>(s, *options.frames) : runSlices<false>(s, *options.frames);
    } else {
        watchful ? runSteps<true>(s, options.steps) : runSteps<false>(s, options.steps);
    }
    if (s.result.end == RunEnd::Bound) {
        s.result.endAddress = machine.state.PC;
    }
    s.result.seconds = std::chrono::duration<double>(Clock::now() - s.start).count();
    return std::move(s.result);
}

} // namespace runner
