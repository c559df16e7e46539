#include "tools/screen_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "shell/presentation.h"

namespace headless_runner {

namespace {

using lumvexor::FrameBuffer;
using lumvexor::ScreenWidth;

// Far larger than any picture --screen writes; a larger file is none of them.
constexpr std::size_t MaxPictureFileSize = 4 << 20;

// The rows of the screen that the pixels cover; below them lies the splash's strip.
constexpr int PixelAreaHeight = 256;

bool readPictureFile(const std::string& path, std::string& bytes, std::string& problem)
{
    const std::string cannotRead = "cannot read '" + path + "': ";
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        problem = cannotRead + error.message();
        return false;
    }
    // Opening a FIFO would wait for a writer for good.
    if (!std::filesystem::is_regular_file(status)) {
        problem = cannotRead + "not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        problem = cannotRead + std::strerror(errno);
        return false;
    }
    bytes.resize(MaxPictureFileSize + 1);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        problem = cannotRead + std::strerror(EIO);
        return false;
    }
    if (bytes.size() > MaxPictureFileSize) {
        problem = "'" + path + "' is too large to be a picture";
        return false;
    }
    return true;
}

// Rows of '#' and '.' as --screen writes them, 64 x 32 or 128 x 64; a line may end
// in "\r\n" too, as a checkout on Windows may leave it.
bool parseScreenText(std::string_view text, FrameBuffer& picture, std::string& problem)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    const std::size_t columns = lines.empty() ? 0 : lines.front().size();
    if (!((columns == 64 && lines.size() == 32) || (columns == 128 && lines.size() == 64))) {
        problem = "not 64 x 32 or 128 x 64 pixels";
        return false;
    }
    lumvexor::setDisplayMode(picture, columns == 64 ? lumvexor::DisplayMode::LowRes
                                                    : lumvexor::DisplayMode::HighRes);
    for (std::size_t y = 0; y < lines.size(); ++y) {
        if (lines[y].size() != columns) {
            problem = "line " + std::to_string(y + 1) + " is not " + std::to_string(columns) +
                      " pixels long";
            return false;
        }
        for (std::size_t x = 0; x < columns; ++x) {
            if (lines[y][x] != '#' && lines[y][x] != '.') {
                problem = "line " + std::to_string(y + 1) + " holds a character other than # and .";
                return false;
            }
            if (lines[y][x] == '#') {
                lumvexor::xorPixel(picture, static_cast<std::int32_t>(x),
                                   static_cast<std::int32_t>(y));
            }
        }
    }
    return true;
}

// Screen pixels per machine pixel: 8 in 64 x 32, 4 in 128 x 64.
int scaleOf(const FrameBuffer& frameBuffer)
{
    return ScreenWidth / frameBuffer.columns;
}

bool litOnScreen(const FrameBuffer& frameBuffer, int x, int y)
{
    const int scale = scaleOf(frameBuffer);
    return lumvexor::pixelAt(frameBuffer, x / scale, y / scale) == lumvexor::PixelLit;
}

struct Difference {
    long pixels = 0; // pixels of the run's picture that differ
    int firstX = 0;  // the first of them, row by row from the top
    int firstY = 0;
};

// The pixels of `actual` whose square on the screen differs somewhere, as
// `screenDiffers(x, y)` tells of each screen pixel of the pixel area. In one
// display mode a square is one pixel of either picture.
template <typename ScreenDiffers>
Difference differingPixels(const FrameBuffer& actual, ScreenDiffers screenDiffers)
{
    const int scale = scaleOf(actual);
    Difference difference;
    for (int y = 0; y < actual.rows; ++y) {
        for (int x = 0; x < actual.columns; ++x) {
            bool differs = false;
            for (int sy = y * scale; sy < (y + 1) * scale && !differs; ++sy) {
                for (int sx = x * scale; sx < (x + 1) * scale && !differs; ++sx) {
                    differs = screenDiffers(sx, sy);
                }
            }
            if (differs && difference.pixels++ == 0) {
                difference.firstX = x;
                difference.firstY = y;
            }
        }
    }
    return difference;
}

// "in 3 pixels, the first at (10, 4)".
std::string describe(const Difference& difference)
{
    const std::string count =
        difference.pixels == 1 ? "1 pixel" : std::to_string(difference.pixels) + " pixels";
    return "in " + count + ", the first at (" + std::to_string(difference.firstX) + ", " +
           std::to_string(difference.firstY) + ")";
}

// One line for the user, or nothing when the pictures match. A picture of the
// other display mode differs even where it looks the same; its pixels are then
// counted as the window shows them.
std::optional<std::string> differenceReport(const std::string& path, const FrameBuffer& actual,
                                            const std::string& expectedMode,
                                            const Difference& difference)
{
    const std::string actualMode = displayModeName(actual);
    if (!expectedMode.empty() && expectedMode != actualMode) {
        const std::string look = difference.pixels == 0 ? "they look the same"
                                                        : "they differ " + describe(difference);
        return "the picture is " + actualMode + " and '" + path + "' " + expectedMode +
               "; as the window shows them, " + look;
    }
    if (difference.pixels > 0) {
        return "the picture differs from '" + path + "' " + describe(difference);
    }
    return std::nullopt;
}

std::optional<std::string> compareWithText(const Machine& machine, const std::string& path,
                                           const FrameBuffer& expected)
{
    const FrameBuffer& actual = machine.frameBuffer;
    const Difference difference = differingPixels(actual, [&](int x, int y) {
        return litOnScreen(expected, x, y) != litOnScreen(actual, x, y);
    });
    return differenceReport(path, actual, displayModeName(expected), difference);
}

std::optional<std::string> compareWithPng(const Machine& machine, const std::string& path,
                                          const PngPicture& expected)
{
    const toolkit::raster::Image actualScreen = drawScreen(machine);
    const auto screenDiffers = [&](int x, int y) {
        return expected.image.at(x, y) != actualScreen.at(x, y);
    };
    const Difference difference = differingPixels(machine.frameBuffer, screenDiffers);
    auto report = differenceReport(path, machine.frameBuffer, expected.displayMode, difference);
    if (report) {
        return report;
    }
    // The strip below the pixels shows only the splash or black: no pixel of the
    // machine's lies there.
    for (int y = PixelAreaHeight; y < actualScreen.height; ++y) {
        for (int x = 0; x < actualScreen.width; ++x) {
            if (screenDiffers(x, y)) {
                return "the picture differs from '" + path +
                       "' below the pixels, first at (" + std::to_string(x) + ", " +
                       std::to_string(y) + ") of the 512 x 280 screen";
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::string displayModeName(const FrameBuffer& frameBuffer)
{
    return std::to_string(frameBuffer.columns) + " x " + std::to_string(frameBuffer.rows);
}

ScreenCheck checkScreen(const Machine& machine, const ScreenFile& expected, std::string& report)
{
    std::string bytes;
    if (!readPictureFile(expected.path, bytes, report)) {
        return ScreenCheck::Unreadable;
    }
    std::string problem;
    std::optional<std::string> difference;
    if (expected.format == ScreenFormat::Text) {
        FrameBuffer picture;
        if (!parseScreenText(bytes, picture, problem)) {
            report = "'" + expected.path + "' is not a picture as --screen writes it: " + problem;
            return ScreenCheck::Unreadable;
        }
        difference = compareWithText(machine, expected.path, picture);
    } else {
        const std::optional<PngPicture> picture = decodePng(bytes, problem);
        if (!picture) {
            report = "'" + expected.path + "' is not a picture as --screen writes it: " + problem;
            return ScreenCheck::Unreadable;
        }
        difference = compareWithPng(machine, expected.path, *picture);
    }
    if (!difference) {
        return ScreenCheck::Matches;
    }
    report = *difference;
    return ScreenCheck::Differs;
}

} // namespace headless_runner
