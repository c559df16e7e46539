/*
 * Keeps the exit statuses in one table, gravest first, and decides which of two problems wins by
 * their places in it. Verdict relies on that to keep the gravest status and the first line that
 * gave it, while every line is written whole to its descriptor through writeAll.
 */
#include "frontends/runner/statuses.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace runner {

namespace {

// The descriptions use the markup of runner/reference.h: `code`, *METAVARIABLE*.
constexpr std::array<StatusRow, 7> Statuses = {{
    {UsageError, "usage error",
     "The command line or a suite file is wrong, or an output would be written over an input or "
     "another output: nothing runs, and only the report is written. A hold whose ends count "
     "different units and turn out to come in the wrong order ends the run where that shows."},
    {Failure, "a file could not be read or written",
     "The ROM image, an expected picture or an expected state cannot be read or holds no such "
     "thing, or an output cannot be written. All of these are found before the first step, but for "
     "an output that fails while it is written (on a full disk, say)."},
    {StrictStop, "--strict, and the machine met what it cannot do",
     "`--strict` met an instruction that matches none of this machine's, a call on a full stack or "
     "a return on an empty one, or a ROM image longer than what loads."},
    {TimedOut, "--timeout ended the run",
     "`--timeout` ended the run: every output and the report are written as the run stood."},
    {NoHalt, "no halt within the bound",
     "`--until-halt`, and the steps or frames ran out before the program halted, exited or "
     "waited for a key."},
    {Differs, "a picture, state or memory differs",
     "A picture, the state or memory differs from what was expected, or the run ended before "
     "the moment of one of them."},
    {Success, "success",
     "The run ended as asked: with a halt and the expected pictures, state and memory where "
     "these were asked for."},
}};

// The place of a status in the table, gravest at 0: UsageError is 0, Failure 1, and so on down to
// Success at 6.
std::size_t rankOf(ExitStatus status)
{
    return static_cast<std::size_t>(std::ranges::find(Statuses, status, &StatusRow::status) - Statuses.begin());
}

} // namespace

std::span<const StatusRow> statusTable()
{
    return Statuses;
}

ExitStatus graver(ExitStatus a, ExitStatus b)
{
    // The lower place wins, and on a tie b is returned: graver(Differs, Failure) compares 5 with 1
    // and gives Failure.
    return rankOf(a) < rankOf(b) ? a : b;
}

bool writeAll(int descriptor, std::string_view bytes)
{
    // Loops because write may take only part of the bytes; each pass drops what was written.
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        // A write interrupted by a signal before writing anything is tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write of zero bytes sets no errno, so EIO is set for the caller to report.
            errno = written == 0 ? EIO : errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void say(int descriptor, const std::string& line)
{
    // Whether the write succeeded is not passed back to the caller.
    writeAll(descriptor, "lumvexor-headless: " + line + "\n");
}

void Verdict::say(const std::string& line)
{
    // Every line is kept, whether printed or not.
    lines.push_back(line);
    if (descriptor >= 0) {
        runner::say(descriptor, line);
    }
}

void Verdict::add(ExitStatus problem, const std::string& line)
{
    say(line);
    // Only a strictly graver problem takes over, so why stays the first line of the gravest
    // status, and a Success line changes nothing.
    if (graver(problem, status) != status) {
        status = problem;
        why = line;
    }
}

} // namespace runner
