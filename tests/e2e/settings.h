#pragma once

// How this run of the end-to-end tests was asked for on its command line:
//   e2e_tests [--platform=x11|wayland|windows] [--soak-seconds=N] [--soak-warm-up=N] [Google Test flags]

#include <filesystem>

#include "tests/e2e/desktop.h"

namespace e2e {

struct Settings {
    Platform platform = Platform::X11;
    // Where the scenarios keep their screenshots, recordings and logs: the build's
    // e2e-artifacts, e2e-artifacts-wayland or e2e-artifacts-windows.
    std::filesystem::path artifacts;
    // The soak: its length from the moment the speed is set, and the warm-up after
    // which resident memory must stay flat. The tests run this short form; by hand,
    // --soak-seconds=600 --soak-warm-up=60.
    double soakSeconds = 40;
    double soakWarmUp = 15;
};

const Settings& settings();

} // namespace e2e
