/*
 * Starts and supervises child programs for the end-to-end tests with fork and execvpe. runProgram
 * runs a command to completion and collects its standard output; a Process owns a long-running
 * child through its pid, a cached wait status and, when asked to talk, one pipe each way for
 * exchanging lines. Each child gets its own process group, the given environment and folder, and
 * optionally another user, while every pipe and log is opened close-on-exec so children inherit
 * only their three standard streams. Moving a Process hands its child over; destroying or
 * overwriting one stops the child by closing its pipes, then SIGTERM, then SIGKILL.
 */
#include "tests/e2e/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

// Declared here for inheritedEnvironment.
extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// argv as the C strings execve wants; the strings must outlive the call.
std::vector<char*> cStrings(const std::vector<std::string>& strings)
{
    // The pointers point into the caller's strings; the null at the end is the terminator execve
    // needs.
    std::vector<char*> result;
    for (const std::string& s : strings) {
        result.push_back(const_cast<char*>(s.c_str()));
    }
    result.push_back(nullptr);
    return result;
}

int openLog(const std::filesystem::path& file)
{
    // An empty path sends the stream to /dev/null; a named file is appended to, so successive
    // children share one log.
    if (file.empty()) {
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// In the child: the three standard streams, the user, the folder, then the program.
[[noreturn]] void execChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                            const std::filesystem::path& cwd, int in, int out, int err,
                            const std::optional<User>& user)
{
    ::setpgid(0, 0); // its own group, so that it never receives the test's signals
    // Without an input pipe the child reads /dev/null rather than the test's own standard input.
    if (in < 0) {
        in = ::open("/dev/null", O_RDONLY);
    }
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The groups and gid are changed before the uid, because once the uid is dropped the process
    // may no longer change them; 125, 126 and 127 tell a failed user switch, chdir and exec apart.
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0)) {
        ::_exit(125);
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
        ::_exit(126);
    }
    // Built after fork, in the child, from strings that stay alive until exec replaces it.
    std::vector<char*> args = cStrings(argv);
    std::vector<char*> envp = cStrings(env);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
}

// Polls with WNOHANG every 5 ms until the deadline; a zero timeout still checks once, and a
// waitpid error (for instance a child already reaped) gives nullopt, just like a timeout.
std::optional<int> waitStatus(pid_t pid, Seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return status;
        }
        if (done < 0 || Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

CommandResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::filesystem::path& errorLog, Seconds timeout)
{
    CommandResult result;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        // If the pipe cannot be made, the result comes back as default-constructed.
        return result;
    }
    const int err = openLog(errorLog);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child writes standard output into the pipe and standard error into the log, and
        // reads /dev/null.
        execChild(argv, env, {}, -1, pipeFds[1], err, std::nullopt);
    }
    ::close(pipeFds[1]);
    ::close(err);
    // The parent's copy of the write end is already closed, so reading reaches end-of-file once
    // every holder in the child has closed its own copy.
    if (pid < 0) {
        ::close(pipeFds[0]);
        return result;
    }
    const auto deadline = Clock::now() + timeout;
    bool open = true;
    // Reads in 20 ms polls until end-of-file or the deadline; output that arrives after the
    // deadline is lost.
    while (open && Clock::now() < deadline) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (::poll(&fd, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0) {
                result.output.append(buffer, static_cast<std::size_t>(n));
            } else {
                // A return of 0 (end-of-file) or an error ends the reading.
                open = false;
            }
        }
    }
    ::close(pipeFds[0]);
    const auto remaining = std::chrono::duration_cast<Seconds>(deadline - Clock::now());
    // At least 50 ms is left for reaping: with a 5 s timeout and the output closing after 4.98 s,
    // the wait still lasts 50 ms.
    std::optional<int> status = waitStatus(pid, remaining > Seconds(0.05) ? remaining : Seconds(0.05));
    // The group kill also reaches the child's own children; the kill by pid covers a child that
    // has not yet called setpgid. The exit code is then left unset.
    if (!status) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        waitStatus(pid, Seconds(2));
        return result;
    }
    // A child ended by a signal reports -1.
    result.exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    return result;
}

std::vector<std::string> inheritedEnvironment()
{
    std::vector<std::string> env;
    // A copy of the test process's environment as it stands at the time of the call.
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    return env;
}

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to /usr/bin:/bin; X_OK asks whether the current user may run the
    // file.
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (::access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), status_(other.status_), input_(other.input_), output_(other.output_),
      pending_(std::move(other.pending_))
{
    // Marking the source as holding no child and no pipes keeps its destructor's stop() from
    // touching the child that was handed over.
    other.pid_ = -1;
    other.input_ = -1;
    other.output_ = -1;
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        // The child this object already holds is stopped before the other's is taken over.
        stop();
        pid_ = other.pid_;
        status_ = other.status_;
        input_ = other.input_;
        output_ = other.output_;
        pending_ = std::move(other.pending_);
        other.pid_ = -1;
        other.input_ = -1;
        other.output_ = -1;
    }
    return *this;
}

Process::~Process()
{
    stop();
}

Process Process::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::filesystem::path& cwd, const std::filesystem::path& logFile,
                       const Options& options)
{
    Process process;
    const int log = openLog(logFile);
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    // If the pipes cannot be made, the log is closed and a Process with no child comes back.
    if (options.talk && (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)) {
        ::close(log);
        return process;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // When talking, standard output goes into a pipe and standard error into the log;
        // otherwise both go to the log and input comes from /dev/null, since toChild[0] is still
        // -1.
        execChild(argv, env, cwd, toChild[0], options.talk ? fromChild[1] : log, log, options.user);
    }
    ::close(log);
    // The parent keeps only the write end of the child's input and the read end of its output.
    if (options.talk) {
        ::close(toChild[0]);
        ::close(fromChild[1]);
        process.input_ = toChild[1];
        process.output_ = fromChild[0];
    }
    // A failed fork stores -1, which every method treats as having no child.
    process.pid_ = pid;
    return process;
}

bool Process::running()
{
    // Once reaped, a pid cannot be waited for again, so later calls answer from the cached
    // status_.
    if (pid_ < 0 || status_) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

bool Process::waitForExit(Seconds timeout)
{
    if (pid_ < 0) {
        return false;
    }
    // Waits only while unreaped; a later call with a longer timeout can still succeed after an
    // earlier one timed out.
    if (!status_) {
        status_ = waitStatus(pid_, timeout);
    }
    return status_.has_value();
}

void Process::stop()
{
    closePipes(); // a program that reads its input ends at its end
    if (pid_ < 0 || !running()) {
        return;
    }
    // 50 ms of grace for a child that ends by itself once its input is closed; then SIGTERM, then
    // SIGKILL, each followed by up to 2 s of waiting.
    if (waitForExit(Seconds(0.05))) {
        return;
    }
    ::kill(pid_, SIGTERM);
    if (!waitForExit(Seconds(2))) {
        ::kill(pid_, SIGKILL);
        waitForExit(Seconds(2));
    }
}

bool Process::send(const std::string& line)
{
    if (input_ < 0) {
        return false;
    }
    const std::string text = line + "\n";
    // A reader that is gone must not end the test with SIGPIPE.
    static const bool ignoringBrokenPipes = [] {
        ::signal(SIGPIPE, SIG_IGN);
        // SIGPIPE is ignored for the whole test process from the first send onward; a write to a
        // closed reader then returns -1 and send returns false.
        return true;
    }();
    (void)ignoringBrokenPipes;
    // A partial write also counts as a failure.
    return ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Serves one line at a time from pending_, without its newline, reading 512-byte chunks as needed;
// text after the newline waits for the next call. Gives nullopt on timeout, end-of-file, a read
// error or when there is no output pipe.
std::optional<std::string> Process::readLine(Seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (output_ >= 0) {
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd fd{output_, POLLIN, 0};
        // A poll that times out or is interrupted loops back to check the deadline.
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

void Process::closePipes()
{
    // Closing the input gives the child end-of-file; both descriptors are set to -1, so a second
    // call does nothing.
    for (int* fd : {&input_, &output_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void sleepFor(Seconds duration)
{
    std::this_thread::sleep_for(duration);
}

} // namespace e2e
