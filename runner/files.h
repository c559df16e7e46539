#pragma once

// The files the runner reads and writes: problems told with the file's name and
// the system's reason, "-" as standard output, a buffered file written line by
// line, and whether two names lead to one file.

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace headless_runner {

// Whether a name ends in `ending`, letters of either case ("game.CH8", ".ch8").
bool hasEnding(std::string_view name, std::string_view ending);

// A file name as a message shows it after "lumvexor-headless: ": bare, or quoted
// when it is empty or holds spaces, quotes or control characters, which are
// written as escapes, so that a message stays one line.
std::string shownName(const std::string& path);
// Always quoted, for a name inside a sentence.
std::string quotedName(const std::string& path);

// Why `path` cannot be read as a regular file, in the system's words ("No such
// file or directory"), or nothing when it can. A FIFO or a device is not opened,
// which could wait for good.
std::optional<std::string> whyUnreadable(const std::string& path);

// At most `maxSize` bytes of a regular file. False, with the problem in one line,
// when it cannot be read or is larger.
bool readInputFile(const std::string& path, std::size_t maxSize, std::string& bytes,
                   std::string& problem);

// Whether two names lead to one file: the same device and inode, links followed,
// or, where either does not exist yet, the same canonical path.
bool sameFile(const std::string& a, const std::string& b);

// A file written line by line through one large buffer, which reports at the end
// whether everything reached it; "-" is standard output.
struct OutputFile {
    // Room for one line beyond the point where the buffer is handed to the file.
    static constexpr std::size_t FlushAt = 1 << 16;
    static constexpr std::size_t MaxLine = 256;

    std::string path;
    std::FILE* file = nullptr;
    bool ownsFile = false;
    int error = 0; // the reason of the first write that failed, 0 while none has
    std::size_t used = 0;
    std::array<char, FlushAt + MaxLine> buffer;
};

// False, with the problem in one line, when `path` cannot be written.
bool openOutputFile(OutputFile& output, const std::string& path, std::string& problem);

// Where the next line goes: at most OutputFile::MaxLine characters may be written
// there, then handed over with commitLine.
inline char* lineStart(OutputFile& output)
{
    return output.buffer.data() + output.used;
}
void flushOutputFile(OutputFile& output);
inline void commitLine(OutputFile& output, const char* end)
{
    output.used = static_cast<std::size_t>(end - output.buffer.data());
    if (output.used >= OutputFile::FlushAt) {
        flushOutputFile(output);
    }
}

// Flushes and closes; false, with the problem in one line, when anything was lost.
bool closeOutputFile(OutputFile& output, std::string& problem);

// A whole file at once, "-" to standard output; false, with the problem in one
// line, when it cannot be written.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& problem);

} // namespace headless_runner
