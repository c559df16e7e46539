#pragma once

// The drawing screen: the main window's client area. It shows the frame that the
// last flip presented, stretched over its whole rectangle, each axis by itself, with
// every pixel kept sharp. The flip swaps the drawing screen's two buffers and puts
// the new frame into the window's backing store only where it differs from the frame
// before: at the start size straight from where it was drawn, stretched from a
// picture at the widget's size whose changes the flip redraws.

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QWidget>
#include <vector>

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
    // Puts on where the new frame differs from the one put on last, before returning.
    void paintChanges();
    // Shows nothing more of the drawing screen, whose buffers are about to go.
    void closeFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect onScreen(const raster::Rect& place) const;
    bool fitToWidget();
    void stretch(const QRect& area);
    bool paintOnBackingStore(const QRegion& changes);

    QSize clientSize;
    const raster::Image* front = nullptr; // the shown picture; null while no screen is open
    QImage onWidget; // front at the widget's size, in the form the backing store takes
    bool stretched = false; // onWidget is a picture of its own, not front's pixels
    std::vector<int> columns; // of front, for each column of a stretched onWidget
    QRegion unpainted; // where onWidget differs from the picture put on last
};

} // namespace toolkit::qt
