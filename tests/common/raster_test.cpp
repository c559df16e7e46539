// Pictures shared by both toolkits: clipped opaque blits and reading BMP images.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontends/common/raster.h"
#include "tests/support/file_bytes.h"

namespace toolkit::raster {
namespace {

// A 24-bit BMP of the picture; rows bottom-up unless topDown.
std::vector<std::uint8_t> bmp(const Image& image, bool topDown)
{
    // bmpOf reads the picture through this callback, one pixel at a time, so the encoder needs
    // nothing of Image's layout.
    return lumvexor::test::bmpOf(image.width, image.height, [&image](int x, int y) { return image.at(x, y); },
                                 topDown);
}

// Each pixel gets a value from its coordinates: red x*40, green y*50, blue 0x0F, so (2, 1) is
// 0x50320F. Every value differs, which exposes swapped rows or columns. The channels stay within a
// byte only while x <= 6 and y <= 5, and the sizes used here (at most 5 x 4) keep that.
Image gradient(int width, int height)
{
    Image image = makeImage(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels are stored row by row, so (x, y) sits at y * width + x.
            image.pixels[static_cast<std::size_t>(y * width + x)] =
                static_cast<std::uint32_t>(x * 40) << 16 | static_cast<std::uint32_t>(y * 50) << 8 | 0x0F;
        }
    }
    return image;
}

TEST(Raster, DecodesBottomUpAndTopDownRowsWithPadding)
{
    const Image image = gradient(5, 3); // 15 bytes a row, padded to 16
    // Both row orders must give back the same pixels, so the decoder has to reverse bottom-up rows
    // and keep top-down rows as they are.
    for (bool topDown : {false, true}) {
        const std::optional<Image> decoded = decodeBmp(bmp(image, topDown));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 5);
        EXPECT_EQ(decoded->height, 3);
        EXPECT_EQ(decoded->pixels, image.pixels) << (topDown ? "top-down" : "bottom-up");
    }
}

TEST(Raster, RefusesWhatIsNoUncompressed24BitImage)
{
    const std::vector<std::uint8_t> good = bmp(gradient(4, 4), false);
    // Each changed copy differs from a decodable file in exactly one byte, so a refusal can only
    // come from that field.
    const auto changed = [&good](std::size_t offset, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = good;
        bytes[offset] = value;
        return bytes;
    };
    // The offsets are fields of the standard BMP header: 0 signature, 10 pixel-data offset, 18
    // width (21 its top byte, where 0x80 makes it negative), 28 bits per pixel, 30 compression.
    // Fifty-three bytes is one short of the 54-byte header.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},
        std::vector<std::uint8_t>(good.begin(), good.begin() + 53), // header cut short
        std::vector<std::uint8_t>(good.begin(), good.end() - 1),   // pixels cut short
        changed(0, 'X'),                                           // no "BM"
        changed(28, 32),                                           // 32 bits per pixel
        changed(30, 1),                                            // compressed
        changed(18, 0),                                            // width 0
        changed(10, 0xFF),                                         // data beyond the end
        changed(21, 0x80),                                         // negative width
    };
    // decodeBmp returns an optional, and every bad input must give an empty one; k names the
    // failing case.
    for (std::size_t k = 0; k < bad.size(); ++k) {
        EXPECT_FALSE(decodeBmp(bad[k])) << "case " << k;
    }
}

TEST(Raster, BlitIsOpaqueAndClippedOnEveryEdge)
{
    const Image source = gradient(4, 3);
    struct Case {
        int x, y;
    };
    // The offsets put the 4 x 3 source inside the target, across each edge, and wholly outside it.
    // At (8, 6) only target columns 8 and 9 of row 6 are covered, from source row 0. At (-3, 5)
    // only column 0 of rows 5 and 6 is covered, from source column 3. (20, 20) and (-9, 0) cover
    // nothing.
    for (const Case& c : {Case{0, 0}, Case{2, 1}, Case{-2, -1}, Case{8, 6}, Case{-3, 5}, Case{20, 20}, Case{-9, 0}}) {
        // A fresh target filled with 0x123456 for each case, so any pixel the blit did not touch
        // can be recognised.
        Image target = makeImage(10, 7, 0x123456);
        blit(target, source, c.x, c.y);
        for (int y = 0; y < target.height; ++y) {
            for (int x = 0; x < target.width; ++x) {
                // The expectation is worked backwards from each target pixel to its source
                // coordinate. A covered pixel must equal the source exactly, with no blending, and
                // every other pixel must keep the fill.
                const int sx = x - c.x;
                const int sy = y - c.y;
                const bool covered = sx >= 0 && sx < source.width && sy >= 0 && sy < source.height;
                EXPECT_EQ(target.at(x, y), covered ? source.at(sx, sy) : 0x123456u)
                    << "blit at " << c.x << ", " << c.y << ": pixel " << x << ", " << y;
            }
        }
    }
}

} // namespace
} // namespace toolkit::raster
