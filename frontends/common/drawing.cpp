// The sprite and hidden-buffer half of the drawing screen, the same in both toolkits.
//
// A frame begins with a clear and one or two pictures of the screen's size (a black
// background, the splash), each hiding the one before, and then draws small squares.
// Two things keep that from writing the whole picture several times a frame:
// - a cover (a clear, or a sprite over the whole buffer) is written only once
//   something is drawn on it or the buffer is read or flipped, so only the last one
//   is written;
// - each buffer remembers the cover last written into it whole and the cells drawn
//   on since; when the same cover comes again, those cells still hold the frame
//   before's squares, and only those that no square of this frame covers whole are
//   put back, once the buffer is read or flipped (a square that comes again where it
//   was is not written twice, nor its cell put back in between).
// The cells are squares of 4 x 4 pixels, a high-resolution pixel of the machine
// (a low-resolution one is 2 x 2 cells): a frame's squares mark a cell each in a
// grid of bytes, and putting back, comparing and telling what changed walk that
// grid a row of cells at a time.
#include "frontends/common/drawing.h"

#include <algorithm>
#include <cstring>
#include <optional>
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

constexpr int CellSize = 4;

// The cells of a buffer, a byte each, row by row; a cell is marked (1) once
// something was drawn on it.
struct Cells {
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> marks;

    void resize(int width, int height)
    {
        columns = (width + CellSize - 1) / CellSize;
        rows = (height + CellSize - 1) / CellSize;
        marks.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
    }
    std::uint8_t* row(int r) { return marks.data() + static_cast<std::ptrdiff_t>(r) * columns; }
    const std::uint8_t* row(int r) const { return marks.data() + static_cast<std::ptrdiff_t>(r) * columns; }
    void clear() { std::fill(marks.begin(), marks.end(), 0); }
};

// What a buffer holds, when known: a cover, and the cells drawn on since.
struct Contents {
    bool known = false;
    Cover cover;
    Cells drawnOver;
};

struct Drawing {
    raster::Image hidden;
    raster::Image shown;
    Contents hiddenContents;
    Contents shownContents;
    // Cells of the hidden buffer that hold an earlier frame's drawing over its cover
    // and are still to be put back, unless this frame covers them whole.
    Cells stale;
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

// The pixels of cells first to last - 1 of cell row `row`, clipped to the image.
raster::Rect cellsPlace(const raster::Image& image, int row, int first, int last)
{
    return raster::Rect{first * CellSize, row * CellSize, std::min(last * CellSize, image.width),
                        std::min((row + 1) * CellSize, image.height)};
}

// Whether none of the eight cells from `marks` and `more` on is marked.
bool noneOfEight(const std::uint8_t* marks, const std::uint8_t* more)
{
    std::uint64_t some = 0;
    std::uint64_t others = 0;
    std::memcpy(&some, marks, sizeof some);
    std::memcpy(&others, more, sizeof others);
    return (some | others) == 0;
}

// Calls `run(first, last)` for each run of cells of the row marked in either grid.
// Most of a row is the cover: unmarked cells are passed over eight at a time.
template <typename Run>
void forEachMarkedRun(const Cells& cells, const Cells& also, int row, Run run)
{
    const std::uint8_t* marks = cells.row(row);
    const std::uint8_t* more = also.row(row);
    const auto marked = [&](int column) { return (marks[column] | more[column]) != 0; };
    for (int column = 0; column < cells.columns;) {
        if (column + 8 <= cells.columns && noneOfEight(marks + column, more + column)) {
            column += 8;
        } else if (!marked(column)) {
            ++column;
        } else {
            const int first = column;
            while (column < cells.columns && marked(column)) {
                ++column;
            }
            run(first, column);
        }
    }
}

// Writes the pending cover into the hidden buffer. Where the buffer holds that cover
// already, nothing is written: the cells drawn on since become stale.
void settleCover()
{
    Drawing& d = drawingState();
    if (!d.coverPending) {
        return;
    }
    Contents& contents = d.hiddenContents;
    if (contents.known && contents.cover == d.pendingCover) {
        for (std::size_t cell = 0; cell < d.stale.marks.size(); ++cell) {
            d.stale.marks[cell] |= contents.drawnOver.marks[cell];
        }
    } else {
        writeCover(d.hidden, d.pendingCover, raster::Rect{0, 0, d.hidden.width, d.hidden.height});
        d.stale.clear();
    }
    contents.known = true;
    contents.cover = d.pendingCover;
    contents.drawnOver.clear();
    d.coverPending = false;
}

// Puts the cover back in every stale cell.
void putBackStale()
{
    Drawing& d = drawingState();
    for (int row = 0; row < d.stale.rows; ++row) {
        forEachMarkedRun(d.stale, d.stale, row, [&](int first, int last) {
            writeCover(d.hidden, d.hiddenContents.cover, cellsPlace(d.hidden, row, first, last));
        });
    }
    d.stale.clear();
}

void coverWith(const Cover& cover)
{
    drawingState().coverPending = true;
    drawingState().pendingCover = cover;
}

// Before a sprite is drawn at `place` on the hidden buffer: a stale cell that it
// covers whole is simply drawn over; one it covers in part gets its cover back first.
// Then every cell it touches is marked drawn on.
void drawOn(const raster::Rect& place)
{
    Drawing& d = drawingState();
    const int left = std::max(place.left, 0);
    const int right = std::min(place.right, d.hidden.width);
    const int top = std::max(place.top, 0);
    const int bottom = std::min(place.bottom, d.hidden.height);
    if (!d.hiddenContents.known || left >= right || top >= bottom) {
        return;
    }
    for (int row = top / CellSize; row <= (bottom - 1) / CellSize; ++row) {
        std::uint8_t* stale = d.stale.row(row);
        std::uint8_t* marks = d.hiddenContents.drawnOver.row(row);
        for (int column = left / CellSize; column <= (right - 1) / CellSize; ++column) {
            if (stale[column] != 0) {
                const raster::Rect cell = cellsPlace(d.hidden, row, column, column + 1);
                if (cell.left < left || cell.right > right || cell.top < top || cell.bottom > bottom) {
                    writeCover(d.hidden, d.hiddenContents.cover, cell);
                }
                stale[column] = 0;
            }
            marks[column] = 1;
        }
    }
}

bool samePixels(const raster::Image& a, const raster::Image& b, const raster::Rect& place)
{
    for (int y = place.top; y < place.bottom; ++y) {
        const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                        static_cast<std::size_t>(place.left);
        if (!raster::samePixels(a.pixels.data() + at, b.pixels.data() + at, place.right - place.left)) {
            return false;
        }
    }
    return true;
}

// What differs between the hidden buffer, about to be shown, and the picture shown
// now: each buffer is its cover but where it was drawn on, so with the same cover
// they can differ only in the cells drawn on in either. A run of such cells whose
// pixels are all the same is passed over whole; in one that differs, each run of
// cells that differ is one place.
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
    for (int row = 0; row < next.drawnOver.rows; ++row) {
        forEachMarkedRun(next.drawnOver, now.drawnOver, row, [&](int first, int last) {
            if (samePixels(d.hidden, d.shown, cellsPlace(d.hidden, row, first, last))) {
                return;
            }
            std::optional<int> changedFrom;
            for (int column = first; column <= last; ++column) {
                const bool differs =
                    column < last && !samePixels(d.hidden, d.shown, cellsPlace(d.hidden, row, column, column + 1));
                if (differs && !changedFrom) {
                    changedFrom = column;
                } else if (!differs && changedFrom) {
                    d.changed.push_back(cellsPlace(d.hidden, row, *changedFrom, column));
                    changedFrom.reset();
                }
            }
        });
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
    for (Contents* contents : {&d.hiddenContents, &d.shownContents}) {
        contents->known = false;
        contents->drawnOver.resize(width, height);
    }
    d.stale.resize(width, height);
    d.coverPending = false;
}

const raster::Image& hiddenBuffer()
{
    settleCover();
    putBackStale();
    return drawingState().hidden;
}

const raster::Image& shownPicture()
{
    return drawingState().shown;
}

const raster::Image& flipBuffers()
{
    settleCover();
    putBackStale();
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
    putBackStale();
    Drawing& d = drawingState();
    for (Contents* contents : {&d.hiddenContents, &d.shownContents}) {
        if (contents->cover.sprite == sprite) {
            contents->known = false;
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
    drawOn(raster::Rect{x, y, x + image->width, y + image->height});
    raster::blit(drawingState().hidden, *image, x, y);
}

} // namespace toolkit
