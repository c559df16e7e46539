// One desktop for the whole run, X11, Wayland or Windows; every scenario starts its
// own emulator on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "tests/e2e/settings.h"

#ifndef LUMVEXOR_E2E_ARTIFACTS
#error "LUMVEXOR_E2E_ARTIFACTS must name the folder for the scenarios' files"
#endif

namespace e2e {

// Filled from the command line by readSettings and completed in main; everything else reads it
// through settings().
Settings given;

namespace {

// The value of --name=value, if the argument is that option.
const char* option(const char* argument, const char* name)
{
    // Matches only when '=' follows the name directly: "--soak-seconds=5" with the name
    // "--soak-seconds" yields "5", while "--soak-seconds" alone or "--soak-secondsX=5" yields
    // null.
    const std::size_t length = std::strlen(name);
    return std::strncmp(argument, name, length) == 0 && argument[length] == '=' ? argument + length + 1 : nullptr;
}

bool readSettings(int argc, char** argv)
{
    // InitGoogleTest has already removed the Google Test flags from argv, so every argument left
    // here has to be one of these three options.
    for (int i = 1; i < argc; ++i) {
        try {
            if (const char* value = option(argv[i], "--platform")) {
                if (std::strcmp(value, "x11") == 0) {
                    given.platform = Platform::X11;
                } else if (std::strcmp(value, "wayland") == 0) {
                    given.platform = Platform::Wayland;
                } else if (std::strcmp(value, "windows") == 0) {
                    given.platform = Platform::Windows;
                } else {
                    throw std::invalid_argument(value);
                }
            } else if (const char* seconds = option(argv[i], "--soak-seconds")) {
                // std::stod throws for text that is not a number or is out of range; the handler
                // below treats that like an unknown option.
                given.soakSeconds = std::stod(seconds);
            } else if (const char* warmUp = option(argv[i], "--soak-warm-up")) {
                given.soakWarmUp = std::stod(warmUp);
            } else {
                throw std::invalid_argument(argv[i]);
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "e2e_tests: unknown argument '%s'\nusage: e2e_tests [--platform=x11|wayland|windows] "
                                 "[--soak-seconds=N] [--soak-warm-up=N] [Google Test flags]\n",
                         argv[i]);
            return false;
        }
    }
    return true;
}

} // namespace

const Settings& settings()
{
    return given;
}

} // namespace e2e

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!e2e::readSettings(argc, argv)) {
        // Exit code 2 for bad arguments, 1 when the desktop fails to start, otherwise the Google
        // Test result.
        return 2;
    }
    // The suffix is chosen by the platform's integer value; the empty first entry leaves that
    // platform's artifacts folder exactly as named by LUMVEXOR_E2E_ARTIFACTS.
    const char* const suffixes[] = {"", "-wayland", "-windows"};
    e2e::given.artifacts = std::string(LUMVEXOR_E2E_ARTIFACTS) + suffixes[static_cast<int>(e2e::given.platform)];
    const std::filesystem::path& artifacts = e2e::given.artifacts;
    try {
        // The desktop is started once, before any scenario; if it fails, no test runs at all.
        e2e::startDesktop(e2e::settings().platform, artifacts);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "The desktop for the end-to-end tests could not be started: %s\n", failure.what());
        return 1;
    }
    std::printf("[ desktop  ] %s\n", e2e::desktop().description().c_str());
    const int result = RUN_ALL_TESTS();
    // The desktop is stopped whatever the result, and before its log files are removed.
    e2e::stopDesktop();
    if (result == 0) {
        // The desktop's logs are kept only for a failing run.
        std::error_code ignored;
        std::filesystem::remove(artifacts / "desktop.log", ignored);
        std::filesystem::remove(artifacts / "compositor.log", ignored);
        // The error_code form never throws; removal fails quietly while any scenario's files
        // remain, so those are kept.
        std::filesystem::remove(artifacts, ignored); // only when empty
    }
    return result;
}
