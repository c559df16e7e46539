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

std::vector<NamedFile> outputsOf(const Options& options)
{
    std::vector<NamedFile> outputs;
    const auto add = [&outputs](std::string_view option, const std::string& path, FileRole role,
                                std::optional<Moment> moment = std::nullopt) {
        if (!path.empty()) {
            outputs.push_back({option, path, role, moment});
        }
    };
    add("--trace", options.tracePath, FileRole::Output);
    add("--tones", options.tonesPath, FileRole::Output);
    for (const PictureFile& screen : options.screens) {
        add("--screen", screen.path, FileRole::Output, screen.moment);
    }
    if (options.update) {
        for (const PictureFile& expected : options.expectedScreens) {
            add("--expect-screen", expected.path, FileRole::ExpectedPicture, expected.moment);
        }
    }
    add("--diff", options.diffPath, FileRole::Output);
    add("--memory", options.memoryPath, FileRole::Output);
    add("--state", options.statePath, FileRole::Output);
    add("--report", options.reportPath, FileRole::Output);
    return outputs;
}

std::vector<NamedFile> inputsOf(const Options& options)
{
    std::vector<NamedFile> inputs;
    if (options.romPath) {
        inputs.push_back({"ROM", *options.romPath, FileRole::RomImage, std::nullopt});
    }
    if (!options.update) {
        for (const PictureFile& expected : options.expectedScreens) {
            inputs.push_back({"--expect-screen", expected.path, FileRole::ExpectedPicture, expected.moment});
        }
    }
    for (const FileAtMoment& state : options.expectedStates) {
        inputs.push_back({"--expect-state", state.path, FileRole::ExpectedState, state.moment});
    }
    return inputs;
}

} // namespace runner
