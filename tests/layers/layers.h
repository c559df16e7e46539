#pragma once

// The layers of the house and the includes each may make (docs/house.md): the core,
// the shell, the frontends' common folder and one folder per frontend under
// frontends/, each frontend with its tests in tests/<frontend>/. checkLayers reads
// every source's includes and names each one that crosses the layers the wrong way.

#include <filesystem>
#include <string>
#include <vector>

namespace lumvexor::layers {

// What a finding says, one rule each.
inline constexpr char CoreRule[] = "the core includes outside the core";
inline constexpr char ShellRule[] = "the shell includes outside the core and the shell";
inline constexpr char CommonRule[] =
    "the common folder includes outside the core, itself and the services' headers";
inline constexpr char FrontendRule[] =
    "a frontend includes outside the shell, the core, the common folder and itself";
inline constexpr char OtherFrontendRule[] = "a frontend includes another frontend";
inline constexpr char StrangerRule[] = "a frontend is included from outside it and its tests";
inline constexpr char LibraryRule[] =
    "the core, the shell or the common folder includes more than the standard library";

struct Finding {
    std::string file; // relative to the root, with '/'
    int line;
    std::string rule;
    std::string include; // as written, without its quotes or brackets
    bool operator==(const Finding&) const = default;
};

// The *.h and *.cpp files under `root`, but for those in .git, build*,
// node_modules and hidden folders.
std::vector<std::filesystem::path> sourceFiles(const std::filesystem::path& root);
// Every include of those files that breaks a rule, by file then line.
std::vector<Finding> checkLayers(const std::filesystem::path& root);
// "file:line: rule: include"
std::string format(const Finding& finding);

} // namespace lumvexor::layers
