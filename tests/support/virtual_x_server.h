#pragma once

// A virtual X server (Xvfb) of the test's own, on a display number it picks itself;
// it runs until the object is destroyed. It does not reset when its last client
// leaves, so that one program after another finds it as the first left it.

#include <filesystem>
#include <string>

#include "tests/support/process.h"

namespace lumvexor::test {

class VirtualXServer {
public:
    // A screen of width x height pixels at 24 bits; the server's output goes to log
    // (nowhere when it is empty). Throws with the reason when it has not started
    // within 15 s.
    VirtualXServer(int width, int height, const std::filesystem::path& log = {});

    // The display's name for DISPLAY: ":1".
    const std::string& display() const { return display_; }

private:
    Process server_;
    std::string display_;
};

} // namespace lumvexor::test
