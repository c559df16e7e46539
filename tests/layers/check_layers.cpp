// check-layers ROOT: names on standard error every include under ROOT that crosses
// the layers the wrong way, as file:line: rule: include, and exits 1 when there is
// one; 2 when ROOT has no core.

#include "tests/layers/layers.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: check-layers ROOT\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    if (!std::filesystem::is_directory(root / "core")) {
        std::cerr << "check-layers: " << root.string() << " has no core/ folder\n";
        return 2;
    }
    try {
        const auto findings = lumvexor::layers::checkLayers(root);
        for (const auto& finding : findings) {
            std::cerr << lumvexor::layers::format(finding) << '\n';
        }
        if (!findings.empty()) {
            return 1;
        }
        std::cout << "check-layers: read " << lumvexor::layers::sourceFiles(root).size()
                  << " files; every layer includes only what its rules allow\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "check-layers: " << e.what() << '\n';
        return 2;
    }
}
