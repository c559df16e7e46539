#pragma once

// The moments of a run in one sorted list, which the run reads as it goes: the keys
// that holds press and let go before a step or as a slice begins, and the checks made
// after a step or as a slice ends (runner/checkpoints.h). Moments in steps come at
// their step; those in slices as the slice begins or ends, whenever that is; checks
// without a moment at the end. Each entry is handled once, so thousands of moments
// cost about what their work does.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "frontends/runner/options.h"

namespace runner {

inline constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max();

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

} // namespace runner
