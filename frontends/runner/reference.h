#pragma once

// The manual page's list of options and exit statuses, and the runner guide's tables of
// both, made from the declarations of runner/option_table.cpp and
// runner/statuses.cpp. Each lies in its file between two marker lines and is made
// anew there by runner-reference; a test finds each whole, as made.
//
// The descriptions are written in a small markup: `code` for what is typed as it
// stands (options, file names, instructions), *WORD* for what stands for a value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

struct ReferenceSection {
    std::string begin; // the marker lines around it
    std::string end;
    std::string text;  // what lies between them, each line ending in a newline
};

std::vector<ReferenceSection> manualPageSections();
std::vector<ReferenceSection> guideSections();

// `document` with each section's text between its markers; nothing, with the
// problem, when a marker is not found.
std::optional<std::string> withSections(const std::string& document, const std::vector<ReferenceSection>& sections,
                                        std::string& problem);

} // namespace runner
