#pragma once

// The project's logo: a chip with pins on both sides whose face is a 5 x 5 grid of
// pixels; the lit ones form an L, with one red pixel in the far corner like the red key
// of the keyboard. Kept as plain shapes, so that the splash picture paints it with
// QPainter and the icons are painted and written as SVG from the very same drawing.

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <vector>

namespace chip_logo {

// A flat colour (from only) or a linear gradient from `from` at start to `to` at end.
struct Fill {
    QColor from;
    QColor to;
    QPointF start;
    QPointF end;
    bool gradient = false;
};

struct Shape {
    QRectF rect;
    double radius; // of the rounded corners
    Fill fill;
    QColor rim;           // the outline's colour, where rimWidth > 0
    double rimWidth = 0;
};

// The logo with its top-left corner at topLeft, size wide and tall, in the units of
// the splash picture's pixels; drawn from the first shape to the last.
std::vector<Shape> shapes(QPointF topLeft, double size);

void paint(QPainter& painter, const std::vector<Shape>& shapes);

} // namespace chip_logo
