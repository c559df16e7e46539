#include "frontends/runner/program.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/machine.h"
#include "frontends/runner/command_line.h"
#include "frontends/runner/report.h"
#include "frontends/runner/run.h"
#include "frontends/runner/single_run.h"
#include "frontends/runner/suite_file.h"
#include "frontends/runner/suite_results.h"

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

std::vector<std::string> namesInWords(std::span<const std::string> words, const std::string& folder = {})
{
    std::vector<std::string> names;
    for (const std::string& word : words) {
        names.push_back(nameInWord(folder, word));
    }
    return names;
}

File suiteOwnFile(FileKind kind, const std::string& path)
{
    return {.kind = kind, .option = rowOf(kind).name, .path = path, .output = kind != FileKind::Suite};
}

// The facts of the JUnit report of the suite at `path`.
SuiteFacts factsOf(const std::string& path, std::time_t started)
{
    char host[256] = "";
    const bool named = ::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0';
    return {std::filesystem::path(path).filename().string(), started, 0.0, named ? host : "localhost", ""};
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
    if (suiteFile != nullptr) {
        resolveFile(*suiteFile, console);
        uses.push_back({suiteFile, "", true});
    }
    for (Test& test : tests) {
        const bool romNamed = fileOf(test.options, FileKind::Rom) != nullptr;
        for (File& file : test.options.files) {
            resolveFile(file, console);
            uses.push_back({&file, test.name, romNamed});
        }
    }
    if (junit != nullptr) {
        resolveFile(*junit, console);
        uses.push_back({junit, "", true});
    }
    // Inputs before outputs, in the order of the file.
    std::stable_partition(uses.begin(), uses.end(), [](const FileUse& use) { return !use.file->output; });
    return findConflict(uses, suiteFile != nullptr);
}

// Runs the tests, each on the next free one of `threads` threads, and hands each
// result to `finished` on this thread as it comes. A signal keeps the tests that
// have not begun from beginning.
void runOnThreads(std::vector<Test>& tests, unsigned threads, const Console& console,
                  const std::function<void(std::size_t, TestResult)>& finished)
{
    std::mutex mutex;
    std::condition_variable came;
    std::deque<std::pair<std::size_t, TestResult>> results;
    std::size_t next = 0;
    unsigned working = threads;
    std::vector<std::jthread> workers;
    for (unsigned k = 0; k < threads; ++k) {
        workers.emplace_back([&] {
            std::unique_lock lock(mutex);
            while (next < tests.size() && stopSignal() == 0) {
                const std::size_t index = next++;
                lock.unlock();
                Messages messages; // kept with the test's results
                RunOutcome outcome = runOnce(tests[index].options, console, messages);
                lock.lock();
                results.emplace_back(index, TestResult{tests[index].name, std::move(outcome), messages.lines});
                came.notify_one();
            }
            --working;
            came.notify_one();
        });
    }
    for (std::unique_lock lock(mutex);;) {
        came.wait(lock, [&] { return !results.empty() || working == 0; });
        if (results.empty()) {
            return;
        }
        auto [index, result] = std::move(results.front());
        results.pop_front();
        lock.unlock();
        finished(index, std::move(result));
        lock.lock();
    }
}

// A suite: its tests run and their results told as they finish; a suite that cannot
// run says why, in its JUnit report and TAP too, in place of an earlier run's.
int runSuite(const Options& options, std::span<const std::string> words, const Console& console, Messages& messages)
{
    const auto start = std::chrono::steady_clock::now();
    File suiteFile = suiteOwnFile(FileKind::Suite, *options.suitePath);
    File junit = suiteOwnFile(FileKind::Junit, options.junitPath);
    SuiteFacts facts = factsOf(suiteFile.path, std::time(nullptr));
    SuiteFile suite = readSuite(suiteFile.path);
    int outputError = 0;
    const auto print = [&](const std::string& text) {
        if (outputError == 0 && !writeAll(console.out, text)) {
            outputError = errno;
        }
    };
    // No file that a word names is written over with the report of why.
    const auto cannotRun = [&](ExitStatus status, const std::string& line, std::vector<std::string> names) {
        messages.say(line);
        if (status == UsageError) {
            messages.say(TryHelp);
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
        messages.say(problem);
        return Failure;
    }

    // With --tap, a test that finishes waits for those above it.
    const std::size_t count = suite.tests.size();
    std::vector<std::optional<TestResult>> results(count);
    std::size_t told = 0;
    const auto tell = [&](std::size_t index, TestResult result) {
        if (result.outcome.finished && !options.tap) {
            print(resultLines(result));
        }
        results[index] = std::move(result);
        for (; options.tap && told < count && results[told] && results[told]->outcome.finished; ++told) {
            print(tapTest(*results[told], told + 1, facts));
        }
    };
    print(options.tap ? tapHead(count) : "");
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    runOnThreads(suite.tests, static_cast<unsigned>(std::min<std::size_t>(options.jobs.value_or(cores), count)),
                 console, tell);
    // A signal may have stopped tests, or kept them from beginning.
    std::vector<TestResult> all;
    for (std::size_t k = 0; k < count; ++k) {
        all.push_back(results[k] ? std::move(*results[k]) : TestResult{suite.tests[k].name, {}, {}});
        facts.stoppedBy = all.back().outcome.finished ? facts.stoppedBy : signalName(stopSignal());
    }
    for (; options.tap && told < count; ++told) {
        print(tapTest(all[told], told + 1, facts));
    }
    print(options.tap ? tapTail(all, facts) : countLine(all, facts) + "\n");

    ExitStatus status = Success;
    for (const TestResult& result : all) {
        status = result.outcome.finished && graver(result.outcome.status, status) ? result.outcome.status : status;
    }
    std::string problem;
    facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!junit.path.empty() &&
        (!writeWholeOutput(junit, junitText(all, facts), problem) || !commitOutput(junit, true, problem))) {
        messages.say(problem);
        status = graver(Failure, status) ? Failure : status;
    }
    if (outputError != 0) {
        messages.say("cannot write standard output: " + systemReason(outputError));
        status = graver(Failure, status) ? Failure : status;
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
    Messages silent;
    Verdict verdict{&silent};
    verdict.add(UsageError, problem);
    const auto machine = std::make_unique<lumvexor::Machine>();
    writeReportAlone(suiteOwnFile(*row.file, *path), namesInWords(words),
                     suite ? junitErrorText(UsageError, problem, factsOf(*suite, std::time(nullptr)))
                           : reportText({verdict, nullptr, false, *machine, nullptr, 0}),
                     console);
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
