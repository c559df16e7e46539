/*
 * Turns each key hold into a press event and a release event, kept in one sorted list per unit
 * (steps or slices), and walks each list with its own cursor as the run reports its steps and the
 * beginnings of its slices. A press raises a count per keypad key, and only the first press
 * reaches the host; a release lowers it, and only the last lets go, so overlapping holds of one
 * key keep it down. A release that arrives before its hold has pressed ends that hold for good and
 * yields one problem line. The cursors never go back, so steps and slices must be reported in
 * increasing order.
 */
#include "frontends/runner/holds.h"

#include <algorithm>

#include "core/keypad.h"
#include "frontends/runner/host.h"

namespace runner {

namespace {

// A held keypad key is held through its first keyboard binding.
int scanCodeOf(std::uint8_t key)
{
    // The first binding in KeypadMap order whose key matches is used, so a key with several
    // bindings is held through that one alone.
    const auto binding = std::find_if(lumvexor::KeypadMap.begin(), lumvexor::KeypadMap.end(),
                                      [key](const lumvexor::KeyBinding& b) { return b.key == key; });
    return binding->scanCode;
}

} // namespace

// Each hold gives a press at its first moment and a release at the moment after its last, so that
// the last moment stays included: a hold of key 5 from step 10 to step 12 presses at 10 and lets
// go at 13. holdsNotEnded_ starts at the number of holds.
HoldSchedule::HoldSchedule(const std::vector<KeyHold>& holds)
    : holds_(holds), pressed_(holds.size(), false), ended_(holds.size(), false), holdsNotEnded_(holds.size())
{
    // k is the hold's index, carried by both of its events to reach pressed_, ended_ and holds_.
    for (std::uint32_t k = 0; k < holds_.size(); ++k) {
        const KeyHold& hold = holds_[k];
        (hold.from.inFrames ? frameEvents_ : stepEvents_).push_back({hold.from.count, k, true});
        (hold.to.inFrames ? frameEvents_ : stepEvents_).push_back({hold.to.count + 1, k, false});
    }
    // At one moment, a hold that lets go comes before one that presses: the key stays
    // down from one to the next.
    for (auto* events : {&stepEvents_, &frameEvents_}) {
        // Events are ordered by moment, with a release before a press at the same moment; the
        // stable sort keeps the order of the holds among events that compare equal.
        std::stable_sort(events->begin(), events->end(), [](const Event& a, const Event& b) {
            return a.at != b.at ? a.at < b.at : (!a.down && b.down);
        });
    }
}

// Lets the caller skip straight to the next step that matters, since events are consumed in order
// from nextStepEvent_.
std::uint64_t HoldSchedule::nextStep() const
{
    return nextStepEvent_ < stepEvents_.size() ? stepEvents_[nextStepEvent_].at : Never;
}

// pressed_ and ended_ are per hold, while downCount_ is per keypad key and is shared by every hold
// of that key.
std::optional<std::string> HoldSchedule::handle(Host& host, const Event& event, std::uint64_t step, std::uint64_t frame)
{
    const KeyHold& hold = holds_[event.hold];
    std::uint32_t& count = downCount_[hold.key];
    if (event.down) {
        // A hold whose units differ can see its release before its press; the press is then
        // dropped, and the problem line was returned when the release came.
        if (ended_[event.hold]) {
            return std::nullopt; // said when it ended
        }
        pressed_[event.hold] = true;
        // Post-increment: only the change from 0 to 1 presses the key on the host, so a second
        // overlapping hold adds nothing but a count.
        if (count++ == 0) {
            holdScanCode(host, scanCodeOf(hold.key), true);
        }
        return std::nullopt;
    }
    // Marked ended before the check, so that a late press of this hold is ignored; the decrement
    // of holdsNotEnded_ is what stillToCome reads.
    ended_[event.hold] = true;
    --holdsNotEnded_;
    if (!pressed_[event.hold]) {
        // A release given in slices comes as slice to.count + 1 begins, so the slice to.count
        // ended with step step - 1: a release at slice 3 that begins with step 50 reads "slice 2
        // ended with step 49".
        const std::string ended = hold.to.inFrames ? "slice " + std::to_string(hold.to.count) + " ended with step " +
                                                         std::to_string(step - 1)
                                                   : momentPhrase(hold.to) + " came in slice " + std::to_string(frame);
        return "--hold " + hold.text + ": " + ended + ", before " + momentPhrase(hold.from) +
               (hold.from.inFrames ? " began" : "") + ": the key is never pressed";
    }
    // Only a hold that pressed reaches here, so the count never drops below zero.
    if (--count == 0) {
        holdScanCode(host, scanCodeOf(hold.key), false);
    }
    return std::nullopt;
}

// Handles every event due at or before `until` and advances the caller's cursor through `next`; it
// goes on after a problem, so that the other holds still press and let go, and it keeps only the
// first problem.
std::optional<std::string> HoldSchedule::handleDue(Host& host, const std::vector<Event>& events, std::size_t& next,
                                                   std::uint64_t until, std::uint64_t step, std::uint64_t frame)
{
    std::optional<std::string> problem;
    while (next < events.size() && events[next].at <= until) {
        auto line = handle(host, events[next++], step, frame);
        if (line && !problem) {
            problem = std::move(line);
        }
    }
    return problem;
}

std::optional<std::string> HoldSchedule::atStep(Host& host, std::uint64_t step, std::uint64_t frame)
{
    return handleDue(host, stepEvents_, nextStepEvent_, step, step, frame);
}

std::optional<std::string> HoldSchedule::atSlice(Host& host, std::uint64_t frame, std::uint64_t step)
{
    return handleDue(host, frameEvents_, nextFrameEvent_, frame, step, frame);
}

} // namespace runner
