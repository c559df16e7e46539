#pragma once

// --expect-screen: the picture at the end held against a picture file that
// --screen wrote, as text or as PNG.

#include <optional>
#include <string>

#include "toolkit/common/raster.h"
#include "tools/command_line.h"
#include "tools/run.h"

namespace headless_runner {

enum class ScreenCheck {
    Matches,
    Differs,
    Unreadable, // the file cannot be read or holds no such picture
};

// Compares the machine's picture with the file; `report` says how they differ, or
// why the file is no good, in one line.
ScreenCheck checkScreen(const Machine& machine, const ScreenFile& expected, std::string& report);

// "64 x 32" or "128 x 64".
std::string displayModeName(const lumvexor::FrameBuffer& frameBuffer);

// The 512 x 280 picture the window would show now, drawn by the window's own
// presentation: the splash while the built-in program runs, a white square per
// lit pixel.
toolkit::raster::Image drawScreen(const Machine& machine);

// A PNG file as --screen writes it: the screen, and the display mode its text
// entry names (empty when the file names none).
struct PngPicture {
    toolkit::raster::Image image;
    std::string displayMode;
};

// The picture in PNG bytes; nothing, with the reason in `problem`, when they hold no
// 512 x 280 PNG image.
std::optional<PngPicture> decodePng(const std::string& bytes, std::string& problem);

} // namespace headless_runner
