#include "frontends/runner/picture_codec.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace runner {

namespace {

using lumvexor::FrameBuffer;
using toolkit::raster::Image;

// The PNG text entry that keeps the display mode, which the pixels alone cannot
// tell: a dark 64 x 32 picture looks like a dark 128 x 64 one.
constexpr const char* DisplayModeKey = "Display mode";

constexpr int BytesPerPixel = 3; // 8-bit red, green, blue

// "512 x 280, 128 x 64 or 64 x 32".
std::string sizesText(std::span<const PictureSize> sizes)
{
    std::string text;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        text += (k == 0 ? "" : k + 1 == sizes.size() ? " or " : ", ") + std::to_string(sizes[k].width) + " x " +
                std::to_string(sizes[k].height);
    }
    return text;
}

// What libpng's calls share with the callbacks below. It lives outside the
// functions that call setjmp, so a longjmp out of libpng leaves it intact.
struct PngSession {
    std::string_view input;
    std::size_t offset = 0;
    std::string* output = nullptr; // its capacity is reserved beforehand
    char message[256] = "";
    bool sizeDiffers = false; // the message names the size found
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message)
{
    auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
    std::snprintf(session->message, sizeof session->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk, say) change nothing that is reported, and
// no library output reaches the terminal.
void onPngWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep data, std::size_t length)
{
    auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
    if (length > session->input.size() - session->offset) {
        png_error(png, "the file ends too early");
    }
    std::memcpy(data, session->input.data() + session->offset, length);
    session->offset += length;
}

void writeToMemory(png_structp png, png_bytep data, std::size_t length)
{
    std::string& output = *static_cast<PngSession*>(png_get_io_ptr(png))->output;
    if (length > output.capacity() - output.size()) {
        png_error(png, "the image grew larger than its room");
    }
    output.append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// Whether every chunk up to the image's end fits in what is left of the file. libpng
// sets aside room for a chunk by the length it claims before reading it, so a few
// hundred bytes that claim a chunk of 2 GB would otherwise cost 2 GB.
bool chunksFitInFile(std::string_view bytes, std::size_t signatureSize)
{
    constexpr std::size_t ChunkFrame = 12; // length, type, and the CRC after the data
    for (std::size_t offset = signatureSize; bytes.size() - offset >= ChunkFrame;) {
        const auto* length = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
        const std::uint32_t claimed = static_cast<std::uint32_t>(length[0]) << 24 |
                                      static_cast<std::uint32_t>(length[1]) << 16 |
                                      static_cast<std::uint32_t>(length[2]) << 8 | length[3];
        if (claimed > bytes.size() - offset - ChunkFrame) {
            return false;
        }
        if (bytes.substr(offset + 4, 4) == "IEND") {
            break; // what follows the image is never read
        }
        offset += ChunkFrame + claimed;
    }
    return true;
}

// The libpng calls of one decoding, into objects of the caller's: nothing in this
// frame needs a destructor when libpng's error handler longjmps back here. False
// with the reason in the session's message.
bool decodeInto(png_structp png, png_infop info, PngSession& session, std::span<const PictureSize> sizes,
                PngPicture& picture, std::vector<std::uint8_t>& pixels, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    // A compressed text entry may not unpack to more than this, and a file may hold
    // only so many: the one entry read here is a few bytes long.
    png_set_chunk_malloc_max(png, 1 << 20);
    png_set_chunk_cache_max(png, 64);
    png_set_read_fn(png, &session, readFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (std::ranges::none_of(sizes, [&](const PictureSize& s) {
            return width == static_cast<png_uint_32>(s.width) && height == static_cast<png_uint_32>(s.height);
        })) {
        std::snprintf(session.message, sizeof session.message, "%lu x %lu pixels; a picture is %s",
                      static_cast<unsigned long>(width), static_cast<unsigned long>(height), sizesText(sizes).c_str());
        session.sizeDiffers = true;
        return false;
    }
    picture.image = toolkit::raster::makeImage(static_cast<int>(width), static_cast<int>(height));
    // Every colour type becomes 8-bit RGB.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * BytesPerPixel;
    if (png_get_rowbytes(png, info) != rowBytes) {
        png_error(png, "its pixels do not become 8-bit RGB");
    }
    pixels.resize(rowBytes * height);
    rows.resize(height);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = pixels.data() + y * rowBytes;
    }
    png_read_image(png, rows.data());
    png_read_end(png, info);
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int k = 0; k < count; ++k) {
        if (std::strcmp(texts[k].key, DisplayModeKey) == 0 && texts[k].text != nullptr) {
            picture.displayMode = texts[k].text;
        }
    }
    return true;
}

// The libpng calls of one encoding, into the session's output; as decodeInto.
bool encodeInto(png_structp png, png_infop info, PngSession& session, const Image& image, png_text* displayMode,
                std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, &session, writeToMemory, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (displayMode != nullptr) {
        png_set_text(png, info, displayMode, 1);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::string displayModeName(const FrameBuffer& frameBuffer)
{
    return std::to_string(frameBuffer.columns) + " x " + std::to_string(frameBuffer.rows);
}

std::string pictureText(const FrameBuffer& frameBuffer)
{
    // Filled in place: thousands of checkpoints write one each.
    const auto columns = static_cast<std::size_t>(frameBuffer.columns);
    const auto rows = static_cast<std::size_t>(frameBuffer.rows);
    std::string text((columns + 1) * rows, '.');
    for (std::size_t y = 0; y < rows; ++y) {
        char* line = text.data() + y * (columns + 1);
        for (std::size_t x = 0; x < columns; ++x) {
            // The pixels are kept column by column.
            if (frameBuffer.pixels[x * rows + y] == lumvexor::PixelLit) {
                line[x] = '#';
            }
        }
        line[columns] = '\n';
    }
    return text;
}

std::optional<FrameBuffer> parsePictureText(std::string_view text, std::string& problem)
{
    // The lines, after a UTF-8 byte-order mark, each without its "\n" or "\r\n",
    // without the empty lines at the end.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        lines.push_back(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    const std::size_t columns = lines.empty() ? 0 : lines.front().size();
    if (!((columns == 64 && lines.size() == 32) || (columns == 128 && lines.size() == 64))) {
        problem = std::to_string(columns) + " x " + std::to_string(lines.size()) +
                  " pixels; a picture is 64 x 32 or 128 x 64";
        return std::nullopt;
    }
    FrameBuffer picture;
    lumvexor::setDisplayMode(picture, columns == 64 ? lumvexor::DisplayMode::LowRes : lumvexor::DisplayMode::HighRes);
    for (std::size_t y = 0; y < lines.size(); ++y) {
        const std::string_view line = lines[y];
        if (line.size() != columns) {
            problem = "line " + std::to_string(y + 1) + " is " + std::to_string(line.size()) + " pixels long, not " +
                      std::to_string(columns);
            return std::nullopt;
        }
        for (std::size_t x = 0; x < columns; ++x) {
            if (line[x] != '#' && line[x] != '.') {
                // A character as a message shows it: 'x', or its code when it is not printable.
                const auto byte = static_cast<unsigned char>(line[x]);
                char shown[8];
                std::snprintf(shown, sizeof shown, byte >= 0x20 && byte < 0x7F ? "'%c'" : "0x%02X", byte);
                problem = "line " + std::to_string(y + 1) + " holds " + shown + " at column " + std::to_string(x + 1) +
                          "; a pixel is # or .";
                return std::nullopt;
            }
            if (line[x] == '#') {
                lumvexor::xorPixel(picture, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            }
        }
    }
    return picture;
}

std::string encodePng(const Image& image, const std::string& displayMode)
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(image.pixels.size() * BytesPerPixel);
    for (const std::uint32_t pixel : image.pixels) {
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                     static_cast<std::uint8_t>(pixel)});
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = pixels.data() + y * static_cast<std::size_t>(image.width) * BytesPerPixel;
    }
    std::string bytes;
    // Deflate never makes the pixels much larger than they are.
    bytes.reserve(pixels.size() + rows.size() + displayMode.size() + (1 << 16));
    PngSession session;
    session.output = &bytes;
    std::string key = DisplayModeKey;
    std::string text = displayMode;
    png_text entry{};
    entry.compression = PNG_TEXT_COMPRESSION_NONE;
    entry.key = key.data();
    entry.text = text.data();
    entry.text_length = text.size();

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool encoded = info != nullptr && encodeInto(png, info, session, image, text.empty() ? nullptr : &entry, rows);
    png_destroy_write_struct(&png, &info);
    return encoded ? bytes : std::string();
}

std::optional<PngPicture> decodePng(std::string_view bytes, std::span<const PictureSize> sizes, std::string& problem)
{
    constexpr std::size_t SignatureSize = 8;
    if (bytes.size() < SignatureSize ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, SignatureSize) != 0) {
        problem = "not a PNG image";
        return std::nullopt;
    }
    if (!chunksFitInFile(bytes, SignatureSize)) {
        problem = "a broken PNG image: the file ends too early";
        return std::nullopt;
    }
    PngSession session{.input = bytes};
    PngPicture picture;
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        std::snprintf(session.message, sizeof session.message, "no memory to read it");
    }
    const bool decoded = info != nullptr && decodeInto(png, info, session, sizes, picture, pixels, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) {
        problem = session.sizeDiffers ? session.message : std::string("a broken PNG image: ") + session.message;
        return std::nullopt;
    }
    for (std::size_t k = 0; k < picture.image.pixels.size(); ++k) {
        const std::uint8_t* rgb = pixels.data() + k * BytesPerPixel;
        picture.image.pixels[k] = static_cast<std::uint32_t>(rgb[0]) << 16 |
                                  static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
    }
    return picture;
}

} // namespace runner
