#pragma once

// The picture codec: the bytes of picture files as --screen writes them and
// --expect-screen reads them, which often come from other people's repositories,
// and nothing of files themselves. The text form is a row of '#' (lit) and '.'
// (dark) characters per row of the machine's pixels; PNG images go through libpng.
// Every problem is one line that names what was found.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/frame_buffer.h"
#include "frontends/common/raster.h"

namespace runner {

// "64 x 32" or "128 x 64".
std::string displayModeName(const lumvexor::FrameBuffer& frameBuffer);

// `rows` lines of `columns` characters, each ending in a newline.
std::string pictureText(const lumvexor::FrameBuffer& frameBuffer);

// A text picture of 64 x 32 or 128 x 64 pixels, whose lines may end in "\r\n" as a
// checkout on Windows leaves them, after a UTF-8 byte-order mark and before empty
// lines at the end, as editors leave them; nothing, with why, when the text is no
// such picture.
std::optional<lumvexor::FrameBuffer> parsePictureText(std::string_view text, std::string& problem);

// A PNG file's picture, and the text of its entry "Display mode" (empty when it
// has none).
struct PngPicture {
    toolkit::raster::Image image;
    std::string displayMode;
};

// The image as an 8-bit RGB PNG, with the entry "Display mode" when `displayMode`
// is not empty.
std::string encodePng(const toolkit::raster::Image& image, const std::string& displayMode);

struct PictureSize {
    int width;
    int height;
};

// PNG bytes of one of `sizes`, in any of PNG's colour types (without alpha: it is
// dropped). Nothing, with why, when the bytes are no such image; the size is read
// from the header, before any pixel is decoded.
std::optional<PngPicture> decodePng(std::string_view bytes, std::span<const PictureSize> sizes,
                                    std::string& problem);

} // namespace runner
