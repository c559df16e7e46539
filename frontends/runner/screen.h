#pragma once

// What the screen shows at a moment of the run: drawn as the window draws it, held
// against an expected picture, and the two shown in one where they differ.

#include <optional>
#include <string>

#include "core/machine.h"
#include "frontends/runner/command_line.h"
#include "frontends/runner/picture_files.h"

namespace runner {

// The machine's pixels at a moment, and whether the splash lies behind them (while
// the built-in program runs).
struct Screen {
    lumvexor::FrameBuffer frameBuffer;
    bool splash = false;
};

Screen screenOf(const lumvexor::Machine& machine);

// The 512 x 280 picture the window would show, drawn by the window's own
// presentation: the splash when it is there, a white square per lit pixel. Any
// thread may draw; one draws at a time.
toolkit::raster::Image drawScreen(const Screen& screen);

// The picture of the machine's own size: a pixel each, white lit and black dark.
toolkit::raster::Image machinePicture(const lumvexor::FrameBuffer& frameBuffer);

// The picture a file holds, as the window would show it: the pixels of a text
// picture or a PNG of the machine's size as white squares on black, a PNG of the
// screen's size as it stands.
struct ExpectedPicture {
    toolkit::raster::Image screen;
    std::string displayMode; // "64 x 32" or "128 x 64"; empty for a PNG that names none
    bool splash = false;     // a PNG of the screen's size shows the splash where the run has it
    bool machineSize = false; // a PNG of the machine's own size
};

// Nothing, with the problem in one line that names the file, when the file cannot
// be read or holds no picture as --screen writes it, or as the machine's own size
// shows it.
std::optional<ExpectedPicture> readExpectedPicture(const PictureFile& file, std::string& problem);

struct Comparison {
    bool matches = true;
    // Pixels of the run's picture whose square on the screen differs, and the first
    // of them, row by row from the top.
    long differingPixels = 0;
    int firstX = 0;
    int firstY = 0;
    std::string line; // how they differ, when they do
};

// Compared screen pixel by screen pixel: a machine pixel differs when any screen
// pixel of its square does. A picture of the other display mode differs even where
// it looks the same. `subject` leads the
// line: "the picture", "the picture after step 300".
Comparison compareScreen(const Screen& run, const ExpectedPicture& expected, const std::string& path,
                         const std::string& subject);

// The difference as text, a character per pixel of the run's picture, for a report
// that shows no pictures: a legend line, then a line per row.
std::string differenceText(const Screen& run, const ExpectedPicture& expected);

// Both pictures in one, 512 x 280: a screen pixel lit (white) in both stays white,
// lit only in the expected picture is orange, lit only in the run's is blue, and
// the rest is black.
toolkit::raster::Image differencePicture(const Screen& run, const ExpectedPicture& expected);

inline constexpr std::uint32_t LitInBoth = 0xFFFFFF;
inline constexpr std::uint32_t LitOnlyInExpected = 0xFF8000;
inline constexpr std::uint32_t LitOnlyInRun = 0x2080FF;

} // namespace runner
