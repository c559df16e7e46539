/*
 * Starts child programs for tests and talks to them with POSIX calls. Launch prepares the argument
 * and environment arrays, the program path and, when a user is given, an open program descriptor
 * before fork. That leaves the child only system calls and exec. runProgram runs a program to its
 * end within a deadline, capturing standard output and either capturing or logging standard error,
 * and kills the child's process group on timeout. Process keeps a child running with optional
 * pipes for exchanging lines, and its stop closes the pipes, waits, then escalates to SIGTERM and
 * SIGKILL. checkAsUser runs a check in a forked child under another user.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <thread>

// The current environment, read by inheritedEnvironment.
extern char** environ;

namespace lumvexor::test {

namespace {

using Clock = std::chrono::steady_clock;

// A name with a slash is returned as given. Otherwise each PATH folder is tried in turn for an
// executable file, and "/usr/bin:/bin" is used when PATH is unset.
std::optional<std::filesystem::path> findProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos) {
        return program;
    }
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool becomeUser(const User& user)
{
    // Groups and gid are changed before uid, because once the uid is given up the process may no
    // longer change them.
    return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
}

// Everything the child needs to start the program, made before the fork: between
// fork and exec the child only makes system calls.
class Launch {
public:
    Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::filesystem::path& cwd,
           const std::optional<User>& user)
        : argv_(argv), env_(env.empty() ? inheritedEnvironment() : env), cwd_(cwd), user_(user)
    {
        // When the program is not found, argv_[0] is kept as the path, so the exec fails and the
        // child exits 127.
        path_ = argv_.empty() ? std::string() : findProgram(argv_[0]).value_or(argv_[0]).string();
        // A user given up for may have no access to the folders on the program's
        // path: it is opened while the test is still itself.
        if (user_) {
            programFd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        }
        // These point into the strings of argv_ and env_, so they stay valid only as long as this
        // Launch lives; copying is deleted for that reason.
        args_ = pointers(argv_);
        envp_ = pointers(env_);
    }
    ~Launch()
    {
        if (programFd_ >= 0) {
            ::close(programFd_);
        }
    }
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    // In the child: the three standard streams (`in` below zero: nothing), the folder,
    // the user, then the program.
    [[noreturn]] void exec(int in, int out, int err) const
    {
        ::setpgid(0, 0);
        // setpgid makes the child the leader of its own group, so runProgram can kill it together
        // with its descendants. Without an input, /dev/null gives a program that reads standard
        // input an immediate end.
        if (in < 0) {
            in = ::open("/dev/null", O_RDONLY);
        }
        // Each failing step has its own exit code: 127 for the streams or the exec, 126 for the
        // folder, 125 for the user.
        if (::dup2(in, 0) != 0 || ::dup2(out, 1) != 1 || ::dup2(err, 2) != 2) {
            ::_exit(127);
        }
        if (!cwd_.empty() && ::chdir(cwd_.c_str()) != 0) {
            ::_exit(126);
        }
        // The descriptor was opened before the user changed. Its O_CLOEXEC flag closes it in the
        // new program.
        if (user_) {
            if (!becomeUser(*user_)) {
                ::_exit(125);
            }
            ::fexecve(programFd_, args_.data(), envp_.data());
        } else {
            ::execve(path_.c_str(), args_.data(), envp_.data());
        }
        ::_exit(127);
    }

private:
    // exec calls need arrays ending in a null pointer.
    static std::vector<char*> pointers(const std::vector<std::string>& strings)
    {
        std::vector<char*> result;
        for (const std::string& s : strings) {
            result.push_back(const_cast<char*>(s.c_str()));
        }
        result.push_back(nullptr);
        return result;
    }

    std::vector<std::string> argv_;
    std::vector<std::string> env_;
    std::filesystem::path cwd_;
    std::optional<User> user_;
    std::string path_;
    int programFd_ = -1;
    std::vector<char*> args_;
    std::vector<char*> envp_;
};

// An empty name sends the stream to /dev/null; otherwise the file is appended to, being created
// with mode 0644 if absent. O_CLOEXEC means only the dup2 copies reach the exec'd program.
int openLog(const std::filesystem::path& file)
{
    if (file.empty()) {
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// Setting the descriptor to -1 makes a second call do nothing.
void closeIfOpen(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void closeIfOpen(std::array<int, 2>& fds)
{
    closeIfOpen(fds[0]);
    closeIfOpen(fds[1]);
}

// The wait status once the process ended within timeout, with what it used.
std::optional<int> waitStatus(pid_t pid, Seconds timeout, rusage* usage = nullptr)
{
    const auto deadline = Clock::now() + timeout;
    while (true) {
        int status = 0;
        // WNOHANG with 2 ms sleeps stands in for a timeout that wait4 lacks. An error, such as no
        // such child, ends the wait at once with no status.
        const pid_t done = ::wait4(pid, &status, WNOHANG, usage);
        if (done == pid) {
            return status;
        }
        if (done < 0 || Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

std::optional<User> nobody()
{
    // No status when the system has no such account.
    const passwd* entry = ::getpwnam("nobody");
    if (entry == nullptr) {
        return std::nullopt;
    }
    return User{entry->pw_uid, entry->pw_gid};
}

bool checkAsUser(const User& user, const std::function<bool()>& check)
{
    // The check runs only after the user switch succeeds, and only in the child, so this process
    // keeps its own ids. _exit skips the exit handlers of the copied test process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(becomeUser(user) && check() ? 0 : 1);
    }
    if (child < 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

CommandResult runProgram(const std::vector<std::string>& argv, const RunOptions& options)
{
    CommandResult result;
    const Launch launch(argv, options.environment, options.folder, options.user);
    // With no error log, standard error is captured into result.errors through a second pipe.
    // Otherwise it is appended to the file and only one pipe is made.
    const bool captureErrors = options.errorLog.empty();
    // The read ends of standard output and, unless it is logged, standard error.
    std::array<int, 2> readEnds = {-1, -1};
    std::array<int, 2> writeEnds = {-1, -1};
    for (std::size_t i = 0; i < (captureErrors ? 2u : 1u); ++i) {
        int fds[2];
        // On a pipe failure every descriptor made so far is closed and a default result is
        // returned.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            closeIfOpen(readEnds);
            closeIfOpen(writeEnds);
            return result;
        }
        readEnds[i] = fds[0];
        writeEnds[i] = fds[1];
    }
    if (!captureErrors) {
        writeEnds[1] = openLog(options.errorLog);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        launch.exec(-1, writeEnds[0], writeEnds[1]);
    }
    // The parent must drop its write ends, or read would never return 0 and the loop would run to
    // the deadline.
    closeIfOpen(writeEnds);
    if (pid < 0) {
        closeIfOpen(readEnds);
        return result;
    }

    std::array<std::string*, 2> texts = {&result.output, &result.errors};
    const auto deadline = Clock::now() + options.timeout;
    // A closed end is -1, which poll ignores; the loop ends when both ends are closed or the
    // deadline passes.
    while ((readEnds[0] >= 0 || readEnds[1] >= 0) && Clock::now() < deadline) {
        std::array<pollfd, 2> fds = {pollfd{readEnds[0], POLLIN, 0}, pollfd{readEnds[1], POLLIN, 0}};
        // A 20 ms poll timeout lets the deadline be checked even when the child writes nothing.
        if (::poll(fds.data(), fds.size(), 20) <= 0) {
            continue;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(readEnds[i], buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                // A read of 0 or an error, which is also how a hang-up shows, closes that end.
                closeIfOpen(readEnds[i]);
            }
        }
    }
    closeIfOpen(readEnds);

    rusage usage{};
    const auto remaining = std::chrono::duration_cast<Seconds>(deadline - Clock::now());
    // At least 0.05 s is allowed, so a child that closed its output just before the deadline can
    // still be reaped.
    std::optional<int> status = waitStatus(pid, remaining > Seconds(0.05) ? remaining : Seconds(0.05), &usage);
    if (!status) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        waitStatus(pid, Seconds(2), &usage);
        result.timedOut = true;
        result.maxResidentKiB = usage.ru_maxrss;
        return result;
    }
    // A death by signal is reported as 128 plus the signal number: SIGKILL, 9, gives 137.
    result.exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    result.maxResidentKiB = usage.ru_maxrss;
    return result;
}

std::vector<std::string> inheritedEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    return env;
}

bool onPath(const std::string& program)
{
    // Only bare names count; a name containing a slash gives false even when the file exists.
    return program.find('/') == std::string::npos && findProgram(program).has_value();
}

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), status_(other.status_), input_(other.input_), output_(other.output_),
      pending_(std::move(other.pending_))
{
    // The source is left with -1 everywhere, so its destructor's stop does nothing.
    other.pid_ = -1;
    other.input_ = -1;
    other.output_ = -1;
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        // The current child is stopped and its pipes closed before the other's are taken.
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
    const Launch launch(argv, env, cwd, options.user);
    int log = openLog(logFile);
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    // Talk needs both pipes. On failure everything opened is closed and a Process with no child is
    // returned.
    if (options.talk && (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)) {
        for (int* fd : {&log, &toChild[0], &toChild[1], &fromChild[0], &fromChild[1]}) {
            closeIfOpen(*fd);
        }
        return process;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Without talk, toChild[0] is -1, so standard input becomes /dev/null and standard output
        // goes to the log. Standard error always goes to the log.
        launch.exec(toChild[0], options.talk ? fromChild[1] : log, log);
    }
    // The parent closes its copies of the child's ends, so EOF reaches each side once the other
    // closes.
    closeIfOpen(log);
    closeIfOpen(toChild[0]);
    closeIfOpen(fromChild[1]);
    process.input_ = toChild[1];
    process.output_ = fromChild[0];
    process.pid_ = pid;
    return process;
}

bool Process::running()
{
    // The status is cached at the first reap, because a child can be reaped only once.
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
    // A status already cached is reused; otherwise this waits up to timeout, and it returns false
    // when the child has not ended by then.
    if (!status_) {
        status_ = waitStatus(pid_, timeout);
    }
    return status_.has_value();
}

void Process::stop()
{
    // Closing the pipes first lets a program that reads its input until the end exit by itself
    // within the short wait.
    closePipes(); // a program that reads its input ends at its end
    if (pid_ < 0 || !running()) {
        return;
    }
    // A brief grace period before SIGTERM, then 2 s for SIGTERM to work before SIGKILL.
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
        return true;
    }();
    (void)ignoringBrokenPipes;
    // SIGPIPE is ignored once per process by the static above, so a write to a reader that has
    // gone fails and send returns false. A partial write also returns false.
    return ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::optional<std::string> Process::readLine(Seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (output_ >= 0) {
        // Bytes after the newline stay in pending_ for the next call, and the line is returned
        // without its newline.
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
        // A timeout or an interrupted poll loops back, so the deadline is checked again.
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) {
            // At end of output or on a read error there is no line, and an unterminated tail stays
            // in pending_.
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

void Process::closePipes()
{
    closeIfOpen(input_);
    closeIfOpen(output_);
}

void sleepFor(Seconds duration)
{
    std::this_thread::sleep_for(duration);
}

} // namespace lumvexor::test
