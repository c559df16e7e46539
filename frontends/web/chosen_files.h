#pragma once

// The files that the page hands over (chosen in its file chooser, dropped on it, or
// fetched from ?rom=ADDRESS), kept in the module's file system so that the machine
// reads them by path as on the desktop, and a restart instruction reads them again.
// Plain C++, apart from the page, so that it is tried on its own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace toolkit::web {

// Where a file of that name goes: in `folder`, by its own name, any folder part cut
// off; a name that would name no file there ("", ".", "..") becomes "rom".
std::filesystem::path chosenFilePath(const std::filesystem::path& folder, std::string_view name);

// Keeps the bytes at the file's path, over whatever that name held before, and gives
// the path as UTF-8. A file that the page could not take whole (no bytes) and one
// larger than `largest` bytes are not kept: the path then names nothing, so loading
// it meets a file that cannot be opened, with that message. An empty file is kept,
// and loads nothing, as on the desktop.
std::string keepChosenFile(const std::filesystem::path& folder, std::string_view name,
                           std::optional<std::span<const std::uint8_t>> bytes, std::size_t largest);

} // namespace toolkit::web
