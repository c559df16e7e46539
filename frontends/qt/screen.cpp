// The drawing screen: the flip waits for a retrace of the display, swaps the two
// buffers and paints the new frame at once where it changed, and then holds the
// caller to the frame pace.
#include "frontends/qt/screen.h"

#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <thread>

#include "frontends/common/drawing.h"
#include "frontends/common/frame_pace.h"
#include "frontends/qt/qt_services.h"
#include "frontends/qt/window_system.h"
#include "shell/desktop_services.h"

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

bool ScreenWidget::flipPicture()
{
    if (front.isNull()) {
        return false; // no screen opened
    }
    showPicture(drawing::flipBuffers());
    for (const raster::Rect& place : drawing::changedPlaces()) {
        unpainted += onScreen(place);
    }
    return true;
}

// A frame that shows the same picture as the one before still goes to the display,
// as one pixel, so that the display takes a picture at every frame: the pace is the
// same whatever the program draws, and on Wayland each picture's frame callback
// paces the next.
void ScreenWidget::paintChanges()
{
    repaint(unpainted.isEmpty() ? QRegion(0, 0, 1, 1) : unpainted);
    unpainted = QRegion();
}

// The widget's pixels that show a place of the picture. Nearest-neighbour sampling
// takes widget pixel x from picture pixel x * pictureWidth / widgetWidth, give or take
// one at the edges: one more pixel on each side is painted, with what it shows already.
QRect ScreenWidget::onScreen(const raster::Rect& place) const
{
    const auto scaled = [](int at, int widget, int picture) {
        return static_cast<int>(static_cast<long long>(at) * widget / picture);
    };
    const int left = scaled(place.left, width(), front.width()) - 1;
    const int top = scaled(place.top, height(), front.height()) - 1;
    const int right = scaled(place.right, width(), front.width()) + 2;
    const int bottom = scaled(place.bottom, height(), front.height()) + 2;
    return QRect(left, top, right - left, bottom - top) & rect();
}

void ScreenWidget::closeFrame()
{
    front = QImage();
    unpainted = QRegion();
}

// The drawing screen's pixels are 0xFFRRGGBB, Qt's RGB32 as it stands: the image
// reads them where they are. It is made anew for every frame, as the flip hands the
// previous one's pixels back to be drawn on.
void ScreenWidget::showPicture(const raster::Image& picture)
{
    front = QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                   picture.width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
}

// Painted only within the event's region (the changes of a flip, or what Qt itself
// needs painted anew): the painter clips the whole picture's drawing to it, so every
// pixel is the one the whole picture puts there.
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

namespace pacing = toolkit::pacing;

pacing::FramePace pace;

// The drawing screen on the desktop, as the flip's pace sees a display: the retraces
// are those the window system tells of (x11/retraces.cpp, wayland/retraces.cpp).
struct DesktopDisplay {
    toolkit::qt::ScreenWidget* screen;
    toolkit::qt::WindowSystem& windowSystem;

    pacing::Clock::time_point now() const { return pacing::Clock::now(); }
    bool waitForRetrace(pacing::Clock::time_point deadline) { return windowSystem.waitForRetrace(deadline); }
    void present()
    {
        if (screen == nullptr || !screen->flipPicture()) {
            return;
        }
        if (!windowSystem.beforePicture()) {
            return; // painted with a later frame, with the changes of both
        }
        screen->paintChanges();
        windowSystem.afterPicture();
    }
    void sleepUntil(pacing::Clock::time_point moment) { std::this_thread::sleep_until(moment); }
};

} // namespace

namespace toolkit {

void startScreen()
{
    pace = pacing::FramePace{};
    qt::windowSystem().closeRetraces();
}

void openScreen(int width, int height)
{
    drawing::resizeHiddenBuffer(width, height);
    if (qt::ScreenWidget* screen = qt::screenWidget()) {
        screen->openFrame();
        if (QMainWindow* window = qt::mainWindow(); window != nullptr && window->windowHandle() != nullptr) {
            qt::windowSystem().openRetraces(*window);
        }
    }
}

void setFrameRate(int framesPerSecond)
{
    pacing::setFrameRate(pace, framesPerSecond);
}

void flip()
{
    if (const QMainWindow* window = qt::mainWindow(); window != nullptr && window->screen() != nullptr) {
        pacing::setRefreshRate(pace, window->screen()->refreshRate());
    }
    DesktopDisplay display{qt::screenWidget(), qt::windowSystem()};
    pacing::flip(pace, display);
}

namespace qt {

void releaseScreen()
{
    if (ScreenWidget* screen = screenWidget()) {
        screen->closeFrame();
    }
    windowSystem().closeRetraces();
    pace = pacing::FramePace{};
}

} // namespace qt

} // namespace toolkit
