#pragma once

// The drawing screen: the main window's client area. It shows the frame that the
// last flip presented, stretched over its whole rectangle, each axis by itself, with
// every pixel kept sharp. The flip swaps the drawing screen's two buffers: Qt paints
// the new frame from where it was drawn, with no copy of it made first, and only
// where it differs from the frame before.

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include "frontends/common/raster.h"

namespace toolkit::qt {

class ScreenWidget final : public QWidget {
public:
    explicit ScreenWidget(QSize clientSize);

    QSize sizeHint() const override;
    // The black frame of the screen's size, shown until the first flip.
    void openFrame();
    // Flips the buffers; false where no screen was opened.
    bool flipPicture();
    // Paints where the new frame differs from the one painted last, before returning.
    void paintChanges();
    // Shows nothing more of the drawing screen, whose buffers are about to go.
    void closeFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPicture(const raster::Image& picture);
    QRect onScreen(const raster::Rect& place) const;

    QSize clientSize;
    QImage front; // the shown picture's pixels as Qt reads them, without a copy
    QRegion unpainted; // where front differs from the picture painted last
};

} // namespace toolkit::qt
