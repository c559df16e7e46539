#pragma once

// Programs of the end-to-end tests: run to their end, or started in the background
// and ended again; optionally talked to a line at a time, or run as another user.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Seconds = std::chrono::duration<double>;

struct CommandResult {
    int exitCode = -1; // -1: it did not end in time, or could not be started
    std::string output;
};

// Runs a program to its end, at most timeout long, with the environment env (NAME=VALUE
// entries); its standard output is returned, its standard error goes to errorLog.
CommandResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::filesystem::path& errorLog, Seconds timeout);

// The test's own environment, as NAME=VALUE entries.
std::vector<std::string> inheritedEnvironment();
// Whether a program of that name can be found on the PATH.
bool onPath(const std::string& program);

// A user other than root to run a program as.
struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};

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

    // Standard error (and output, unless talked to) goes to logFile; env entries are
    // NAME=VALUE and replace the test's own environment.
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

} // namespace e2e
