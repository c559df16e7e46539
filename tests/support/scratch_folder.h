#pragma once

// A folder of the test's own, named from `prefix` and made under `parent` (by
// default the system's temporary folder: TMPDIR, else /tmp), removed with everything
// in it when the test is done. Throws when it cannot be made.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumvexor::test {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "lumvexor-test", const std::filesystem::path& parent = {});
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `name` in the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes the bytes as `name` and returns its path; throws when they did not all
    // reach the file.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // The whole of `name`, empty when it cannot be read.
    std::string read(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// The whole of a file, empty when it cannot be read.
std::string readWholeFile(const std::string& path);

} // namespace lumvexor::test
