/*
 * Makes a uniquely named folder with mkdtemp, removes it with everything inside in the destructor,
 * and reads and writes whole files in it by name.
 */
#include "tests/support/scratch_folder.h"

#include "tests/support/rom_bytes.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lumvexor::test {

ScratchFolder::ScratchFolder(const std::string& prefix, const std::filesystem::path& parent)
{
    // mkdtemp replaces the trailing XXXXXX in place, which is why it is given the string's
    // writable buffer.
    std::string pattern =
        ((parent.empty() ? std::filesystem::temp_directory_path() : parent) / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder from " + pattern);
    }
    // The path is stored only after creation succeeded, so a throwing constructor leaves nothing
    // to remove.
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // Errors are ignored so that the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    const std::string path = file(name);
    if (!writeBytes(path, bytes)) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

std::string ScratchFolder::read(const std::string& name) const
{
    return readWholeFile(file(name));
}

std::string readWholeFile(const std::string& path)
{
    // A file that cannot be opened yields no characters, so the result is empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace lumvexor::test
