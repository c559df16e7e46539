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

// Checks or writes one file, each section's text between its marker lines; false
// when it is not as the table makes it, or cannot be.
bool settle(const std::string& path, const std::vector<runner::ReferenceSection>& sections, bool check)
{
    std::ostringstream read;
    read << std::ifstream(path, std::ios::binary).rdbuf();
    const std::string document = read.str();
    std::string made = document;
    for (const runner::ReferenceSection& section : sections) {
        const std::size_t begin = made.find(section.begin + "\n");
        const std::size_t end = begin == std::string::npos ? begin : made.find(section.end + "\n", begin);
        if (end == std::string::npos) {
            std::fprintf(stderr, "runner-reference: %s: no lines '%s' and, after it, '%s'\n", path.c_str(),
                         section.begin.c_str(), section.end.c_str());
            return false;
        }
        const std::size_t from = begin + section.begin.size() + 1;
        made.replace(from, end - from, section.text);
    }
    if (made == document) {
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
    if (!(out << made).flush()) {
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
