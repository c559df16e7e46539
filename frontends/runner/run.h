#pragma once

// Running the machine as fast as the step allows, for a number of steps or of
// slices: what its timeline holds (the held keys, the checks at chosen moments), the
// trace, and the ends that --until-halt, --strict and --timeout choose; and the
// signals that ask every run to stop.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/machine.h"
#include "frontends/runner/options.h"

namespace runner {

struct Checkpoints;
struct Host;
struct OutputStream;

inline constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max();

// The moments of a run in one sorted list, which the run reads as it goes: the keys
// that holds press and let go before a step or as a slice begins, and the checks made
// after a step or as a slice ends (runner/checkpoints.h). Moments in steps come at
// their step; those in slices as the slice begins or ends, whenever that is; checks
// without a moment at the end. Each entry is handled once, so thousands of moments
// cost about what their work does.
class Timeline {
public:
    // The steps, the slices, or the end of the run.
    enum class Lane : std::uint8_t { Steps, Slices, End };
    // At one point of a lane, a hold that lets go comes before one that presses, so a
    // key stays down from one to the next.
    enum class What : std::uint8_t { Release, Press, Check };
    struct Entry {
        Lane lane;
        std::uint64_t at; // the point in its lane: see before() and after()
        What what;
        std::uint32_t index; // of the hold or the check
    };

    // The points of a lane: before step (or slice) N begins, and after it has ended.
    // A moment too far to count so is never reached.
    static constexpr std::uint64_t before(std::uint64_t n) { return n > Never / 2 - 1 ? Never : 2 * n; }
    static constexpr std::uint64_t after(std::uint64_t n) { return n > Never / 2 - 1 ? Never : 2 * n + 1; }

    // The holds' presses and releases, and a check for each moment of `checks`, in
    // the order given.
    Timeline(std::span<const KeyHold> holds, std::span<const std::optional<Moment>> checks);

    // Hands the entries of `lane` due by `point`, in order, to `take`.
    template <typename Take>
    void takeDue(Lane lane, std::uint64_t point, Take&& take)
    {
        std::size_t& next = next_[static_cast<std::size_t>(lane)];
        while (next < entries_.size() && entries_[next].lane == lane && entries_[next].at <= point) {
            take(entries_[next++]);
        }
    }

    // The step of the next entry of the steps' lane, before or after it; Never: none.
    std::uint64_t nextStep() const;
    // The checks of the steps' and the slices' lanes that were never due.
    std::vector<std::uint32_t> checksNotTaken() const;

private:
    std::vector<Entry> entries_; // by lane, point, what and index
    std::size_t next_[3] = {};   // each lane's next entry
};

struct RunPlan {
    std::uint64_t steps = 0; // calls of the execution step, when frames is empty
    // Slices as the window runs them: each goes on while fewer than host.speed
    // steps were made in it, so a display-mode switch inside one changes its length.
    std::optional<std::uint64_t> frames;
    // Ends the run with the step that executes a jump to its own address, an FX0A
    // that finds no key down when no hold is still to come, or a 00FD, the program's
    // exit, which that step makes in place of the restart.
    bool untilHalt = false;
    // Ends the run with the first step that executes an instruction the machine
    // cannot perform: one that matches no row, a call on a full stack, a return on an
    // empty one.
    bool strict = false;
    std::optional<double> timeoutSeconds;
    std::span<const KeyHold> holds;
    Timeline* timeline = nullptr;       // the holds' and the checks' moments
    Checkpoints* checkpoints = nullptr; // the checks that the timeline names
    OutputStream* trace = nullptr;      // none: nothing is recorded
};

enum class RunEnd {
    Bound,       // the steps or the slices ran out
    Halt,        // a jump to itself
    KeyWait,     // an FX0A waiting for a key that no hold will press
    Exit,        // 00FD, under --until-halt
    StrictStop,  // an instruction the machine cannot perform, under --strict
    Timeout,     // --timeout
    Interrupted, // a signal asked the program to stop
    BadHold,     // a hold let go of its key before it pressed it
};

struct RunResult {
    std::uint64_t steps = 0;  // calls of the execution step made
    std::uint64_t frames = 0; // slices begun
    RunEnd end = RunEnd::Bound;
    // The instruction that ended the run, or where PC stands when the bound did.
    std::int32_t endAddress = 0;
    std::string problem; // of a bad hold
    double seconds = 0.0; // of real time
};

// Makes calls of the execution step, numbered from 1, as the plan says, on the
// host bound to this thread.
RunResult runMachine(lumvexor::Machine& machine, Host& host, const RunPlan& plan);

// The signal that asked the program to stop, or 0: every run ends at its next look
// at the clock, within a few milliseconds.
int stopSignal();
// From the thread that takes the program's signals.
void requestStop(int signal);
// Runs `commit` (the outputs of a run put in place) unless a signal has asked to
// stop; a signal that comes meanwhile waits for it. False when stopped: nothing is
// put in place after the signal.
bool unlessStopped(const std::function<void()>& commit);

} // namespace runner
