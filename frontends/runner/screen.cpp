#include "frontends/runner/screen.h"

#include <array>
#include <bit>
#include <cstdio>
#include <memory>
#include <mutex>

#include "frontends/common/drawing.h"
#include "frontends/runner/files.h"
#include "frontends/runner/picture_codec.h"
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
constexpr std::uint32_t LitOnlyInExpected = 0xFF8000;
constexpr std::uint32_t LitOnlyInRun = 0x2080FF;

// Screen pixels per machine pixel: 8 in 64 x 32, 4 in 128 x 64.
int scaleOf(int columns)
{
    return ScreenWidth / columns;
}

bool litAt(const FrameBuffer& frameBuffer, int x, int y)
{
    return frameBuffer.pixels[static_cast<std::size_t>(x * frameBuffer.rows + y)] == lumvexor::PixelLit;
}

MachinePixels pixelsOf(const FrameBuffer& frameBuffer)
{
    MachinePixels pixels{frameBuffer.columns, frameBuffer.rows, {}};
    for (int x = 0; x < pixels.columns; ++x) {
        for (int y = 0; y < pixels.rows; ++y) {
            const std::uint64_t bit = litAt(frameBuffer, x, y) ? 1 : 0;
            pixels.lit[static_cast<std::size_t>(y * MachinePixels::WordsPerRow + x / 64)] |= bit << (x % 64);
        }
    }
    return pixels;
}

// The machine's pixels that are lit where `lit` says, in the mode of that size.
FrameBuffer frameBufferOf(int columns, auto lit)
{
    FrameBuffer frameBuffer;
    lumvexor::setDisplayMode(frameBuffer, columns == 64 ? lumvexor::DisplayMode::LowRes : lumvexor::DisplayMode::HighRes);
    for (int y = 0; y < frameBuffer.rows; ++y) {
        for (int x = 0; x < frameBuffer.columns; ++x) {
            if (lit(x, y)) {
                lumvexor::xorPixel(frameBuffer, x, y);
            }
        }
    }
    return frameBuffer;
}

// The 512 x 280 picture the window would show, drawn by the window's own
// presentation. Any thread may draw; one draws at a time.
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

// The pixels of a PNG of the machine's size: white lit, black dark, nothing else.
std::optional<MachinePixels> machinePixels(const Image& image, std::string& problem)
{
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (const std::uint32_t colour = image.at(x, y); colour != White && colour != Black) {
                char hex[9]; // six digits: the colour has no alpha
                std::snprintf(hex, sizeof hex, "%06X", colour);
                problem = "the pixel at (" + std::to_string(x) + ", " + std::to_string(y) + ") is #" + hex +
                          "; a picture of the machine's size is black and white";
                return std::nullopt;
            }
        }
    }
    return pixelsOf(frameBufferOf(image.width, [&](int x, int y) { return image.at(x, y) == White; }));
}

// The pixels of `run` whose square on the screen differs somewhere, as
// `squareDiffers(x, y)` tells of each.
Comparison differingPixels(const FrameBuffer& run, auto squareDiffers)
{
    Comparison comparison;
    for (int y = 0; y < run.rows; ++y) {
        for (int x = 0; x < run.columns; ++x) {
            if (squareDiffers(x, y) && comparison.differingPixels++ == 0) {
                comparison.firstX = x;
                comparison.firstY = y;
            }
        }
    }
    comparison.matches = comparison.differingPixels == 0;
    return comparison;
}

// Whether the expected pixels under the square of the run's pixel (x, y) are all lit
// as it is: one pixel of the larger size, or the four of the smaller.
bool squareDiffers(const FrameBuffer& run, const MachinePixels& expected, int x, int y)
{
    const int runScale = scaleOf(run.columns);
    const int expectedScale = scaleOf(expected.columns);
    const bool lit = litAt(run, x, y);
    for (int ey = y * runScale / expectedScale; ey <= ((y + 1) * runScale - 1) / expectedScale; ++ey) {
        for (int ex = x * runScale / expectedScale; ex <= ((x + 1) * runScale - 1) / expectedScale; ++ex) {
            if (expected.at(ex, ey) != lit) {
                return true;
            }
        }
    }
    return false;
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
void judge(Comparison& comparison, const std::string& subject, const std::string& path, const FrameBuffer& run,
           const std::string& expectedMode)
{
    const std::string runMode = displayModeName(run);
    if (!expectedMode.empty() && expectedMode != runMode) {
        comparison.matches = false;
        const std::string look = comparison.differingPixels == 0 ? "they look the same"
                                                                 : "they differ " + describe(comparison);
        comparison.line = subject + " is " + runMode + " and " + quotedName(path) + " " + expectedMode +
                          "; as the window shows them, " + look;
    } else if (comparison.differingPixels > 0) {
        comparison.line = subject + " differs from " + quotedName(path) + " " + describe(comparison);
    }
}

} // namespace

Screen screenOf(const lumvexor::Machine& machine)
{
    return {machine.frameBuffer, machine.host.bootMode == 1};
}

std::string pictureBytes(const Screen& screen, PictureFormat format, bool machineSize)
{
    const FrameBuffer& pixels = screen.frameBuffer;
    if (format == PictureFormat::Text) {
        return pictureText(pixels);
    }
    if (!machineSize) {
        return encodePng(drawScreen(screen), displayModeName(pixels));
    }
    Image picture = toolkit::raster::makeImage(pixels.columns, pixels.rows);
    for (int y = 0; y < pixels.rows; ++y) {
        for (int x = 0; x < pixels.columns; ++x) {
            picture.pixels[static_cast<std::size_t>(y * pixels.columns + x)] = litAt(pixels, x, y) ? White : Black;
        }
    }
    return encodePng(picture, "");
}

std::optional<ExpectedPicture> readExpectedPicture(const File& file, std::string& problem)
{
    std::string bytes;
    if (!readInputFile(file.path, MaxPictureFileSize, bytes, problem)) {
        return std::nullopt;
    }
    ExpectedPicture picture;
    std::string why;
    if (file.format == PictureFormat::Text) {
        if (const auto pixels = parsePictureText(bytes, why)) {
            picture.pixels = pixelsOf(*pixels);
        }
    } else if (auto png = decodePng(bytes, PictureSizes, why)) {
        if (png->image.width != ScreenWidth) {
            picture.pixels = machinePixels(png->image, why);
        } else if (!png->displayMode.empty() && png->displayMode != "64 x 32" && png->displayMode != "128 x 64") {
            why = "its display mode '" + png->displayMode + "' is none of this machine's (64 x 32, 128 x 64)";
        } else {
            picture.screen = std::move(png->image);
            picture.displayMode = png->displayMode;
        }
    }
    if (!why.empty()) {
        problem = shownName(file.path) + ": " + why;
        return std::nullopt;
    }
    if (picture.pixels) {
        picture.displayMode = std::to_string(picture.pixels->columns) + " x " + std::to_string(picture.pixels->rows);
    }
    return picture;
}

bool isMachineSizePng(const File& file)
{
    constexpr PictureSize MachineSizes[] = {{128, 64}, {64, 32}};
    std::string bytes;
    std::string problem;
    return file.format == PictureFormat::Png && readInputFile(file.path, MaxPictureFileSize, bytes, problem) &&
           decodePng(bytes, MachineSizes, problem);
}

Comparison compareScreen(const Screen& run, const ExpectedPicture& expected, const std::string& path,
                         const std::string& subject)
{
    const FrameBuffer& pixels = run.frameBuffer;
    Comparison comparison;
    if (expected.pixels && expected.pixels->columns == pixels.columns) {
        // Of the same size, the pictures differ in the bits that either has alone.
        const MachinePixels runPixels = pixelsOf(pixels);
        for (std::size_t word = 0; word < runPixels.lit.size(); ++word) {
            const std::uint64_t differ = runPixels.lit[word] ^ expected.pixels->lit[word];
            if (differ != 0 && comparison.differingPixels == 0) {
                comparison.firstX = static_cast<int>(word % MachinePixels::WordsPerRow * 64) + std::countr_zero(differ);
                comparison.firstY = static_cast<int>(word / MachinePixels::WordsPerRow);
            }
            comparison.differingPixels += std::popcount(differ);
        }
        comparison.matches = comparison.differingPixels == 0;
    } else if (expected.pixels) {
        comparison = differingPixels(pixels, [&](int x, int y) { return squareDiffers(pixels, *expected.pixels, x, y); });
    }
    if (expected.pixels) {
        judge(comparison, subject, path, pixels, expected.displayMode);
        return comparison;
    }
    const Image runScreen = drawScreen(run);
    const auto screenDiffers = [&](int x, int y) { return expected.screen.at(x, y) != runScreen.at(x, y); };
    const int scale = scaleOf(pixels.columns);
    comparison = differingPixels(pixels, [&](int x, int y) {
        for (int sy = y * scale; sy < (y + 1) * scale; ++sy) {
            for (int sx = x * scale; sx < (x + 1) * scale; ++sx) {
                if (screenDiffers(sx, sy)) {
                    return true;
                }
            }
        }
        return false;
    });
    judge(comparison, subject, path, pixels, expected.displayMode);
    // The strip below the pixels shows only the splash or black: no pixel of the
    // machine's lies there.
    for (int y = PixelAreaHeight; y < ScreenHeight && comparison.matches; ++y) {
        for (int x = 0; x < ScreenWidth && comparison.matches; ++x) {
            if (screenDiffers(x, y)) {
                comparison.matches = false;
                comparison.line = subject + " differs from " + quotedName(path) + " below the pixels, first at (" +
                                  std::to_string(x) + ", " + std::to_string(y) + ") of the 512 x 280 screen";
            }
        }
    }
    return comparison;
}

std::string differenceText(const Screen& run, const ExpectedPicture& expected)
{
    const FrameBuffer& pixels = run.frameBuffer;
    const int scale = scaleOf(pixels.columns);
    const int expectedScale = expected.pixels ? scaleOf(expected.pixels->columns) : 1;
    // A PNG of the screen's size is held against the run's picture as the window shows it.
    const Image runScreen = expected.pixels ? Image{} : drawScreen(run);
    std::string text = "# lit in both, - lit only in the expected picture, + lit only in the run's, . dark\n";
    for (int y = 0; y < pixels.rows; ++y) {
        for (int x = 0; x < pixels.columns; ++x) {
            // A pixel's square, by its first screen pixel: in one display mode that is
            // the whole square; of the other mode, the expected picture's pixel there.
            const int sx = x * scale;
            const int sy = y * scale;
            const bool inExpected = expected.pixels ? expected.pixels->at(sx / expectedScale, sy / expectedScale)
                                                    : expected.screen.at(sx, sy) == White;
            const bool inRun = expected.pixels ? litAt(pixels, x, y) : runScreen.at(sx, sy) == White;
            text += inExpected && inRun ? '#' : inExpected ? '-' : inRun ? '+' : '.';
        }
        text += '\n';
    }
    return text;
}

std::string differencePng(const Screen& run, const ExpectedPicture& expected)
{
    // Both as the window shows them: the run's with the splash only where a PNG of the
    // screen's size would show it.
    const Image runScreen = drawScreen({run.frameBuffer, run.splash && !expected.pixels});
    const MachinePixels* pixels = expected.pixels ? &*expected.pixels : nullptr;
    const auto lit = [&](int x, int y) { return pixels->at(x, y); };
    const Image expectedScreen =
        pixels == nullptr ? expected.screen : drawScreen({frameBufferOf(pixels->columns, lit), false});
    Image difference = toolkit::raster::makeImage(ScreenWidth, ScreenHeight);
    for (std::size_t k = 0; k < difference.pixels.size(); ++k) {
        const bool inExpected = (expectedScreen.pixels[k] & White) == White;
        const bool inRun = (runScreen.pixels[k] & White) == White;
        difference.pixels[k] = inExpected && inRun ? White : inExpected ? LitOnlyInExpected : inRun ? LitOnlyInRun : Black;
    }
    return encodePng(difference, "");
}

} // namespace runner
