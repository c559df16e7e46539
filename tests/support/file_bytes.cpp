#include "tests/support/file_bytes.h"

namespace lumvexor::test {

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
}

void putText(std::vector<std::uint8_t>& out, std::string_view text)
{
    // Byte by byte: a range insert here draws a false -Wstringop-overflow from GCC 12
    // once link-time optimisation inlines it.
    for (char character : text) {
        out.push_back(static_cast<std::uint8_t>(character));
    }
}

std::vector<std::uint8_t> bmpOf(int width, int height, const std::function<std::uint32_t(int, int)>& pixel,
                                bool topDown)
{
    constexpr std::uint32_t HeaderSize = 54;
    const int stride = (width * 3 + 3) / 4 * 4;
    const auto dataSize = static_cast<std::uint32_t>(stride * height);
    std::vector<std::uint8_t> out;
    putText(out, "BM");
    putLittleEndian(out, HeaderSize + dataSize, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, HeaderSize, 4);
    putLittleEndian(out, 40, 4); // the info header
    putLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    putLittleEndian(out, 1, 2);  // planes
    putLittleEndian(out, 24, 2); // bits per pixel
    putLittleEndian(out, 0, 4);  // uncompressed
    putLittleEndian(out, dataSize, 4);
    putLittleEndian(out, 2835, 4); // 72 dots per inch, both ways
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4);
    for (int stored = 0; stored < height; ++stored) {
        const int y = topDown ? stored : height - 1 - stored;
        for (int x = 0; x < width; ++x) {
            putLittleEndian(out, pixel(x, y), 3); // blue, green, red
        }
        out.resize(out.size() + static_cast<std::size_t>(stride - width * 3));
    }
    return out;
}

} // namespace lumvexor::test
