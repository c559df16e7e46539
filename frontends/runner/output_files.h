#pragma once

// The files a run writes, each what it is: standard output or standard error by any
// name (the file that descriptor is, by device and inode) is written through that
// descriptor; a FIFO or a device is written in place and stays what it is; a regular
// file, or a name not yet made, is written to a new file beside it and put in place
// only once complete, so that a run that fails midway leaves nothing half written.
// Links are followed to the file they name, made or not.

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <optional>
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

// One file, whatever name leads to it: its device and inode, or, for a name not yet
// made, its folder's device and inode and its name there.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name; // empty for a file that exists

    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& identity) const;
};

enum class TargetKind { StandardOutput, StandardError, Device, Fifo, File };

// A name as the file system has it.
struct Place {
    std::string path;                     // links followed where that matters: to a regular file or a name not yet made
    std::optional<FileIdentity> identity; // nothing: `error` says why
    int error = 0;
    bool exists = false;
    mode_t mode = 0;
    bool quiet = false; // a memory device (/dev/null): nothing written there is read back
};

Place locate(const std::string& path);

// The identity of standard output or standard error, and whether it is a device
// whose writes nobody reads back (/dev/null).
struct Stream {
    std::optional<FileIdentity> identity;
    bool quiet = false;
};
Stream streamOf(int descriptor);

struct OutputTarget {
    NamedFile file;
    TargetKind kind = TargetKind::File;
    Place place;
    // A memory device (/dev/null): nothing written there is read back, so it is never
    // one file with another output.
    bool quiet = false;
    bool existed = false; // a regular file was there before the run
    std::string temporary; // beside the place, while the run goes on
    bool ready = false;    // prepared: it may be written
    bool written = false;  // whole: what was written all reached the file
    int descriptor = -1; // of a standard stream
};

// The target of an output name; `console` tells which files the standard streams are.
OutputTarget targetOf(const NamedFile& file, const Console& console, const Stream& out, const Stream& err);

// Before the first step: the new file beside a regular file is made, a FIFO or a
// device must be writable, a standard stream open. False, with the problem in one
// line, when the output cannot be written.
bool prepareOutput(OutputTarget& target, std::string& problem);

// A file written line by line through one large buffer, which reports at the end
// whether everything reached it.
struct OutputFile {
    // Room for one line beyond the point where the buffer is handed to the file.
    static constexpr std::size_t FlushAt = 1 << 16;
    static constexpr std::size_t MaxLine = 256;

    std::string shownAs; // for the problem
    int descriptor = -1;
    bool ownsDescriptor = false;
    int error = 0; // the reason of the first write that failed, 0 while none has
    std::size_t used = 0;
    std::array<char, FlushAt + MaxLine> buffer;
};

// Opens a prepared target for writing, from its beginning; false with the problem.
// Once all of it is written and closed, the target is `written`.
bool openOutputFile(OutputTarget& target, OutputFile& output, std::string& problem);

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
void writeToOutputFile(OutputFile& output, std::string_view bytes);

// Flushes and closes; false, with the problem in one line, when anything was lost.
bool closeOutputFile(OutputFile& output, std::string& problem);

// A prepared target written whole; false with the problem.
bool writeWholeOutput(OutputTarget& target, std::string_view bytes, std::string& problem);

// After the run: a written regular file is put in place. One that was made ready but
// not written goes, and with `removeStale` so does the file of an earlier run at its
// name, so that nothing misleads a script that reads it; one that could not be made
// ready is left alone. False, with the problem, when the file cannot be put in place.
bool commitOutput(OutputTarget& target, bool removeStale, std::string& problem);

// The new file beside the target goes, and the target stays as it was.
void discardOutput(OutputTarget& target);

} // namespace runner
