// The sprite and hidden-buffer half of the drawing screen, the same in both toolkits.
//
// A frame begins with a clear and one or two pictures of the screen's size (a black
// background, the splash), each hiding the one before, and then draws small squares.
// Two things keep that from writing the whole picture several times a frame:
// - a cover (a clear, or a sprite over the whole buffer) is written only once
//   something is drawn on it or the buffer is read or flipped, so only the last one
//   is written;
// - each buffer remembers the cover last written into it whole and the places drawn
//   on it since; when the same cover comes again, only those places are put back.
#include "frontends/common/drawing.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "shell/desktop_services.h"

namespace toolkit {

namespace {

// A clear of one colour (no sprite), or a sprite at (x, y); either covers the buffer.
struct Cover {
    std::uint32_t colour = 0;
    Sprite sprite = -1;
    int x = 0;
    int y = 0;

    bool operator==(const Cover&) const = default;
};

// What a buffer holds, when known: a cover, and the places drawn on it since. Past
// this many places, writing the cover whole costs less than putting them back.
constexpr std::size_t MaxPlaces = 4096;

struct Contents {
    bool known = false;
    Cover cover;
    std::vector<raster::Rect> drawnOver;

    void forget()
    {
        known = false;
        drawnOver.clear();
    }
};

struct Drawing {
    raster::Image hidden;
    raster::Image shown;
    Contents hiddenContents;
    Contents shownContents;
    std::vector<raster::Rect> changed; // by the last flip
    bool coverPending = false;
    Cover pendingCover;
    std::vector<raster::Image> sprites;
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

void writeCover(raster::Image& buffer, const Cover& cover, const raster::Rect& place)
{
    if (const raster::Image* image = spriteImage(cover.sprite)) {
        raster::blit(buffer, *image, cover.x, cover.y, place);
    } else {
        raster::fill(buffer, cover.colour, place);
    }
}

// Writes the pending cover into the hidden buffer: only where it was drawn on, when
// the buffer holds that cover already.
void settleCover()
{
    Drawing& d = drawingState();
    if (!d.coverPending) {
        return;
    }
    Contents& contents = d.hiddenContents;
    if (contents.known && contents.cover == d.pendingCover) {
        for (const raster::Rect& place : contents.drawnOver) {
            writeCover(d.hidden, d.pendingCover, place);
        }
    } else {
        writeCover(d.hidden, d.pendingCover, raster::Rect{0, 0, d.hidden.width, d.hidden.height});
    }
    contents.known = true;
    contents.cover = d.pendingCover;
    contents.drawnOver.clear();
    d.coverPending = false;
}

void coverWith(const Cover& cover)
{
    drawingState().coverPending = true;
    drawingState().pendingCover = cover;
}

void noteDrawnOver(const raster::Rect& place)
{
    Contents& contents = drawingState().hiddenContents;
    if (!contents.known) {
        return;
    }
    if (contents.drawnOver.size() >= MaxPlaces) {
        contents.forget();
        return;
    }
    contents.drawnOver.push_back(place);
}

bool samePixels(const raster::Image& a, const raster::Image& b, const raster::Rect& place)
{
    const int left = std::max(place.left, 0);
    const int right = std::min(place.right, a.width);
    for (int y = std::max(place.top, 0); y < std::min(place.bottom, a.height); ++y) {
        const auto row = static_cast<std::ptrdiff_t>(y) * a.width;
        if (left < right && !std::equal(a.pixels.begin() + row + left, a.pixels.begin() + row + right,
                                        b.pixels.begin() + row + left)) {
            return false;
        }
    }
    return true;
}

// What differs between the hidden buffer, about to be shown, and the picture shown
// now: each buffer is its cover but where it was drawn on, so with the same cover
// they can differ only in those places.
void noteChangedPlaces()
{
    Drawing& d = drawingState();
    d.changed.clear();
    const Contents& next = d.hiddenContents;
    const Contents& now = d.shownContents;
    if (!next.known || !now.known || !(next.cover == now.cover)) {
        d.changed.push_back(raster::Rect{0, 0, d.hidden.width, d.hidden.height});
        return;
    }
    for (const std::vector<raster::Rect>* places : {&next.drawnOver, &now.drawnOver}) {
        for (const raster::Rect& place : *places) {
            if (!samePixels(d.hidden, d.shown, place)) {
                d.changed.push_back(place);
            }
        }
    }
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
    Drawing& d = drawingState();
    d.hidden = raster::makeImage(width, height, raster::Opaque);
    d.shown = raster::makeImage(width, height, raster::Opaque);
    d.hiddenContents.forget();
    d.shownContents.forget();
    d.coverPending = false;
}

const raster::Image& hiddenBuffer()
{
    settleCover();
    return drawingState().hidden;
}

const raster::Image& shownPicture()
{
    return drawingState().shown;
}

const raster::Image& flipBuffers()
{
    settleCover();
    noteChangedPlaces();
    Drawing& d = drawingState();
    std::swap(d.hidden, d.shown);
    std::swap(d.hiddenContents, d.shownContents);
    return d.shown;
}

const std::vector<raster::Rect>& changedPlaces()
{
    return drawingState().changed;
}

void releaseAll()
{
    drawingState() = Drawing{};
}

} // namespace drawing

void clearScreen(std::uint32_t rgb)
{
    coverWith(Cover{.colour = raster::Opaque | rgb});
}

Sprite createSprite(int width, int height)
{
    return addSprite(raster::makeImage(width, height, raster::Opaque));
}

void fillSprite(Sprite sprite, std::uint32_t rgb)
{
    raster::Image* image = spriteImage(sprite);
    if (image == nullptr) {
        return;
    }
    // A pending cover of this sprite is written as it was drawn; a buffer that holds
    // it can no longer have it put back from the sprite.
    settleCover();
    Drawing& d = drawingState();
    for (Contents* contents : {&d.hiddenContents, &d.shownContents}) {
        if (contents->cover.sprite == sprite) {
            contents->forget();
        }
    }
    raster::fill(*image, raster::Opaque | rgb);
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
        coverWith(Cover{.sprite = sprite, .x = x, .y = y});
        return;
    }
    settleCover();
    raster::blit(drawingState().hidden, *image, x, y);
    noteDrawnOver(raster::Rect{x, y, x + image->width, y + image->height});
}

} // namespace toolkit
