#pragma once

// The exit status of a run and the lines on standard error that give it. Every
// line is led by "lumvexor-headless: " and printed as soon as it is known.

#include <string>

namespace headless_runner {

// The statuses. When several apply the gravest wins: a file that cannot be opened,
// read or written; a strict stop, then no halt (the program never reached its end,
// so its picture says little); then a picture that differs or never came.
enum ExitStatus {
    Success = 0,
    Failure = 1,
    UsageError = 2,
    PictureDiffers = 3,
    NoHalt = 4,
    StrictStop = 5,
};

// Prints one line on standard error.
void say(const std::string& line);

struct Verdict {
    ExitStatus status = Success;
    std::string why; // the line that gave the status, without the leader

    // Prints the line; the status becomes `problem` where that is graver.
    void add(ExitStatus problem, const std::string& line);
};

} // namespace headless_runner
