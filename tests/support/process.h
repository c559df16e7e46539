#pragma once

// Programs that tests start: run to their end with their output captured and a time
// limit, or started in the background and ended again; optionally talked to a line at
// a time; optionally as an unprivileged user, which root needs to meet file
// permissions and to run what refuses to run as root. Every program gets a process
// group of its own, so that it never receives the test's signals.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumvexor::test {

using Seconds = std::chrono::duration<double>;

struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The user nobody, from the system's user database; nothing where there is none.
std::optional<User> nobody();

// The answer of `check` run in a child process that has given up root for `user`
// (groups, group, then user); false when the child could not become the user.
bool checkAsUser(const User& user, const std::function<bool()>& check);

struct RunOptions {
    // NAME=VALUE entries that replace the test's own environment; empty: the test's own.
    std::vector<std::string> environment;
    // Where it runs; empty: the test's own folder.
    std::filesystem::path folder;
    std::optional<User> user;
    // Standard error is appended to this file; with none it is captured.
    std::filesystem::path errorLog;
    // A program that runs longer is killed, with everything in its process group.
    Seconds timeout = Seconds(10);
};

struct CommandResult {
    // The exit status, 128 + n when signal n ended it; -1 when it could not be
    // started or did not end in time.
    int exitCode = -1;
    bool timedOut = false;
    std::string output;
    std::string errors; // standard error, unless it went to a log
    long maxResidentKiB = 0; // the most memory it held at once
};

// Runs a program to its end with standard input empty; argv[0] is looked up on the
// PATH unless it holds a slash.
CommandResult runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// The test's own environment, as NAME=VALUE entries.
std::vector<std::string> inheritedEnvironment();
// Whether a program of that name can be found on the PATH.
bool onPath(const std::string& program);

// A program started in the background.
class Process {
public:
    struct Options {
        // Standard input and output are pipes to the test, for send() and readLine();
        // otherwise standard input is empty and standard output goes to the log.
        bool talk = false;
        std::optional<User> user;
    };

    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    // Standard error (and output, unless talked to) goes to logFile, or nowhere when
    // it is empty; env entries are NAME=VALUE and replace the test's own environment.
    static Process start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::filesystem::path& cwd, const std::filesystem::path& logFile,
                         const Options& options);
    static Process start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::filesystem::path& cwd, const std::filesystem::path& logFile)
    {
        return start(argv, env, cwd, logFile, Options{});
    }

    pid_t pid() const { return pid_; }
    bool running();
    // True when the process ended within timeout.
    bool waitForExit(Seconds timeout);
    // The raw wait status once it ended.
    std::optional<int> status() const { return status_; }
    // Ends it (terminate, then kill) if it still runs.
    void stop();

    // A line to its standard input; false when it cannot be written.
    bool send(const std::string& line);
    // The next line of its standard output, without the newline; nothing when none
    // came within timeout or the output ended.
    std::optional<std::string> readLine(Seconds timeout);

private:
    void closePipes();

    pid_t pid_ = -1;
    std::optional<int> status_;
    int input_ = -1;
    int output_ = -1;
    std::string pending_; // read from its output, not yet returned
};

void sleepFor(Seconds duration);

} // namespace lumvexor::test
