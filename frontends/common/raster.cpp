/*
 * Draws, clips, compares and decodes the plain pictures of raster.h. Each drawing step first clips
 * its rectangle to the image, and blit also to the source's placement, so a place may lie partly
 * or wholly off the picture. blit and samePixels work row by row, four pixels at a time with a
 * per-pixel tail. decodeBmp checks the header and the data's length before reading any row, then
 * turns each stored BGR triple into 0xRRGGBB with a clear top byte.
 */
#include "frontends/common/raster.h"

#include <algorithm>
#include <cstring>

namespace toolkit::raster {

namespace {

// Builds the number from the highest-addressed byte down: with size 4, bytes 36 00 00 00 give
// 0x36. decodeBmp's reads all end within its 54-byte minimum.
std::uint32_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t offset, int size)
{
    std::uint32_t value = 0;
    for (int k = size - 1; k >= 0; --k) {
        value = value << 8 | bytes[offset + static_cast<std::size_t>(k)];
    }
    return value;
}

// A screen's rows are drawn and compared a few pixels at a time (a square's four or
// eight, a cell's four): in chunks of four, each moved or compared by the compiler
// itself as one 16-byte value, with no call of the library's memmove or memcmp.
constexpr int Chunk = 4;
constexpr std::size_t ChunkBytes = Chunk * sizeof(std::uint32_t);

// A count of 10 moves two chunks of four, then pixels 8 and 9 one by one; zero or less copies
// nothing.
void copyPixels(std::uint32_t* to, const std::uint32_t* from, int count)
{
    int at = 0;
    for (; at + Chunk <= count; at += Chunk) {
        std::memcpy(to + at, from + at, ChunkBytes);
    }
    for (; at < count; ++at) {
        to[at] = from[at];
    }
}

} // namespace

// Whole 32-bit pixels are compared, so a different top byte counts; a count of zero or less gives
// true.
bool samePixels(const std::uint32_t* a, const std::uint32_t* b, int count)
{
    int at = 0;
    for (; at + Chunk <= count; at += Chunk) {
        if (std::memcmp(a + at, b + at, ChunkBytes) != 0) {
            return false;
        }
    }
    for (; at < count; ++at) {
        if (a[at] != b[at]) {
            return false;
        }
    }
    return true;
}

Image makeImage(int width, int height, std::uint32_t rgb)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    return Image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, rgb)};
}

void fill(Image& image, std::uint32_t rgb)
{
    std::fill(image.pixels.begin(), image.pixels.end(), rgb);
}

void fill(Image& image, std::uint32_t rgb, const Rect& place)
{
    const int left = std::max(place.left, 0);
    const int right = std::min(place.right, image.width);
    const int top = std::max(place.top, 0);
    const int bottom = std::min(place.bottom, image.height);
    // After clipping, an empty span draws nothing, and with top at or past bottom no row runs.
    if (left >= right) {
        return;
    }
    for (int row = top; row < bottom; ++row) {
        const auto start = image.pixels.begin() + (row * image.width + left);
        std::fill(start, start + (right - left), rgb);
    }
}

void markOpaque(Image& image)
{
    for (std::uint32_t& pixel : image.pixels) {
        pixel |= Opaque;
    }
}

Image colours(const Image& image)
{
    Image copy = image;
    for (std::uint32_t& pixel : copy.pixels) {
        pixel &= ~Opaque;
    }
    return copy;
}

void blit(Image& target, const Image& source, int x, int y)
{
    blit(target, source, x, y, Rect{0, 0, target.width, target.height});
}

void blit(Image& target, const Image& source, int x, int y, const Rect& place)
{
    // The span is the overlap of source, place and target: with x = -3, a source 10 wide and a
    // target 8 wide, left is 0 and right 7, and each row copies 7 pixels from source column left -
    // x = 3.
    const int left = std::max({x, place.left, 0});
    const int right = std::min({x + source.width, place.right, target.width});
    const int top = std::max({y, place.top, 0});
    const int bottom = std::min({y + source.height, place.bottom, target.height});
    if (left >= right) {
        return;
    }
    for (int row = top; row < bottom; ++row) {
        copyPixels(target.pixels.data() + (row * target.width + left),
                   source.pixels.data() + ((row - y) * source.width + (left - x)), right - left);
    }
}

std::optional<Image> decodeBmp(std::span<const std::uint8_t> bmp)
{
    constexpr std::size_t HeaderSize = 14 + 40;
    if (bmp.size() < HeaderSize || bmp[0] != 'B' || bmp[1] != 'M') {
        return std::nullopt;
    }
    const std::uint32_t dataOffset = littleEndian(bmp, 10, 4);
    const auto width = static_cast<std::int32_t>(littleEndian(bmp, 18, 4));
    const auto signedHeight = static_cast<std::int32_t>(littleEndian(bmp, 22, 4));
    const std::uint32_t bitsPerPixel = littleEndian(bmp, 28, 2);
    const std::uint32_t compression = littleEndian(bmp, 30, 4);
    const bool bottomUp = signedHeight > 0;
    // Widened before negating, so the smallest int32 does not overflow; a negative height means
    // rows stored top-down.
    const std::int64_t height = bottomUp ? signedHeight : -static_cast<std::int64_t>(signedHeight);
    if (bitsPerPixel != 24 || compression != 0 || width <= 0 || height <= 0 || width > 16384 ||
        height > 16384) {
        return std::nullopt;
    }
    // Stored rows are padded to a multiple of four bytes: width 5 takes 15 bytes, a stride of 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // Dividing the bytes left by the stride checks the row count without a product that could
    // overflow, so a short file is refused before any read.
    if (dataOffset > bmp.size() || (bmp.size() - dataOffset) / stride < static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    Image image = makeImage(width, static_cast<int>(height));
    for (int row = 0; row < image.height; ++row) {
        // A bottom-up file stores the last row first, so row 0 reads stored row height - 1.
        const std::size_t stored = bottomUp ? static_cast<std::size_t>(image.height - 1 - row) : static_cast<std::size_t>(row);
        const std::uint8_t* bgr = bmp.data() + dataOffset + stored * stride;
        for (int x = 0; x < width; ++x, bgr += 3) {
            image.pixels[static_cast<std::size_t>(row * width + x)] =
                static_cast<std::uint32_t>(bgr[2]) << 16 | static_cast<std::uint32_t>(bgr[1]) << 8 | bgr[0];
        }
    }
    return image;
}

} // namespace toolkit::raster
