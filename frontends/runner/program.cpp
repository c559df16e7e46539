#include "frontends/runner/program.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/machine.h"
#include "frontends/runner/command_line.h"
#include "frontends/runner/reference.h"
#include "frontends/runner/report.h"
#include "frontends/runner/run.h"
#include "frontends/runner/single_run.h"
#include "frontends/runner/suite_file.h"
#include "frontends/runner/suite_results.h"

namespace runner {

namespace {

constexpr const char* TryHelp = "Try 'lumvexor-headless --help'.";

// The usage text or the version: status 0 only when all of it reached standard output.
int show(const std::string& text, const Console& console)
{
    if (!writeAll(console.out, text)) {
        say(console.err, "cannot write standard output: " + systemReason(errno));
        return Failure;
    }
    return Success;
}

std::vector<std::string> namesInWords(std::span<const std::string> words)
{
    std::vector<std::string> names;
    for (const std::string& word : words) {
        names.push_back(nameInWord({}, word));
    }
    return names;
}

File suiteOwnFile(FileKind kind, const std::string& path)
{
    return {.kind = kind, .option = rowOf(kind).name, .path = path, .output = kind != FileKind::Suite};
}

// The facts of the JUnit report of the suite at `path`.
SuiteFacts factsOf(const std::string& path)
{
    char host[256] = "";
    const bool named = ::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0';
    return {std::filesystem::path(path).filename().string(), std::time(nullptr), 0.0, named ? host : "localhost", ""};
}

// "SIGINT".
std::string signalName(int signal)
{
    const char* name = ::sigabbrev_np(signal);
    return name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(signal);
}

// Every file of the tests resolved where its name leads, once, and checked against
// the others and the suite's own; the line of the first conflict.
std::optional<std::string> checkFiles(std::vector<Test>& tests, File* suiteFile, File* junit, const Console& console)
{
    std::vector<FileUse> uses;
    const auto use = [&](File* file, std::string_view test, bool romNamed) {
        if (file != nullptr) {
            resolveFile(*file, console);
            uses.push_back({file, test, romNamed});
        }
    };
    use(suiteFile, "", true);
    for (Test& test : tests) {
        const bool romNamed = fileOf(test.options, FileKind::Rom) != nullptr;
        for (File& file : test.options.files) {
            use(&file, test.name, romNamed);
        }
    }
    use(junit, "", true);
    // Inputs before outputs, in the order of the file.
    std::stable_partition(uses.begin(), uses.end(), [](const FileUse& use) { return !use.file->output; });
    return findConflict(uses, suiteFile != nullptr);
}

// Runs the tests, each on the next free one of `threads` threads, and hands each
// outcome to `finished` as it comes, one at a time. A signal keeps the tests that
// have not begun from beginning.
void runOnThreads(std::vector<Test>& tests, unsigned threads, const Console& console,
                  const std::function<void(std::size_t, Outcome)>& finished)
{
    std::mutex mutex;
    std::size_t next = 0;
    std::vector<std::jthread> workers;
    for (unsigned k = 0; k < threads; ++k) {
        workers.emplace_back([&] {
            std::unique_lock lock(mutex);
            while (next < tests.size() && stopSignal() == 0) {
                const std::size_t index = next++;
                lock.unlock();
                Outcome outcome = runOnce(tests[index].options, console, -1);
                outcome.name = tests[index].name;
                lock.lock();
                finished(index, std::move(outcome));
            }
        });
    }
}

// A suite: its tests run and their results told as they finish; a suite that cannot
// run says why, in its JUnit report and TAP too, in place of an earlier run's.
int runSuite(const Options& options, std::span<const std::string> words, const Console& console)
{
    const auto start = std::chrono::steady_clock::now();
    File suiteFile = suiteOwnFile(FileKind::Suite, *options.suitePath);
    File junit = suiteOwnFile(FileKind::Junit, options.junitPath);
    SuiteFacts facts = factsOf(suiteFile.path);
    SuiteFile suite = readSuite(suiteFile.path);
    int outputError = 0;
    const auto print = [&](const std::string& text) {
        if (outputError == 0 && !writeAll(console.out, text)) {
            outputError = errno;
        }
    };
    // No file that a word names is written over with the report of why.
    const auto cannotRun = [&](ExitStatus status, const std::string& line, std::vector<std::string> names) {
        say(console.err, line);
        if (status == UsageError) {
            say(console.err, TryHelp);
        }
        print(options.tap ? tapBailOut(line) : "");
        if (!junit.path.empty()) {
            const std::vector<std::string> given = namesInWords(words);
            names.insert(names.end(), given.begin(), given.end());
            writeReportAlone(junit, names, junitErrorText(status, line, facts), console);
        }
        return status;
    };
    if (suite.status != Success) {
        return cannotRun(suite.status, suite.problem, suite.names);
    }
    for (Test& test : suite.tests) {
        test.options.timeoutSeconds = test.options.timeoutSeconds ? test.options.timeoutSeconds : options.timeoutSeconds;
        setUpdate(test.options, test.options.update || options.update);
    }
    if (const auto conflict = checkFiles(suite.tests, &suiteFile, junit.path.empty() ? nullptr : &junit, console)) {
        std::vector<std::string> inputs;
        for (const Test& test : suite.tests) {
            for (const File& file : test.options.files) {
                if (!file.output) {
                    inputs.push_back(file.path);
                }
            }
        }
        return cannotRun(UsageError, *conflict, inputs);
    }
    if (std::string problem; !junit.path.empty() && !prepareOutput(junit, problem)) {
        say(console.err, problem);
        return Failure;
    }

    // With --tap, a test that finishes waits for those above it.
    const std::size_t count = suite.tests.size();
    std::vector<Outcome> results(count);
    std::size_t told = 0;
    for (std::size_t k = 0; k < count; ++k) {
        results[k].name = suite.tests[k].name;
    }
    const auto tell = [&](std::size_t index, Outcome result) {
        if (result.finished && !options.tap) {
            print(resultLines(result));
        }
        results[index] = std::move(result);
        for (; options.tap && told < count && results[told].finished; ++told) {
            print(tapTest(results[told], told + 1, facts));
        }
    };
    print(options.tap ? tapHead(count) : "");
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    runOnThreads(suite.tests, static_cast<unsigned>(std::min<std::size_t>(options.jobs.value_or(cores), count)),
                 console, tell);
    // A signal may have stopped tests, or kept them from beginning.
    ExitStatus status = Success;
    for (const Outcome& result : results) {
        facts.stoppedBy = result.finished ? facts.stoppedBy : signalName(stopSignal());
        status = result.finished ? graver(result.status, status) : status;
    }
    for (; options.tap && told < count; ++told) {
        print(tapTest(results[told], told + 1, facts));
    }
    print(options.tap ? tapTail(results, facts) : countLine(results, facts) + "\n");

    std::string problem;
    facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!junit.path.empty() &&
        (!writeWholeOutput(junit, junitText(results, facts), problem) || !commitOutput(junit, true, problem))) {
        say(console.err, problem);
        status = graver(Failure, status);
    }
    if (outputError != 0) {
        say(console.err, "cannot write standard output: " + systemReason(outputError));
        status = graver(Failure, status);
    }
    return facts.stoppedBy.empty() ? status : 128 + stopSignal();
}

// For a command line that cannot be read: the report alone, with status 2 and the
// line, where --report names a file that may be written; for one that names a suite,
// its JUnit report and TAP's bail-out.
void reportUsageError(std::span<const std::string> words, const std::string& problem, const Console& console)
{
    const auto suite = lastValueOf(words, rowOf(FileKind::Suite));
    const OptionRow& row = rowOf(suite ? FileKind::Junit : FileKind::Report);
    if (suite && std::find(words.begin(), words.end(), "--tap") != words.end()) {
        writeAll(console.out, tapBailOut(problem));
    }
    const auto path = lastValueOf(words, row);
    if (!path) {
        return;
    }
    Verdict verdict;
    verdict.add(UsageError, problem);
    const auto machine = std::make_unique<lumvexor::Machine>();
    writeReportAlone(suiteOwnFile(*row.file, *path), namesInWords(words),
                     suite ? junitErrorText(UsageError, problem, factsOf(*suite))
                           : reportText({verdict, nullptr, false, *machine, nullptr, 0}),
                     console);
}

} // namespace

int runCommandLine(std::span<const std::string> words, const Console& console)
{
    std::string problem;
    auto options = parseCommandLine(words, OnCommandLine, {}, problem);
    if (!options) {
        say(console.err, problem);
        say(console.err, TryHelp);
        reportUsageError(words, problem, console);
        return UsageError;
    }
    if (options->help) {
        return show(usageText(), console);
    }
    if (options->version) {
        return show("lumvexor-headless " LUMVEXOR_VERSION "\n", console);
    }
    if (options->suitePath) {
        return runSuite(*options, words, console);
    }
    // A run of its own is a suite of one, its files checked as a suite's are.
    std::vector<Test> tests{{"", std::move(*options)}};
    if (const auto conflict = checkFiles(tests, nullptr, nullptr, console)) {
        say(console.err, *conflict);
        say(console.err, TryHelp);
        return UsageError;
    }
    const Outcome outcome = runOnce(tests.front().options, console, console.err);
    if (!outcome.finished) {
        return 128 + stopSignal();
    }
    if (outcome.status == UsageError) {
        say(console.err, TryHelp);
    }
    return outcome.status;
}

} // namespace runner
