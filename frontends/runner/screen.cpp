#include "frontends/runner/screen.h"

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>

#include "frontends/common/drawing.h"
#include "frontends/runner/files.h"
#include "shell/presentation.h"

namespace runner {

namespace {

using lumvexor::FrameBuffer;
using lumvexor::ScreenHeight;
using lumvexor::ScreenWidth;
using toolkit::raster::Image;

// A PNG picture is the screen's or the machine's, in either mode.
constexpr std::array<PictureSize, 3> PictureSizes = {{{ScreenWidth, ScreenHeight}, {128, 64}, {64, 32}}};

// Far larger than any picture --screen writes; a larger file is none of them.
constexpr std::size_t MaxPictureFileSize = 4 << 20;

// The rows of the screen that the pixels cover; below them lies the splash's strip.
constexpr int PixelAreaHeight = 256;

constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Black = 0x000000;

// Screen pixels per machine pixel: 8 in 64 x 32, 4 in 128 x 64.
int scaleOf(const FrameBuffer& frameBuffer)
{
    return ScreenWidth / frameBuffer.columns;
}

// The pixels of a PNG of the machine's size: white lit, black dark, nothing else.
std::optional<FrameBuffer> machinePixels(const Image& image, std::string& problem)
{
    FrameBuffer pixels;
    lumvexor::setDisplayMode(pixels, image.width == 64 ? lumvexor::DisplayMode::LowRes : lumvexor::DisplayMode::HighRes);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t colour = image.at(x, y);
            if (colour != White && colour != Black) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%06X", colour);
                problem = "the pixel at (" + std::to_string(x) + ", " + std::to_string(y) + ") is #" + hex +
                          "; a picture of the machine's size is black and white";
                return std::nullopt;
            }
            if (colour == White) {
                lumvexor::xorPixel(pixels, x, y);
            }
        }
    }
    return pixels;
}

// The pixels of `run` whose square on the screen differs somewhere, as
// `screenDiffers(x, y)` tells of each screen pixel of the pixel area. In one
// display mode a square is one pixel of either picture.
template <typename ScreenDiffers>
Comparison differingPixels(const FrameBuffer& run, ScreenDiffers screenDiffers)
{
    const int scale = scaleOf(run);
    Comparison comparison;
    for (int y = 0; y < run.rows; ++y) {
        for (int x = 0; x < run.columns; ++x) {
            bool differs = false;
            for (int sy = y * scale; sy < (y + 1) * scale && !differs; ++sy) {
                for (int sx = x * scale; sx < (x + 1) * scale && !differs; ++sx) {
                    differs = screenDiffers(sx, sy);
                }
            }
            if (differs && comparison.differingPixels++ == 0) {
                comparison.firstX = x;
                comparison.firstY = y;
            }
        }
    }
    comparison.matches = comparison.differingPixels == 0;
    return comparison;
}

// "in 3 pixels, the first at (10, 4)".
std::string describe(const Comparison& comparison)
{
    const std::string count = comparison.differingPixels == 1
                                  ? "1 pixel"
                                  : std::to_string(comparison.differingPixels) + " pixels";
    return "in " + count + ", the first at (" + std::to_string(comparison.firstX) + ", " +
           std::to_string(comparison.firstY) + ")";
}

// The line for the user, where the pictures do not match. A picture of the other
// display mode differs even where it looks the same; its pixels are then counted as
// the window shows them.
void judge(Comparison& comparison, const std::string& subject, const std::string& path,
           const FrameBuffer& run, const std::string& expectedMode)
{
    const std::string runMode = displayModeName(run);
    if (!expectedMode.empty() && expectedMode != runMode) {
        comparison.matches = false;
        const std::string look = comparison.differingPixels == 0
                                     ? "they look the same"
                                     : "they differ " + describe(comparison);
        comparison.line = subject + " is " + runMode + " and " + quotedName(path) + " " +
                          expectedMode + "; as the window shows them, " + look;
    } else if (comparison.differingPixels > 0) {
        comparison.line = subject + " differs from " + quotedName(path) + " " + describe(comparison);
    }
}

// The run's screen as the expected picture shows it: with the splash only where a
// PNG would.
Image runScreenFor(const Screen& run, const ExpectedPicture& expected)
{
    return drawScreen({run.frameBuffer, run.splash && expected.splash});
}

} // namespace

Screen screenOf(const lumvexor::Machine& machine)
{
    return {machine.frameBuffer, machine.host.bootMode == 1};
}

Image drawScreen(const Screen& screen)
{
    // The drawing screen and its sprites are one for the whole program.
    static std::mutex drawing;
    const std::lock_guard lock(drawing);
    toolkit::openScreen(ScreenWidth, ScreenHeight);
    static const lumvexor::Sprites sprites = lumvexor::createSprites();
    const auto machine = std::make_unique<lumvexor::Machine>();
    machine->frameBuffer = screen.frameBuffer;
    machine->host.bootMode = screen.splash ? 1 : 0;
    lumvexor::drawFrame(sprites, *machine);
    return toolkit::raster::colours(toolkit::drawing::hiddenBuffer());
}

Image machinePicture(const FrameBuffer& frameBuffer)
{
    Image picture = toolkit::raster::makeImage(frameBuffer.columns, frameBuffer.rows);
    for (int y = 0; y < frameBuffer.rows; ++y) {
        for (int x = 0; x < frameBuffer.columns; ++x) {
            picture.pixels[static_cast<std::size_t>(y * frameBuffer.columns + x)] =
                lumvexor::pixelAt(frameBuffer, x, y) == lumvexor::PixelLit ? White : Black;
        }
    }
    return picture;
}

std::optional<ExpectedPicture> readExpectedPicture(const PictureFile& file, std::string& problem)
{
    std::string bytes;
    if (!readInputFile(file.path, MaxPictureFileSize, bytes, problem)) {
        return std::nullopt;
    }
    ExpectedPicture picture;
    std::string why;
    if (file.format == PictureFormat::Text) {
        if (const auto pixels = parsePictureText(bytes, why)) {
            picture.screen = drawScreen({*pixels, false});
            picture.displayMode = displayModeName(*pixels);
        }
    } else if (auto png = decodePng(bytes, PictureSizes, why)) {
        if (png->image.width != ScreenWidth) {
            if (const auto pixels = machinePixels(png->image, why)) {
                picture.screen = drawScreen({*pixels, false});
                picture.displayMode = displayModeName(*pixels);
                picture.machineSize = true;
            }
        } else if (!png->displayMode.empty() && png->displayMode != "64 x 32" && png->displayMode != "128 x 64") {
            why = "its display mode '" + png->displayMode + "' is none of this machine's (64 x 32, 128 x 64)";
        } else {
            picture.screen = std::move(png->image);
            picture.displayMode = png->displayMode;
            picture.splash = true;
        }
    }
    if (!why.empty()) {
        problem = shownName(file.path) + ": " + why;
        return std::nullopt;
    }
    return picture;
}

Comparison compareScreen(const Screen& run, const ExpectedPicture& expected, const std::string& path,
                         const std::string& subject)
{
    const Image runScreen = runScreenFor(run, expected);
    const Image& expectedScreen = expected.screen;
    const auto screenDiffers = [&](int x, int y) { return expectedScreen.at(x, y) != runScreen.at(x, y); };
    Comparison comparison = differingPixels(run.frameBuffer, screenDiffers);
    judge(comparison, subject, path, run.frameBuffer, expected.displayMode);
    if (!comparison.matches) {
        return comparison;
    }
    // The strip below the pixels shows only the splash or black: no pixel of the
    // machine's lies there.
    for (int y = PixelAreaHeight; y < runScreen.height; ++y) {
        for (int x = 0; x < runScreen.width; ++x) {
            if (screenDiffers(x, y)) {
                comparison.matches = false;
                comparison.line = subject + " differs from " + quotedName(path) +
                                  " below the pixels, first at (" + std::to_string(x) + ", " +
                                  std::to_string(y) + ") of the 512 x 280 screen";
                return comparison;
            }
        }
    }
    return comparison;
}

std::string differenceText(const Screen& run, const ExpectedPicture& expected)
{
    const Image runScreen = runScreenFor(run, expected);
    const int scale = scaleOf(run.frameBuffer);
    std::string text = "# lit in both, - lit only in the expected picture, + lit only in the run's, . dark\n";
    for (int y = 0; y < run.frameBuffer.rows; ++y) {
        for (int x = 0; x < run.frameBuffer.columns; ++x) {
            // A pixel's square, by its first screen pixel: in one display mode that is the
            // whole square; of the other mode, the expected picture's pixel there.
            const bool inExpected = expected.screen.at(x * scale, y * scale) == White;
            const bool inRun = runScreen.at(x * scale, y * scale) == White;
            text += inExpected && inRun ? '#' : inExpected ? '-' : inRun ? '+' : '.';
        }
        text += '\n';
    }
    return text;
}

Image differencePicture(const Screen& run, const ExpectedPicture& expected)
{
    const Image& expectedScreen = expected.screen;
    const Image runScreen = runScreenFor(run, expected);
    Image difference = toolkit::raster::makeImage(ScreenWidth, ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const bool inExpected = expectedScreen.at(x, y) == White;
            const bool inRun = runScreen.at(x, y) == White;
            difference.pixels[static_cast<std::size_t>(y * ScreenWidth + x)] =
                inExpected && inRun ? LitInBoth
                : inExpected        ? LitOnlyInExpected
                : inRun             ? LitOnlyInRun
                                    : Black;
        }
    }
    return difference;
}

} // namespace runner
