#include "core/frame_buffer.h"

#include <algorithm>
#include <bit>

namespace lumvexor {

namespace {

constexpr std::int32_t HorizontalScroll = 4;

struct ModeSizes {
    std::int32_t modeWidth, modeHeight, columns, rows;
};
constexpr ModeSizes LowResSizes{256, 150, 64, 32};
constexpr ModeSizes HighResSizes{512, 280, 128, 64};

constexpr bool masksWrap(const ModeSizes& sizes)
{
    return std::has_single_bit(static_cast<std::uint32_t>(sizes.columns)) &&
           std::has_single_bit(static_cast<std::uint32_t>(sizes.rows));
}
static_assert(masksWrap(LowResSizes) && masksWrap(HighResSizes),
              "xorPixel wraps a coordinate by masking it with the mode's columns or rows");

std::int32_t* column(FrameBuffer& frameBuffer, std::int32_t x)
{
    return frameBuffer.pixels.data() + x * frameBuffer.rows;
}

} // namespace

void setDisplayMode(FrameBuffer& frameBuffer, DisplayMode mode)
{
    const ModeSizes& sizes = mode == DisplayMode::HighRes ? HighResSizes : LowResSizes;
    frameBuffer.modeWidth = sizes.modeWidth;
    frameBuffer.modeHeight = sizes.modeHeight;
    frameBuffer.columns = sizes.columns;
    frameBuffer.rows = sizes.rows;
    clearFrameBuffer(frameBuffer);
}

void clearFrameBuffer(FrameBuffer& frameBuffer)
{
    frameBuffer.pixels.fill(PixelDark);
}

std::int32_t pixelAt(const FrameBuffer& frameBuffer, std::int32_t x, std::int32_t y)
{
    if (x < 0 || x >= frameBuffer.columns || y < 0 || y >= frameBuffer.rows) {
        return PixelDark;
    }
    return frameBuffer.pixels[x * frameBuffer.rows + y];
}

void scrollUp(FrameBuffer& frameBuffer, std::int32_t n)
{
    if (n <= 0) {
        return;
    }
    const std::int32_t rows = frameBuffer.rows;
    const std::int32_t kept = std::max(rows - n, 0);
    for (std::int32_t x = 0; x < frameBuffer.columns; ++x) {
        std::int32_t* pixels = column(frameBuffer, x);
        std::copy(pixels + (rows - kept), pixels + rows, pixels);
        std::fill(pixels + kept, pixels + rows, PixelDark);
    }
}

void scrollDown(FrameBuffer& frameBuffer, std::int32_t n)
{
    if (n <= 0) {
        return;
    }
    const std::int32_t rows = frameBuffer.rows;
    const std::int32_t kept = std::max(rows - n, 0);
    for (std::int32_t x = 0; x < frameBuffer.columns; ++x) {
        std::int32_t* pixels = column(frameBuffer, x);
        std::copy_backward(pixels, pixels + kept, pixels + rows);
        std::fill(pixels, pixels + (rows - kept), PixelDark);
    }
}

void scrollRight(FrameBuffer& frameBuffer)
{
    const std::int32_t rows = frameBuffer.rows;
    const std::int32_t kept = frameBuffer.columns - HorizontalScroll;
    std::int32_t* pixels = column(frameBuffer, 0);
    std::copy_backward(pixels, pixels + kept * rows, pixels + frameBuffer.columns * rows);
    std::fill(pixels, pixels + HorizontalScroll * rows, PixelDark);
}

void scrollLeft(FrameBuffer& frameBuffer)
{
    const std::int32_t rows = frameBuffer.rows;
    const std::int32_t kept = frameBuffer.columns - HorizontalScroll;
    std::int32_t* pixels = column(frameBuffer, 0);
    std::copy(pixels + HorizontalScroll * rows, pixels + frameBuffer.columns * rows, pixels);
    std::fill(pixels + kept * rows, pixels + frameBuffer.columns * rows, PixelDark);
}

} // namespace lumvexor
