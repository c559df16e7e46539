/*
 * Prints each line at once and keeps in Verdict the gravest status so far with its line; rank
 * orders the statuses apart from their exit numbers.
 */
#include "runner/verdict.h"

#include <cstdio>

namespace headless_runner {

namespace {

// Gravest first.
int rank(ExitStatus status)
{
    switch (status) {
    case UsageError: return 5;
    case Failure: return 4;
    case StrictStop: return 3;
    case NoHalt: return 2;
    case PictureDiffers: return 1;
    case Success: return 0;
    }
    return 0;
}

} // namespace

void say(const std::string& line)
{
    std::fprintf(stderr, "lumvexor-headless: %s\n", line.c_str());
}

void Verdict::add(ExitStatus problem, const std::string& line)
{
    say(line);
    // Strictly graver only: among equally grave lines the first stays in why.
    if (rank(problem) > rank(status)) {
        status = problem;
        why = line;
    }
}

} // namespace headless_runner
