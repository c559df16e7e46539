// Writes the programs of test_roms.h as ROM image files into a folder, for the tests
// that take them as files (the page's): write-test-roms FOLDER.
#include <cstdio>
#include <filesystem>

#include "tests/support/rom_bytes.h"
#include "tests/support/test_roms.h"

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 2) {
        std::fprintf(stderr, "usage: write-test-roms FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = arguments[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!lumvexor::test::writeBytes(folder / "key-writer.ch8", lumvexor::test::keyWriter())) {
        std::fprintf(stderr, "write-test-roms: %s could not be written\n", (folder / "key-writer.ch8").c_str());
        return 1;
    }
    return 0;
}
