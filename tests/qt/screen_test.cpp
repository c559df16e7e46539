// The drawing screen: what a flip presents, and how it is stretched over the window.
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <cstdint>
#include <string>
#include <vector>

#include "qt_test_support.h"
#include "frontends/common/drawing.h"
#include "shell/desktop_services.h"
#include "tests/qt/qt_inspect.h"
#include "tests/support/file_bytes.h"

namespace {

using qt_test::ClientHeight;
using qt_test::ClientWidth;
using qt_test::QtToolkitTest;
namespace inspect = toolkit::qt_inspect;

// A different colour at nearly every pixel, so that any shift, blur or wrong scale shows.
std::uint32_t patternAt(int x, int y)
{
    std::uint32_t value = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    value ^= value >> 13;
    return (value * 2246822519u) & 0xFFFFFFu;
}

void drawPattern()
{
    const toolkit::Sprite picture = toolkit::createSpriteFromBmp(lumvexor::test::bmpOf(ClientWidth, ClientHeight, patternAt));
    toolkit::drawSprite(picture, 0, 0);
}

QImage shown()
{
    return inspect::screenWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the pixels of the shown picture that are not the frame's pixel that nearest-
// neighbour scaling puts there, each axis by itself.
int pixelsOffThePattern(const QImage& picture)
{
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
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
    window.resize(window.size() + GetParam() - QSize(ClientWidth, ClientHeight));
    toolkit::pollEvent();
    ASSERT_EQ(inspect::screenWidget()->size(), GetParam());

    const QImage picture = shown();
    ASSERT_EQ(picture.size(), GetParam());
    EXPECT_EQ(pixelsOffThePattern(picture), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, StretchedScreen,
                         ::testing::Values(QSize(2 * ClientWidth, ClientHeight), QSize(ClientWidth, 3 * ClientHeight),
                                           QSize(3 * ClientWidth, 2 * ClientHeight)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// What the window holds after each flip, where only the changes are painted, read
// back from the window system's copy of the window (the backing store, where a place
// left unpainted keeps an older frame): the picture that the whole frame paints, at
// the start size and stretched by whole and by odd factors, while squares move, grow
// from 4 x 4 to 8 x 8 (a display-mode switch), stay put or vanish.
TEST_F(QtToolkitTest, EveryFrameShowsThePictureWholeThoughOnlyItsChangesArePainted)
{
    const toolkit::Sprite background = toolkit::createSprite(ClientWidth, ClientHeight);
    toolkit::fillSprite(background, 0x000000);
    const toolkit::Sprite smallSquare = toolkit::createSprite(4, 4);
    toolkit::fillSprite(smallSquare, 0xFFFFFF);
    const toolkit::Sprite largeSquare = toolkit::createSprite(8, 8);
    toolkit::fillSprite(largeSquare, 0xFFFFFF);
    QMainWindow& window = *inspect::mainWindow();
    QWidget& screen = *inspect::screenWidget();

    for (const QSize size : {QSize(ClientWidth, ClientHeight), QSize(2 * ClientWidth, ClientHeight),
                             QSize(701, 333), QSize(300, 157)}) {
        window.resize(window.size() + size - screen.size());
        toolkit::pollEvent();
        ASSERT_EQ(screen.size(), size);
        for (int frame = 0; frame < 8; ++frame) {
            toolkit::clearScreen(0);
            toolkit::drawSprite(background, 0, 0);
            const bool large = frame >= 4;
            for (int k = 0; k < (frame == 6 ? 0 : 5); ++k) {
                const int moving = k < 3 ? frame * 4 : 0;
                toolkit::drawSprite(large ? largeSquare : smallSquare, 100 * k + moving, 60 + 37 * k + moving);
            }
            toolkit::flip();

            const QImage held = QGuiApplication::primaryScreen()
                                    ->grabWindow(window.winId())
                                    .toImage()
                                    .copy(QRect(screen.mapTo(&window, QPoint(0, 0)), size))
                                    .convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(held, shown()) << size.width() << " x " << size.height() << ", frame " << frame;
        }
    }
}

} // namespace
