// runner-reference: writes the options and exit statuses of lumvexor-headless into
// its manual page and its guide (docs/testing-roms.md), from the one table that
// declares them; with --check, changes nothing and fails where a file no longer holds
// what the table makes (a test runs it so).
//
//   runner-reference [--check] GUIDE MANUAL_PAGE
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/runner/reference.h"

namespace {

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Checks or writes one file; false when it is not as the table makes it, or cannot be.
bool settle(const std::string& path, const std::vector<runner::ReferenceSection>& sections, bool check)
{
    const std::string document = readWhole(path);
    std::string problem;
    const auto made = runner::withSections(document, sections, problem);
    if (!made) {
        std::fprintf(stderr, "runner-reference: %s: %s\n", path.c_str(), problem.c_str());
        return false;
    }
    if (*made == document) {
        return true;
    }
    if (check) {
        std::fprintf(stderr,
                     "runner-reference: %s does not hold the options and exit statuses that runner/option_table.cpp "
                     "and runner/statuses.cpp declare; run runner-reference GUIDE MANUAL_PAGE to write them\n",
                     path.c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << *made;
    if (!out.flush()) {
        std::fprintf(stderr, "runner-reference: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("runner-reference: wrote %s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> words(argv + 1, argv + argc);
    const bool check = !words.empty() && words.front() == "--check";
    if (check) {
        words.erase(words.begin());
    }
    if (words.size() != 2) {
        std::fputs("usage: runner-reference [--check] GUIDE MANUAL_PAGE\n", stderr);
        return 2;
    }
    const bool guide = settle(std::string(words[0]), runner::guideSections(), check);
    const bool page = settle(std::string(words[1]), runner::manualPageSections(), check);
    return guide && page ? 0 : 1;
}
