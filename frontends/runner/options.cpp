#include "frontends/runner/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "core/machine_state.h"

namespace runner {

std::string momentText(const Moment& moment)
{
    return std::to_string(moment.count) + (moment.inFrames ? "f" : "");
}

std::string momentPhrase(const Moment& moment)
{
    return (moment.inFrames ? "slice " : "step ") + std::to_string(moment.count);
}

std::string takenAt(const std::string& what, const std::optional<Moment>& moment)
{
    if (!moment) {
        return what;
    }
    return moment->count == 0 ? what + " right after loading" : what + " after " + momentPhrase(*moment);
}

File* fileOf(Options& options, FileKind kind)
{
    const auto file = std::ranges::find(options.files, kind, &File::kind);
    return file == options.files.end() ? nullptr : &*file;
}

const File* fileOf(const Options& options, FileKind kind)
{
    return fileOf(const_cast<Options&>(options), kind);
}

void setUpdate(Options& options, bool update)
{
    options.update = update;
    for (File& file : options.files) {
        file.output = file.kind == FileKind::ExpectedPicture ? update : file.output;
    }
}

template <typename Number>
std::optional<Number> parseDigits(std::string_view text, int base)
{
    const auto isDigit = [base](char c) {
        return base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9';
    };
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) {
        return std::nullopt;
    }
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

template std::optional<std::uint64_t> parseDigits<std::uint64_t>(std::string_view, int);
template std::optional<std::uint32_t> parseDigits<std::uint32_t>(std::string_view, int);
template std::optional<std::int32_t> parseDigits<std::int32_t>(std::string_view, int);

std::optional<std::uint32_t> parseHexadecimal(std::string_view text, std::uint32_t largest)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    const auto value = parseDigits<std::uint32_t>(text, 16);
    if (!value || *value > largest) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseSeconds(std::string_view text)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? "0" : text.substr(point + 1);
    if (!parseDecimal<std::uint64_t>(whole) || !parseDecimal<std::uint64_t>(fraction)) {
        return std::nullopt;
    }
    double seconds = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc{} || end != text.data() + text.size() || !(seconds > 0.0) || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<Poke> parsePoke(std::string_view text)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const auto address = parseHexadecimal(text.substr(0, equals), 0x7FFF);
    const auto value = parseHexadecimal(text.substr(equals + 1), 0xFF);
    if (!address || !value) {
        return std::nullopt;
    }
    return Poke{static_cast<std::int32_t>(*address), static_cast<std::uint8_t>(*value)};
}

namespace {

// N for a step, Nf for a slice.
std::optional<Moment> parseMoment(std::string_view text)
{
    const bool inFrames = text.ends_with('f');
    if (inFrames) {
        text.remove_suffix(1);
    }
    const auto count = parseDecimal<std::uint64_t>(text);
    if (!count) {
        return std::nullopt;
    }
    return Moment{*count, inFrames};
}

// One hexadecimal digit, either case, or "10" for key 16.
std::optional<std::uint8_t> parseKeypadKey(std::string_view text)
{
    if (text == "10") {
        return 16;
    }
    if (text.size() != 1 || !std::isxdigit(static_cast<unsigned char>(text[0]))) {
        return std::nullopt;
    }
    const char digit = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return static_cast<std::uint8_t>(digit <= '9' ? digit - '0' : digit - 'A' + 10);
}

// A name ending in .txt or .png, of either case, which tells the format; "-" for
// the text on standard output when `standardOutput` allows it.
std::optional<File> parsePictureName(std::string_view path, bool standardOutput)
{
    File picture{.path = std::string(path)};
    if (hasEnding(path, ".png")) {
        picture.format = PictureFormat::Png;
    } else if (!hasEnding(path, ".txt") && !(standardOutput && path == "-")) {
        return std::nullopt;
    }
    return picture;
}

} // namespace

std::optional<KeyHold> parseHold(std::string_view text)
{
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view range = text.substr(at + 1);
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto key = parseKeypadKey(text.substr(0, at));
    const auto from = parseMoment(range.substr(0, dash));
    const auto to = parseMoment(range.substr(dash + 1));
    if (!key || !from || !to || from->count == 0 || to->count == 0 ||
        (from->inFrames == to->inFrames && from->count > to->count)) {
        return std::nullopt;
    }
    return KeyHold{*key, *from, *to, std::string(text)};
}

std::optional<File> parsePicture(std::string_view text, bool standardOutput)
{
    if (auto whole = parsePictureName(text, standardOutput)) {
        return whole;
    }
    const std::size_t at = text.rfind('@');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    auto picture = parsePictureName(text.substr(0, at), standardOutput);
    const auto moment = parseMoment(text.substr(at + 1));
    if (!picture || !moment) {
        return std::nullopt;
    }
    picture->moment = moment;
    return picture;
}

std::optional<File> parseFileAtMoment(std::string_view text)
{
    const std::size_t at = text.rfind('@');
    if (at != std::string_view::npos && at > 0) {
        if (const auto moment = parseMoment(text.substr(at + 1))) {
            return File{.path = std::string(text.substr(0, at)), .moment = moment};
        }
    }
    if (text.empty() || text == "-") {
        return std::nullopt;
    }
    return File{.path = std::string(text)};
}

std::optional<MemoryExpectation> parseMemoryExpectation(std::string_view text)
{
    MemoryExpectation expectation;
    expectation.text = text;
    const std::size_t at = text.rfind('@');
    if (at != std::string_view::npos) {
        expectation.moment = parseMoment(text.substr(at + 1));
        if (!expectation.moment) {
            return std::nullopt;
        }
        text = text.substr(0, at);
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const auto address = parseHexadecimal(text.substr(0, equals), 0x7FFF);
    std::string_view digits = text.substr(equals + 1);
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
    }
    if (!address || digits.empty() || digits.size() % 2 != 0 ||
        *address + digits.size() / 2 > static_cast<std::size_t>(lumvexor::MemorySize)) {
        return std::nullopt;
    }
    expectation.address = static_cast<std::int32_t>(*address);
    for (std::size_t k = 0; k < digits.size(); k += 2) {
        const auto byte = parseDigits<std::uint32_t>(digits.substr(k, 2), 16);
        if (!byte) {
            return std::nullopt;
        }
        expectation.bytes.push_back(static_cast<std::uint8_t>(*byte));
    }
    return expectation;
}

bool hasEnding(std::string_view name, std::string_view ending)
{
    return name.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - static_cast<long>(ending.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

std::string inFolder(const std::string& folder, std::string_view path)
{
    if (folder.empty() || path.empty() || path.front() == '/' || path == "-") {
        return std::string(path);
    }
    return folder + (folder.back() == '/' ? "" : "/") + std::string(path);
}

std::string nameInWord(const std::string& folder, std::string_view word)
{
    const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string_view::npos;
    return inFolder(folder, equals == std::string_view::npos ? word : word.substr(equals + 1));
}

std::size_t utf8Length(std::string_view text, std::size_t k)
{
    const auto byte = static_cast<unsigned char>(text[k]);
    const std::size_t length = byte < 0x80            ? 1
                               : (byte >> 5) == 0x6  ? 2
                               : (byte >> 4) == 0xE  ? 3
                               : (byte >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || k + length > text.size()) {
        return 0;
    }
    for (std::size_t j = 1; j < length; ++j) {
        if ((static_cast<unsigned char>(text[k + j]) >> 6) != 0x2) {
            return 0;
        }
    }
    return length;
}

} // namespace runner
