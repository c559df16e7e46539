#include "frontends/runner/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace runner {

namespace {

// Control characters as C escapes, everything else as it stands (letters beyond
// ASCII included).
std::string escaped(const std::string& path)
{
    std::string text;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\\' || c == '\'') {
            text += std::string("\\") + c;
        } else if (byte < 0x20 || byte == 0x7F) {
            constexpr char Hex[] = "0123456789ABCDEF";
            text += std::string("\\x") + Hex[byte >> 4] + Hex[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

// Closes the descriptor when it goes.
struct Descriptor {
    int number = -1;
    ~Descriptor()
    {
        if (number >= 0) {
            ::close(number);
        }
    }
};

} // namespace

std::string quotedName(const std::string& path)
{
    return "'" + escaped(path) + "'";
}

std::string shownName(const std::string& path)
{
    const bool plain = !path.empty() && path.find_first_of(" \"'\\") == std::string::npos && escaped(path) == path;
    return plain ? path : quotedName(path);
}

std::string namedFileText(const NamedFile& file)
{
    return file.role == FileRole::RomImage ? "the ROM image " + shownName(file.path)
                                           : std::string(file.option) + " " + shownName(file.path);
}

std::string systemReason(int error)
{
    char buffer[256];
    // The GNU strerror_r, which may return a text of its own instead of the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

std::optional<std::string> whyUnreadable(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return systemReason(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return systemReason(EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        return "not a regular file";
    }
    if (::access(path.c_str(), R_OK) != 0) {
        return systemReason(errno);
    }
    return std::nullopt;
}

bool readInputFile(const std::string& path, std::size_t maxSize, std::string& bytes, std::string& problem)
{
    if (const auto why = whyUnreadable(path)) {
        problem = shownName(path) + ": " + *why;
        return false;
    }
    // O_NONBLOCK: a FIFO put there since the look above is opened without waiting.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat status {};
    if (file.number < 0 || ::fstat(file.number, &status) != 0) {
        problem = shownName(path) + ": " + systemReason(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = shownName(path) + ": not a regular file";
        return false;
    }
    bytes.resize(maxSize + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.number, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            problem = shownName(path) + ": " + systemReason(errno);
            return false;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    if (bytes.size() > maxSize) {
        problem = shownName(path) + ": more than " + std::to_string(maxSize) + " bytes";
        return false;
    }
    return true;
}

} // namespace runner
