// The drawing screen's hidden buffer holds what was drawn on it, in order, although
// the toolkit writes a picture that covers the whole screen only once something is
// drawn on it or the buffer is read, and then, where the buffer held it before, only
// where it was drawn on; and the flip swaps the two buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "frontends/common/drawing.h"
#include "shell/desktop_services.h"
#include "tests/support/file_bytes.h"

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

// A fresh drawing screen of Width x Height with the scene's sprites made on it.
Scene freshScene()
{
    drawing::releaseAll();
    drawing::resizeHiddenBuffer(Width, Height);
    Scene scene;
    scene.screen = spriteOf(scene.screenPicture);
    scene.larger = spriteOf(scene.largerPicture);
    scene.square = createSprite(2, 2);
    fillSprite(scene.square, 0x00FF00);
    return scene;
}

// Pixels that differ between two pictures outside every one of the places.
int pixelsChangedOutside(const std::vector<raster::Rect>& places, const raster::Image& a, const raster::Image& b)
{
    int outside = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const bool inPlace = std::any_of(places.begin(), places.end(), [x, y](const raster::Rect& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            outside += a.at(x, y) != b.at(x, y) && !inPlace;
        }
    }
    return outside;
}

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
        const Scene scene = freshScene();
        c.draw(scene);
        raster::Image expected = raster::makeImage(Width, Height);
        c.expect(expected, scene);
        EXPECT_EQ(raster::colours(drawing::hiddenBuffer()).pixels, expected.pixels) << c.name;
    }
}

TEST(DrawingScreen, FlipSwapsTheBuffers)
{
    drawing::releaseAll();
    drawing::resizeHiddenBuffer(Width, Height);
    const raster::Image picture = pattern(Width, Height, 3);
    const Sprite sprite = spriteOf(picture);
    EXPECT_EQ(raster::colours(drawing::shownPicture()).pixels, filled(Width, Height, 0).pixels) << "black at first";

    drawSprite(sprite, 0, 0);
    const raster::Image* shown = &drawing::flipBuffers();
    EXPECT_EQ(shown, &drawing::shownPicture());
    EXPECT_EQ(raster::colours(*shown).pixels, picture.pixels);
    EXPECT_EQ(raster::colours(drawing::hiddenBuffer()).pixels, filled(Width, Height, 0).pixels);

    clearScreen(0xFFFFFF);
    shown = &drawing::flipBuffers();
    EXPECT_EQ(raster::colours(*shown).pixels, filled(Width, Height, 0xFFFFFF).pixels);
    EXPECT_EQ(raster::colours(drawing::hiddenBuffer()).pixels, picture.pixels);
    for (std::uint32_t pixel : shown->pixels) {
        ASSERT_EQ(pixel & raster::Opaque, raster::Opaque) << "a screen takes the pixels as they stand";
    }
}

// Frames as a program draws them, flipping after each, so that every buffer meets
// again the cover it held, with other places drawn on it, or a cover that changed;
// and no pixel changes from one flip to the next outside the places said to change.
TEST(DrawingScreen, EveryFrameHoldsWhatWasDrawnAlthoughBuffersAreReused)
{
    const Scene s = freshScene();
    const Sprite dot = createSprite(1, 1);
    fillSprite(dot, 0x0000FF);
    const Sprite block = createSprite(4, 4); // a cell of the drawing screen, whole
    fillSprite(block, 0xFFFF00);
    const Sprite plain = createSprite(Width, Height);
    fillSprite(plain, 0xFF0000);

    // Each frame: what comes before it, the cover, then squares at these places, or
    // dots or blocks.
    struct Frame {
        std::string name;
        std::function<void()> before;
        std::function<void()> cover;
        std::function<void(raster::Image&)> expectCover;
        std::vector<std::pair<int, int>> places;
        int side = 2; // of the squares: 1, dots; 4, blocks
    };
    const auto picture = [](Sprite sprite, int x, int y) {
        return [=] { drawSprite(sprite, x, y); };
    };
    const auto expectPicture = [](const raster::Image& image, int x, int y) {
        return [&image, x, y](raster::Image& e) { raster::blit(e, image, x, y); };
    };
    const auto clearTo = [](std::uint32_t rgb) { return [rgb] { clearScreen(rgb); }; };
    const auto nothing = [] {};
    const auto expectClear = [](std::uint32_t rgb) { return [rgb](raster::Image& e) { raster::fill(e, rgb); }; };
    raster::Image plainRed = filled(Width, Height, 0xFF0000);
    raster::Image plainBlue = filled(Width, Height, 0x0000FF);
    std::vector<std::pair<int, int>> everywhere;
    for (int k = 0; k < 5000; ++k) {
        everywhere.emplace_back(k % Width, k / Width % Height);
    }

    const std::vector<Frame> frames = {
        {"splash, two squares", nothing, picture(s.screen, 0, 0), expectPicture(s.screenPicture, 0, 0),
         {{0, 0}, {3, 2}}},
        {"splash, one square", nothing, picture(s.screen, 0, 0), expectPicture(s.screenPicture, 0, 0), {{4, 1}}},
        {"splash again over the first frame's squares", nothing, picture(s.screen, 0, 0),
         expectPicture(s.screenPicture, 0, 0), {{1, 1}}},
        {"splash again, nothing on it", nothing, picture(s.screen, 0, 0), expectPicture(s.screenPicture, 0, 0), {}},
        {"another cover", nothing, picture(s.larger, -1, -1), expectPicture(s.largerPicture, -1, -1), {{2, 2}}},
        {"the other cover again", nothing, picture(s.larger, -1, -1), expectPicture(s.largerPicture, -1, -1),
         {{0, 2}}},
        {"the other cover moved", nothing, picture(s.larger, -2, -1), expectPicture(s.largerPicture, -2, -1), {}},
        {"a clear", nothing, clearTo(0x123456), expectClear(0x123456), {{4, 2}}},
        {"the clear again", nothing, clearTo(0x123456), expectClear(0x123456), {{0, 0}}},
        {"another clear", nothing, clearTo(0x654321), expectClear(0x654321), {}},
        {"a filled sprite", nothing, picture(plain, 0, 0), expectPicture(plainRed, 0, 0), {{2, 0}}},
        {"the filled sprite again", nothing, picture(plain, 0, 0), expectPicture(plainRed, 0, 0), {{0, 2}}},
        {"the sprite filled anew between two frames", [&] { fillSprite(plain, 0x0000FF); }, picture(plain, 0, 0),
         expectPicture(plainBlue, 0, 0), {{3, 1}}},
        {"dots everywhere, past what is put back", nothing, picture(s.screen, 0, 0),
         expectPicture(s.screenPicture, 0, 0), everywhere, 1},
        {"splash", nothing, picture(s.screen, 0, 0), expectPicture(s.screenPicture, 0, 0), {{1, 0}}},
        {"splash after the dots", nothing, picture(s.screen, 0, 0), expectPicture(s.screenPicture, 0, 0), {{2, 1}}},
        {"splash, last", nothing, picture(s.screen, 0, 0), expectPicture(s.screenPicture, 0, 0), {}},
        {"blocks, one on a whole cell", nothing, picture(s.screen, 0, 0), expectPicture(s.screenPicture, 0, 0),
         {{0, 0}, {3, 1}}, 4},
        {"the same blocks, drawn over what they left", nothing, picture(s.screen, 0, 0),
         expectPicture(s.screenPicture, 0, 0), {{0, 0}, {3, 1}}, 4},
        {"a block covering the cut cell whole, one moved off a whole cell", nothing, picture(s.screen, 0, 0),
         expectPicture(s.screenPicture, 0, 0), {{2, 0}, {-1, -1}}, 4},
        {"the block over the cut cell again, squares where the others were", nothing, picture(s.screen, 0, 0),
         expectPicture(s.screenPicture, 0, 0), {{2, 0}, {0, 0}}, 4},
        {"squares in part over the blocks' cells", nothing, picture(s.screen, 0, 0),
         expectPicture(s.screenPicture, 0, 0), {{1, 1}, {4, 2}}},
        {"the splash over squares drawn before it, then a block", [&] { drawSprite(s.square, 0, 0); },
         picture(s.screen, 0, 0), expectPicture(s.screenPicture, 0, 0), {{2, 0}}, 4},
    };
    raster::Image before = raster::colours(drawing::shownPicture());
    for (const Frame& frame : frames) {
        frame.before();
        clearScreen(0); // as every frame begins
        frame.cover();
        raster::Image expected = raster::makeImage(Width, Height);
        frame.expectCover(expected);
        for (const auto& [x, y] : frame.places) {
            drawSprite(frame.side == 1 ? dot : frame.side == 4 ? block : s.square, x, y);
            raster::blit(expected,
                         frame.side == 1   ? filled(1, 1, 0x0000FF)
                         : frame.side == 4 ? filled(4, 4, 0xFFFF00)
                                           : filled(2, 2, 0x00FF00),
                         x, y);
        }
        const raster::Image shown = raster::colours(drawing::flipBuffers());
        EXPECT_EQ(shown.pixels, expected.pixels) << frame.name;
        EXPECT_EQ(pixelsChangedOutside(drawing::changedPlaces(), before, shown), 0) << frame.name;
        before = shown;
    }
}

// Where the picture changes from one flip to the next, in cells of 4 x 4 pixels (a
// high-resolution pixel of the machine): nothing of a frame drawn as the one before;
// the cells of the squares that moved, a run of neighbouring cells in a row as one
// place; the whole cell where less of it was drawn; the whole screen for a new cover
// (and at the first flip, with nothing known of what the screen showed).
TEST(DrawingScreen, ChangedPlacesAreTheCellsWhereThePictureChanged)
{
    drawing::releaseAll();
    drawing::resizeHiddenBuffer(18, 8); // four whole cells and a cut one a row
    const Sprite splash = spriteOf(pattern(18, 8, 4));
    const Sprite other = spriteOf(pattern(18, 8, 5));
    const Sprite square = createSprite(4, 4);
    fillSprite(square, 0xFFFFFF);
    const Sprite dot = createSprite(2, 2);
    fillSprite(dot, 0xFFFFFF);
    const auto frame = [&](Sprite cover, std::vector<std::tuple<Sprite, int, int>> draws) {
        clearScreen(0);
        drawSprite(cover, 0, 0);
        for (const auto& [sprite, x, y] : draws) {
            drawSprite(sprite, x, y);
        }
        drawing::flipBuffers();
        std::vector<std::array<int, 4>> places;
        for (const raster::Rect& place : drawing::changedPlaces()) {
            places.push_back({place.left, place.top, place.right, place.bottom});
        }
        std::sort(places.begin(), places.end());
        return places;
    };
    using Places = std::vector<std::array<int, 4>>;
    const Places whole = {{0, 0, 18, 8}};

    EXPECT_EQ(frame(splash, {{square, 0, 0}, {square, 8, 4}}), whole) << "the first flip";
    EXPECT_EQ(frame(splash, {{square, 0, 0}, {square, 8, 4}}), Places{}) << "the same frame, on the other buffer";
    EXPECT_EQ(frame(splash, {{square, 0, 0}, {square, 12, 0}}), (Places{{8, 4, 12, 8}, {12, 0, 16, 4}}))
        << "a square moved";
    EXPECT_EQ(frame(splash, {{square, 0, 0}, {square, 12, 0}, {square, 4, 4}, {square, 8, 4}, {square, 16, 4}}),
              (Places{{4, 4, 12, 8}, {16, 4, 18, 8}}))
        << "two squares side by side, one in the cut cell";
    EXPECT_EQ(frame(splash, {{dot, 1, 1}, {square, 12, 0}, {square, 4, 4}, {square, 8, 4}, {square, 16, 4}}),
              (Places{{0, 0, 4, 4}}))
        << "less of a cell drawn";
    EXPECT_EQ(frame(splash, {{square, 2, 2}}),
              (Places{{0, 0, 8, 4}, {0, 4, 12, 8}, {12, 0, 16, 4}, {16, 4, 18, 8}}))
        << "one square over four cells, the others gone, each row's run of changed cells one place";
    EXPECT_EQ(frame(other, {{square, 2, 2}}), whole) << "another cover";
}

} // namespace
} // namespace toolkit
