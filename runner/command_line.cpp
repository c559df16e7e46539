/*
 * Turns the headless runner's argument words into an Options value and writes its usage text.
 * parseCommandLine walks the words once. Each option word is looked up in OptionTable, its value
 * comes from "=VALUE" or the next word, and the row's read function parses it into Options through
 * the parse and store helpers. Rules between options are checked only after every word is read, by
 * brokenRule, which uses outputsOf and momentText. usageText is built from the same table, so
 * options appear in the table's order.
 */
#include "runner/command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "runner/files.h"

namespace headless_runner {

namespace {

// Digits of `base` only: no sign, no space, no base prefix, no overflow.
template <typename Number>
std::optional<Number> parseDigits(std::string_view text, int base)
{
    // Base 16 accepts hex digits of either case; every other base accepts only '0' to '9'.
    const auto isDigit = [base](char c) {
        return base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                          : c >= '0' && c <= '9';
    };
    // The character check runs before from_chars, which on its own would accept a leading '-' for
    // a signed Number; here "-5", " 5", "+5" and the empty word all fail.
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) {
        return std::nullopt;
    }
    Number value{};
    // from_chars reports result_out_of_range when the digits exceed Number, so "4294967296" for a
    // uint32_t yields nothing rather than a wrapped value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Plain decimal: a leading 0 makes no octal number.
template <typename Number>
std::optional<Number> parseDecimal(std::string_view text)
{
    return parseDigits<Number>(text, 10);
}

// Hexadecimal digits of either case, "0x" before them optional, up to `largest`.
std::optional<std::uint32_t> parseHexadecimal(std::string_view text, std::uint32_t largest)
{
    // The prefix is stripped only when something follows it: "0x" alone stays whole and fails,
    // since 'x' is no hex digit, while "0X1f" becomes "1f", which is 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    const auto value = parseDigits<std::uint32_t>(text, 16);
    // The bound is inclusive: with largest 0xFF, "ff" passes and "100" fails.
    if (!value || *value > largest) {
        return std::nullopt;
    }
    return value;
}

// N for a step, Nf for a slice.
std::optional<Moment> parseMoment(std::string_view text)
{
    // "12f" gives slice 12 and "12" gives step 12. "f" alone leaves an empty word, which
    // parseDecimal refuses. A count of 0 is accepted here, and callers decide whether it is
    // allowed.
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

// ADDR=BYTE.
std::optional<Poke> parsePoke(std::string_view text)
{
    // Splits at the first '='. A second '=' ends up in the byte part and fails its hex check.
    // Example: "0x300=ff" gives address 0x300 and byte 255.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const auto address = parseHexadecimal(text.substr(0, equals), 0x7FFF);
    const auto value = parseHexadecimal(text.substr(equals + 1), 0xFF);
    if (!address || !value) {
        return std::nullopt;
    }
    // The casts cannot lose data, because the bounds above cap the address at 0x7FFF and the byte
    // at 0xFF.
    return Poke{static_cast<std::int32_t>(*address), static_cast<std::uint8_t>(*value)};
}

// One hexadecimal digit, either case, or "10" for key 16.
std::optional<std::uint8_t> parseKeypadKey(std::string_view text)
{
    // "10" is tested before the one-character rule, which would refuse it.
    if (text == "10") {
        return 16;
    }
    if (text.size() != 1 || !std::isxdigit(static_cast<unsigned char>(text[0]))) {
        return std::nullopt;
    }
    // Upper-casing lets 'a' to 'f' share the 'A' arithmetic: "b" becomes 'B', and 'B' - 'A' + 10
    // is 11.
    const char digit = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return static_cast<std::uint8_t>(digit <= '9' ? digit - '0' : digit - 'A' + 10);
}

// KEY@FROM-TO, both moments from 1 on; FROM <= TO where both count the same unit.
std::optional<KeyHold> parseHold(std::string_view text)
{
    // The key is everything before the first '@', and the range splits at its first '-'. Example:
    // "3@5-2f" gives key 3, from step 5, to slice 2.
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
    // Zero counts are refused at both ends. The order check applies only when both ends count the
    // same unit, since a step and a slice cannot be compared here: "3@5-2" fails while "3@5-2f"
    // passes.
    if (!key || !from || !to || from->count == 0 || to->count == 0 ||
        (from->inFrames == to->inFrames && from->count > to->count)) {
        return std::nullopt;
    }
    return KeyHold{*key, *from, *to};
}

// A name ending in .txt or .png, of either case, which tells the format; "-" for
// the text on standard output when `standardOutput` allows it.
std::optional<PictureFile> parsePictureName(std::string_view path, bool standardOutput)
{
    // Only --screen passes true; --expect-screen passes false, so it can never name standard
    // output.
    if (standardOutput && path == StandardOutputName) {
        return PictureFile{std::string(path), PictureFormat::Text, std::nullopt};
    }
    // These tests see the whole text, so any moment must already be cut off.
    if (hasEnding(path, ".txt")) {
        return PictureFile{std::string(path), PictureFormat::Text, std::nullopt};
    }
    if (hasEnding(path, ".png")) {
        return PictureFile{std::string(path), PictureFormat::Png, std::nullopt};
    }
    return std::nullopt;
}

// FILE or FILE@MOMENT. A name that ends as a picture's does is the whole value, so
// a file named "a@b.txt" needs no moment.
std::optional<PictureFile> parsePicture(std::string_view text, bool standardOutput)
{
    // Trying the whole text first lets a file name contain '@'. The text is split only when it is
    // not a picture name as it stands.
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
    // The moment is attached only once both halves have parsed, so no half-built picture is
    // returned.
    picture->moment = moment;
    return picture;
}

// Where a good value goes: in place of the last one, or after the ones before it.
template <typename Value>
bool store(Value& target, const std::optional<Value>& value)
{
    // Each helper returns whether the value parsed, and a row's read function passes that back;
    // false makes parseCommandLine report the row's expected text. A repeated option handled by
    // store keeps only its last value.
    if (value) {
        target = *value;
    }
    return value.has_value();
}

// Like store, but the target stays empty until the option is given, which is how brokenRule sees
// whether --frames was used.
template <typename Value>
bool storeOptional(std::optional<Value>& target, const std::optional<Value>& value)
{
    if (value) {
        target = value;
    }
    return value.has_value();
}

// Repeatable options keep every good value, in command-line order.
template <typename Value>
bool append(std::vector<Value>& target, const std::optional<Value>& value)
{
    if (value) {
        target.push_back(*value);
    }
    return value.has_value();
}

// Any word is a good name, so this always succeeds; parseCommandLine refuses an empty word before
// it gets here.
bool storeName(std::string& target, std::string_view value)
{
    target = value;
    return true;
}

// One option: its name (and a short one, if any), the value it takes (empty for a
// flag), what a bad value was expected to be, its lines of the usage text, and
// where its value goes.
struct OptionRow {
    std::string_view name;
    std::string_view shortName;
    std::string_view value;
    std::string_view expected;
    std::string_view usage;
    // A flag's read function gets an empty value. The flag rows assign true and return that
    // assignment, so they always succeed.
    bool (*read)(Options& options, std::string_view value); // false: a bad value
};

// The table's order sets the order of the usage text and, at equal distance, which name
// unknownOption suggests.
constexpr std::array<OptionRow, 19> OptionTable = {{
    {"--steps", "", "N", "a number of steps",
     "calls of the execution step to make (default 100000)",
     [](Options& o, std::string_view v) { return store(o.steps, parseDecimal<std::uint64_t>(v)); }},
    {"--frames", "", "N", "a number of frames",
     "run N slices instead, as the window does: each of speed\n"
     "steps, which the program's display-mode switches change",
     [](Options& o, std::string_view v) { return storeOptional(o.frames, parseDecimal<std::uint64_t>(v)); }},
    {"--speed", "", "S", "a speed from 1 to 10000",
     "steps per slice at the start, 1-10000 (default 20); with\n"
     "--frames only",
     [](Options& o, std::string_view v) {
         // Parsed as int32 so that a huge word fails in from_chars instead of wrapping. Because &&
         // short-circuits, store runs only once the range holds, so a refused speed leaves the
         // earlier value in place.
         const auto speed = parseDecimal<std::int32_t>(v);
         return speed && *speed >= 1 && *speed <= MaxSpeed && store(o.speed, speed);
     }},
    {"--until-halt", "", "", "",
     "end once the program jumps to itself (1NNN at NNN), or\n"
     "waits for a key in FX0A with none down and no hold to come",
     [](Options& o, std::string_view) { return o.untilHalt = true; }},
    {"--strict", "", "", "",
     "end at the first instruction that matches no row, and\n"
     "refuse a ROM image longer than what loads (status 5)",
     [](Options& o, std::string_view) { return o.strict = true; }},
    {"--seed", "", "N", "a seed from 0 to 4294967295",
     "seed of the random source (default 1)",
     [](Options& o, std::string_view v) { return store(o.seed, parseDecimal<std::uint32_t>(v)); }},
    {"--hold", "", "KEY@FROM-TO", "KEY@FROM-TO (KEY 0-F or 10, FROM <= TO, moments from 1)",
     "hold keypad key KEY (0-F, or 10 for key 16) from moment\n"
     "FROM to moment TO, both included; repeatable",
     [](Options& o, std::string_view v) { return append(o.holds, parseHold(v)); }},
    {"--poke", "", "ADDR=BYTE", "ADDR=BYTE (hexadecimal, ADDR 0-7FFF, BYTE 0-FF)",
     "write BYTE at ADDR before the first step, both hexadecimal,\n"
     "0x optional (ADDR 0-7FFF, BYTE 0-FF); repeatable",
     [](Options& o, std::string_view v) { return append(o.pokes, parsePoke(v)); }},
    {"--trace", "", "FILE", "",
     "one line per executed instruction",
     [](Options& o, std::string_view v) { return storeName(o.tracePath, v); }},
    {"--tones", "", "FILE", "",
     "one line per tone request: <step> <rate>",
     [](Options& o, std::string_view v) { return storeName(o.tonesPath, v); }},
    {"--screen", "", "FILE[@WHEN]", "FILE.txt, FILE.png or -, then @ and a moment if any",
     "the picture at the end, or at moment WHEN, as FILE.txt,\n"
     "FILE.png, or - (text on standard output); repeatable",
     [](Options& o, std::string_view v) { return append(o.screens, parsePicture(v, true)); }},
    {"--expect-screen", "", "FILE[@WHEN]", "FILE.txt or FILE.png, then @ and a moment if any",
     "compare the picture at the end, or at moment WHEN, with\n"
     "FILE.txt or FILE.png; repeatable",
     [](Options& o, std::string_view v) { return append(o.expectedScreens, parsePicture(v, false)); }},
    {"--diff", "", "FILE.png", "a file name ending in .png, or -",
     "where a compared picture differs: both in one picture",
     [](Options& o, std::string_view v) {
         // Short-circuit: a name that is neither "-" nor ends in .png is refused before it is
         // stored.
         return (v == StandardOutputName || hasEnding(v, ".png")) && storeName(o.diffPath, v);
     }},
    {"--memory", "", "FILE", "",
     "the 32768 bytes of memory at the end",
     [](Options& o, std::string_view v) { return storeName(o.memoryPath, v); }},
    {"--state", "", "FILE", "",
     "the registers at the end, one line in the trace's format\n"
     "led by the number of steps made",
     [](Options& o, std::string_view v) { return storeName(o.statePath, v); }},
    {"--report", "", "FILE", "",
     "how the run went, as one JSON object",
     [](Options& o, std::string_view v) { return storeName(o.reportPath, v); }},
    {"--benchmark", "", "", "",
     "run with nothing recorded and print the steps per second",
     [](Options& o, std::string_view) { return o.benchmark = true; }},
    {"--help", "-h", "", "",
     "show this text",
     [](Options& o, std::string_view) { return o.help = true; }},
    {"--version", "", "", "",
     "show the version",
     [](Options& o, std::string_view) { return o.version = true; }},
}};

constexpr const char* UsageHead =
    "usage: lumvexor-headless [options] [ROM]\n"
    "Runs a ROM image, or the built-in program without one, with no window, no sound\n"
    "and no pacing.\n";

// Appended by usageText after every option row.
constexpr const char* UsageTail =
    "FILE - is standard output, for one output at most. A moment WHEN, FROM or TO is\n"
    "N, step N (counted from 1), or Nf, slice N (with --frames); a picture at 0 shows\n"
    "the machine right after loading.\n"
    "Exit status: 0 success; 1 the ROM image or a file could not be opened, read or\n"
    "written; 2 usage error; 3 a picture differs or its moment never came; 4 no halt\n"
    "within the bound; 5 --strict, and the machine met what it cannot do.\n";

// Column at which the usage lines of each option begin.
constexpr std::size_t UsageColumn = 22;

// A word that looks like an option is never taken as a value: "--trace --steps=10"
// names no file. A dash followed by a digit (-1) is a value; "-" alone names
// standard output.
bool looksLikeOption(std::string_view word)
{
    // This also covers dash words that match no row, such as "-x", so they reach unknownOption
    // rather than becoming the ROM.
    return word.size() >= 2 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

const OptionRow* findRow(std::string_view name)
{
    // Names are compared whole, so "--step" matches nothing and goes to unknownOption.
    const auto row = std::find_if(OptionTable.begin(), OptionTable.end(), [name](const OptionRow& r) {
        return r.name == name || (!r.shortName.empty() && r.shortName == name);
    });
    return row == OptionTable.end() ? nullptr : &*row;
}

// Edits (insert, delete, change a character) from one word to the other.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    // Single-row Levenshtein. row[j] holds the distance from the first i characters of a to the
    // first j of b, and diagonal keeps the old row[j-1] before it is overwritten. Example:
    // "--screeen" to "--screen" is 1, a single deletion.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "unknown option '--screeen'; did you mean '--screen'?" for a slip of two characters.
std::string unknownOption(std::string_view name)
{
    std::string line = "unknown option '" + std::string(name) + "'";
    const OptionRow* nearest = nullptr;
    // Starting at 3 with a strict comparison keeps only rows within two edits. On a tie the
    // earlier row wins. Only long names are compared or suggested.
    std::size_t distance = 3;
    for (const OptionRow& row : OptionTable) {
        const std::size_t d = editDistance(name, row.name);
        if (d < distance) {
            distance = d;
            nearest = &row;
        }
    }
    if (nearest != nullptr) {
        line += "; did you mean '" + std::string(nearest->name) + "'?";
    }
    return line;
}

std::string optionName(const OptionRow& row)
{
    return "option '" + std::string(row.name) + "'";
}

// The first moment counted in frames among the options, and the option's name.
std::optional<std::pair<std::string_view, Moment>> firstFrameMoment(const Options& options)
{
    // Holds are searched before pictures, and from before to, so the first match in that order is
    // reported.
    for (const KeyHold& hold : options.holds) {
        for (const Moment& moment : {hold.from, hold.to}) {
            if (moment.inFrames) {
                return std::pair{std::string_view("--hold"), moment};
            }
        }
    }
    const auto inFrames = [](const PictureFile& p) { return p.moment && p.moment->inFrames; };
    // Pointers to the two vectors let one loop serve both options without copying them.
    for (const auto& [option, pictures] :
         {std::pair{std::string_view("--screen"), &options.screens},
          std::pair{std::string_view("--expect-screen"), &options.expectedScreens}}) {
        const auto picture = std::find_if(pictures->begin(), pictures->end(), inFrames);
        if (picture != pictures->end()) {
            return std::pair{option, *picture->moment};
        }
    }
    return std::nullopt;
}

// A repeated option appears in names once per use; only presence is tested here.
bool given(const std::vector<std::string_view>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The rules between options; the line that says which is broken, or nothing.
std::optional<std::string> brokenRule(const Options& options, const std::vector<std::string_view>& names)
{
    // Rules are tried in this order, and only the first broken one is reported. --steps is tested
    // through names because store writes a plain field, which cannot show whether it was given.
    if (options.frames && given(names, "--steps")) {
        return "--frames and --steps cannot be given together: each sets how long the run goes on";
    }
    if (given(names, "--speed") && !options.frames) {
        return "--speed needs --frames: it is the length of a slice";
    }
    // A benchmark records nothing while it runs.
    for (const std::string_view recorder : {"--trace", "--tones"}) {
        if (options.benchmark && given(names, recorder)) {
            return "--benchmark records nothing: not with " + std::string(recorder);
        }
    }
    // Example: "--hold 1@3f-5f" without --frames gives "option '--hold': the moment 3f counts
    // slices and needs --frames".
    if (const auto frameMoment = firstFrameMoment(options); frameMoment && !options.frames) {
        return "option '" + std::string(frameMoment->first) + "': the moment " +
               momentText(frameMoment->second) + " counts slices and needs --frames";
    }
    if (!options.diffPath.empty() && options.expectedScreens.empty()) {
        return "--diff needs --expect-screen: it shows where a compared picture differs";
    }
    std::vector<std::string_view> onStandardOutput;
    // outputsOf leaves out --expect-screen files, which are read rather than written, so they
    // never count here. The first two found, in outputsOf's order, are named.
    for (const NamedOutput& output : outputsOf(options)) {
        if (output.path == StandardOutputName) {
            onStandardOutput.push_back(output.option);
        }
    }
    if (onStandardOutput.size() > 1) {
        return std::string(onStandardOutput[0]) + " and " + std::string(onStandardOutput[1]) +
               " both name standard output (-); one output at most may";
    }
    return std::nullopt;
}

} // namespace

std::string momentText(const Moment& moment)
{
    // Example: 30 slices gives "30f", and step 7 gives "7".
    return std::to_string(moment.count) + (moment.inFrames ? "f" : "");
}

std::vector<NamedOutput> outputsOf(const Options& options)
{
    std::vector<NamedOutput> outputs;
    // Outputs not given have empty paths and are skipped. The order is trace, tones, each screen,
    // diff, memory, state, report.
    const auto add = [&outputs](std::string_view option, const std::string& path) {
        if (!path.empty()) {
            outputs.push_back({option, path});
        }
    };
    add("--trace", options.tracePath);
    add("--tones", options.tonesPath);
    for (const PictureFile& screen : options.screens) {
        add("--screen", screen.path);
    }
    add("--diff", options.diffPath);
    add("--memory", options.memoryPath);
    add("--state", options.statePath);
    add("--report", options.reportPath);
    return outputs;
}

std::optional<Options> parseCommandLine(std::span<char* const> arguments, std::string& problem)
{
    Options options;
    std::vector<std::string_view> names; // of the options given
    // After "--", every word, even one starting with '-', is taken as the ROM, and so is a second
    // "--".
    bool optionsEnded = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string_view word = arguments[k];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !looksLikeOption(word)) {
            // A second ROM word is an error naming both, rather than replacing the first.
            if (options.romPath) {
                problem = "one ROM image at most: '" + *options.romPath + "', then '" +
                          std::string(word) + "'";
                return std::nullopt;
            }
            options.romPath = std::string(word);
            continue;
        }
        // "--steps=10" splits into name "--steps" and value "10". With no '=', substr with npos
        // keeps the whole word as the name.
        const std::size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const OptionRow* row = findRow(name);
        if (row == nullptr) {
            problem = unknownOption(name);
            return std::nullopt;
        }
        std::string_view value;
        // A flag refuses "=value", and a following word is not consumed: it becomes the ROM or the
        // next option.
        if (row->value.empty()) {
            if (equals != std::string_view::npos) {
                problem = optionName(*row) + " takes no value";
                return std::nullopt;
            }
        } else if (equals != std::string_view::npos) {
            value = word.substr(equals + 1);
        } else if (k + 1 < arguments.size() && !looksLikeOption(arguments[k + 1])) {
            // The pre-increment makes the loop skip the word just used as the value.
            value = arguments[++k];
        } else {
            problem = optionName(*row) + " needs a value: " + std::string(row->value);
            return std::nullopt;
        }
        // Catches "--steps=" and an empty next word, so only flags ever pass an empty value to
        // read.
        if (!row->value.empty() && value.empty()) {
            problem = optionName(*row) + " needs a value: " + std::string(row->value) +
                      ", not an empty word";
            return std::nullopt;
        }
        // Example: "--seed x" gives "option '--seed': 'x' is not a seed from 0 to 4294967295".
        if (!row->read(options, value)) {
            problem = optionName(*row) + ": '" + std::string(value) + "' is not " +
                      std::string(row->expected);
            return std::nullopt;
        }
        // --help or --version ends parsing at once: later words, even bad ones, and the rules
        // between options are never checked.
        if (options.help || options.version) {
            return options;
        }
        // Recorded only after a successful read, so brokenRule sees just the options that parsed.
        names.push_back(row->name);
    }
    // Rules between options wait until every word is read, since an option may come before the one
    // it depends on.
    if (const auto rule = brokenRule(options, names)) {
        problem = *rule;
        return std::nullopt;
    }
    return options;
}

std::string usageText()
{
    std::string text = UsageHead;
    for (const OptionRow& row : OptionTable) {
        std::string left = "  ";
        if (!row.shortName.empty()) {
            left += std::string(row.shortName) + ", ";
        }
        left += std::string(row.name);
        if (!row.value.empty()) {
            left += " " + std::string(row.value);
        }
        // Example: "  --steps N" is 11 characters and is padded to column 22 beside its first
        // usage line. "  --expect-screen FILE[@WHEN]" is longer, so it gets a line of its own and
        // every usage line below it is indented.
        if (left.size() >= UsageColumn) {
            text += left + "\n";
            left.clear();
        }
        std::string_view usage = row.usage;
        while (!usage.empty()) {
            // find gives npos on the last line, and min turns that into the line's length.
            const std::size_t end = std::min(usage.find('\n'), usage.size());
            left.resize(UsageColumn, ' ');
            text += left + std::string(usage.substr(0, end)) + "\n";
            left.clear();
            // Drops the line and its '\n'. On the last line end + 1 would pass the size, so min
            // empties the view and ends the loop.
            usage.remove_prefix(std::min(end + 1, usage.size()));
        }
    }
    return text + UsageTail;
}

} // namespace headless_runner
