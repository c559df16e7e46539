/*
 * Reads and writes the runner's files and words their problems. Every name in a message goes
 * through escaped, so a message about any name stays one line. An input is checked with stat
 * before it is opened, then read up to a size limit. An output goes through openOutputFile, then
 * lines placed with lineStart and commitLine, or whole blocks through writeBytes, then
 * closeOutputFile, which flushes, closes and turns the first failed write into one problem line.
 * writeWholeFile runs that sequence for a single block.
 */
#include "runner/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "runner/command_line.h"

namespace headless_runner {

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
            // Backslash and quote are escaped so a quote inside a quoted name cannot end the
            // quotes early.
            text += std::string("\\") + c;
        } else if (byte < 0x20 || byte == 0x7F) {
            constexpr char Hex[] = "0123456789ABCDEF";
            // Two hex digits of the byte: 0x1B gives Hex[1] and Hex[11], so "\x1B".
            text += std::string("\\x") + Hex[byte >> 4] + Hex[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

std::string cannotWrite(const std::string& path, int error)
{
    return "cannot write " + quotedName(path) + ": " + std::strerror(error);
}

} // namespace

bool hasEnding(std::string_view name, std::string_view ending)
{
    // Compares the last ending.size() characters without regard to case: "game.CH8" against ".ch8"
    // compares ".CH8" with ".ch8" and matches. A name shorter than the ending is false before any
    // comparison.
    return name.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - static_cast<long>(ending.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

std::string quotedName(const std::string& path)
{
    return "'" + escaped(path) + "'";
}

std::string shownName(const std::string& path)
{
    // Bare only when escaping changes nothing and there is no space, quote or backslash: "rom.ch8"
    // stays as is, "my rom.ch8" becomes "'my rom.ch8'", and an empty name becomes "''".
    const bool plain = !path.empty() && path.find_first_of(" \"'\\") == std::string::npos &&
                       escaped(path) == path;
    return plain ? path : quotedName(path);
}

std::optional<std::string> whyUnreadable(const std::string& path)
{
    struct stat status {};
    // stat comes first, so a FIFO or a device is refused without being opened; the fopen below
    // only tests that a regular file may be read.
    if (::stat(path.c_str(), &status) != 0) {
        return std::strerror(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return std::strerror(EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        return "not a regular file";
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::strerror(errno);
    }
    std::fclose(file);
    return std::nullopt;
}

bool readInputFile(const std::string& path, std::size_t maxSize, std::string& bytes,
                   std::string& problem)
{
    if (const auto why = whyUnreadable(path)) {
        problem = shownName(path) + ": " + *why;
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        problem = shownName(path) + ": " + std::strerror(errno);
        return false;
    }
    // One byte more than allowed is asked for, so a file of exactly maxSize bytes passes and a
    // larger one ends up at maxSize + 1.
    bytes.resize(maxSize + 1);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        problem = shownName(path) + ": " + std::strerror(EIO);
        return false;
    }
    if (bytes.size() > maxSize) {
        problem = shownName(path) + ": more than " + std::to_string(maxSize) + " bytes";
        return false;
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    const bool firstExists = ::stat(a.c_str(), &first) == 0;
    const bool secondExists = ::stat(b.c_str(), &second) == 0;
    if (firstExists && secondExists) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    if (firstExists || secondExists) {
        return false;
    }
    // Neither name exists yet: both are made absolute and canonical through their existing
    // parents, so "out/a.txt" and "out/../out/a.txt" compare equal. An error still set after both
    // gives false.
    std::error_code error;
    const auto canonical = [&error](const std::string& path) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    };
    const auto canonicalA = canonical(a);
    const auto canonicalB = canonical(b);
    return !error && canonicalA == canonicalB;
}

bool openOutputFile(OutputFile& output, const std::string& path, std::string& problem)
{
    output.path = path;
    output.used = 0;
    output.error = 0;
    // Standard output is not owned, so closeOutputFile flushes it but never closes it.
    if (path == StandardOutputName) {
        output.file = stdout;
        output.ownsFile = false;
        return true;
    }
    output.file = std::fopen(path.c_str(), "wb");
    output.ownsFile = output.file != nullptr;
    if (output.file == nullptr) {
        problem = cannotWrite(path, errno);
        return false;
    }
    return true;
}

namespace {

void writeBytes(OutputFile& output, const char* bytes, std::size_t size)
{
    // errno is cleared so that a short write which sets none is reported as EIO. Only the first
    // failure is kept; later writes are still attempted.
    errno = 0;
    if (size > 0 && output.file != nullptr && std::fwrite(bytes, 1, size, output.file) != size &&
        output.error == 0) {
        output.error = errno != 0 ? errno : EIO;
    }
}

} // namespace

void flushOutputFile(OutputFile& output)
{
    writeBytes(output, output.buffer.data(), output.used);
    output.used = 0;
}

bool closeOutputFile(OutputFile& output, std::string& problem)
{
    if (output.file == nullptr) {
        return true;
    }
    flushOutputFile(output);
    errno = 0;
    if (std::fflush(output.file) != 0 && output.error == 0) {
        output.error = errno != 0 ? errno : EIO;
    }
    if (output.ownsFile && std::fclose(output.file) != 0 && output.error == 0) {
        output.error = errno != 0 ? errno : EIO;
    }
    output.file = nullptr;
    if (output.error != 0) {
        problem = output.path == StandardOutputName
                      ? std::string("cannot write standard output: ") + std::strerror(output.error)
                      : cannotWrite(output.path, output.error);
        return false;
    }
    return true;
}

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& problem)
{
    // The OutputFile holds a buffer of over 64 KiB, so it is allocated rather than put on the
    // stack. The bytes skip that buffer and go straight to writeBytes.
    const auto output = std::make_unique<OutputFile>();
    if (!openOutputFile(*output, path, problem)) {
        return false;
    }
    writeBytes(*output, bytes.data(), bytes.size());
    return closeOutputFile(*output, problem);
}

} // namespace headless_runner
