// The drawing screen: the flip swaps the two buffers, paints the new frame at once
// and then holds the caller to the frame pace.
#include "toolkit/qt/screen.h"

#include <QPaintEvent>
#include <QPainter>
#include <chrono>
#include <optional>
#include <thread>

#include "toolkit/common/drawing.h"
#include "toolkit/qt/qt_services.h"
#include "toolkit/desktop_services.h"

namespace toolkit::qt {

ScreenWidget::ScreenWidget(QSize clientSize)
    : clientSize(clientSize)
{
    // Every paint covers the whole rectangle: no background to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ScreenWidget::sizeHint() const
{
    return clientSize;
}

void ScreenWidget::openFrame()
{
    showPicture(drawing::shownPicture());
    update();
}

void ScreenWidget::present()
{
    if (front.isNull()) {
        return; // no screen opened
    }
    showPicture(drawing::flipBuffers());
    repaint();
}

void ScreenWidget::closeFrame()
{
    front = QImage();
}

// The drawing screen's pixels are 0xFFRRGGBB, Qt's RGB32 as it stands: the image
// reads them where they are. It is made anew for every frame, as the flip hands the
// previous one's pixels back to be drawn on.
void ScreenWidget::showPicture(const raster::Image& picture)
{
    front = QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                   picture.width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
}

void ScreenWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (front.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Without SmoothPixmapTransform the painter samples the nearest pixel, so the
    // machine's squares keep sharp edges at any window size.
    painter.drawImage(QRect(QPoint(0, 0), size()), front);
}

} // namespace toolkit::qt

namespace {

using Clock = std::chrono::steady_clock;

struct Pace {
    int framesPerSecond = 0;
    std::optional<Clock::time_point> previousFlipEnd;
};
Pace pace;

// One frame period past the end of the previous flip. The period is a little shorter
// than 1/fps (1/31 s at 30) so that a display refreshing at the frame rate is not
// missed by a hair.
void keepFramePace()
{
    if (pace.framesPerSecond > 0 && pace.previousFlipEnd) {
        const std::chrono::duration<double> period(1.0 / (pace.framesPerSecond + 1));
        std::this_thread::sleep_until(*pace.previousFlipEnd +
                                      std::chrono::duration_cast<Clock::duration>(period));
    }
    pace.previousFlipEnd = Clock::now();
}

} // namespace

namespace toolkit {

void startScreen()
{
    pace = Pace{};
}

void openScreen(int width, int height)
{
    drawing::resizeHiddenBuffer(width, height);
    if (qt::ScreenWidget* screen = qt::screenWidget()) {
        screen->openFrame();
    }
}

void setFrameRate(int framesPerSecond)
{
    pace.framesPerSecond = framesPerSecond;
}

void flip()
{
    if (qt::ScreenWidget* screen = qt::screenWidget()) {
        screen->present();
    }
    keepFramePace();
}

namespace qt {

void releaseScreen()
{
    if (ScreenWidget* screen = screenWidget()) {
        screen->closeFrame();
    }
    pace = Pace{};
}

} // namespace qt

} // namespace toolkit
