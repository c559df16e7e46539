/*
 * Stores a file chosen in a browser, or named by an address, in a folder under the last part of
 * its name, and returns the stored path as UTF-8. A name that is empty, "." or "..", or that holds
 * a NUL byte, is stored as "rom" instead. Any earlier file at that path is removed first, so after
 * a call the file holds exactly the bytes given or does not exist.
 */
#include "frontends/web/chosen_files.h"

#include <fstream>
#include <system_error>

namespace toolkit::web {

std::filesystem::path chosenFilePath(const std::filesystem::path& folder, std::string_view name)
{
    // The last part after either separator: a browser gives bare names, an address
    // its whole path.
    const std::size_t slash = name.find_last_of("/\\");
    std::string_view own = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // These names could not be stored as a plain file inside the folder.
    if (own.empty() || own == "." || own == ".." || own.find('\0') != std::string_view::npos) {
        own = "rom";
    }
    // Building from a u8string makes the path read the name's bytes as UTF-8, whatever the locale.
    return folder / std::filesystem::path(std::u8string(own.begin(), own.end()));
}

std::string keepChosenFile(const std::filesystem::path& folder, std::string_view name,
                           std::optional<std::span<const std::uint8_t>> bytes, std::size_t largest)
{
    const std::filesystem::path path = chosenFilePath(folder, name);
    std::error_code error;
    // The error_code overloads keep a failure here from throwing; such a failure shows up later as
    // a missing file.
    std::filesystem::create_directories(folder, error);
    // The old file goes first, so a refused or failed write leaves nothing stale behind.
    std::filesystem::remove(path, error);
    // When there are no bytes, or more than `largest`, no file is written, yet the path is still
    // returned.
    if (bytes && bytes->size() <= largest) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        file.close();
        if (!file) {
            std::filesystem::remove(path, error); // half a file is no file
        }
    }
    // The path is returned whether or not the file was written.
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace toolkit::web
