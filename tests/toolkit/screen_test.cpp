// The drawing screen: what a flip presents, and how it is stretched over the window.
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <cstdint>
#include <string>
#include <vector>

#include "qt_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/toolkit/qt_inspect.h"
#include "toolkit/common/drawing.h"
#include "toolkit/desktop_services.h"

namespace {

using qt_test::ClientHeight;
using qt_test::ClientWidth;
using qt_test::QtToolkitTest;
namespace inspect = toolkit::qt_inspect;

// A different colour at nearly every pixel, so that any shift, blur or wrong scale shows.
std::uint32_t patternAt(int x, int y)
{
    // The products wrap modulo 2^32, which is defined for unsigned values; mixing x and y this way
    // gives neighbouring pixels unrelated colours, so a one-pixel shift changes almost every
    // compared pixel.
    std::uint32_t value = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    // Folds the high bits down, so the 24 bits kept below depend on the whole product and not only
    // on its low bits.
    value ^= value >> 13;
    return (value * 2246822519u) & 0xFFFFFFu;
}

void drawPattern()
{
    // The BMP is exactly the client size, so when drawn at 0,0 it covers every pixel of the hidden
    // buffer.
    const toolkit::Sprite picture = toolkit::createSpriteFromBmp(lumvexor::test::bmpOf(ClientWidth, ClientHeight, patternAt));
    toolkit::drawSprite(picture, 0, 0);
}

QImage shown()
{
    // Converting to RGB32 gives pixel() one fixed layout whatever format the grab has; the
    // counters then mask off the top byte and compare only the colour.
    return inspect::screenWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the pixels of the shown picture that are not the frame's pixel that nearest-
// neighbour scaling puts there, each axis by itself.
int pixelsOffThePattern(const QImage& picture)
{
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Integer division picks the source pixel as nearest-neighbour scaling does: at twice
            // the client width, x = 5 gives 5 * ClientWidth / (2 * ClientWidth) = 2, so each
            // source column fills two shown columns.
            const std::uint32_t expected =
                patternAt(x * ClientWidth / picture.width(), y * ClientHeight / picture.height());
            wrong += (picture.pixel(x, y) & 0xFFFFFFu) != expected;
        }
    }
    return wrong;
}

int pixelsNotOf(const QImage& picture, std::uint32_t rgb)
{
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            wrong += (picture.pixel(x, y) & 0xFFFFFFu) != rgb;
        }
    }
    return wrong;
}

TEST_F(QtToolkitTest, ScreenIsBlackBeforeTheFirstFlip)
{
    // Nothing is flipped, so the pattern stays hidden, while the shown picture is already at the
    // client size and black.
    drawPattern();

    const toolkit::raster::Image& front = toolkit::drawing::shownPicture();
    EXPECT_EQ(QSize(front.width, front.height), QSize(ClientWidth, ClientHeight));
    const QImage picture = shown();
    EXPECT_EQ(picture.size(), QSize(ClientWidth, ClientHeight));
    EXPECT_EQ(pixelsNotOf(picture, 0x000000), 0);
}

TEST_F(QtToolkitTest, FlipShowsWhatWasDrawnBeforeIt)
{
    drawPattern();
    toolkit::flip();
    toolkit::clearScreen(0xFFFFFF); // the next frame, not shown yet

    // The clear after the flip went only into the hidden buffer, so the shown picture must still
    // be the pattern.
    EXPECT_EQ(pixelsOffThePattern(shown()), 0);
    toolkit::flip();
    EXPECT_EQ(pixelsNotOf(shown(), 0xFFFFFF), 0);
}

class StretchedScreen : public QtToolkitTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(StretchedScreen, EachAxisIsScaledByItselfWithSharpPixels)
{
    drawPattern();
    toolkit::flip();
    QMainWindow& window = *inspect::mainWindow();
    // Grows the window by the difference between the wanted size and the client size, so that the
    // screen widget, not the whole window, ends at GetParam().
    window.resize(window.size() + GetParam() - QSize(ClientWidth, ClientHeight));
    toolkit::pollEvent();
    ASSERT_EQ(inspect::screenWidget()->size(), GetParam());

    const QImage picture = shown();
    ASSERT_EQ(picture.size(), GetParam());
    EXPECT_EQ(pixelsOffThePattern(picture), 0);
}

// One axis stretched alone, then the other, then both by different factors: a scale that uses one
// factor for both axes fails here.
INSTANTIATE_TEST_SUITE_P(WindowSizes, StretchedScreen,
                         ::testing::Values(QSize(2 * ClientWidth, ClientHeight), QSize(ClientWidth, 3 * ClientHeight),
                                           QSize(3 * ClientWidth, 2 * ClientHeight)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

} // namespace
