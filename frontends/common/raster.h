#pragma once

// Plain pixel pictures, shared by both toolkits: the hidden buffer of the drawing
// screen and the sprites are such pictures, so a frame looks the same everywhere.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace toolkit::raster {

// The top byte of a pixel that a screen shows as it stands: Qt's RGB32 is 0xFFRRGGBB.
inline constexpr std::uint32_t Opaque = 0xFF000000;

// Pixels row by row from the top, each 0xRRGGBB; a picture kept for a screen carries
// Opaque in the top byte as well.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    // The colour, 0xRRGGBB.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF; }
};

// Pixels x from left to right - 1, y from top to bottom - 1.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

Image makeImage(int width, int height, std::uint32_t rgb = 0);
void fill(Image& image, std::uint32_t rgb);
// Only the pixels within `place`, clipped to the image.
void fill(Image& image, std::uint32_t rgb, const Rect& place);
// The pixels with Opaque in the top byte, in place; and a copy with the top bytes clear.
void markOpaque(Image& image);
Image colours(const Image& image);
// Copies source opaquely with its top-left corner at (x, y), clipped to target.
void blit(Image& target, const Image& source, int x, int y);
// Only the pixels of target within `place`.
void blit(Image& target, const Image& source, int x, int y, const Rect& place);
// Whether `count` pixels from `a` on are those from `b` on.
bool samePixels(const std::uint32_t* a, const std::uint32_t* b, int count);
// An uncompressed 24-bit BMP, rows stored bottom-up or top-down; nothing when the
// bytes are no such image.
std::optional<Image> decodeBmp(std::span<const std::uint8_t> bmp);

} // namespace toolkit::raster
