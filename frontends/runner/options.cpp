/*
 * Reads the words of a run's options into values: decimal and hexadecimal numbers, seconds,
 * moments, key holds, pokes, picture and file names with an optional moment, and expected memory
 * bytes. A reader gives nothing unless the whole word reads. Compound values are split at the
 * first or last separator, so a name that holds '@' or '=' still parses. Every number passes
 * through parseDigits, which refuses signs, spaces and prefixes. Small helpers format moments for
 * messages, find the file of a kind in Options, check name endings and UTF-8 sequences, and place
 * names relative to a folder.
 */
#include "frontends/runner/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "core/machine_state.h"

namespace runner {

// The form parseMoment reads back: Moment{300, false} gives "300" and Moment{20, true} gives
// "20f".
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
    // With no moment, `what` stays bare because it stands for the end of the run. A count of 0 in
    // either unit is the loaded machine, so Moment{0, true} also gives "... right after loading".
    return !moment ? what : moment->count == 0 ? what + " right after loading" : what + " after " + momentPhrase(*moment);
}

File* fileOf(Options& options, FileKind kind)
{
    // Only the kind is matched, so when several files share a kind, the first in table order is
    // returned.
    const auto file = std::ranges::find(options.files, kind, &File::kind);
    return file == options.files.end() ? nullptr : &*file;
}

const File* fileOf(const Options& options, FileKind kind)
{
    // The const overload reuses the mutable search, which writes nothing, and hands the result
    // back as const.
    return fileOf(const_cast<Options&>(options), kind);
}

void setUpdate(Options& options, bool update)
{
    options.update = update;
    for (File& file : options.files) {
        // Only expected pictures change direction: they are written with update on and read with
        // it off. Every other file keeps its own output flag.
        file.output = file.kind == FileKind::ExpectedPicture ? update : file.output;
    }
}

template <typename Number>
std::optional<Number> parseDigits(std::string_view text, int base)
{
    // This check comes before from_chars. from_chars would read a leading '-' for a signed type,
    // so without the check "-5" could become a negative number. For base 10 only '0' to '9' pass.
    const auto isDigit = [base](char c) {
        return base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9';
    };
    Number value{};
    // Overflow reports result_out_of_range, so "4294967296" gives nothing as a uint32. An early
    // stop fails the end comparison.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    const bool read = !text.empty() && std::ranges::all_of(text, isDigit) && error == std::errc{} &&
                      end == text.data() + text.size();
    return read ? std::optional(value) : std::nullopt;
}

template std::optional<std::uint64_t> parseDigits<std::uint64_t>(std::string_view, int);
template std::optional<std::uint32_t> parseDigits<std::uint32_t>(std::string_view, int);
template std::optional<std::int32_t> parseDigits<std::int32_t>(std::string_view, int);

std::optional<std::uint32_t> parseHexadecimal(std::string_view text, std::uint32_t largest)
{
    // The prefix is dropped only when something follows it. "0x" alone stays as it is and fails
    // the digit check, while "0" and "0x1F" both read.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    const auto value = parseDigits<std::uint32_t>(text, 16);
    // The range is checked after reading, so "0x8000" with `largest` 0x7FFF gives nothing.
    return value && *value <= largest ? value : std::nullopt;
}

std::optional<double> parseSeconds(std::string_view text)
{
    const std::size_t point = text.find('.');
    // With no point the fraction is taken as "0", so whole seconds such as "30" pass the digit
    // check below.
    const std::string_view fraction = point == std::string_view::npos ? "0" : text.substr(point + 1);
    double seconds = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Both parts must be plain digits, which refuses "1e3", "-2", ".5", "5." and "inf", although
    // from_chars would read some of them. The value itself comes from from_chars over the whole
    // word.
    const bool read = parseDecimal<std::uint64_t>(text.substr(0, point)) && parseDecimal<std::uint64_t>(fraction) &&
                      error == std::errc{} && end == text.data() + text.size();
    // "0" and "0.0" read but are refused because they are not above zero; "2.5" gives 2.5.
    return read && seconds > 0.0 && std::isfinite(seconds) ? std::optional(seconds) : std::nullopt;
}

namespace {

// The text before and after the first (or the last) `mark`; nothing without one.
std::optional<std::pair<std::string_view, std::string_view>> splitAt(std::string_view text, char mark, bool last = false)
{
    const std::size_t at = last ? text.rfind(mark) : text.find(mark);
    return at == std::string_view::npos ? std::nullopt : std::optional(std::pair{text.substr(0, at), text.substr(at + 1)});
}

// N for a step, Nf for a slice.
std::optional<Moment> parseMoment(std::string_view text)
{
    const bool inFrames = text.ends_with('f');
    // A lone "f" leaves no digits and gives nothing. "0" and "0f" read as moment 0; only parseHold
    // refuses them.
    const auto count = parseDecimal<std::uint64_t>(inFrames ? text.substr(0, text.size() - 1) : text);
    return count ? std::optional(Moment{*count, inFrames}) : std::nullopt;
}

// A name ending in .txt or .png, of either case, which tells the format; "-" for
// the text on standard output when `standardOutput` allows it.
std::optional<File> parsePictureName(std::string_view path, bool standardOutput)
{
    // hasEnding ignores case, so "Shot.PNG" is a PNG. "-" takes the text format.
    const bool png = hasEnding(path, ".png");
    if (!png && !hasEnding(path, ".txt") && !(standardOutput && path == "-")) {
        return std::nullopt;
    }
    return File{.path = std::string(path), .format = png ? PictureFormat::Png : PictureFormat::Text};
}

} // namespace

std::optional<Poke> parsePoke(std::string_view text)
{
    // The split is at the first '='. "200=0a" writes 0x0A at 0x200. With no '=', an address above
    // 0x7FFF or a value above 0xFF, nothing is returned.
    const auto parts = splitAt(text, '=');
    const auto address = parts ? parseHexadecimal(parts->first, 0x7FFF) : std::nullopt;
    const auto value = parts ? parseHexadecimal(parts->second, 0xFF) : std::nullopt;
    return address && value ? std::optional(Poke{static_cast<std::int32_t>(*address), static_cast<std::uint8_t>(*value)})
                            : std::nullopt;
}

std::optional<KeyHold> parseHold(std::string_view text)
{
    const auto keyAndRange = splitAt(text, '@');
    // The split is at the first '@', then at the first '-' of the rest. "a@10-20f" holds key 0xA
    // from step 10 to the end of slice 20.
    const auto range = keyAndRange ? splitAt(keyAndRange->second, '-') : std::nullopt;
    if (!range) {
        return std::nullopt;
    }
    // One hexadecimal digit, either case, or "10" for key 16.
    const std::string_view digit = keyAndRange->first;
    // Only single digits go to parseDigits, so "10" needs its own case; it stands for key 16.
    // Other two-character words such as "0a" are refused.
    const auto key = digit == "10"      ? std::optional<std::uint32_t>(16)
                     : digit.size() == 1 ? parseDigits<std::uint32_t>(digit, 16)
                                         : std::nullopt;
    const auto from = parseMoment(range->first);
    const auto to = parseMoment(range->second);
    // Order is checked only when both moments count the same unit. "5-3" is refused, but "100-3f"
    // is kept, because a step count and a slice count are not compared here.
    if (!key || !from || !to || from->count == 0 || to->count == 0 ||
        (from->inFrames == to->inFrames && from->count > to->count)) {
        return std::nullopt;
    }
    // The word as given is kept for messages.
    return KeyHold{static_cast<std::uint8_t>(*key), *from, *to, std::string(text)};
}

std::optional<File> parsePicture(std::string_view text, bool standardOutput)
{
    // The whole word is tried first, so a name that already ends in .txt or .png is not split at
    // an '@' inside it. Only otherwise does the last '@' mark a moment: "shot.png@300" is the PNG
    // taken after step 300.
    if (auto whole = parsePictureName(text, standardOutput)) {
        return whole;
    }
    const auto parts = splitAt(text, '@', true);
    auto picture = parts ? parsePictureName(parts->first, standardOutput) : std::nullopt;
    const auto moment = parts ? parseMoment(parts->second) : std::nullopt;
    if (!picture || !moment) {
        return std::nullopt;
    }
    picture->moment = moment;
    return picture;
}

std::optional<File> parseFileAtMoment(std::string_view text)
{
    const auto parts = splitAt(text, '@', true);
    // The tail counts as a moment only when a name comes before it. "t.txt@5f" is taken at slice
    // 5, "trace@x" keeps the whole word as its path, and "@5" falls through to the path "@5".
    if (const auto moment = parts && !parts->first.empty() ? parseMoment(parts->second) : std::nullopt) {
        return File{.path = std::string(parts->first), .moment = moment};
    }
    // An empty word and "-" are refused by this reader.
    return text.empty() || text == "-" ? std::nullopt : std::optional(File{.path = std::string(text)});
}

std::optional<MemoryExpectation> parseMemoryExpectation(std::string_view text)
{
    MemoryExpectation expectation;
    expectation.text = text;
    // A trailing @WHEN is split off first, so the '=' search sees only ADDR=HEXBYTES. A last '@'
    // whose tail is not a moment refuses the whole word.
    if (const auto parts = splitAt(text, '@', true)) {
        expectation.moment = parseMoment(parts->second);
        if (!expectation.moment) {
            return std::nullopt;
        }
        text = parts->first;
    }
    const auto parts = splitAt(text, '=');
    const auto address = parts ? parseHexadecimal(parts->first, 0x7FFF) : std::nullopt;
    // Without '=', the digits are empty, and the check below refuses them.
    std::string_view digits = parts ? parts->second : "";
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
    }
    // Each pair of hex digits makes one byte, so the count must be even. The address plus the byte
    // count must not pass lumvexor::MemorySize. Example: "200=a0b1" expects two bytes, at 0x200
    // and 0x201.
    if (!address || digits.empty() || digits.size() % 2 != 0 ||
        *address + digits.size() / 2 > static_cast<std::size_t>(lumvexor::MemorySize)) {
        return std::nullopt;
    }
    expectation.address = static_cast<std::int32_t>(*address);
    for (std::size_t k = 0; k < digits.size(); k += 2) {
        // Each pair is read on its own. A pair such as "zz" refuses the whole expectation.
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
    // Both sides are lowered, so "game.CH8" ends in ".ch8". A name shorter than the ending never
    // matches.
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    return name.size() >= ending.size() &&
           std::ranges::equal(name.substr(name.size() - ending.size()), ending, {}, lower, lower);
}

std::string inFolder(const std::string& folder, std::string_view path)
{
    // Absolute names and "-" stay as they are. "a/b" in folder "s" gives "s/a/b", and a folder
    // that already ends in '/' gets no second one.
    if (folder.empty() || path.empty() || path.front() == '/' || path == "-") {
        return std::string(path);
    }
    return folder + (folder.back() == '/' ? "" : "/") + std::string(path);
}

std::string nameInWord(const std::string& folder, std::string_view word)
{
    // Only a word starting with "--" is cut at its first '='. "--trace=t.txt" gives "t.txt", while
    // "--trace" and "x=y" stay whole.
    const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string_view::npos;
    return inFolder(folder, equals == std::string_view::npos ? word : word.substr(equals + 1));
}

std::size_t utf8Length(std::string_view text, std::size_t k)
{
    // `k` must be below text.size(), because text[k] is read before any bounds check.
    const auto byte = static_cast<unsigned char>(text[k]);
    // The lead byte sets the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is
    // 4. Continuation bytes and 0xF8 upward begin no sequence. For "é" as C3 A9, 0xC3 >> 5 is 6,
    // so the length is 2.
    const std::size_t length = byte < 0x80            ? 1
                               : (byte >> 5) == 0x6  ? 2
                               : (byte >> 4) == 0xE  ? 3
                               : (byte >> 3) == 0x1E ? 4
                                                     : 0;
    // A sequence cut short by the end of the text gives 0.
    if (length == 0 || k + length > text.size()) {
        return 0;
    }
    for (std::size_t j = 1; j < length; ++j) {
        // Every following byte must have the form 10xxxxxx.
        if ((static_cast<unsigned char>(text[k + j]) >> 6) != 0x2) {
            return 0;
        }
    }
    return length;
}

} // namespace runner
