/*
 * Turns both what the emulator shows and what its core should draw into grids of lit cells, so
 * that scenarios can compare the two. Expected grids come from running the core's step function on
 * a ROM image or on the boot program, inside one static machine whose frame buffer and host values
 * are reset before each use. Screen grids come from readSquares, which checks every pixel of every
 * square and the black strip below the pixel area, and reports the first mismatch in `why`.
 * differingPixels and splashPicture serve comparisons against the committed splash picture.
 */
#include "tests/e2e/picture.h"

#include <sstream>

#include "core/execution.h"
#include "tests/scripted/scripted.h"

#ifndef LUMVEXOR_E2E_SPLASH
#error "LUMVEXOR_E2E_SPLASH must name the committed splash picture"
#endif

namespace e2e {

namespace {

bool isBlack(QRgb rgb)
{
    // Alpha is masked off, so only the colour decides.
    return (rgb & 0xFFFFFF) == 0;
}

// The machine, made once as memory is large, and handed out with a fresh frame
// buffer and host values over a fresh scripted toolkit.
lumvexor::Machine& freshMachine()
{
    scripted::reset();
    // Being static, it is shared by every call, and each call resets only the frame buffer and the
    // host values.
    static lumvexor::Machine m;
    m.frameBuffer = {};
    m.host = {};
    return m;
}

lumvexor::FrameBuffer pictureAfter(lumvexor::Machine& m, int steps)
{
    for (int i = 0; i < steps; ++i) {
        lumvexor::executeStep(m);
    }
    // Returned by value, so the next use of the shared machine leaves this picture unchanged.
    return m.frameBuffer;
}

} // namespace

QImage drawingArea(const QImage& window)
{
    // A window that is too short yields a null image, which readSquares then rejects on its size.
    if (window.height() < DrawingHeight) {
        return {};
    }
    // The drawing area is the bottom DrawingHeight rows; the menu bar above is dropped.
    return window.copy(0, window.height() - DrawingHeight, window.width(), DrawingHeight);
}

int Cells::count() const
{
    int n = 0;
    for (bool on : lit) {
        n += on ? 1 : 0;
    }
    return n;
}

Cells emptyCells(int columns, int rows)
{
    return Cells{columns, rows, std::vector<bool>(static_cast<std::size_t>(columns * rows), false)};
}

Cells cellsOf(const lumvexor::FrameBuffer& frameBuffer)
{
    Cells cells = emptyCells(frameBuffer.columns, frameBuffer.rows);
    for (int y = 0; y < frameBuffer.rows; ++y) {
        for (int x = 0; x < frameBuffer.columns; ++x) {
            // Only PixelLit counts as lit; every other pixel value is dark.
            cells.set(x, y, lumvexor::pixelAt(frameBuffer, x, y) == lumvexor::PixelLit);
        }
    }
    return cells;
}

std::string describe(const Cells& cells)
{
    std::string text;
    for (int y = 0; y < cells.rows; ++y) {
        for (int x = 0; x < cells.columns; ++x) {
            // One text row per machine row, '#' for lit and '.' for dark, for failure messages.
            text += cells.at(x, y) ? '#' : '.';
        }
        text += '\n';
    }
    return text;
}

bool isWhite(QRgb rgb)
{
    return (rgb & 0xFFFFFF) == 0xFFFFFF;
}

std::optional<Cells> readSquares(const QImage& area, int square, std::string& why)
{
    if (area.width() != DrawingWidth || area.height() != DrawingHeight) {
        why = "the drawing area is " + std::to_string(area.width()) + " x " + std::to_string(area.height());
        return std::nullopt;
    }
    // Integer division drops a partial square: a width of 515 with a square of 8 gives 64 columns,
    // and the last 3 pixel columns are never checked.
    Cells cells = emptyCells(DrawingWidth / square, PixelArea / square);
    for (int cy = 0; cy < cells.rows; ++cy) {
        for (int cx = 0; cx < cells.columns; ++cx) {
            // The square's top-left pixel decides lit or dark; every other pixel must then be
            // exactly white or exactly black, so scaled, blended or tinted output fails at its
            // first differing pixel.
            const bool lit = isWhite(area.pixel(cx * square, cy * square));
            for (int y = cy * square; y < (cy + 1) * square; ++y) {
                for (int x = cx * square; x < (cx + 1) * square; ++x) {
                    const QRgb rgb = area.pixel(x, y);
                    if (lit ? !isWhite(rgb) : !isBlack(rgb)) {
                        std::ostringstream out;
                        out << "screen pixel (" << x << ", " << y << ") is #" << std::hex << (rgb & 0xFFFFFF)
                            << " inside the " << std::dec << square << " x " << square << " square at ("
                            << cx * square << ", " << cy * square << ") that starts "
                            << (lit ? "white" : "black");
                        why = out.str();
                        return std::nullopt;
                    }
                }
            }
            cells.set(cx, cy, lit);
        }
    }
    // Everything from the bottom of the machine's pixels down to the bottom of the drawing area
    // has to be black.
    for (int y = PixelArea; y < DrawingHeight; ++y) {
        for (int x = 0; x < DrawingWidth; ++x) {
            if (!isBlack(area.pixel(x, y))) {
                why = "the strip below the pixels is not black at (" + std::to_string(x) + ", " +
                      std::to_string(y) + ")";
                return std::nullopt;
            }
        }
    }
    return cells;
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) {
        // Images of different sizes count every pixel of both as differing.
        return a.width() * a.height() + b.width() * b.height();
    }
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // Alpha is ignored on both sides.
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF) ? 1 : 0;
        }
    }
    return n;
}

lumvexor::FrameBuffer machinePictureOfRom(const std::filesystem::path& rom, int steps)
{
    lumvexor::Machine& m = freshMachine();
    // The ROM image is named through the host values, the same way the emulator loads one.
    m.host.romPath = rom.string();
    lumvexor::loadRomImageSequence(m);
    return pictureAfter(m, steps);
}

lumvexor::FrameBuffer machinePictureAtStartUp(int steps)
{
    lumvexor::Machine& m = freshMachine();
    lumvexor::loadBootProgramSequence(m);
    return pictureAfter(m, steps);
}

QImage splashPicture()
{
    QImage image(QStringLiteral(LUMVEXOR_E2E_SPLASH));
    // A file that cannot be read gives a null image unchanged; any other image is converted to
    // RGB32 so its pixels have a fixed format.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace e2e
