/*
 * Runs a suite of tests on a pool of threads and turns their outcomes into console lines, TAP and
 * a JUnit report. runSuite reads the suite file, lets the suite's --timeout and --update fill in
 * each test, has checkFiles resolve every file and look for conflicts, and prepares the JUnit
 * output before any test starts; a problem up to that point goes through cannotRun. TestPool then
 * hands each test to a free worker under one mutex, and next() yields each index as its test
 * finishes, for the caller to print at once, or in file order with --tap. Once the pool is joined,
 * the results are gathered, tests a signal stopped are marked, and the exit status is chosen.
 */
#include "frontends/runner/suite.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "frontends/runner/command_line.h"
#include "frontends/runner/run.h"
#include "frontends/runner/single_run.h"
#include "frontends/runner/suite_results.h"
#include "frontends/runner/values.h"

namespace runner {

namespace {

// Said after the line of every usage error of a suite that cannot run.
constexpr const char* TryHelp = "Try 'lumvexor-headless --help'.";

std::string hostname()
{
    // The buffer starts zeroed and gethostname is given one byte less, so a truncated name still
    // ends in a NUL; an empty or failed name falls back to "localhost".
    char name[256] = "";
    return ::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? std::string(name) : "localhost";
}

// "SIGINT".
std::string signalName(int signal)
{
    // sigabbrev_np gives the name without its SIG prefix, or null for a number it does not know,
    // which then shows as e.g. "signal 99".
    const char* name = ::sigabbrev_np(signal);
    return name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(signal);
}

// The facts of the JUnit report of the suite at `path`.
SuiteFacts factsOf(const std::string& path, std::time_t started, double seconds)
{
    // Only the last component of the path names the suite: "tests/smoke.suite" gives
    // "smoke.suite".
    return {std::filesystem::path(path).filename().string(), started, seconds, hostname(), ""};
}

File suiteFileNamed(FileKind kind, const std::string& path)
{
    // Of the suite's own files only the JUnit report is an output; the suite file is read.
    return {.kind = kind, .option = rowOf(kind).name, .path = path, .output = kind == FileKind::Junit};
}

// The tests, each on the next free thread; each result kept in the order of the file
// and handed over as it finishes.
class TestPool {
public:
    // The results start as one empty slot per test, and the workers start at once, before the
    // constructor returns.
    TestPool(std::vector<Test>& tests, const Console& console, unsigned threads)
        : tests_(tests), console_(console), results_(tests.size())
    {
        for (unsigned k = 0; k < threads; ++k) {
            threads_.emplace_back([this] { work(); });
        }
    }

    ~TestPool()
    {
        // Joining in the body, before any member is destroyed, keeps the mutex, queue and results
        // alive until every worker has returned.
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    // The place of the next test to finish, or nothing once every test has, or a
    // signal has asked to stop and the tests that ran have ended.
    std::optional<std::size_t> next()
    {
        std::unique_lock lock(mutex_);
        // Wakes for a queued index, or once no test is running and none is left to take; with zero
        // tests this holds at once and gives nothing.
        finishedOne_.wait(lock, [this] { return !finished_.empty() || (running_ == 0 && taken_ >= tests_.size()); });
        if (finished_.empty()) {
            return std::nullopt;
        }
        const std::size_t index = finished_.front();
        finished_.pop_front();
        return index;
    }

    // Every result, by the order of the file; nothing for a test that never ran. Read
    // each once next() has handed over its place, or all once next() gave nothing.
    std::vector<std::optional<TestResult>>& results() { return results_; }

private:
    void work()
    {
        for (;;) {
            std::size_t index = 0;
            {
                const std::lock_guard lock(mutex_);
                // On a stop signal a worker marks every test as taken, so no other worker starts
                // one and next() can end once the running tests drain; notify_all wakes it to
                // check.
                if (taken_ >= tests_.size() || stopSignal() != 0) {
                    taken_ = tests_.size();
                    finishedOne_.notify_all();
                    return;
                }
                // Each index is taken once, under the lock, so no two workers run the same test.
                index = taken_++;
                ++running_;
            }
            Test& test = tests_[index];
            Messages messages; // kept with the test's results
            // The test runs outside the lock, so several can run at once; only this worker writes
            // this slot of results_.
            RunOutcome outcome = runOnce(test.options, console_, messages);
            {
                const std::lock_guard lock(mutex_);
                results_[index] = TestResult{test.name, std::move(outcome), std::move(messages.lines)};
                // Indices are queued in the order tests finish, not the order of the file.
                finished_.push_back(index);
                --running_;
            }
            // Notified after the lock is released, so the woken caller can take the mutex at once.
            finishedOne_.notify_all();
        }
    }

    std::vector<Test>& tests_;
    Console console_;
    std::vector<std::optional<TestResult>> results_;
    std::mutex mutex_;
    std::condition_variable finishedOne_;
    std::deque<std::size_t> finished_;
    // taken_ counts tests handed to workers, set to the total on a stop; running_ counts those
    // started and not yet recorded.
    std::size_t taken_ = 0;
    std::size_t running_ = 0;
    std::vector<std::thread> threads_;
};

} // namespace

std::optional<std::string> checkFiles(std::vector<Test>& tests, File* suiteFile, File* junit, const Console& console)
{
    std::vector<FileUse> uses;
    for (File* own : {suiteFile, junit}) {
        if (own != nullptr) {
            // The suite's own files are resolved before any test's file.
            resolveFile(*own, console);
        }
    }
    if (suiteFile != nullptr) {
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
        uses.push_back({junit, "", true});
    }
    // Inputs before outputs, in the order of the file.
    std::stable_partition(uses.begin(), uses.end(), [](const FileUse& use) { return !use.file->output; });
    return findConflict(uses, suiteFile != nullptr);
}

void reportUnreadSuite(std::span<const std::string> words, const std::string& problem, const Console& console)
{
    const auto junit = lastValueOf(words, rowOf(FileKind::Junit));
    const auto suite = lastValueOf(words, rowOf(FileKind::Suite));
    // A plain search: "--tap" anywhere among the words asks for the bail-out.
    if (std::find(words.begin(), words.end(), "--tap") != words.end()) {
        writeAll(console.out, tapBailOut(problem));
    }
    if (junit) {
        std::vector<std::string> names;
        for (const std::string& word : words) {
            names.push_back(nameInWord("", word));
        }
        // With no suite named the report is titled "suite"; the time is now and the duration zero,
        // since nothing ran.
        writeReportAlone(suiteFileNamed(FileKind::Junit, *junit), names,
                         junitErrorText(UsageError, problem, factsOf(suite.value_or("suite"), std::time(nullptr), 0.0)),
                         console);
    }
}

int runSuite(const Options& options, std::span<const std::string> words, const Console& console, Messages& messages)
{
    const auto start = std::chrono::steady_clock::now();
    const std::time_t started = std::time(nullptr);
    File suiteFile = suiteFileNamed(FileKind::Suite, *options.suitePath);
    File junit = suiteFileNamed(FileKind::Junit, options.junitPath);
    SuiteFile suite = readSuite(suiteFile.path);
    int outputError = 0;
    const auto print = [&](const std::string& text) {
        // Only the first write failure is kept; after it nothing more is printed, and it is
        // reported at the end.
        if (outputError == 0 && !writeAll(console.out, text)) {
            outputError = errno;
        }
    };
    // A suite that cannot run says why, and so does its JUnit report, in place of
    // an earlier run's; no file of any test is written over with it.
    const auto cannotRun = [&](ExitStatus status, const std::string& line, std::vector<std::string> names) {
        messages.say(line);
        if (status == UsageError) {
            messages.say(TryHelp);
        }
        // Without --tap this prints nothing: writeAll of an empty string writes no bytes and
        // succeeds.
        print(options.tap ? tapBailOut(line) : "");
        if (!junit.path.empty()) {
            for (const std::string& word : words) {
                names.push_back(nameInWord("", word));
            }
            writeReportAlone(junit, names, junitErrorText(status, line, factsOf(suiteFile.path, started, 0.0)), console);
        }
        return status;
    };
    if (suite.status != Success) {
        // An unreadable suite reports its own status and the names it gathered.
        return cannotRun(suite.status, suite.problem, suite.names);
    }
    for (Test& test : suite.tests) {
        // A test's own timeout wins, and the suite's fills in only where the test set none;
        // --update holds where either asks for it.
        test.options.timeoutSeconds = test.options.timeoutSeconds ? test.options.timeoutSeconds : options.timeoutSeconds;
        setUpdate(test.options, test.options.update || options.update);
    }
    // The JUnit file takes part in the check only when --junit was given.
    if (const auto conflict = checkFiles(suite.tests, &suiteFile, junit.path.empty() ? nullptr : &junit, console)) {
        // On a conflict, every test's input path joins the names passed along with the report.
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
    // The JUnit output is made ready before any test runs, so an unwritable report ends the suite
    // with Failure before any test has run.
    if (std::string problem; !junit.path.empty() && !prepareOutput(junit, problem)) {
        messages.say(problem);
        return Failure;
    }

    const std::size_t count = suite.tests.size();
    // hardware_concurrency may report 0, so at least one core is assumed, and there are never more
    // threads than tests: 8 cores and 3 tests give 3 threads, --jobs 2 with 10 tests gives 2.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(options.jobs.value_or(cores), count));
    std::vector<TestResult> results;
    SuiteFacts facts = factsOf(suiteFile.path, started, 0.0);
    print(options.tap ? tapHead(count) : "");
    {
        TestPool pool(suite.tests, console, threads);
        std::size_t printed = 0; // with --tap, the tests above the next one to print
        auto& finished = pool.results();
        while (const auto index = pool.next()) {
            // Without --tap each test's lines are printed as it finishes, unless a signal left it
            // unfinished.
            if (!options.tap && finished[*index]->outcome.finished) {
                print(resultLines(*finished[*index]));
            }
            // With --tap the lines keep the file's order. If test 3 finishes first nothing prints;
            // when test 1 finishes it prints; when test 2 finishes, 2 and 3 print together. An
            // unfinished test holds back the prints from there on.
            for (; options.tap && printed < count && finished[printed] && finished[printed]->outcome.finished; ++printed) {
                print(tapTest(*finished[printed], printed + 1, facts));
            }
        }
        // A signal may have stopped tests, or kept them from starting.
        for (std::size_t k = 0; k < count; ++k) {
            // A test that never started gets an empty result, whose outcome is not finished.
            results.push_back(finished[k] ? std::move(*finished[k]) : TestResult{suite.tests[k].name, {}, {}});
            if (!results.back().outcome.finished) {
                // Any unfinished test means a signal stopped the suite; its name goes into the
                // facts used by the TAP lines, the tail and the JUnit report.
                facts.stoppedBy = signalName(stopSignal());
            }
        }
        // With --tap the remaining tests, stopped ones included, are printed once the pool has
        // joined, so every test gets its line.
        for (; options.tap && printed < count; ++printed) {
            print(tapTest(results[printed], printed + 1, facts));
        }
    }
    print(options.tap ? tapTail(results, facts) : countLine(results, facts) + "\n");

    ExitStatus status = Success;
    for (const TestResult& result : results) {
        status = result.outcome.finished && graver(result.outcome.status, status) ? result.outcome.status : status;
    }
    if (!junit.path.empty()) {
        std::string problem;
        // The duration covers the whole suite, up to just before the report is written.
        facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!writeWholeOutput(junit, junitText(results, facts), problem) || !commitOutput(junit, true, problem)) {
            messages.say(problem);
            status = graver(Failure, status) ? Failure : status;
        }
    }
    if (outputError != 0) {
        messages.say("cannot write standard output: " + systemReason(outputError));
        status = graver(Failure, status) ? Failure : status;
    }
    // A stopped suite exits with 128 plus the signal's number, e.g. 130 for SIGINT (2), whatever
    // the tests' statuses.
    return facts.stoppedBy.empty() ? status : 128 + stopSignal();
}

} // namespace runner
