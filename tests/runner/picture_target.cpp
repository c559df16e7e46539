// Fuzz target: the picture files that lumvexor-headless --expect-screen reads,
// which come from other people's repositories. The same bytes go to both readers:
// as a text picture and as a PNG image. A picture read back is written again and
// must give what was read; a file that holds none gets a reason in one line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontends/runner/picture_codec.h"
#include "fuzz/machine_checks.h"

namespace {

using namespace runner;
using lumvexor::fuzz::fail;

// The screen's picture, and the machine's own in either mode.
constexpr PictureSize Sizes[] = {{512, 280}, {128, 64}, {64, 32}};

void checkReason(const std::string& problem, const char* reader)
{
    if (problem.empty() || problem.find('\n') != std::string::npos) {
        fail("the %s reader refused the bytes with the reason \"%s\", not one line", reader, problem.c_str());
    }
}

// The text as the writer would have written it: no byte-order mark, "\r\n" as "\n",
// a newline at the end and no empty line after it.
std::string asWritten(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::string lines;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) {
            lines += text[k];
        }
    }
    if (!lines.empty() && lines.back() == '\r') {
        lines.back() = '\n'; // a last line ending in "\r" alone, at the end of the file
    }
    if (!lines.empty() && lines.back() != '\n') {
        lines += '\n';
    }
    while (lines.ends_with("\n\n")) {
        lines.pop_back();
    }
    return lines;
}

void checkText(std::string_view bytes)
{
    std::string problem;
    const auto picture = parsePictureText(bytes, problem);
    if (!picture) {
        checkReason(problem, "text");
        return;
    }
    const bool lowRes = picture->columns == 64 && picture->rows == 32;
    const bool highRes = picture->columns == 128 && picture->rows == 64;
    if (!lowRes && !highRes) {
        fail("a text picture read as %d x %d pixels", picture->columns, picture->rows);
    }
    if (pictureText(*picture) != asWritten(bytes)) {
        fail("a text picture written again differs from the text it was read from");
    }
}

void checkPng(std::string_view bytes)
{
    std::string problem;
    const auto picture = decodePng(bytes, Sizes, problem);
    if (!picture) {
        checkReason(problem, "PNG");
        return;
    }
    const toolkit::raster::Image& image = picture->image;
    const bool known = std::any_of(std::begin(Sizes), std::end(Sizes), [&](const PictureSize& size) {
        return image.width == size.width && image.height == size.height;
    });
    if (!known || image.pixels.size() != static_cast<std::size_t>(image.width * image.height)) {
        fail("a PNG picture read as %d x %d pixels", image.width, image.height);
    }
    const std::string again = encodePng(image, picture->displayMode);
    const auto reread = decodePng(again, Sizes, problem);
    if (!reread) {
        fail("a PNG picture written again cannot be read: %s", problem.c_str());
    }
    if (reread->image.pixels != image.pixels || reread->displayMode != picture->displayMode) {
        fail("a PNG picture written again differs from the one it was read from");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkText(bytes);
    checkPng(bytes);
    return 0;
}
