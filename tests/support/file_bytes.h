#pragma once

// Files written byte by byte in the tests: numbers as RIFF and BMP files store them,
// and BMP pictures.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace lumvexor::test {

// Appends value as `bytes` bytes, the least significant first.
void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes);
// Appends the characters of text, without an end mark.
void putText(std::vector<std::uint8_t>& out, std::string_view text);

// An uncompressed 24-bit BMP of width x height pixels, pixel(x, y) giving 0xRRGGBB;
// rows stored bottom-up, or top-down (with a negative height) when topDown is set,
// each padded to a multiple of four bytes.
std::vector<std::uint8_t> bmpOf(int width, int height, const std::function<std::uint32_t(int, int)>& pixel,
                                bool topDown = false);

} // namespace lumvexor::test
