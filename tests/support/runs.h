#pragma once

// Runs of pixels in a picture: the columns (or rows) of a rectangle that hold at
// least one pixel of interest, side by side, as the eye finds the keys of a drawn
// keyboard, the titles of a menu bar or the lines of a menu.

#include <functional>
#include <vector>

namespace lumvexor::test {

// Columns left to right - 1, rows top to bottom - 1.
struct Rectangle {
    int left;
    int top;
    int right;
    int bottom;
};

// A run: neighbouring columns or rows, first to last.
struct Span {
    int first;
    int last; // inclusive
};

enum class Lines { Columns, Rows };

// The runs of columns (or rows) of the rectangle that hold a pixel (x, y) for which
// matches is true; runs with at most `gap` columns (rows) between them are one run.
std::vector<Span> runsOf(Lines lines, const Rectangle& area, int gap, const std::function<bool(int x, int y)>& matches);

} // namespace lumvexor::test
