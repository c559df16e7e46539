/*
 * Builds the chip logo as an ordered list of rounded rectangles and paints such a list with
 * QPainter. shapes() lays them out in drawing order: pins on both sides, a shadow, the shaded body
 * with its rim, then a 5 x 5 grid of cells coloured from a character pattern. Later shapes cover
 * earlier ones. paint() turns each Shape into a pen and a brush: a rim pen only where rimWidth >
 * 0, and a linear gradient brush when fill.gradient is set, otherwise a flat brush of `from`.
 */
#include "chip_logo.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPen>
#include <array>
#include <cstddef>

namespace chip_logo {

namespace {

Fill flat(QColor colour)
{
    // Both colours are the same and the points stay default, so only `from` matters once gradient
    // is false.
    return {colour, colour, {}, {}, false};
}

Fill gradient(QColor from, QColor to, QPointF start, QPointF end)
{
    return {from, to, start, end, true};
}

} // namespace

std::vector<Shape> shapes(QPointF topLeft, double size)
{
    std::vector<Shape> logo;
    // The body is inset by one pin width on each side and keeps the full height. At size 44: pin
    // 3.52, body x 3.52, width 36.96, height 44.
    const double pin = size * 0.08;
    const QRectF body(topLeft.x() + pin, topLeft.y(), size - 2 * pin, size);

    const Fill pinMetal = flat(QColor(0x9a, 0x9a, 0x9a));
    const int pins = 5;
    // Each pin is 0.36 of a pitch tall, centred in its fifth of the height. With pitch 8.8, pin 0
    // starts at 4.4 - 1.584 = 2.816 and is 3.168 tall.
    const double pinPitch = body.height() / pins;
    for (int k = 0; k < pins; ++k) {
        const double y = body.top() + pinPitch * (k + 0.5) - pinPitch * 0.18;
        // Pins are one unit wider than the margin, so each tucks under the body. The right pin
        // starts at body.right() - 1 for the same overlap.
        logo.push_back({QRectF(topLeft.x(), y, pin + 1, pinPitch * 0.36), 0.6, pinMetal, {}, 0});
        logo.push_back({QRectF(body.right() - 1, y, pin + 1, pinPitch * 0.36), 0.6, pinMetal, {}, 0});
    }

    // Shadow, then the body with a faint top light and a thin rim.
    logo.push_back({body.translated(0, 1.5), 5, flat(QColor(0, 0, 0, 70)), {}, 0});
    // Shrinking by half a unit keeps the 1-unit rim's outer edge on the body's bounds.
    logo.push_back({body.adjusted(0.5, 0.5, -0.5, -0.5), 5,
                    gradient(QColor(0x2c, 0x2e, 0x32), QColor(0x1a, 0x1b, 0x1e), body.topLeft(), body.bottomLeft()),
                    QColor(0x6a, 0x6c, 0x70), 1});

    constexpr std::array<const char*, 5> Pattern = {
        "#...*",
        "#....",
        "#....",
        "#....",
        "####.",
    };
    // At size 44 the inset is 5.1744, the pitch 5.32224 and the cell 4.1513, each cell centred in
    // its pitch.
    const double inset = body.width() * 0.14;
    const QRectF grid = body.adjusted(inset, inset, -inset, -inset);
    const double pitch = grid.width() / 5;
    const double cell = pitch * 0.78;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 5; ++col) {
            const QRectF r(grid.left() + col * pitch + (pitch - cell) / 2,
                           grid.top() + row * pitch + (pitch - cell) / 2, cell, cell);
            const char c = Pattern[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            // '.' is a faint translucent white; '#' is blue; any other character is red. Both
            // gradients run along the cell's diagonal.
            const Fill fill = c == '.'   ? flat(QColor(255, 255, 255, 22))
                              : c == '#' ? gradient(QColor(0x8c, 0xd0, 0xff), QColor(0x2f, 0x86, 0xf0),
                                                    r.topLeft(), r.bottomRight())
                                         : gradient(QColor(0xff, 0x8a, 0x7a), QColor(0xe0, 0x34, 0x2e),
                                                    r.topLeft(), r.bottomRight());
            logo.push_back({r, 1.2, fill, {}, 0});
        }
    }
    return logo;
}

void paint(QPainter& painter, const std::vector<Shape>& shapes)
{
    for (const Shape& shape : shapes) {
        if (shape.rimWidth > 0) {
            painter.setPen(QPen(shape.rim, shape.rimWidth));
        } else {
            // Clearing the pen stops the previous shape's rim from carrying over.
            painter.setPen(Qt::NoPen);
        }
        if (shape.fill.gradient) {
            // Start and end share the rect's coordinates, so the gradient follows the painter's
            // transform.
            QLinearGradient shade(shape.fill.start, shape.fill.end);
            shade.setColorAt(0.0, shape.fill.from);
            shade.setColorAt(1.0, shape.fill.to);
            painter.setBrush(shade);
        } else {
            painter.setBrush(shape.fill.from);
        }
        painter.drawRoundedRect(shape.rect, shape.radius, shape.radius);
    }
}

} // namespace chip_logo
