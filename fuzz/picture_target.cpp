// Fuzz target: the picture files that lumvexor-headless --expect-screen reads,
// which come from other people's repositories. The same bytes go to both readers:
// as a text picture and as a PNG image. A picture read back is written again and
// must give what was read; a file that holds none gets a reason in one line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/machine_checks.h"
#include "runner/picture_files.h"

namespace {

using namespace headless_runner;
using lumvexor::fuzz::fail;

constexpr int ScreenWidth = 512;
constexpr int ScreenHeight = 280;

void checkReason(const std::string& problem, const char* reader)
{
    if (problem.empty() || problem.find('\n') != std::string::npos) {
        fail("the %s reader refused the bytes with the reason \"%s\", not one line", reader, problem.c_str());
    }
}

// The text as the writer would have written it: "\r\n" as "\n", and a newline at the end.
std::string asWritten(std::string_view text)
{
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
    const auto picture = decodePng(bytes, ScreenWidth, ScreenHeight, problem);
    if (!picture) {
        checkReason(problem, "PNG");
        return;
    }
    const toolkit::raster::Image& image = picture->image;
    if (image.width != ScreenWidth || image.height != ScreenHeight ||
        image.pixels.size() != static_cast<std::size_t>(ScreenWidth * ScreenHeight)) {
        fail("a PNG picture read as %d x %d pixels", image.width, image.height);
    }
    const std::string again = encodePng(image, picture->displayMode);
    const auto reread = decodePng(again, ScreenWidth, ScreenHeight, problem);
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
