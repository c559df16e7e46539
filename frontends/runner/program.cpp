#include "frontends/runner/program.h"

#include <cerrno>
#include <vector>

#include "frontends/runner/command_line.h"
#include "frontends/runner/files.h"
#include "frontends/runner/single_run.h"
#include "frontends/runner/statuses.h"
#include "frontends/runner/suite.h"

namespace runner {

namespace {

constexpr const char* TryHelp = "Try 'lumvexor-headless --help'.";

// The usage text or the version: status 0 only when all of it reached standard output.
int show(const std::string& text, const Console& console, Messages& messages)
{
    if (!writeAll(console.out, text)) {
        messages.say("cannot write standard output: " + systemReason(errno));
        return Failure;
    }
    return Success;
}

} // namespace

int runCommandLine(std::span<const std::string> words, const Console& console)
{
    Messages messages{console.err, {}};
    std::string problem;
    const auto options = parseCommandLine(words, {OnCommandLine, {}}, problem);
    if (!options) {
        messages.say(problem);
        messages.say(TryHelp);
        if (const auto report = lastValueOf(words, "--report")) {
            writeUsageReport(*report, {words.begin(), words.end()}, problem, console);
        }
        return UsageError;
    }
    if (options->help) {
        return show(usageText(), console, messages);
    }
    if (options->version) {
        return show("lumvexor-headless " LUMVEXOR_VERSION "\n", console, messages);
    }
    if (options->suitePath) {
        const int status = runSuite(*options, console, messages);
        if (status == UsageError) {
            messages.say(TryHelp);
        }
        return status;
    }
    const RunOutcome outcome = runOnce(*options, console, messages);
    if (outcome.signal != 0) {
        return 128 + outcome.signal;
    }
    if (outcome.status == UsageError) {
        messages.say(TryHelp);
    }
    return outcome.status;
}

} // namespace runner
