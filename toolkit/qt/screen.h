#pragma once

// The drawing screen: the main window's client area. It shows the frame that the
// last flip presented, stretched over its whole rectangle, each axis by itself, with
// every pixel kept sharp. The flip exchanges the hidden buffer with the picture shown
// before, so a frame is never copied on its way to the screen.

#include <QImage>
#include <QSize>
#include <QWidget>

#include "toolkit/common/raster.h"

namespace toolkit::qt {

class ScreenWidget final : public QWidget {
public:
    explicit ScreenWidget(QSize clientSize);

    QSize sizeHint() const override;
    // A black frame of the screen's size, shown until the first flip.
    void openFrame(int width, int height);
    // Takes the hidden buffer's frame, gives the hidden buffer the one shown so far,
    // and paints the new one before returning.
    void present();
    const QImage& frontImage() const { return front; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPicture();

    QSize clientSize;
    raster::Image shown; // what the last flip presented; nothing draws on it
    QImage front;        // shown's pixels as Qt reads them, without a copy
};

} // namespace toolkit::qt
