#pragma once

// The pictures a run was asked for, once it has ended: each --screen written, each
// --expect-screen compared, and --diff drawn for the first that differs.

#include <string>
#include <vector>

#include "runner/command_line.h"
#include "runner/run.h"
#include "runner/screen.h"
#include "runner/verdict.h"

namespace headless_runner {

// One --expect-screen, as it went.
struct PictureCheck {
    PictureFile file;
    bool reached = false;  // the run came to its moment
    bool readable = false; // the file holds a picture
    Comparison comparison; // when both
    std::string line;      // what went wrong, when anything did
};

// `end` is the screen as the run left it.
void writeScreens(const Options& options, const RunResult& result, const Screen& end, Verdict& verdict);

std::vector<PictureCheck> checkExpectedScreens(const Options& options, const RunResult& result,
                                               const Screen& end, Verdict& verdict);

} // namespace headless_runner
