// Draws the program's icon, the chip of the splash picture on a clear square, for the
// desktop's icon theme: OUTPUT/hicolor/scalable/apps/ID.svg and, for every SIZE,
// OUTPUT/hicolor/SIZExSIZE/apps/ID.png. Both come from the same shapes.
// Usage: make_icon OUTPUT ID SIZE...
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chip_logo.h"

namespace {

// The drawing's own square, as the SVG's view box.
constexpr double Canvas = 256;
// The logo in its own units (the splash picture's pixels): its shadow hangs below.
constexpr double LogoSize = 44;
// The shadow is the body moved down 1.5, so the shapes reach 1.5 below LogoSize.
constexpr double LogoHeight = LogoSize + 1.5;
// Scaled so that the logo's height leaves a thin margin, and centred.
constexpr double Scale = 244 / LogoHeight;
// Scale = 244 / 45.5, about 5.3626. The logo is about 235.96 wide, so Left is about 10.02 and Top
// is (256 - 244) / 2 = 6.
constexpr double Left = (Canvas - LogoSize * Scale) / 2;
constexpr double Top = (Canvas - LogoHeight * Scale) / 2;

std::string number(double value)
{
    char text[32];
    // %.6g keeps at most six significant digits and drops trailing zeros, e.g. 5.36264. The result
    // fits in the buffer.
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string hex(const QColor& colour)
{
    // HexRgb gives #rrggbb without alpha; opacity() carries the alpha separately.
    return colour.name(QColor::HexRgb).toStdString();
}

std::string opacity(const char* attribute, const QColor& colour)
{
    // Emits the attribute, with a leading space, only for non-opaque colours. For example, alpha
    // 70 gives fill-opacity="0.27451".
    return colour.alpha() == 255 ? std::string() : std::string(" ") + attribute + "=\"" + number(colour.alphaF()) + "\"";
}

std::string svg(const std::vector<chip_logo::Shape>& shapes)
{
    std::ostringstream defs;
    std::ostringstream body;
    int gradients = 0;
    for (const chip_logo::Shape& shape : shapes) {
        std::string fill;
        if (shape.fill.gradient) {
            // Each gradient shape gets the next id (shade0, shade1, ...), so ids are unique within
            // the file.
            const std::string id = "shade" + std::to_string(gradients++);
            // userSpaceOnUse places x1..y2 in the logo units of the rects, under the group's
            // transform, matching paint().
            defs << "    <linearGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" x1=\""
                 << number(shape.fill.start.x()) << "\" y1=\"" << number(shape.fill.start.y()) << "\" x2=\""
                 << number(shape.fill.end.x()) << "\" y2=\"" << number(shape.fill.end.y()) << "\">\n"
                 << "      <stop offset=\"0\" stop-color=\"" << hex(shape.fill.from) << "\""
                 << opacity("stop-opacity", shape.fill.from) << "/>\n"
                 << "      <stop offset=\"1\" stop-color=\"" << hex(shape.fill.to) << "\""
                 << opacity("stop-opacity", shape.fill.to) << "/>\n"
                 << "    </linearGradient>\n";
            fill = " fill=\"url(#" + id + ")\"";
        } else {
            fill = " fill=\"" + hex(shape.fill.from) + "\"" + opacity("fill-opacity", shape.fill.from);
        }
        // Rects are written in shape order, so later ones sit on top, as in paint().
        body << "    <rect x=\"" << number(shape.rect.x()) << "\" y=\"" << number(shape.rect.y()) << "\" width=\""
             << number(shape.rect.width()) << "\" height=\"" << number(shape.rect.height()) << "\" rx=\""
             << number(shape.radius) << "\"" << fill;
        if (shape.rimWidth > 0) {
            body << " stroke=\"" << hex(shape.rim) << "\" stroke-width=\"" << number(shape.rimWidth) << "\"";
        }
        body << "/>\n";
    }
    std::ostringstream out;
    // The group maps logo units by Scale and then shifts them by Left and Top inside the 256-unit
    // view box.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Canvas << "\" height=\"" << Canvas
        << "\" viewBox=\"0 0 " << Canvas << " " << Canvas << "\">\n"
        << "  <title>Lumvexor</title>\n"
        << "  <defs>\n"
        << defs.str() << "  </defs>\n"
        << "  <g transform=\"translate(" << number(Left) << " " << number(Top) << ") scale(" << number(Scale)
        << ")\">\n"
        << body.str() << "  </g>\n"
        << "</svg>\n";
    return out.str();
}

QImage png(const std::vector<chip_logo::Shape>& shapes, int size)
{
    // A transparent start leaves everything outside the logo clear.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Mapping 256 canvas units to size pixels first, then translating and scaling, sends a logo
    // point p to (Left + p * Scale) * size / 256, as the SVG does.
    p.scale(size / Canvas, size / Canvas);
    p.translate(Left, Top);
    p.scale(Scale, Scale);
    chip_logo::paint(p, shapes);
    return image;
}

bool writeText(const std::filesystem::path& path, const std::string& text)
{
    // Binary mode writes the text unchanged. The stream tests false if opening or writing failed.
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    // Sizes may be absent; then only the SVG is written.
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icon OUTPUT ID SIZE...\n");
        return 2;
    }
    const std::filesystem::path theme = std::filesystem::path(argv[1]) / "hicolor";
    const std::string id = argv[2];
    // The shapes are built once at the origin and serve both the SVG and every PNG.
    const std::vector<chip_logo::Shape> shapes = chip_logo::shapes(QPointF(0, 0), LogoSize);

    // Directory errors are swallowed here and show up as a failed write instead.
    std::error_code error;
    const std::filesystem::path scalable = theme / "scalable" / "apps";
    std::filesystem::create_directories(scalable, error);
    if (!writeText(scalable / (id + ".svg"), svg(shapes))) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", (scalable / (id + ".svg")).c_str());
        return 1;
    }

    for (int k = 3; k < argc; ++k) {
        // atoi yields 0 for text that is no number, which the check below rejects. "48px" reads as
        // 48.
        const int size = std::atoi(argv[k]);
        if (size <= 0) {
            std::fprintf(stderr, "make_icon: '%s' is no size\n", argv[k]);
            return 2;
        }
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path apps = theme / folder / "apps";
        std::filesystem::create_directories(apps, error);
        const std::filesystem::path file = apps / (id + ".png");
        if (!png(shapes, size).save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
