/*
 * Writes small source trees into a scratch folder, runs checkLayers over them and compares its
 * findings with the expected ones, which are ordered by file then line. The house tree breaks each
 * rule once, beside includes that every rule allows. The smaller trees check three things: how
 * frontends are found, where a "../" include is placed, and which angle-bracket headers count as
 * the standard library.
 */
#include "tests/layers/layers.h"

#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <utility>

namespace lumvexor::layers {

// Declared beside Finding, so googletest finds it by argument-dependent lookup and prints a
// mismatch in the checker's own "file:line: rule: include" form.
void PrintTo(const Finding& finding, std::ostream* out) { *out << format(finding); }

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>; // path, contents

std::vector<Finding> findingsIn(const Rows& rows)
{
    // checkLayers runs while scratch is still in scope, so the tree exists while it is read.
    const test::ScratchFolder scratch("lumvexor-layers");
    for (const auto& [path, contents] : rows) {
        std::filesystem::create_directories((scratch.path() / path).parent_path());
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before checkLayers opens the file.
        std::ofstream(scratch.path() / path) << contents;
    }
    return checkLayers(scratch.path());
}

// A small house in which each rule is broken once, beside includes that every rule
// allows: the core's standard headers, headers beside the file and generated ones,
// the services' headers from the common folder, a frontend's tests including it, a
// frontend including the layers below, and forbidden includes in comments.
const Rows house = {
    {"core/machine_services.h", "#pragma once\n#include <cstdint>\n"},
    {"core/timers.h", "#pragma once\n// #include \"shell/shell.h\"\n/* #include <QString>\n"
                      "#include \"frontends/qt/screen.h\" */\n#include <string_view>\n"},
    // Beside the file, then inside #if: a frontend from the core is the core's rule alone.
    {"core/execution.cpp", "#include \"core/timers.h\"\n#include \"timers.h\"\n#if 0\n"
                           "  #  include   \"frontends/qt/screen.h\"\n#endif\n"},
    {"shell/desktop_services.h", "#pragma once\n#include \"core/machine_services.h\"\n"},
    {"shell/shell.h",
     "#pragma once\n#include \"shell/desktop_services.h\"\n#include \"frontends/common/drawing.h\"\n"},
    // A "/*" in a string starts no comment.
    {"shell/main_loop.cpp", "const char* s = \"/*\";\n#include \"shell/shell.h\"\n#include <QString>\n"},
    {"frontends/common/drawing.h",
     "#pragma once\n#include \"core/machine_services.h\"\n#include \"shell/desktop_services.h\"\n"
     "#include \"frame_pace.h\"\n#include \"shell/shell.h\"\n"},
    {"frontends/common/frame_pace.h", "#pragma once\n#include <chrono>\n"},
    {"frontends/qt/screen.h",
     "#pragma once\n#include <QtCore/qglobal.h>\n#include \"frontends/common/drawing.h\"\n"
     "#include \"shell/shell.h\"\n#include \"core/timers.h\"\n"},
    // Its own header, a generated one, then its tests' folder, which is not its own.
    {"frontends/qt/screen.cpp",
     "#include \"screen.h\"\n#include \"screen.moc\"\n#include \"tests/qt/qt_test_support.h\"\n"},
    {"frontends/web/main.cpp", "#include <emscripten/emscripten.h>\n#include \"frontends/qt/screen.h\"\n"},
    {"tests/qt/qt_test_support.h", "#pragma once\n#include \"frontends/qt/screen.h\"\n"},
    {"tests/qt/screen_test.cpp", "#include \"qt_test_support.h\"\n#include \"tests/support/scratch_folder.h\"\n"},
    {"tests/e2e/run_test.cpp", "#include \"shell/shell.h\"\n#include \"frontends/common/drawing.h\"\n"
                               "#include \"frontends/web/keyboard.h\"\n"},
    // Not read: builds, packages, hidden folders, other files.
    {"build-debug/moc_screen.cpp", "#include \"frontends/qt/screen.h\"\n"},
    {"tests/web/node_modules/x/x.h", "#include \"frontends/qt/screen.h\"\n"},
    {".cache/x.h", "#include \"frontends/qt/screen.h\"\n"},
    {"core/notes.txt", "#include \"shell/shell.h\"\n"},
};

TEST(Layers, EachRuleBrokenOnceIsFoundOnceAndNothingElse)
{
    // The #if 0 include is still found, since lines are read and not preprocessed, but only under
    // CoreRule, the first rule it breaks. The web frontend's include of qt shows only under
    // OtherFrontendRule. frontends/web/keyboard.h is never written, but it counts because its top
    // folder exists, while "screen.moc" reaches nothing and is skipped.
    const std::vector<Finding> expected = {
        {"core/execution.cpp", 4, CoreRule, "frontends/qt/screen.h"},
        {"frontends/common/drawing.h", 5, CommonRule, "shell/shell.h"},
        {"frontends/qt/screen.cpp", 3, FrontendRule, "tests/qt/qt_test_support.h"},
        {"frontends/web/main.cpp", 2, OtherFrontendRule, "frontends/qt/screen.h"},
        {"shell/main_loop.cpp", 3, LibraryRule, "QString"},
        {"shell/shell.h", 3, ShellRule, "frontends/common/drawing.h"},
        {"tests/e2e/run_test.cpp", 3, StrangerRule, "frontends/web/keyboard.h"},
    };
    EXPECT_EQ(findingsIn(house), expected);
}

TEST(Layers, AFrontendIsEveryFolderUnderFrontends)
{
    const Rows rows = {
        {"core/machine.h", "#pragma once\n"},
        {"frontends/qt/screen.h", "#pragma once\n"},
        {"frontends/sdl/window.cpp", "#include \"core/machine.h\"\n#include \"frontends/qt/screen.h\"\n"},
        {"tests/sdl/window_test.cpp", "#include \"frontends/sdl/window.h\"\n"},
        {"tests/e2e/window_test.cpp", "#include \"frontends/sdl/window.h\"\n"},
    };
    // sdl is a frontend only because its folder exists, so its own tests may include
    // frontends/sdl/window.h, which is never written, while tests/e2e may not.
    const std::vector<Finding> expected = {
        {"frontends/sdl/window.cpp", 2, OtherFrontendRule, "frontends/qt/screen.h"},
        {"tests/e2e/window_test.cpp", 1, StrangerRule, "frontends/sdl/window.h"},
    };
    EXPECT_EQ(findingsIn(rows), expected);
}

TEST(Layers, AHeaderReachedThroughParentFoldersCountsWhereItLies)
{
    const Rows rows = {
        {"frontends/qt/screen.h", "#pragma once\n"},
        {"frontends/qt/x11/retraces.cpp", "#include \"../screen.h\"\n"},
        {"tests/e2e/window_test.cpp", "#include \"../../frontends/qt/screen.h\"\n"},
    };
    // From frontends/qt/x11, "../screen.h" resolves to frontends/qt/screen.h in the same frontend
    // and is allowed. The e2e include reaches the same header but is reported, with the include as
    // written.
    const std::vector<Finding> expected = {
        {"tests/e2e/window_test.cpp", 1, StrangerRule, "../../frontends/qt/screen.h"},
    };
    EXPECT_EQ(findingsIn(rows), expected);
}

TEST(Layers, BelowTheFrontendsAngleBracketsHoldOnlyTheStandardLibrary)
{
    const std::vector<std::pair<std::string, bool>> headers = {// name, of the standard library
        {"cstdint", true}, {"string_view", true}, {"QString", false}, {"QtCore/qglobal.h", false},
        {"xcb/xcb.h", false}, {"emscripten/emscripten.h", false}, {"windows.h", false}};
    std::string includes;
    for (const auto& [name, standard] : headers) {
        includes += "#include <" + name + ">\n";
    }
    Rows rows;
    std::vector<Finding> expected;
    for (const std::string file : {"core/a.h", "frontends/common/a.h", "frontends/qt/a.h", "shell/a.h"}) {
        rows.emplace_back(file, includes);
        for (std::size_t i = 0; i < headers.size(); ++i) {
            // Only cstdint and string_view match the lowercase-and-underscore form; a capital, '/'
            // or '.' makes a library header. frontends/qt may include any of them, the files are
            // already in path order as checkLayers sorts, and the i-th include is on line i + 1.
            if (!headers[i].second && !file.starts_with("frontends/qt/")) {
                expected.push_back({file, static_cast<int>(i) + 1, LibraryRule, headers[i].first});
            }
        }
    }
    EXPECT_EQ(findingsIn(rows), expected);
}

} // namespace
} // namespace lumvexor::layers
