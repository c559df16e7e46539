// The drawing screen's hidden buffer holds what was drawn on it, in order, although
// the toolkit writes a picture that covers the whole screen only once something is
// drawn on it or the buffer is read; and a flip's exchange hands the picture over.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "toolkit/common/drawing.h"
#include "toolkit/desktop_services.h"

namespace toolkit {
namespace {

constexpr int Width = 6;
constexpr int Height = 4;

// A different colour at every pixel, so that a shift or a wrong picture shows.
raster::Image pattern(int width, int height, std::uint32_t seed)
{
    raster::Image image = raster::makeImage(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.pixels[static_cast<std::size_t>(y * width + x)] =
                (seed * 0x10101u + static_cast<std::uint32_t>(y * 40 + x * 7)) & 0xFFFFFFu;
        }
    }
    return image;
}

Sprite spriteOf(const raster::Image& image)
{
    return createSpriteFromBmp(
        lumvexor::test::bmpOf(image.width, image.height, [&image](int x, int y) { return image.at(x, y); }));
}

// The sprites each case may draw, and the same pictures drawn plainly for the expected result.
struct Scene {
    raster::Image screenPicture = pattern(Width, Height, 1); // the screen's size
    raster::Image largerPicture = pattern(Width + 2, Height + 2, 2);
    Sprite screen = -1;
    Sprite larger = -1;
    Sprite square = -1; // 2 x 2, filled
};

struct Case {
    std::string name;
    std::function<void(const Scene&)> draw;     // on the drawing screen
    std::function<void(raster::Image&, const Scene&)> expect; // the same, on a plain picture
};

raster::Image filled(int width, int height, std::uint32_t rgb)
{
    return raster::makeImage(width, height, rgb);
}

TEST(DrawingScreen, HiddenBufferHoldsWhatWasDrawnInOrder)
{
    const std::vector<Case> cases = {
        {"a clear alone", [](const Scene&) { clearScreen(0x112233); },
         [](raster::Image& e, const Scene&) { raster::fill(e, 0x112233); }},
        {"a square on a picture on a clear",
         [](const Scene& s) {
             clearScreen(0xFF0000);
             drawSprite(s.screen, 0, 0);
             drawSprite(s.square, 3, 1);
         },
         [](raster::Image& e, const Scene& s) {
             raster::blit(e, s.screenPicture, 0, 0);
             raster::blit(e, filled(2, 2, 0x00FF00), 3, 1);
         }},
        {"the later of two whole pictures, one beyond every edge",
         [](const Scene& s) {
             drawSprite(s.screen, 0, 0);
             drawSprite(s.larger, -1, -1);
         },
         [](raster::Image& e, const Scene& s) { raster::blit(e, s.largerPicture, -1, -1); }},
        {"a whole picture over a square",
         [](const Scene& s) {
             drawSprite(s.square, 0, 0);
             drawSprite(s.screen, 0, 0);
         },
         [](raster::Image& e, const Scene& s) { raster::blit(e, s.screenPicture, 0, 0); }},
        {"a picture that leaves a column of the clear on the left",
         [](const Scene& s) {
             clearScreen(0x0000FF);
             drawSprite(s.screen, 1, 0);
         },
         [](raster::Image& e, const Scene& s) {
             raster::fill(e, 0x0000FF);
             raster::blit(e, s.screenPicture, 1, 0);
         }},
        {"a larger picture that leaves a column of the clear on the right",
         [](const Scene& s) {
             clearScreen(0x00FFFF);
             drawSprite(s.larger, -3, -1);
         },
         [](raster::Image& e, const Scene& s) {
             raster::fill(e, 0x00FFFF);
             raster::blit(e, s.largerPicture, -3, -1);
         }},
        {"a whole sprite filled anew after it was drawn",
         [](const Scene& s) {
             const Sprite plain = createSprite(Width, Height);
             fillSprite(plain, 0x445566);
             drawSprite(plain, 0, 0);
             fillSprite(plain, 0x778899);
             drawSprite(s.square, 4, 2);
         },
         [](raster::Image& e, const Scene&) {
             raster::fill(e, 0x445566);
             raster::blit(e, filled(2, 2, 0x00FF00), 4, 2);
         }},
    };
    for (const Case& c : cases) {
        drawing::releaseAll();
        drawing::resizeHiddenBuffer(Width, Height);
        Scene scene;
        scene.screen = spriteOf(scene.screenPicture);
        scene.larger = spriteOf(scene.largerPicture);
        scene.square = createSprite(2, 2);
        fillSprite(scene.square, 0x00FF00);

        c.draw(scene);
        raster::Image expected = raster::makeImage(Width, Height);
        c.expect(expected, scene);
        EXPECT_EQ(raster::colours(drawing::hiddenBuffer()).pixels, expected.pixels) << c.name;
    }
}

TEST(DrawingScreen, ExchangeHandsThePictureOverAndTakesTheShownOne)
{
    drawing::releaseAll();
    drawing::resizeHiddenBuffer(Width, Height);
    const raster::Image picture = pattern(Width, Height, 3);
    const Sprite sprite = spriteOf(picture);

    raster::Image shown; // of no size yet: made black at the screen's size
    drawSprite(sprite, 0, 0);
    drawing::exchangeHiddenBuffer(shown);
    EXPECT_EQ(raster::colours(shown).pixels, picture.pixels);
    EXPECT_EQ(raster::colours(drawing::hiddenBuffer()).pixels, filled(Width, Height, 0).pixels);

    clearScreen(0xFFFFFF);
    drawing::exchangeHiddenBuffer(shown);
    EXPECT_EQ(raster::colours(shown).pixels, filled(Width, Height, 0xFFFFFF).pixels);
    EXPECT_EQ(raster::colours(drawing::hiddenBuffer()).pixels, picture.pixels);
    for (std::uint32_t pixel : shown.pixels) {
        ASSERT_EQ(pixel & raster::Opaque, raster::Opaque) << "a screen takes the pixels as they stand";
    }
}

} // namespace
} // namespace toolkit
