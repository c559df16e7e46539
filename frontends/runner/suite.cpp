#include "frontends/runner/suite.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "frontends/runner/files.h"
#include "frontends/runner/run.h"
#include "frontends/runner/run_files.h"
#include "frontends/runner/single_run.h"
#include "frontends/runner/suite_file.h"
#include "frontends/runner/suite_results.h"

namespace runner {

namespace {

std::string hostname()
{
    char name[256] = "";
    return ::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? std::string(name) : "localhost";
}

// No test writes standard output or standard error, which carry the suite's own
// lines, or a file that another test reads or writes; nor the suite file or the
// JUnit file.
std::optional<std::string> findSuiteConflict(const std::vector<SuiteTest>& tests, const Options& options,
                                             const OutputTarget* junit, const Console& console)
{
    std::vector<FileUse> uses;
    const Place suite = locate(*options.suitePath);
    uses.push_back({"", {"--suite", *options.suitePath, FileRole::Output, std::nullopt}, suite.identity, false,
                    false, "", true});
    for (const SuiteTest& test : tests) {
        const RunOutputs outputs = resolveOutputs(test.options, console);
        for (FileUse& use : fileUsesOf(test.options, outputs, test.name)) {
            if (!use.stream.empty()) {
                return "test '" + test.name + "': " + namedFileText(use.file) + " writes " + std::string(use.stream) +
                       ", which the suite keeps for its own lines; a test writes files";
            }
            uses.push_back(std::move(use));
        }
    }
    if (junit != nullptr) {
        if (junit->kind == TargetKind::StandardOutput) {
            return "--junit " + shownName(junit->file.path) + " writes standard output, which carries the suite's lines";
        }
        uses.push_back({"", junit->file, junit->place.identity, true, junit->quiet, "", true});
    }
    // Inputs before outputs, in the order of the file.
    std::stable_partition(uses.begin(), uses.end(), [](const FileUse& use) { return !use.output; });
    return findConflict(uses);
}

// The tests, each on the next free thread; results handed back as each finishes.
class TestPool {
public:
    TestPool(const std::vector<SuiteTest>& tests, const Console& console, unsigned threads)
        : tests_(tests), console_(console)
    {
        for (unsigned k = 0; k < threads; ++k) {
            threads_.emplace_back([this] { work(); });
        }
    }

    ~TestPool()
    {
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    // The next test to finish, or nothing once every test has.
    std::optional<TestResult> next()
    {
        std::unique_lock lock(mutex_);
        finishedOne_.wait(lock, [this] { return !finished_.empty() || (running_ == 0 && taken_ >= tests_.size()); });
        if (finished_.empty()) {
            return std::nullopt;
        }
        TestResult result = std::move(finished_.front());
        finished_.pop_front();
        return result;
    }

private:
    void work()
    {
        for (;;) {
            std::size_t index = 0;
            {
                const std::lock_guard lock(mutex_);
                if (taken_ >= tests_.size() || stopSignal().load() != 0) {
                    taken_ = tests_.size();
                    finishedOne_.notify_all();
                    return;
                }
                index = taken_++;
                ++running_;
            }
            const SuiteTest& test = tests_[index];
            Messages messages; // kept with the test's results
            RunOutcome outcome = runOnce(test.options, console_, messages);
            {
                const std::lock_guard lock(mutex_);
                finished_.push_back({test.name, index, std::move(outcome), std::move(messages.lines)});
                --running_;
            }
            finishedOne_.notify_all();
        }
    }

    const std::vector<SuiteTest>& tests_;
    Console console_;
    std::mutex mutex_;
    std::condition_variable finishedOne_;
    std::deque<TestResult> finished_;
    std::size_t taken_ = 0;
    std::size_t running_ = 0;
    std::vector<std::thread> threads_;
};

} // namespace

int runSuite(const Options& options, const Console& console, Messages& messages)
{
    std::string problem;
    bool unreadable = false;
    auto tests = readSuite(*options.suitePath, problem, unreadable);
    if (!tests) {
        messages.say(problem);
        return unreadable ? Failure : UsageError;
    }
    for (SuiteTest& test : *tests) {
        if (!test.options.timeoutSeconds) {
            test.options.timeoutSeconds = options.timeoutSeconds;
        }
        test.options.update = test.options.update || (options.update && !test.options.expectedScreens.empty());
    }

    std::optional<OutputTarget> junit;
    if (!options.junitPath.empty()) {
        junit = targetOf({"--junit", options.junitPath, FileRole::Output, std::nullopt}, console, streamOf(console.out),
                         streamOf(console.err));
    }
    if (const auto conflict = findSuiteConflict(*tests, options, junit ? &*junit : nullptr, console)) {
        messages.say(*conflict);
        return UsageError;
    }
    if (junit && !prepareOutput(*junit, problem)) {
        messages.say(problem);
        return Failure;
    }

    const auto start = std::chrono::steady_clock::now();
    const std::time_t started = std::time(nullptr);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(options.jobs.value_or(cores), tests->size()));
    std::vector<TestResult> results;
    int outputError = 0;
    const auto print = [&](const std::string& text) {
        if (outputError == 0 && !writeAll(console.out, text)) {
            outputError = errno;
        }
    };
    print(options.tap ? tapHead(tests->size()) : "");
    {
        TestPool pool(*tests, console, threads);
        while (auto result = pool.next()) {
            print(options.tap ? tapTest(*result, results.size() + 1) : resultLine(*result) + "\n");
            results.push_back(std::move(*result));
        }
    }
    if (const int signal = stopSignal().load(); signal != 0) {
        if (junit) {
            discardOutput(*junit);
        }
        return 128 + signal;
    }
    print(options.tap ? tapTail(results) : countLine(results) + "\n");

    ExitStatus status = Success;
    for (const TestResult& result : results) {
        status = graver(result.outcome.status, status) ? result.outcome.status : status;
    }
    if (junit) {
        // In the order of the file, whatever order they finished in.
        std::vector<TestResult> ordered = results;
        std::sort(ordered.begin(), ordered.end(), [](const TestResult& a, const TestResult& b) { return a.order < b.order; });
        const SuiteFacts facts{std::filesystem::path(*options.suitePath).filename().string(), started,
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                               hostname()};
        if (!writeWholeOutput(*junit, junitText(ordered, facts), problem) || !commitOutput(*junit, true, problem)) {
            messages.say(problem);
            status = graver(Failure, status) ? Failure : status;
        }
    }
    if (outputError != 0) {
        messages.say("cannot write standard output: " + systemReason(outputError));
        status = graver(Failure, status) ? Failure : status;
    }
    return status;
}

} // namespace runner
