/*
 * Finds the runs of matching columns or rows in a rectangle, scanning one line at a time in
 * ascending order and merging a line into the previous run when the gap between them is small
 * enough.
 */
#include "tests/support/runs.h"

namespace lumvexor::test {

std::vector<Span> runsOf(Lines lines, const Rectangle& area, int gap, const std::function<bool(int x, int y)>& matches)
{
    // For rows the two axes are swapped, so one loop serves both directions.
    const bool columns = lines == Lines::Columns;
    const int first = columns ? area.left : area.top;
    const int end = columns ? area.right : area.bottom;
    const int acrossFirst = columns ? area.top : area.left;
    const int acrossEnd = columns ? area.bottom : area.right;
    std::vector<Span> runs;
    for (int line = first; line < end; ++line) {
        bool hit = false;
        // Stops at the first matching pixel, because one hit is enough to mark the line.
        for (int across = acrossFirst; across < acrossEnd && !hit; ++across) {
            hit = columns ? matches(line, across) : matches(across, line);
        }
        if (!hit) {
            continue;
        }
        // Runs ending at 5 and a hit at 8 with gap 2 give 8 - 5 - 1 = 2 <= 2, so they merge into
        // 5..8; adjacent lines merge at gap 0, and a negative gap never merges.
        if (!runs.empty() && line - runs.back().last - 1 <= gap) {
            runs.back().last = line;
        } else {
            runs.push_back({line, line});
        }
    }
    return runs;
}

} // namespace lumvexor::test
