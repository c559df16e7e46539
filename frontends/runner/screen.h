#pragma once

// What the screen shows at a moment of the run, written as a picture, held against an
// expected picture, and the two shown in one where they differ. A picture of the
// machine's pixels (a text picture, a PNG of the machine's size) is compared at the
// machine's own resolution; only a PNG of the screen's size is held against the
// run's picture as the window draws it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/machine.h"
#include "frontends/common/raster.h"
#include "frontends/runner/options.h"

namespace runner {

// The machine's pixels at a moment, and whether the splash lies behind them (while
// the built-in program runs).
struct Screen {
    const lumvexor::FrameBuffer& frameBuffer;
    bool splash = false;
};

Screen screenOf(const lumvexor::Machine& machine);

// The picture as --screen writes it: text, or a PNG of the 512 x 280 screen as the
// window's own presentation draws it (the splash when it is there, a white square
// per lit pixel, the display mode in its text entry), or with `machineSize` a PNG of
// the machine's own size (a pixel each, white lit and black dark). Empty when a PNG
// cannot be made.
std::string pictureBytes(const Screen& screen, PictureFormat format, bool machineSize);

// A picture of the machine's pixels in a bit each, so that thousands of them are
// kept from the start of a run to their moments, and compared a word at a time.
struct MachinePixels {
    static constexpr int WordsPerRow = lumvexor::FrameBuffer::MaxColumns / 64;

    int columns = 0;
    int rows = 0;
    std::array<std::uint64_t, WordsPerRow * lumvexor::FrameBuffer::MaxRows> lit{}; // row by row

    bool at(int x, int y) const { return ((lit[static_cast<std::size_t>(y * WordsPerRow + x / 64)] >> (x % 64)) & 1) != 0; }
};

// The picture a file holds: the machine's pixels, or a PNG of the screen's size as
// it stands, which shows the splash where the run has it.
struct ExpectedPicture {
    std::optional<MachinePixels> pixels;
    toolkit::raster::Image screen; // of a PNG of the screen's size
    std::string displayMode;       // "64 x 32" or "128 x 64"; empty for a PNG that names none
};

// Nothing, with the problem in one line that names the file, when the file cannot
// be read or holds no picture as --screen writes it, or as the machine's own size
// shows it.
std::optional<ExpectedPicture> readExpectedPicture(const File& file, std::string& problem);

// Whether the file is a PNG of the machine's own size, of either mode: --update keeps
// that size.
bool isMachineSizePng(const File& file);

struct Comparison {
    bool matches = true;
    // Pixels of the run's picture whose square on the screen differs, and the first
    // of them, row by row from the top.
    long differingPixels = 0;
    int firstX = 0;
    int firstY = 0;
    std::string line; // how they differ, when they do
};

// A machine pixel differs when any screen pixel of its square does. A picture of
// the other display mode differs even where it looks the same. `subject` leads the
// line: "the picture", "the picture after step 300".
Comparison compareScreen(const Screen& run, const ExpectedPicture& expected, const std::string& path,
                         const std::string& subject);

// The difference as text, a character per pixel of the run's picture, for a report
// that shows no pictures: a legend line, then a line per row.
std::string differenceText(const Screen& run, const ExpectedPicture& expected);

// Both pictures in one 512 x 280 PNG: a screen pixel lit (white) in both stays white,
// lit only in the expected picture is orange, lit only in the run's is blue, and the
// rest is black. Empty when the PNG cannot be made.
std::string differencePng(const Screen& run, const ExpectedPicture& expected);

} // namespace runner
