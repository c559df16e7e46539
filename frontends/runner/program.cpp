#include "frontends/runner/program.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "core/machine.h"
#include "frontends/runner/command_line.h"
#include "frontends/runner/report.h"
#include "frontends/runner/run.h"
#include "frontends/runner/single_run.h"
#include "frontends/runner/statuses.h"
#include "frontends/runner/suite.h"
#include "frontends/runner/values.h"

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

// For a command line that cannot be read: the report alone, with status 2 and the
// line, where --report names a file that may be written; a suite's JUnit report.
void reportUsageError(std::span<const std::string> words, const std::string& problem, const Console& console)
{
    if (lastValueOf(words, rowOf(FileKind::Suite))) {
        reportUnreadSuite(words, problem, console);
        return;
    }
    const OptionRow& row = rowOf(FileKind::Report);
    if (const auto path = lastValueOf(words, row)) {
        Messages silent;
        Verdict verdict{&silent};
        verdict.add(UsageError, problem);
        const auto machine = std::make_unique<lumvexor::Machine>();
        std::vector<std::string> names;
        for (const std::string& word : words) {
            names.push_back(nameInWord("", word));
        }
        writeReportAlone({.kind = FileKind::Report, .option = row.name, .path = *path}, names,
                         reportText({verdict, nullptr, false, *machine, nullptr, 0}), console);
    }
}

} // namespace

int runCommandLine(std::span<const std::string> words, const Console& console)
{
    Messages messages{console.err, {}};
    std::string problem;
    auto options = parseCommandLine(words, {OnCommandLine, {}}, problem);
    if (!options) {
        messages.say(problem);
        messages.say(TryHelp);
        reportUsageError(words, problem, console);
        return UsageError;
    }
    if (options->help) {
        return show(usageText(), console, messages);
    }
    if (options->version) {
        return show("lumvexor-headless " LUMVEXOR_VERSION "\n", console, messages);
    }
    if (options->suitePath) {
        return runSuite(*options, words, console, messages);
    }
    // A run of its own is a suite of one, its files checked as a suite's are.
    std::vector<Test> tests{{"", 0, std::move(*options)}};
    if (const auto conflict = checkFiles(tests, nullptr, nullptr, console)) {
        messages.say(*conflict);
        messages.say(TryHelp);
        return UsageError;
    }
    const RunOutcome outcome = runOnce(tests.front().options, console, messages);
    if (!outcome.finished) {
        return 128 + stopSignal();
    }
    if (outcome.status == UsageError) {
        messages.say(TryHelp);
    }
    return outcome.status;
}

} // namespace runner
