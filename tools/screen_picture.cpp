// The picture the window would show, drawn by the window's own presentation on the
// scripted toolkit's hidden buffer, and written and read as PNG by Qt's image
// reader and writer.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include "shell/presentation.h"
#include "toolkit/common/drawing.h"
#include "tools/final_state.h"
#include "tools/screen_check.h"

namespace headless_runner {

namespace {

// The PNG text entry that keeps the display mode, which the pixels alone cannot
// tell: a dark 64 x 32 picture looks like a dark 128 x 64 one.
const QString DisplayModeKey = QStringLiteral("Display mode");

} // namespace

toolkit::raster::Image drawScreen(const Machine& machine)
{
    toolkit::openScreen(lumvexor::ScreenWidth, lumvexor::ScreenHeight);
    const lumvexor::Sprites sprites = lumvexor::createSprites();
    lumvexor::drawFrame(sprites, machine);
    return toolkit::drawing::hiddenBuffer();
}

bool writeScreenPicture(const Machine& machine, const std::string& path, std::string& problem)
{
    const toolkit::raster::Image picture = drawScreen(machine);
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            line[x] = 0xFF000000u | picture.at(x, y);
        }
    }
    image.setText(DisplayModeKey, QString::fromStdString(displayModeName(machine.frameBuffer)));
    if (!image.save(QString::fromStdString(path), "PNG")) {
        problem = "cannot write '" + path + "': the PNG image could not be saved";
        return false;
    }
    return true;
}

std::optional<PngPicture> decodePng(const std::string& bytes, std::string& problem)
{
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    if (!reader.canRead()) {
        problem = "not a PNG image";
        return std::nullopt;
    }
    const QSize size = reader.size(); // from the header, before any pixel is decoded
    if (size != QSize(lumvexor::ScreenWidth, lumvexor::ScreenHeight)) {
        problem = "a PNG image of " + std::to_string(size.width()) + " x " +
                  std::to_string(size.height()) + " pixels, not 512 x 280";
        return std::nullopt;
    }
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        problem = "a PNG image that cannot be decoded: " + reader.errorString().toStdString();
        return std::nullopt;
    }
    PngPicture picture;
    picture.image = toolkit::raster::makeImage(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            picture.image.pixels[static_cast<std::size_t>(y * image.width() + x)] =
                line[x] & 0xFFFFFFu;
        }
    }
    picture.displayMode = image.text(DisplayModeKey).toStdString();
    return picture;
}

} // namespace headless_runner
