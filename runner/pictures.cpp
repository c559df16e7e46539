/*
 * Turns the screens a run took into the files asked for once it has ended: writeScreens writes
 * each --screen picture as text or PNG, and checkExpectedScreens reads each --expect-screen file
 * and compares it with the screen at its moment. Both find that screen through screenFor: the end
 * screen for a file with no moment, otherwise the first taken screen whose moment equals the
 * file's, or none when the run stopped first. Each problem goes to the shared Verdict, a picture
 * never reached as PictureDiffers and a file that cannot be read or written as Failure.
 */
#include "runner/pictures.h"

#include <algorithm>

#include "runner/files.h"
#include "runner/picture_files.h"

namespace headless_runner {

namespace {

// "step 300", "slice 20".
std::string momentPhrase(const Moment& moment)
{
    return (moment.inFrames ? "slice " : "step ") + std::to_string(moment.count);
}

// What a line calls the picture of a file: "the picture", "the picture after step 300".
std::string subjectOf(const PictureFile& file)
{
    if (!file.moment) {
        return "the picture";
    }
    // Count 0 is the screen taken right after loading, before any step, in either unit, so it gets
    // its own phrase.
    return file.moment->count == 0 ? "the picture right after loading"
                                   : "the picture after " + momentPhrase(*file.moment);
}

// The screen at the file's moment, or nothing when the run ended before it.
const Screen* screenFor(const PictureFile& file, const RunResult& result, const Screen& end)
{
    if (!file.moment) {
        return &end;
    }
    const auto taken = std::find_if(result.screens.begin(), result.screens.end(),
                                    [&](const TakenScreen& t) { return t.moment == *file.moment; });
    // A null result means the run never came to this moment, which both callers report as an
    // unreached picture.
    return taken == result.screens.end() ? nullptr : &taken->screen;
}

// Only called for a file with a moment, since one without a moment always gets the end screen.
// Example: a run ending after step 120 in slice 3, for a file at slice 5, reads "...: the run
// ended after step 120 (in slice 3), before the end of slice 5".
std::string unreachedLine(const PictureFile& file, const RunResult& result, bool countedInFrames)
{
    const std::string ended = "after step " + std::to_string(result.steps) +
                              (countedInFrames ? " (in slice " + std::to_string(result.frames) + ")" : "");
    const Moment& moment = *file.moment;
    return "no picture for " + quotedName(file.path) + ": the run ended " + ended + ", before " +
           (moment.inFrames ? "the end of " : "") + momentPhrase(moment);
}

bool writePng(const std::string& path, const toolkit::raster::Image& image, const std::string& displayMode,
              std::string& problem)
{
    const std::string png = encodePng(image, displayMode);
    // An empty encoding is taken as the image not being made, so nothing is written.
    if (png.empty()) {
        problem = "cannot write " + quotedName(path) + ": the PNG image could not be made";
        return false;
    }
    return writeWholeFile(path, png, problem);
}

bool writePicture(const PictureFile& file, const Screen& screen, std::string& problem)
{
    if (file.format == PictureFormat::Text) {
        return writeWholeFile(file.path, pictureText(screen.frameBuffer), problem);
    }
    return writePng(file.path, drawScreen(screen), displayModeName(screen.frameBuffer), problem);
}

} // namespace

void writeScreens(const Options& options, const RunResult& result, const Screen& end, Verdict& verdict)
{
    for (const PictureFile& file : options.screens) {
        const Screen* screen = screenFor(file, result, end);
        std::string problem;
        if (screen == nullptr) {
            verdict.add(PictureDiffers, unreachedLine(file, result, options.frames.has_value()));
        } else if (!writePicture(file, *screen, problem)) {
            verdict.add(Failure, problem);
        }
    }
}

std::vector<PictureCheck> checkExpectedScreens(const Options& options, const RunResult& result,
                                               const Screen& end, Verdict& verdict)
{
    std::vector<PictureCheck> checks;
    bool diffWritten = false;
    for (const PictureFile& file : options.expectedScreens) {
        PictureCheck check;
        check.file = file;
        const Screen* screen = screenFor(file, result, end);
        // Read even when the moment was not reached, so an unreadable file is reported as Failure,
        // with the line that readExpectedPicture filled in.
        const std::optional<ExpectedPicture> expected = readExpectedPicture(file, check.line);
        check.reached = screen != nullptr;
        check.readable = expected.has_value();
        if (!check.readable) {
            verdict.add(Failure, check.line);
        } else if (!check.reached) {
            check.line = unreachedLine(file, result, options.frames.has_value());
            verdict.add(PictureDiffers, check.line);
        } else {
            check.comparison = compareScreen(*screen, *expected, file.path, subjectOf(file));
            check.line = check.comparison.line;
            if (!check.comparison.matches) {
                verdict.add(PictureDiffers, check.line);
            }
            // Only the first differing picture gets a diff file; later mismatches still count but
            // write nothing. An empty diffPath means no diff was asked for.
            if (!check.comparison.matches && !options.diffPath.empty() && !diffWritten) {
                diffWritten = true;
                std::string problem;
                if (!writePng(options.diffPath, differencePicture(*screen, *expected), "", problem)) {
                    verdict.add(Failure, problem);
                }
            }
        }
        checks.push_back(std::move(check));
    }
    return checks;
}

} // namespace headless_runner
