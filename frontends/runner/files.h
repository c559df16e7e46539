#pragma once

// The files the runner reads, and how messages name files: problems told with the
// file's name and the system's reason.

#include <cstddef>
#include <optional>
#include <string>

#include "frontends/runner/options.h"

namespace runner {

// A file name as a message shows it after "lumvexor-headless: ": bare, or quoted
// when it is empty or holds spaces, quotes or control characters, which are
// written as escapes, so that a message stays one line.
std::string shownName(const std::string& path);
// Always quoted, for a name inside a sentence.
std::string quotedName(const std::string& path);

// "--screen seven.txt": the option and the file's name, as messages show them.
std::string namedFileText(const NamedFile& file);

// The system's reason for an error number ("No such file or directory"), from any thread.
std::string systemReason(int error);

// Why `path` cannot be read as a regular file, in the system's words, or nothing
// when it can. A FIFO or a device is not opened, which could wait for good.
std::optional<std::string> whyUnreadable(const std::string& path);

// At most `maxSize` bytes of a regular file. False, with the problem in one line
// that names the file, when it cannot be read or is larger.
bool readInputFile(const std::string& path, std::size_t maxSize, std::string& bytes, std::string& problem);

} // namespace runner
