// The drawing screen: the flip waits for a retrace of the display, swaps the two
// buffers and puts the new frame on at once where it changed, and then holds the
// caller to the frame pace.
#include "frontends/qt/screen.h"

#include <QBackingStore>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <cstring>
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
    front = &drawing::shownPicture();
    onWidget = QImage();
    update();
}

bool ScreenWidget::flipPicture()
{
    if (front == nullptr) {
        return false; // no screen opened
    }
    front = &drawing::flipBuffers();
    if (!fitToWidget()) {
        for (const raster::Rect& place : drawing::changedPlaces()) {
            const QRect area = onScreen(place);
            stretch(area);
            unpainted += area;
        }
    }
    return true;
}

// A frame that shows the same picture as the one before still goes to the display,
// as one pixel, so that the display takes a picture at every frame: the pace is the
// same whatever the program draws, and on Wayland each picture's frame callback
// paces the next.
void ScreenWidget::paintChanges()
{
    const QRegion changes = unpainted.isEmpty() ? QRegion(0, 0, 1, 1) : unpainted;
    unpainted = QRegion();
    if (onWidget.size() == size() && windowSystem().putPicture(*this, onWidget, changes)) {
        return;
    }
    if (!paintOnBackingStore(changes)) {
        repaint(changes);
    }
}

// The widget's pixels that show a place of the picture: those whose nearest picture
// pixel (stretch) lies in it.
QRect ScreenWidget::onScreen(const raster::Rect& place) const
{
    // The first widget pixel at or past picture pixel `at`: ceil(at * widget / picture).
    const auto reaching = [](int at, int widget, int picture) {
        return static_cast<int>((static_cast<long long>(at) * widget + picture - 1) / picture);
    };
    const int left = reaching(place.left, width(), front->width);
    const int top = reaching(place.top, height(), front->height);
    const int right = reaching(place.right, width(), front->width);
    const int bottom = reaching(place.bottom, height(), front->height);
    return QRect(left, top, right - left, bottom - top) & rect();
}

void ScreenWidget::closeFrame()
{
    front = nullptr;
    onWidget = QImage();
    unpainted = QRegion();
}

// The picture as the widget shows it is kept at the widget's size, in Qt's RGB32,
// the form the window's backing store takes: at the start size it is the drawing
// screen's shown picture itself (its pixels are 0xFFRRGGBB, RGB32 as it stands),
// read where it is, without a copy; stretched, a picture of its own, in which each
// flip redraws only the changes. True where the whole widget is to be painted anew.
bool ScreenWidget::fitToWidget()
{
    if (size() == QSize(front->width, front->height)) {
        const bool resized = !onWidget.isNull() && onWidget.size() != size();
        onWidget = QImage(reinterpret_cast<const uchar*>(front->pixels.data()), front->width, front->height,
                          front->width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
        stretched = false;
        if (resized) {
            unpainted = QRegion(rect());
        }
        return resized;
    }
    if (stretched && onWidget.size() == size()) {
        return false;
    }
    onWidget = QImage(size(), QImage::Format_RGB32);
    stretched = true;
    // Nearest-neighbour sampling, each axis by itself: widget pixel x shows picture
    // pixel x * pictureWidth / widgetWidth, so every square keeps sharp edges.
    columns.resize(static_cast<std::size_t>(width()));
    for (int x = 0; x < width(); ++x) {
        columns[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * front->width / width());
    }
    stretch(rect());
    unpainted = QRegion(rect());
    return true;
}

void ScreenWidget::stretch(const QRect& area)
{
    if (!stretched) {
        return;
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const std::uint32_t* row =
            front->pixels.data() +
            static_cast<std::ptrdiff_t>(static_cast<long long>(y) * front->height / height()) * front->width;
        auto* out = reinterpret_cast<std::uint32_t*>(onWidget.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            out[x] = row[columns[static_cast<std::size_t>(x)]];
        }
    }
}

// The changes go straight into the window's backing store and on to the window
// system: the picture at the widget's size is copied there row by row, with no
// painter, no paint event and no walk of the widget tree. Where the backing store is
// no plain picture of 32-bit pixels at one device pixel to the widget's pixel, the
// widget is repainted as any other.
bool ScreenWidget::paintOnBackingStore(const QRegion& changes)
{
    QBackingStore* store = backingStore();
    QWindow* window = this->window()->windowHandle();
    if (store == nullptr || window == nullptr || !isVisible() || store->size().isEmpty() || devicePixelRatio() != 1 ||
        onWidget.isNull() || onWidget.size() != size()) {
        return false;
    }
    const QPoint offset = mapTo(this->window(), QPoint(0, 0));
    const QRegion inWindow = changes.translated(offset);
    store->beginPaint(inWindow);
    QPaintDevice* device = store->paintDevice();
    QImage* image = device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    const bool plain = image != nullptr && image->devicePixelRatio() == 1 &&
                       (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
                        image->format() == QImage::Format_ARGB32_Premultiplied);
    if (plain) {
        for (const QRect& area : changes) {
            const QRect target = area.translated(offset) & image->rect();
            const QPoint from = target.topLeft() - offset;
            for (int row = 0; row < target.height(); ++row) {
                std::memcpy(image->scanLine(target.top() + row) + target.left() * 4,
                            onWidget.constScanLine(from.y() + row) + from.x() * 4,
                            static_cast<std::size_t>(target.width()) * 4);
            }
        }
    }
    store->endPaint();
    if (plain) {
        store->flush(inWindow, window);
    }
    return plain;
}

// Painted only within the event's region (what Qt itself needs painted anew): the
// picture at the widget's size goes on pixel for pixel.
void ScreenWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (front == nullptr) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    fitToWidget();
    for (const QRect& area : event->region()) {
        painter.drawImage(area.topLeft(), onWidget, area);
    }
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
