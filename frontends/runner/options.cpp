#include "frontends/runner/options.h"

namespace runner {

std::string momentText(const Moment& moment)
{
    return std::to_string(moment.count) + (moment.inFrames ? "f" : "");
}

std::string momentPhrase(const Moment& moment)
{
    return (moment.inFrames ? "slice " : "step ") + std::to_string(moment.count);
}

std::string takenAt(const std::string& what, const std::optional<Moment>& moment)
{
    if (!moment) {
        return what;
    }
    return moment->count == 0 ? what + " right after loading" : what + " after " + momentPhrase(*moment);
}

std::vector<File*> filesOf(Options& options, FileKind kind)
{
    std::vector<File*> files;
    for (File& file : options.files) {
        if (file.kind == kind) {
            files.push_back(&file);
        }
    }
    return files;
}

File* fileOf(Options& options, FileKind kind)
{
    const auto files = filesOf(options, kind);
    return files.empty() ? nullptr : files.back();
}

const File* fileOf(const Options& options, FileKind kind)
{
    return fileOf(const_cast<Options&>(options), kind);
}

void setUpdate(Options& options, bool update)
{
    options.update = update;
    for (File* expected : filesOf(options, FileKind::ExpectedPicture)) {
        expected->output = update;
    }
}

} // namespace runner
