/*
 * Builds one sorted list of timed entries: presses and releases from key holds, and checks. Each
 * entry sits in a lane and at a point where before(n) = 2n and after(n) = 2n + 1. Sorting by lane,
 * point, kind and index means takeDue walks each lane once, front to back, through its cursor in
 * next_. nextStep and checksNotTaken read those cursors without moving them.
 */
#include "frontends/runner/timeline.h"

#include <algorithm>
#include <tuple>

namespace runner {

namespace {

Timeline::Lane laneOf(const Moment& moment)
{
    return moment.inFrames ? Timeline::Lane::Slices : Timeline::Lane::Steps;
}

} // namespace

Timeline::Timeline(std::span<const KeyHold> holds, std::span<const std::optional<Moment>> checks)
{
    for (std::uint32_t k = 0; k < holds.size(); ++k) {
        const KeyHold& hold = holds[k];
        // The hold releases before the step after its last one. A hold on steps 3 to 5 presses at
        // point 6 and releases at point 12, which is before step 6, so the key is down through
        // steps 3, 4 and 5. A hold with no end stays Never.
        entries_.push_back({laneOf(hold.from), before(hold.from.count), What::Press, k});
        entries_.push_back({laneOf(hold.to), hold.to.count == Never ? Never : before(hold.to.count + 1), What::Release, k});
    }
    for (std::uint32_t k = 0; k < checks.size(); ++k) {
        const auto& moment = checks[k];
        // Checks with no moment go to the End lane at point 0; a check after step 4 sits at point
        // 9.
        entries_.push_back({moment ? laneOf(*moment) : Lane::End, moment ? after(moment->count) : 0, What::Check, k});
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        // At an equal point, Release sorts before Press, which sorts before Check (the order of
        // `What`), so a check sees the keys as already changed.
        return std::tie(a.lane, a.at, a.what, a.index) < std::tie(b.lane, b.at, b.what, b.index);
    });
    // The Steps cursor starts at 0 because of the zero initialisation; each later lane starts at
    // its first entry.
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
    // Halving recovers the step from either point: 9 / 2 = 4 and 12 / 2 = 6.
    return due ? entries_[next].at / 2 : Never;
}

std::vector<std::uint32_t> Timeline::checksNotTaken() const
{
    std::vector<std::uint32_t> checks;
    for (const Lane lane : {Lane::Steps, Lane::Slices}) {
        // Only the entries from each lane's cursor to the end of that lane are scanned, and the
        // End lane is left out.
        for (std::size_t k = next_[static_cast<std::size_t>(lane)]; k < entries_.size() && entries_[k].lane == lane; ++k) {
            if (entries_[k].what == What::Check) {
                checks.push_back(entries_[k].index);
            }
        }
    }
    // Sorting puts the indices back in the order of `checks`, whichever lane they came from.
    std::sort(checks.begin(), checks.end());
    return checks;
}

} // namespace runner
