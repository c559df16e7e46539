#pragma once

// What the tables of options and exit statuses say as text (runner/option_table.cpp,
// runner/statuses.cpp): the usage text, and the manual page's synopsis and lists and
// the runner guide's, each in its file between two marker lines and made anew there
// by runner-reference; a test finds each whole, as made.
//
// The descriptions are written in a small markup: `code` for what is typed as it
// stands (options, file names, instructions), *WORD* for what stands for a value.

#include <string>
#include <vector>

namespace runner {

// The usage text, ending in a newline.
std::string usageText();

struct ReferenceSection {
    std::string begin; // the marker lines around it
    std::string end;
    std::string text; // what lies between them, each line ending in a newline
};

std::vector<ReferenceSection> manualPageSections();
std::vector<ReferenceSection> guideSections();

} // namespace runner
