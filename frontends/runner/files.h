#pragma once

// Every file of a run, from its name to its place: how messages name it, where the
// name leads (links followed, made or not, and which files standard output and
// standard error are), the check before anything runs that no output is an input or
// another output by any name, what the run reads, and each output made ready,
// written and put in place, or gone.
//
// Standard output or standard error by any name is written through its descriptor;
// a FIFO or a device is written in place and stays what it is; a regular file, or a
// name not yet made, is written to a new file beside it and put in place only once
// complete, so that a run that fails midway leaves nothing half written.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frontends/runner/options.h"

namespace runner {

// Where standard output and standard error are: the program's own descriptors, or
// others for a run inside a test.
struct Console {
    int out = 1;
    int err = 2;
};

// A file name as a message shows it after "lumvexor-headless: ": bare, or quoted
// when it is empty or holds spaces, quotes or control characters, which are
// written as escapes, so that a message stays one line.
std::string shownName(const std::string& path);
// Always quoted, for a name inside a sentence.
std::string quotedName(const std::string& path);

// The system's reason for an error number ("No such file or directory"), from any thread.
std::string systemReason(int error);

// Why `path` cannot be read as a regular file, in the system's words, or nothing
// when it can. A FIFO or a device is not opened, which could wait for good.
std::optional<std::string> whyUnreadable(const std::string& path);

// At most `maxSize` bytes of a regular file. False, with the problem in one line
// that names the file, when it cannot be read or is larger.
bool readInputFile(const std::string& path, std::size_t maxSize, std::string& bytes, std::string& problem);

// Where the file's name leads, and for an output what it is there.
void resolveFile(File& file, const Console& console);

// A file as a run of its own, or a test of a suite, names it.
struct FileUse {
    const File* file;
    std::string_view test; // the test's name in a suite; empty for a run of its own or the suite's own files
    bool romNamed;         // the run names a ROM image
};

// The line that names both files when an output would be written over an input or
// another output, by any name, links followed: or, with no ROM image named, over an
// existing file that ends as a ROM image does (the forgotten "-" of "--trace -
// game.ch8"); in a suite, when a test would write standard output or standard
// error, which carry the suite's lines. Nothing when every output may be written.
std::optional<std::string> findConflict(std::span<const FileUse> uses, bool inSuite);

// Before the first step: the new file beside a regular file is made, a FIFO or a
// device must be writable, a standard stream open. False, with the problem in one
// line, when the output cannot be written.
bool prepareOutput(File& output, std::string& problem);

// A prepared output written line by line through one large buffer, which tells at
// its close whether everything reached it. A line of at most MaxLine characters is
// written at lineStart, then handed over with commitLine.
struct OutputStream {
    static constexpr std::size_t FlushAt = 1 << 16;
    static constexpr std::size_t MaxLine = 256;

    File* file = nullptr;
    int descriptor = -1;
    int error = 0; // the reason of the first write that failed, 0 while none has
    std::size_t used = 0;
    std::unique_ptr<char[]> buffer = {}; // FlushAt, and room for one line beyond
};

// Opens the output for writing, from its beginning; false with the problem.
bool openOutput(File& output, OutputStream& stream, std::string& problem);
void flushOutput(OutputStream& stream);
inline char* lineStart(OutputStream& stream)
{
    return stream.buffer.get() + stream.used;
}
inline void commitLine(OutputStream& stream, const char* end)
{
    stream.used = static_cast<std::size_t>(end - stream.buffer.get());
    if (stream.used >= OutputStream::FlushAt) {
        flushOutput(stream);
    }
}
// Flushes and closes; false, with the problem in one line, when anything was lost.
// Once all of it is written and closed, the output is `written`.
bool closeOutput(OutputStream& stream, std::string& problem);

// A prepared output written whole; false with the problem.
bool writeWholeOutput(File& output, std::string_view bytes, std::string& problem);

// After the run: a written regular file is put in place. One that was made ready but
// not written goes, and with `removeStale` so does the file of an earlier run at its
// name, so that nothing misleads a script that reads it; one that could not be made
// ready is left alone. False, with the problem, when the file cannot be put in place.
bool commitOutput(File& output, bool removeStale, std::string& problem);

// The new file beside the output goes, and the output stays as it was.
void discardOutput(File& output);

// For a command line or a suite that cannot be read: `bytes` written whole to
// `report` where that may be done without knowing what the other words meant: it
// is no standard stream, and no word of `names` but its own leads to it, since any
// word may name a file the user meant as an input. Names are files' names as the
// words give them, after an equals sign too.
void writeReportAlone(File report, std::span<const std::string> names, std::string_view bytes, const Console& console);

} // namespace runner
