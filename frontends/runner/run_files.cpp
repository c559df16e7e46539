/*
 * Turns the options' outputs into targets and then checks, before anything runs, that no file is
 * used twice. resolveOutputs gives every output a target and records each target's index under its
 * option. fileUsesOf lists the inputs, then the outputs, each with the identity its location gave.
 * findConflict first records every input by identity. It then walks the outputs in order, so the
 * first user of an identity keeps it and any later output that shares it produces the one line
 * returned.
 */
#include "frontends/runner/run_files.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "frontends/runner/files.h"
#include "frontends/runner/values.h"

namespace runner {

namespace {

// The endings ROM images go by.
constexpr std::array<std::string_view, 4> RomImageEndings = {".ch8", ".c8", ".sc8", ".xo8"};

bool looksLikeRomImage(const std::string& path)
{
    return std::any_of(RomImageEndings.begin(), RomImageEndings.end(),
                       [&](std::string_view ending) { return hasEnding(path, ending); });
}

// "--screen x.txt", or "test 'a': --screen x.txt" in a suite.
std::string named(const FileUse& use)
{
    const std::string text = namedFileText(use.file);
    return use.test.empty() ? text : "test '" + use.test + "': " + text;
}

// The role picks the noun, but an input named by --suite is called the suite file whatever its
// role, e.g. "the suite file x.txt of test 'a'".
std::string inputText(const FileUse& use)
{
    std::string what;
    switch (use.file.role) {
    case FileRole::RomImage: what = "the ROM image "; break;
    case FileRole::ExpectedPicture: what = "the expected picture "; break;
    case FileRole::ExpectedState: what = "the expected state "; break;
    case FileRole::Output: what = "the file "; break;
    }
    if (use.file.option == "--suite") {
        what = "the suite file ";
    }
    return what + shownName(use.file.path) + (use.test.empty() ? "" : " of test '" + use.test + "'");
}

} // namespace

// When an option is given more than once, the single-index kinds keep the last index, while
// screens and updates keep every index. An output of any other option still gets a target but no
// index.
RunOutputs resolveOutputs(const Options& options, const Console& console)
{
    RunOutputs outputs;
    const Stream out = streamOf(console.out);
    const Stream err = streamOf(console.err);
    for (const NamedFile& file : outputsOf(options)) {
        // The index is read before push_back, so it is the position of the target pushed next.
        const int index = static_cast<int>(outputs.targets.size());
        outputs.targets.push_back(targetOf(file, console, out, err));
        if (file.option == "--trace") {
            outputs.trace = index;
        } else if (file.option == "--tones") {
            outputs.tones = index;
        } else if (file.option == "--screen") {
            outputs.screens.push_back(index);
        } else if (file.option == "--expect-screen") {
            outputs.updates.push_back(index);
        } else if (file.option == "--diff") {
            outputs.diff = index;
        } else if (file.option == "--memory") {
            outputs.memory = index;
        } else if (file.option == "--state") {
            outputs.state = index;
        } else if (file.option == "--report") {
            outputs.report = index;
        }
    }
    return outputs;
}

std::vector<FileUse> fileUsesOf(const Options& options, const RunOutputs& outputs, const std::string& test)
{
    std::vector<FileUse> uses;
    const bool romNamed = options.romPath.has_value();
    for (const NamedFile& input : inputsOf(options)) {
        const Place place = locate(input.path);
        // Inputs are located here, while outputs reuse the place and quiet flag that their target
        // already holds.
        uses.push_back({test, input, place.identity, false, place.quiet, "", romNamed});
    }
    for (const OutputTarget& target : outputs.targets) {
        const std::string_view stream = target.kind == TargetKind::StandardOutput  ? "standard output"
                                        : target.kind == TargetKind::StandardError ? "standard error"
                                                                                   : "";
        uses.push_back({test, target.file, target.place.identity, true, target.quiet, stream, romNamed});
    }
    return uses;
}

std::optional<std::string> findConflict(std::span<const FileUse> uses)
{
    // emplace keeps the first input of an identity. Duplicate inputs are never reported, since
    // only outputs are checked below.
    std::unordered_map<FileIdentity, const FileUse*, FileIdentityHash> seen;
    for (const FileUse& use : uses) {
        if (!use.output && use.identity) {
            seen.emplace(*use.identity, &use);
        }
    }
    for (const FileUse& use : uses) {
        if (!use.output) {
            continue;
        }
        const std::string& path = use.file.path;
        // This test runs before the identity skip, so it also catches outputs with no identity or
        // a quiet one. It only fires for an existing file, written by a target that is not a
        // console stream.
        if (!use.romNamed && use.stream.empty() && looksLikeRomImage(path) && locate(path).exists &&
            use.file.role == FileRole::Output) {
            return named(use) + " would write over a ROM image, and no ROM image is named: did you mean '" +
                   std::string(use.file.option) + " - " + shownName(path) + "'?";
        }
        // Without an identity, or for a memory device, an output cannot clash with anything.
        if (!use.identity || use.quiet) {
            continue;
        }
        // For --trace a.txt then --screen a.txt, the trace inserts a.txt's identity. The screen
        // then finds the trace, an output with no stream, and gets "are one file".
        const auto [earlier, inserted] = seen.emplace(*use.identity, &use);
        if (inserted) {
            continue;
        }
        const FileUse& other = *earlier->second;
        if (!other.output) {
            return named(use) + " would write over " + inputText(other) + "; inputs are never written";
        }
        // A non-empty stream means both targets resolve to the same console stream.
        if (!use.stream.empty()) {
            return named(other) + " and " + named(use) + " both write " + std::string(use.stream) +
                   "; one output at most may";
        }
        return named(other) + " and " + named(use) + " are one file; each output needs its own";
    }
    return std::nullopt;
}

} // namespace runner
