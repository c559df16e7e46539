/*
 * Finds where each file named on a command line or in a suite leads, refuses sets of files that
 * would clash, and writes outputs so that a regular file is replaced only after its writing
 * succeeded. resolveFile gives each File an identity and a Sink; the identity is the device and
 * inode of the file, or of its folder together with the name of a file not yet made. findConflict
 * compares those identities between inputs and outputs. An output then passes through
 * prepareOutput, openOutput or writeWholeOutput, closeOutput and commitOutput. commitOutput
 * renames a regular file's temporary over its place, or removes the temporary through
 * discardOutput.
 */
#include "frontends/runner/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <utility>

#include "frontends/runner/statuses.h"

namespace runner {

namespace {

// The most links followLinks passes through before it gives up with ELOOP.
constexpr int MaxLinks = 40;

// The endings ROM images go by.
constexpr std::string_view RomImageEndings[] = {".ch8", ".c8", ".sc8", ".xo8"};

// Control characters and bytes that are no UTF-8 as C escapes, everything else as it
// stands (letters beyond ASCII included).
std::string escaped(const std::string& path)
{
    std::string text;
    for (std::size_t k = 0; k < path.size();) {
        const char c = path[k];
        const auto byte = static_cast<unsigned char>(c);
        // utf8Length gives 0 where no valid sequence starts, and such a byte is written as \xHH,
        // as are other control bytes and 0x7F. Newline, tab, backslash and quote get their short
        // escapes first. A valid sequence is copied whole, and the index then skips it without the
        // ++k below.
        const std::size_t length = utf8Length(path, k);
        if (c == '\n' || c == '\t') {
            text += c == '\n' ? "\\n" : "\\t";
        } else if (c == '\\' || c == '\'') {
            text += std::string("\\") + c;
        } else if (byte < 0x20 || byte == 0x7F || length == 0) {
            constexpr char Hex[] = "0123456789ABCDEF";
            text += std::string("\\x") + Hex[byte >> 4] + Hex[byte & 0xF];
        } else {
            text.append(path, k, length);
            k += length;
            continue;
        }
        ++k;
    }
    return text;
}

// Closes the descriptor when it goes.
struct Descriptor {
    // -1 means nothing to close; a failed open stores -1 here too, so users test number before
    // using it.
    int number = -1;
    ~Descriptor()
    {
        if (number >= 0) {
            ::close(number);
        }
    }
};

std::string folderOf(const std::string& path)
{
    // A bare name has no parent and gets ".", so "x.txt" lies in "." and "a/x.txt" in "a".
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The memory devices (/dev/null, /dev/zero, /dev/full): what is written there is
// never read back, so two outputs there are never one file that one of them spoils.
bool isQuietDevice(const struct stat& status)
{
    constexpr unsigned MemoryDevices = 1;
    // Only character devices count, and they are told apart by their major number alone.
    return S_ISCHR(status.st_mode) && ::major(status.st_rdev) == MemoryDevices;
}

// The file a descriptor is, and whether it is a quiet device.
std::optional<FileIdentity> identityOf(int descriptor, bool& quiet)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return std::nullopt;
    }
    quiet = isQuietDevice(status);
    // The name part stays empty for a file that exists; locate fills it in only for a file not yet
    // made.
    return FileIdentity{status.st_dev, status.st_ino, {}};
}

// The name a chain of links leads to, made or not; `error` when the chain loops.
std::string followLinks(const std::string& path, int& error)
{
    std::string name = path;
    for (int links = 0;; ++links) {
        struct stat linkStatus {};
        // A name that lstat cannot find, such as the missing end of a dangling link, ends the
        // chain as it stands.
        if (::lstat(name.c_str(), &linkStatus) != 0 || !S_ISLNK(linkStatus.st_mode)) {
            return name;
        }
        if (links == MaxLinks) {
            error = ELOOP;
            return name;
        }
        // st_size is the target's length, and PATH_MAX more leaves room should the link change
        // before readlink. readlink writes no terminator, so the text is cut to the length it
        // returned.
        std::string target(static_cast<std::size_t>(linkStatus.st_size) + PATH_MAX, '\0');
        const ssize_t length = ::readlink(name.c_str(), target.data(), target.size());
        if (length < 0) {
            error = errno;
            return name;
        }
        target.resize(static_cast<std::size_t>(length));
        // A relative target is taken from the link's own folder, so a link a/l to "b" leads to
        // "a/b".
        name = target.front() == '/' ? target : folderOf(name) + "/" + target;
    }
}

// Where a name leads: the file it names, or the folder of a name not yet made.
void locate(File& file)
{
    struct stat status {};
    if (::stat(file.path.c_str(), &status) == 0) {
        file.exists = true;
        file.mode = status.st_mode;
        file.identity = FileIdentity{status.st_dev, status.st_ino, {}};
        file.quiet = isQuietDevice(status);
        // For a regular file the place is the end of its links, so the temporary is made beside
        // the real file and the rename replaces that file rather than the link.
        file.place = S_ISREG(status.st_mode) ? followLinks(file.path, file.error) : file.path;
        return;
    }
    if (errno != ENOENT) {
        file.error = errno;
        return;
    }
    // A name not yet made, perhaps through links that lead to it.
    const std::string name = followLinks(file.path, file.error);
    struct stat folder {};
    // A name not yet made is placed at the end of its links, and the folder there must exist and
    // be a folder.
    if (file.error != 0 || ::stat(folderOf(name).c_str(), &folder) != 0) {
        file.error = file.error != 0 ? file.error : errno;
        return;
    }
    if (!S_ISDIR(folder.st_mode)) {
        file.error = ENOTDIR;
        return;
    }
    file.place = name;
    // A new file has no inode yet, so its identity is its folder's plus the last name; two paths
    // to one new file then compare equal in findConflict.
    file.identity = FileIdentity{folder.st_dev, folder.st_ino, std::filesystem::path(name).filename().string()};
}

std::string cannotWrite(const File& output, int error)
{
    return "cannot write " + (output.path == "-" ? "standard output" : quotedName(output.path)) + ": " +
           systemReason(error);
}

// A name for the new file beside the output that no other file has: "." and the
// output's name, then six random characters.
int makeTemporary(const std::string& place, std::string& temporary)
{
    // One generator per thread, seeded once from random_device.
    thread_local std::mt19937 random{std::random_device{}()};
    constexpr char Characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Example: the place "out/x.txt" gives names of the form "out/.x.txt." followed by six
    // characters from Characters.
    const std::string stem = folderOf(place) + "/." + std::filesystem::path(place).filename().string() + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem;
        for (int k = 0; k < 6; ++k) {
            temporary += Characters[random() % (sizeof Characters - 1)];
        }
        // The umask applies as it would to the file itself.
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes a name already taken fail with EEXIST, and only that case tries another
        // name. Any other failure returns at once, and after 100 taken names the result is -1 with
        // errno set to EEXIST.
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    errno = EEXIST;
    return -1;
}

bool looksLikeRomImage(const std::string& path)
{
    return std::ranges::any_of(RomImageEndings, [&](std::string_view ending) { return hasEnding(path, ending); });
}

bool isStream(const File& file)
{
    return file.sink == Sink::StandardOutput || file.sink == Sink::StandardError;
}

// "--screen x.txt", "the ROM image x.ch8", or "test 'a': --screen x.txt" in a suite.
std::string named(const FileUse& use)
{
    const File& file = *use.file;
    const std::string text = file.kind == FileKind::Rom ? "the ROM image " + shownName(file.path)
                                                        : std::string(file.option) + " " + shownName(file.path);
    return use.test.empty() ? text : "test '" + std::string(use.test) + "': " + text;
}

// "the expected picture x.txt of test 'a'".
std::string inputText(const FileUse& use)
{
    const FileKind kind = use.file->kind;
    const char* what = kind == FileKind::Rom               ? "the ROM image "
                       : kind == FileKind::ExpectedPicture ? "the expected picture "
                       : kind == FileKind::ExpectedState   ? "the expected state "
                       : kind == FileKind::Suite           ? "the suite file "
                                                           : "the file ";
    return what + shownName(use.file->path) + (use.test.empty() ? "" : " of test '" + std::string(use.test) + "'");
}

// The output's descriptor, for writing from its beginning; -1 with errno.
int descriptorOf(const File& output)
{
    if (isStream(output)) {
        // A stream keeps the console's descriptor, which finishWriting never closes. A regular
        // file is written to its temporary, truncated so each writing starts from empty. A FIFO or
        // device is opened at its place, and O_NOCTTY keeps a terminal from becoming the
        // controlling one.
        return output.descriptor;
    }
    return output.sink == Sink::File ? ::open(output.temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)
                                     : ::open(output.place.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

// The output closed after its writing, which met `error`; false, with the problem,
// when anything was lost.
bool finishWriting(File& output, int descriptor, int error, std::string& problem)
{
    // A close error counts only when the writing met none, so the first error is the one reported;
    // EINTR from close is not taken as a loss.
    if (!isStream(output) && ::close(descriptor) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (error != 0) {
        problem = cannotWrite(output, error);
    }
    // written is what commitOutput needs before it renames the temporary.
    return output.written = error == 0;
}

} // namespace

std::string quotedName(const std::string& path)
{
    return "'" + escaped(path) + "'";
}

std::string shownName(const std::string& path)
{
    // A name is shown bare only when it is not empty, has no blank, quote or backslash, and
    // escaping would change nothing: "a.ch8" stays, while "my rom.ch8" becomes 'my rom.ch8'.
    const bool plain = !path.empty() && path.find_first_of(" \"'\\") == std::string::npos && escaped(path) == path;
    return plain ? path : quotedName(path);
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
    const auto refuse = [&](const std::string& why) {
        problem = shownName(path) + ": " + why;
        return false;
    };
    // The look before opening gives the reason for a missing, folder or unreadable name. The fstat
    // after opening checks the file actually opened, which may have been replaced in between.
    if (const auto why = whyUnreadable(path)) {
        return refuse(*why);
    }
    // O_NONBLOCK: a FIFO put there since the look above is opened without waiting.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat status {};
    if (file.number < 0 || ::fstat(file.number, &status) != 0) {
        return refuse(systemReason(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return refuse("not a regular file");
    }
    // Room for what the file holds, and a byte more that shows a file grown larger
    // than it may be; more only when it grows as it is read.
    bytes.resize(std::min(static_cast<std::size_t>(status.st_size), maxSize) + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.number, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return refuse(systemReason(errno));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
        // Example: with maxSize 4096, a file of 100 bytes gets room for 101 and ends at 100. One
        // of 5000 bytes fills all 4097, is not grown since 4097 exceeds maxSize, and is refused. A
        // file empty at fstat gets 1 byte of room, then 2, 4 and so on as it grows.
        if (filled == bytes.size() && filled <= maxSize) {
            bytes.resize(std::min(2 * filled, maxSize + 1));
        }
    }
    // When false is returned, bytes holds only part of the file and is not to be used.
    bytes.resize(filled);
    return bytes.size() <= maxSize || refuse("more than " + std::to_string(maxSize) + " bytes");
}

void resolveFile(File& file, const Console& console)
{
    bool quiet[2] = {};
    // Both console streams are looked up on each call, so standard output or standard error named
    // under another path is recognised by its identity.
    const std::optional<FileIdentity> streams[2] = {identityOf(console.out, quiet[0]), identityOf(console.err, quiet[1])};
    if (file.path == "-") {
        // "-" is not located on disk and takes standard output's identity, which is empty when
        // fstat fails on that descriptor.
        file.identity = streams[0];
    } else {
        locate(file);
    }
    if (!file.output) {
        return;
    }
    // Standard output by any name, or "-" where it is closed (found when it is made ready).
    const int stream = file.path == "-" || (file.identity && file.identity == streams[0]) ? 0
                       : file.identity && file.identity == streams[1]                     ? 1
                                                                                          : -1;
    // When standard output and standard error are one file, standard output is chosen, since it is
    // tested first.
    if (stream >= 0) {
        file.sink = stream == 0 ? Sink::StandardOutput : Sink::StandardError;
        file.descriptor = stream == 0 ? console.out : console.err;
        file.quiet = quiet[stream];
    } else if (file.exists && !S_ISREG(file.mode)) {
        // Every other existing non-regular file, folders included, becomes a Device, and
        // prepareOutput decides which of them may be written.
        file.sink = S_ISFIFO(file.mode) ? Sink::Fifo : Sink::Device;
    }
}

std::optional<std::string> findConflict(std::span<const FileUse> uses, bool inSuite)
{
    // All inputs are entered first, so an output clashes with an input wherever that input stands
    // in `uses`. Among inputs the first of each identity is kept, and an input that could not be
    // located has no identity and is never compared.
    std::map<FileIdentity, const FileUse*> seen;
    for (const FileUse& use : uses) {
        if (!use.file->output && use.file->identity) {
            seen.emplace(*use.file->identity, &use);
        }
    }
    for (const FileUse& use : uses) {
        const File& file = *use.file;
        if (!file.output) {
            continue;
        }
        // An existing file with a ROM image's ending is refused as an output when no ROM image was
        // named. The message offers the option with - as its value, followed by that name. An
        // expected picture may carry such an ending.
        if (!use.romNamed && looksLikeRomImage(file.path) && file.exists && !isStream(file) &&
            file.kind != FileKind::ExpectedPicture) {
            return named(use) + " would write over a ROM image, and no ROM image is named: did you mean '" +
                   std::string(file.option) + " - " + shownName(file.path) + "'?";
        }
        // In a suite no output may be standard output, and standard error is open only to an
        // output of the suite itself, outside any test.
        const std::string stream = file.sink == Sink::StandardOutput ? "standard output" : "standard error";
        // Standard output carries the suite's lines, standard error its tests' problems.
        if (inSuite && (file.sink == Sink::StandardOutput || (isStream(file) && !use.test.empty()))) {
            return named(use) + " writes " + stream + ", which the suite keeps for its own lines" +
                   (use.test.empty() ? "" : "; a test writes files");
        }
        // Outputs without an identity, or on a quiet device, are never compared, so two outputs to
        // one quiet device do not clash.
        if (!file.identity || file.quiet) {
            continue;
        }
        // An identity met before means a clash, with an input, with another output on the same
        // stream, or with another output file; the first clash found is the one returned.
        const auto [earlier, inserted] = seen.emplace(*file.identity, &use);
        if (inserted) {
            continue;
        }
        const FileUse& other = *earlier->second;
        if (!other.file->output) {
            return named(use) + " would write over " + inputText(other) + "; inputs are never written";
        }
        if (isStream(file)) {
            return named(other) + " and " + named(use) + " both write " + stream + "; one output at most may";
        }
        return named(other) + " and " + named(use) + " are one file; each output needs its own";
    }
    return std::nullopt;
}

bool prepareOutput(File& output, std::string& problem)
{
    int error = 0;
    if (isStream(output)) {
        // A stream needs only an open descriptor, and fcntl fails on a closed one.
        error = ::fcntl(output.descriptor, F_GETFL) < 0 ? errno : 0;
    } else if (output.sink != Sink::File) {
        // Sockets and other kinds are refused outright; a folder gets EISDIR, and a FIFO or device
        // must be writable.
        if (!S_ISDIR(output.mode) && !S_ISFIFO(output.mode) && !S_ISCHR(output.mode) && !S_ISBLK(output.mode)) {
            problem = "cannot write " + quotedName(output.path) + ": not a file, a FIFO or a device";
            return false;
        }
        error = S_ISDIR(output.mode) ? EISDIR : ::access(output.place.c_str(), W_OK) != 0 ? errno : 0;
    } else if (output.error != 0 || (output.exists && ::access(output.place.c_str(), W_OK) != 0)) {
        // The file of an earlier run that may not be written is not replaced behind its back.
        error = output.error != 0 ? output.error : errno;
    } else {
        // The temporary is made now, so a failure shows before anything is written. Its descriptor
        // closes at the end of this scope, and descriptorOf reopens it by name. An existing file's
        // permission bits are copied onto it, so the file keeps its mode after the rename.
        const Descriptor made{makeTemporary(output.place, output.temporary)};
        error = made.number < 0 ? errno : 0;
        if (made.number < 0) {
            output.temporary.clear();
        } else if (output.exists) {
            ::fchmod(made.number, output.mode & 07777);
        }
    }
    if (error != 0) {
        problem = cannotWrite(output, error);
        return false;
    }
    // ready is set for every kind of output, but commitOutput acts only on a ready regular file.
    return output.ready = true;
}

bool openOutput(File& output, OutputStream& stream, std::string& problem)
{
    // Every field of the stream is set afresh, so an OutputStream may be opened again for another
    // output.
    stream.file = &output;
    stream.error = 0;
    stream.used = 0;
    stream.descriptor = descriptorOf(output);
    if (stream.descriptor < 0) {
        problem = cannotWrite(output, errno);
        return false;
    }
    stream.buffer = std::make_unique_for_overwrite<char[]>(OutputStream::FlushAt + OutputStream::MaxLine);
    return true;
}

void flushOutput(OutputStream& stream)
{
    // After the first failure the stream keeps that errno and drops whatever it buffers, but still
    // empties the buffer so writing can go on; closeOutput reports the error.
    if (stream.used > 0 && stream.error == 0 && !writeAll(stream.descriptor, {stream.buffer.get(), stream.used})) {
        stream.error = errno;
    }
    stream.used = 0;
}

bool closeOutput(OutputStream& stream, std::string& problem)
{
    if (stream.descriptor < 0) {
        return true;
    }
    flushOutput(stream);
    // The descriptor is taken out before closing, so a second closeOutput finds -1 and returns
    // true without closing twice.
    const int descriptor = std::exchange(stream.descriptor, -1);
    return finishWriting(*stream.file, descriptor, stream.error, problem);
}

bool writeWholeOutput(File& output, std::string_view bytes, std::string& problem)
{
    const int descriptor = descriptorOf(output);
    if (descriptor < 0) {
        problem = cannotWrite(output, errno);
        return false;
    }
    // The failing write's errno, or 0, goes to finishWriting, which still closes the descriptor.
    return finishWriting(output, descriptor, writeAll(descriptor, bytes) ? 0 : errno, problem);
}

bool commitOutput(File& output, bool removeStale, std::string& problem)
{
    // Streams, FIFOs and devices were written in place, and an output never prepared has no
    // temporary, so neither needs anything more.
    if (output.sink != Sink::File || !output.ready) {
        return true;
    }
    if (!output.written) {
        discardOutput(output);
        struct stat status {};
        // With removeStale, an existing regular file at the place is deleted too, so output from
        // an earlier run is not left behind. lstat makes sure only a regular file, not a link, is
        // unlinked.
        if (removeStale && output.exists && ::lstat(output.place.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            ::unlink(output.place.c_str());
        }
        return true;
    }
    // rename replaces the file at its place in one step, so readers see either the old file or the
    // whole new one.
    if (::rename(output.temporary.c_str(), output.place.c_str()) != 0) {
        problem = cannotWrite(output, errno);
        discardOutput(output);
        return false;
    }
    output.temporary.clear();
    return true;
}

void discardOutput(File& output)
{
    if (!output.temporary.empty()) {
        ::unlink(output.temporary.c_str());
        output.temporary.clear();
    }
}

// The report is resolved on its own copy of File, so the caller's File is left unchanged. It is
// written only when at most one of `names` leads to it (unless it is a quiet device), it is no
// stream and no existing ROM-named file, and it can be prepared. Every problem is dropped, and a
// failed write or rename removes the temporary.
void writeReportAlone(File report, std::span<const std::string> names, std::string_view bytes, const Console& console)
{
    report.output = true;
    resolveFile(report, console);
    const auto naming = std::ranges::count_if(names, [&](const std::string& name) {
        File other{.path = name};
        locate(other);
        return other.identity && other.identity == report.identity;
    });
    std::string problem;
    if ((naming > 1 && !report.quiet) || isStream(report) || (report.exists && looksLikeRomImage(report.path)) ||
        !prepareOutput(report, problem)) {
        return;
    }
    if (!writeWholeOutput(report, bytes, problem) || !commitOutput(report, true, problem)) {
        discardOutput(report);
    }
}

} // namespace runner
