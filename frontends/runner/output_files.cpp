/*
 * Works out where each output name really leads and writes it there. targetOf resolves a name
 * through locate and compares its device and inode with those of standard output and standard
 * error; otherwise it sorts the name as a regular file, a FIFO or a device. Before the first step,
 * prepareOutput checks the target and, for a regular file, creates a hidden new file beside it.
 * openOutputFile, writeToOutputFile and closeOutputFile then fill that file, or write the stream,
 * FIFO or device directly, keeping the first error. Last, commitOutput renames a whole new file
 * over the name or removes it. Link chains are followed by hand, so the rename replaces the file a
 * link names rather than the link.
 */
#include "frontends/runner/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>
#include <random>

#include "frontends/runner/files.h"
#include "frontends/runner/statuses.h"

namespace runner {

namespace {

// The number of links followLinks follows before it gives up with ELOOP.
constexpr int MaxLinks = 40;

std::string folderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name has an empty parent, so "." stands in: "out.txt" gives "." and "a/out.txt" gives
    // "a".
    return folder.empty() ? "." : folder;
}

std::string nameIn(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

std::string cannotWrite(const OutputTarget& target, int error)
{
    // Only the standard-output name itself is reported as standard output; any other name is
    // reported as written.
    if (target.kind == TargetKind::StandardOutput && target.file.path == StandardOutputName) {
        return "cannot write standard output: " + systemReason(error);
    }
    return "cannot write " + quotedName(target.file.path) + ": " + systemReason(error);
}

// A name for the new file beside the target that no other file has: "." and the
// target's name, then six random characters.
int makeTemporary(const std::string& place, std::string& temporary)
{
    // There is one generator per thread, seeded once, so no two threads share its state.
    thread_local std::mt19937 random{std::random_device{}()};
    constexpr char Characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // For the place "out/run.txt", names look like "out/.run.txt.aB3x9Q".
    const std::string stem = folderOf(place) + "/." + nameIn(place) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem;
        for (int k = 0; k < 6; ++k) {
            temporary += Characters[random() % (sizeof Characters - 1)];
        }
        // The umask applies as it would to the file itself.
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    // After 100 names that were all taken, the caller sees EEXIST.
    errno = EEXIST;
    return -1;
}

// The memory devices (/dev/null, /dev/zero, /dev/full): what is written there is
// never read back, so two outputs there are never one file that one of them spoils.
bool isQuietDevice(const struct stat& status)
{
    // On Linux, character devices with major number 1 are the memory devices.
    constexpr unsigned MemoryDevices = 1;
    return S_ISCHR(status.st_mode) && ::major(status.st_rdev) == MemoryDevices;
}

} // namespace

std::size_t FileIdentityHash::operator()(const FileIdentity& identity) const
{
    // Name, device and inode are mixed with different multipliers. Equal identities always hash
    // alike, because equality compares these same three fields.
    return std::hash<std::string>()(identity.name) ^ (std::hash<dev_t>()(identity.device) * 31) ^
           (std::hash<ino_t>()(identity.inode) * 131);
}

// The name a chain of links leads to, made or not; `error` when the chain loops.
std::string followLinks(const std::string& path, int& error)
{
    std::string name = path;
    for (int links = 0;; ++links) {
        struct stat linkStatus {};
        // lstat looks at the link itself. The chain ends at the first name that is not a link or
        // cannot be examined, such as a name not yet made, and that name is returned.
        if (::lstat(name.c_str(), &linkStatus) != 0 || !S_ISLNK(linkStatus.st_mode)) {
            return name;
        }
        // After MaxLinks hops, the name reached so far is returned with ELOOP.
        if (links == MaxLinks) {
            error = ELOOP;
            return name;
        }
        // There is room beyond the length lstat reported, because the link can change before
        // readlink reads it.
        std::string target(static_cast<std::size_t>(linkStatus.st_size) + PATH_MAX, '\0');
        const ssize_t length = ::readlink(name.c_str(), target.data(), target.size());
        if (length < 0) {
            error = errno;
            return name;
        }
        target.resize(static_cast<std::size_t>(length));
        // A relative target is taken from the link's folder: a link "d/l" that points to "x" leads
        // to "d/x".
        name = target.front() == '/' ? target : folderOf(name) + "/" + target;
    }
}

Place locate(const std::string& path)
{
    Place place;
    struct stat status {};
    // stat follows links, so the identity and mode are those of the final file.
    if (::stat(path.c_str(), &status) == 0) {
        place.exists = true;
        place.mode = status.st_mode;
        place.identity = FileIdentity{status.st_dev, status.st_ino, {}};
        place.quiet = isQuietDevice(status);
        place.path = path;
        // Only a regular file gets its link-free path, because only a regular file is replaced by
        // rename; a FIFO or a device is opened by the name given.
        if (S_ISREG(status.st_mode)) {
            place.path = followLinks(path, place.error);
        }
        return place;
    }
    // Any failure other than ENOENT leaves no identity, only the error.
    if (errno != ENOENT) {
        place.error = errno;
        return place;
    }
    // A name not yet made, perhaps through links that lead to it.
    const std::string name = followLinks(path, place.error);
    if (place.error != 0) {
        return place;
    }
    struct stat folder {};
    if (::stat(folderOf(name).c_str(), &folder) != 0) {
        place.error = errno;
        return place;
    }
    if (!S_ISDIR(folder.st_mode)) {
        place.error = ENOTDIR;
        return place;
    }
    place.path = name;
    // A name not yet made is identified by its folder plus its name there, so two spellings of one
    // new file compare equal.
    place.identity = FileIdentity{folder.st_dev, folder.st_ino, nameIn(name)};
    return place;
}

Stream streamOf(int descriptor)
{
    struct stat status {};
    // A descriptor that cannot be examined gives no identity, which then matches no name.
    if (::fstat(descriptor, &status) != 0) {
        return {};
    }
    return {FileIdentity{status.st_dev, status.st_ino, {}}, isQuietDevice(status)};
}

OutputTarget targetOf(const NamedFile& file, const Console& console, const Stream& out, const Stream& err)
{
    OutputTarget target;
    target.file = file;
    // The standard-output name skips the lookup but takes the stream's identity, so it can still
    // be compared with other outputs.
    if (file.path == StandardOutputName) {
        target.kind = TargetKind::StandardOutput;
        target.descriptor = console.out;
        target.quiet = out.quiet;
        target.place.identity = out.identity;
        return target;
    }
    target.place = locate(file.path);
    const Place& place = target.place;
    // Standard output is checked first, so when both streams are one file, a name that leads there
    // is written as standard output.
    if (place.identity && out.identity && *place.identity == *out.identity) {
        target.kind = TargetKind::StandardOutput;
        target.descriptor = console.out;
        target.quiet = out.quiet;
    } else if (place.identity && err.identity && *place.identity == *err.identity) {
        target.kind = TargetKind::StandardError;
        target.descriptor = console.err;
        target.quiet = err.quiet;
    } else if (!place.exists || S_ISREG(place.mode)) {
        target.kind = TargetKind::File;
        target.existed = place.exists;
    } else if (S_ISFIFO(place.mode)) {
        target.kind = TargetKind::Fifo;
    } else {
        // Anything else lands here, including sockets and directories; prepareOutput refuses those
        // that are not devices.
        target.kind = TargetKind::Device;
        target.quiet = place.quiet;
    }
    return target;
}

bool prepareOutput(OutputTarget& target, std::string& problem)
{
    const Place& place = target.place;
    switch (target.kind) {
    case TargetKind::StandardOutput:
    case TargetKind::StandardError:
        // F_GETFL fails on a descriptor that is not open, so a closed stream is reported before
        // the run starts.
        if (::fcntl(target.descriptor, F_GETFL) < 0) {
            problem = cannotWrite(target, errno);
            return false;
        }
        return target.ready = true;
    case TargetKind::Fifo:
    case TargetKind::Device:
        if (S_ISDIR(place.mode)) {
            problem = cannotWrite(target, EISDIR);
            return false;
        }
        if (!S_ISFIFO(place.mode) && !S_ISCHR(place.mode) && !S_ISBLK(place.mode)) {
            problem = "cannot write " + quotedName(target.file.path) + ": not a file, a FIFO or a device";
            return false;
        }
        // Only write permission is checked here; the device itself is opened by openOutputFile.
        if (::access(place.path.c_str(), W_OK) != 0) {
            problem = cannotWrite(target, errno);
            return false;
        }
        return target.ready = true;
    case TargetKind::File:
        break;
    }
    // Errors from locate, such as a looping link or a folder that is missing, matter here only for
    // regular files, because the other kinds have already returned.
    if (place.error != 0) {
        problem = cannotWrite(target, place.error);
        return false;
    }
    // The file of an earlier run that may not be written is not replaced behind its back.
    if (target.existed && ::access(place.path.c_str(), W_OK) != 0) {
        problem = cannotWrite(target, errno);
        return false;
    }
    // The new file is made now, so an unwritable folder is reported before the first step.
    const int descriptor = makeTemporary(place.path, target.temporary);
    if (descriptor < 0) {
        problem = cannotWrite(target, errno);
        target.temporary.clear();
        return false;
    }
    // A replacement keeps the old file's permission bits, because the rename puts the new file's
    // mode in place. A new file keeps 0666 less the umask.
    if (target.existed) {
        ::fchmod(descriptor, place.mode & 07777);
    }
    ::close(descriptor);
    return target.ready = true;
}

bool openOutputFile(OutputTarget& target, OutputFile& output, std::string& problem)
{
    output.shownAs = target.file.path;
    output.used = 0;
    output.error = 0;
    switch (target.kind) {
    case TargetKind::StandardOutput:
    case TargetKind::StandardError:
        output.descriptor = target.descriptor;
        output.ownsDescriptor = false;
        // An empty shownAs makes closeOutputFile say "standard output". Another name that leads to
        // a stream is reported by that name.
        output.shownAs = target.file.path == StandardOutputName ? "" : target.file.path;
        return true;
    case TargetKind::Fifo:
    case TargetKind::Device:
        // O_NOCTTY keeps a terminal device from becoming the controlling terminal.
        output.descriptor = ::open(target.place.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        break;
    case TargetKind::File:
        output.descriptor = ::open(target.temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        break;
    }
    // Only a descriptor opened here is closed later; the standard streams stay open.
    output.ownsDescriptor = output.descriptor >= 0;
    if (output.descriptor < 0) {
        problem = cannotWrite(target, errno);
        return false;
    }
    return true;
}

void writeToOutputFile(OutputFile& output, std::string_view bytes)
{
    // Once an error is recorded, later writes are skipped, so the first reason is kept. A failure
    // that leaves errno at 0 is recorded as EIO, so it still counts.
    if (!bytes.empty() && output.error == 0 && !writeAll(output.descriptor, bytes)) {
        output.error = errno != 0 ? errno : EIO;
    }
}

void flushOutputFile(OutputFile& output)
{
    writeToOutputFile(output, {output.buffer.data(), output.used});
    // `used` goes back to 0 even after a failed write, since the error already marks the output as
    // lost.
    output.used = 0;
}

bool closeOutputFile(OutputFile& output, std::string& problem)
{
    // An output never opened, or already closed, has nothing to lose.
    if (output.descriptor < 0) {
        return true;
    }
    flushOutputFile(output);
    // A close interrupted by a signal is not counted, and a close error never replaces an earlier
    // write error.
    if (output.ownsDescriptor && ::close(output.descriptor) != 0 && output.error == 0 && errno != EINTR) {
        output.error = errno;
    }
    output.descriptor = -1;
    if (output.error != 0) {
        problem = output.shownAs.empty()
                      ? "cannot write standard output: " + systemReason(output.error)
                      : "cannot write " + quotedName(output.shownAs) + ": " + systemReason(output.error);
        return false;
    }
    return true;
}

bool writeWholeOutput(OutputTarget& target, std::string_view bytes, std::string& problem)
{
    // The OutputFile lives on the heap because its buffer is FlushAt + MaxLine bytes, about 64
    // KiB.
    auto output = std::make_unique<OutputFile>();
    if (!openOutputFile(target, *output, problem)) {
        return false;
    }
    writeToOutputFile(*output, bytes);
    // `written` becomes true only when nothing was lost; commitOutput renames the new file only
    // then.
    target.written = closeOutputFile(*output, problem);
    return target.written;
}

bool commitOutput(OutputTarget& target, bool removeStale, std::string& problem)
{
    // Streams, FIFOs, devices and unprepared files have nothing to put in place.
    if (target.kind != TargetKind::File || !target.ready) {
        return true;
    }
    // For a file prepared but not written whole, the new file goes. With removeStale, a regular
    // file from an earlier run at the name is removed, so it cannot pass for this run's output;
    // lstat limits the removal to a regular file.
    if (!target.written) {
        discardOutput(target);
        if (removeStale && target.existed) {
            struct stat status {};
            if (::lstat(target.place.path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
                ::unlink(target.place.path.c_str());
            }
        }
        return true;
    }
    // rename replaces the name in one step, so a reader sees either the old file or the new one
    // whole.
    if (::rename(target.temporary.c_str(), target.place.path.c_str()) != 0) {
        problem = cannotWrite(target, errno);
        discardOutput(target);
        return false;
    }
    // Clearing the name keeps a later discardOutput from unlinking anything at the old temporary
    // name.
    target.temporary.clear();
    return true;
}

void discardOutput(OutputTarget& target)
{
    // An empty name means there is nothing to remove, so calling this twice does no harm.
    if (!target.temporary.empty()) {
        ::unlink(target.temporary.c_str());
        target.temporary.clear();
    }
}

} // namespace runner
