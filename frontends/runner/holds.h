#pragma once

// The held keys of a run as events in time: each hold presses its key at its first
// step and lets go after its last, and a key is down while any of its holds is.
// Events given in steps come at their step; those given in slices as the slice
// begins, whenever that is. Each event is handled once, so thousands of holds cost
// about what their events do.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "frontends/runner/options.h"

namespace runner {

struct Host;

inline constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max();

class HoldSchedule {
public:
    explicit HoldSchedule(const std::vector<KeyHold>& holds);

    // The next step at which a hold given in steps presses or lets go; Never: none.
    std::uint64_t nextStep() const;
    // Presses and lets go what comes at `step`, in slice `frame`. The line of the
    // problem when a hold lets go before it has pressed: its ends count different
    // units and came the wrong way round, so it never presses its key.
    std::optional<std::string> atStep(Host& host, std::uint64_t step, std::uint64_t frame);
    // The same for what comes as slice `frame` begins with step `step`.
    std::optional<std::string> atSlice(Host& host, std::uint64_t frame, std::uint64_t step);
    bool inFrames() const { return !frameEvents_.empty(); }
    // Whether a hold has yet to let go of its key: one may still press it.
    bool stillToCome() const { return holdsNotEnded_ > 0; }

private:
    struct Event {
        std::uint64_t at; // the step, or the slice, at whose beginning it comes
        std::uint32_t hold;
        bool down;
    };

    std::optional<std::string> handle(Host& host, const Event& event, std::uint64_t step, std::uint64_t frame);
    // The events of one unit due by `until`, in order; the first problem among them.
    std::optional<std::string> handleDue(Host& host, const std::vector<Event>& events, std::size_t& next,
                                         std::uint64_t until, std::uint64_t step, std::uint64_t frame);

    std::vector<KeyHold> holds_;
    std::vector<bool> pressed_;
    std::vector<bool> ended_;
    std::array<std::uint32_t, 17> downCount_{}; // holds that press each keypad key now
    std::vector<Event> stepEvents_;
    std::vector<Event> frameEvents_;
    std::size_t nextStepEvent_ = 0;
    std::size_t nextFrameEvent_ = 0;
    std::size_t holdsNotEnded_ = 0;
};

} // namespace runner
