// The sprite and hidden-buffer half of the drawing screen, the same in both toolkits.
#include "toolkit/common/drawing.h"

#include <utility>
#include <vector>

#include "toolkit/desktop_services.h"

namespace toolkit {

namespace {

// What covers the whole hidden buffer and is not written into it yet: the last clear,
// or a sprite drawn over all of it since. A frame begins with a clear and one or two
// pictures of the screen's size, each hiding the one before; only the last is
// written, once something is drawn on it or the buffer is read or handed over.
struct Cover {
    bool pending = false;
    std::uint32_t colour = 0; // of a clear
    Sprite sprite = -1;       // or a sprite, at (x, y)
    int x = 0;
    int y = 0;
};

struct Drawing {
    raster::Image hidden;
    std::vector<raster::Image> sprites;
    Cover cover;
};

Drawing& drawingState()
{
    static Drawing instance;
    return instance;
}

raster::Image* spriteImage(Sprite sprite)
{
    std::vector<raster::Image>& sprites = drawingState().sprites;
    if (sprite < 0 || static_cast<std::size_t>(sprite) >= sprites.size()) {
        return nullptr;
    }
    return &sprites[static_cast<std::size_t>(sprite)];
}

Sprite addSprite(raster::Image image)
{
    drawingState().sprites.push_back(std::move(image));
    return static_cast<Sprite>(drawingState().sprites.size() - 1);
}

// Writes the pending cover into the hidden buffer.
void settleCover()
{
    Drawing& d = drawingState();
    if (!d.cover.pending) {
        return;
    }
    if (const raster::Image* image = spriteImage(d.cover.sprite)) {
        raster::blit(d.hidden, *image, d.cover.x, d.cover.y);
    } else {
        raster::fill(d.hidden, d.cover.colour);
    }
    d.cover = Cover{};
}

bool coversHiddenBuffer(const raster::Image& image, int x, int y)
{
    const raster::Image& hidden = drawingState().hidden;
    return x <= 0 && y <= 0 && x + image.width >= hidden.width && y + image.height >= hidden.height;
}

} // namespace

namespace drawing {

void resizeHiddenBuffer(int width, int height)
{
    drawingState().hidden = raster::makeImage(width, height, raster::Opaque);
    drawingState().cover = Cover{};
}

const raster::Image& hiddenBuffer()
{
    settleCover();
    return drawingState().hidden;
}

void exchangeHiddenBuffer(raster::Image& shown)
{
    settleCover();
    raster::Image& hidden = drawingState().hidden;
    if (shown.width != hidden.width || shown.height != hidden.height) {
        shown = raster::makeImage(hidden.width, hidden.height, raster::Opaque);
    }
    std::swap(shown, hidden);
}

void releaseAll()
{
    drawingState() = Drawing{};
}

} // namespace drawing

void clearScreen(std::uint32_t rgb)
{
    drawingState().cover = Cover{.pending = true, .colour = raster::Opaque | rgb};
}

Sprite createSprite(int width, int height)
{
    return addSprite(raster::makeImage(width, height, raster::Opaque));
}

void fillSprite(Sprite sprite, std::uint32_t rgb)
{
    if (raster::Image* image = spriteImage(sprite)) {
        settleCover(); // the sprite may be the pending cover, drawn as it was
        raster::fill(*image, raster::Opaque | rgb);
    }
}

Sprite createSpriteFromBmp(std::span<const std::uint8_t> bmp)
{
    std::optional<raster::Image> image = raster::decodeBmp(bmp);
    if (!image) {
        return -1;
    }
    raster::markOpaque(*image);
    return addSprite(std::move(*image));
}

void drawSprite(Sprite sprite, int x, int y)
{
    const raster::Image* image = spriteImage(sprite);
    if (image == nullptr) {
        return;
    }
    if (coversHiddenBuffer(*image, x, y)) {
        drawingState().cover = Cover{.pending = true, .sprite = sprite, .x = x, .y = y};
        return;
    }
    settleCover();
    raster::blit(drawingState().hidden, *image, x, y);
}

} // namespace toolkit
