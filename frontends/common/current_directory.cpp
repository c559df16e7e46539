// The current directory, where the file requester's games folder is looked for.
#include <filesystem>
#include <string>
#include <system_error>

#include "shell/desktop_services.h"

namespace toolkit {

std::string currentDirectory()
{
    // As UTF-8, the encoding of every path the shell hands on: on Windows from the
    // system's UTF-16, elsewhere the bytes as they are.
    std::error_code error;
    const std::u8string units = std::filesystem::current_path(error).u8string();
    std::string path(units.begin(), units.end());
    constexpr char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    if (path.empty() || path.back() != separator) {
        path += separator;
    }
    return path;
}

} // namespace toolkit
