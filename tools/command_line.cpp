/*
 * Turns the headless runner's arguments into Options with CLI11. Each valued option goes through
 * addValueOption, whose validator parses every word given and stores it straight into Options.
 * Constraints between options are declared after registration, and a pass after parsing refuses
 * empty values. On any problem parseCommandLine returns nothing and leaves a message in problem; a
 * help request returns Options with help set.
 */
#include "tools/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace headless_runner {

namespace {

constexpr const char* Usage =
    "usage: lumvexor-headless [options] [ROM]\n"
    "Runs a ROM image, or the built-in program without one, with no window, no sound\n"
    "and no pacing.\n"
    "  --steps N           calls of the execution step to make (default 100000)\n"
    "  --frames N          run N slices instead, as the window does: each of speed\n"
    "                      steps, which the program's display-mode switches change\n"
    "  --speed S           steps per slice at the start, 1-10000 (default 20); with\n"
    "                      --frames only\n"
    "  --until-halt        end once the program jumps to itself (1NNN at NNN)\n"
    "  --seed N            seed of the random source (default 1)\n"
    "  --hold KEY@FROM-TO  hold keypad key KEY (0-F, or 10 for key 16) from step FROM\n"
    "                      to step TO, both included, counted from 1; repeatable\n"
    "  --poke ADDR=BYTE    write BYTE at ADDR before the first step, both hexadecimal,\n"
    "                      0x optional (ADDR 0-7FFF, BYTE 0-FF); repeatable\n"
    "  --trace FILE        one line per executed instruction (- : standard output)\n"
    "  --tones FILE        one line per tone request: <step> <rate>\n"
    "  --screen FILE       the picture at the end, as FILE.txt or FILE.png; repeatable\n"
    "  --expect-screen FILE  compare the picture at the end with FILE.txt or FILE.png\n"
    "  --memory FILE       the 32768 bytes of memory at the end\n"
    "  --state FILE        the registers at the end, one line in the trace's format\n"
    "                      led by the number of steps made (- : standard output)\n"
    "  --benchmark         run with nothing recorded and print the steps per second\n"
    "  --help              show this text\n"
    "Exit status: 0 success; 1 the ROM image or a file could not be opened, read or\n"
    "written; 2 usage error; 3 the picture differs; 4 no halt within the bound.\n";

// Digits of `base` only: no sign, no space, no base prefix, no overflow.
template <typename Number>
std::optional<Number> parseDigits(std::string_view text, int base)
{
    // Hexadecimal takes 0-9 and a-f of either case; every other base takes 0-9 only. A leading
    // '-', which from_chars accepts for signed types, is refused here too.
    const auto isDigit = [base](char c) {
        return base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                          : c >= '0' && c <= '9';
    };
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) {
        return std::nullopt;
    }
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // With digits alone, from_chars can still fail on size: "4294967296" read as uint32_t gives
    // result_out_of_range, and so nothing.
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

std::optional<std::int32_t> parseSpeed(std::string_view text)
{
    const auto speed = parseDecimal<std::int32_t>(text);
    // Both ends are refused rather than clamped: "0" fails, and so does anything above MaxSpeed.
    if (!speed || *speed < 1 || *speed > MaxSpeed) {
        return std::nullopt;
    }
    return speed;
}

// Hexadecimal digits of either case, "0x" before them optional, up to `largest`.
std::optional<std::uint32_t> parseHexadecimal(std::string_view text, std::uint32_t largest)
{
    // Needs more than two characters, so a bare "0x" keeps its prefix and then fails on the 'x'.
    // "0x1F" reads as 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    const auto value = parseDigits<std::uint32_t>(text, 16);
    if (!value || *value > largest) {
        return std::nullopt;
    }
    return value;
}

// ADDR=BYTE.
std::optional<Poke> parsePoke(std::string_view text)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    // Splits at the first '='. "200=A2" gives address 0x200 and byte 0xA2; "8000=1" fails as above
    // 0x7FFF, and a second '=' fails as a non-digit.
    const auto address = parseHexadecimal(text.substr(0, equals), 0x7FFF);
    const auto value = parseHexadecimal(text.substr(equals + 1), 0xFF);
    if (!address || !value) {
        return std::nullopt;
    }
    return Poke{static_cast<std::int32_t>(*address), static_cast<std::uint8_t>(*value)};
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
    // Upper case makes 'a' and 'A' both 10, while '7' stays 7.
    return static_cast<std::uint8_t>(digit <= '9' ? digit - '0' : digit - 'A' + 10);
}

// KEY@FROM-TO with 1 <= FROM <= TO.
std::optional<KeyHold> parseHold(std::string_view text)
{
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // Splits at the first '@' and at the first '-' after it. "A@5-10" gives key 10 from step 5 to
    // step 10; "3@5-5" holds for one step; FROM 0 is refused, as steps count from 1.
    const std::string_view range = text.substr(at + 1);
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto key = parseKeypadKey(text.substr(0, at));
    const auto from = parseDecimal<std::uint64_t>(range.substr(0, dash));
    const auto to = parseDecimal<std::uint64_t>(range.substr(dash + 1));
    if (!key || !from || !to || *from == 0 || *from > *to) {
        return std::nullopt;
    }
    return KeyHold{*key, *from, *to};
}

// A name ending in .txt or .png, of either case, which tells the format.
std::optional<ScreenFile> parseScreenFile(std::string_view path)
{
    // The last four characters, lowered, choose the format: "SHOT.PNG" gives Png. A path shorter
    // than four is taken whole and fails the comparison.
    std::string ending(path.substr(path.size() < 4 ? 0 : path.size() - 4));
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == ".txt" || ending == ".png") {
        const ScreenFormat format = ending == ".txt" ? ScreenFormat::Text : ScreenFormat::Png;
        return ScreenFile{std::string(path), format};
    }
    return std::nullopt;
}

std::optional<std::string> parseFileName(std::string_view path)
{
    // Accepts every word; an empty one is refused after parsing, together with all the other
    // options.
    return std::string(path);
}

// Where a good value goes: in place of the last one, or after the ones before it.
template <typename Value>
auto into(Value& target)
{
    // Holds the target by reference. In parseCommandLine, options outlives app, so the reference
    // stays valid for as long as CLI11 can call the validator.
    return [&target](const auto& value) { target = value; };
}
template <typename Value>
auto onto(std::vector<Value>& target)
{
    return [&target](const Value& value) { target.push_back(value); };
}

// CLI11 takes the word after an option as its value whatever it looks like. With
// the value made optional it leaves a word that looks like an option alone ("--trace
// --steps=10" is a mistake, not a trace file named "--steps=10") and hands over
// NoValue instead. Every value is read by `parse` and handed to `keep` in
// command-line order, so the last one given wins and repeatable options collect all.
constexpr const char* NoValue = "\x1F";

template <typename Parse, typename Keep>
CLI::Option* addValueOption(CLI::App& app, const std::string& name, Parse parse, Keep keep,
                            const std::string& expected)
{
    // The validator does both the parsing and the storing. CLI11 calls it once per word, in order,
    // so into keeps the last word and onto appends each one. A non-empty returned string becomes
    // CLI11's validation error with that text.
    const CLI::Validator reader(
        [=](std::string& value) -> std::string {
            if (value == NoValue) {
                return "missing value";
            }
            const auto parsed = parse(value);
            if (!parsed) {
                return "not " + expected + ": '" + value + "'";
            }
            keep(*parsed);
            return {};
        },
        "");
    // No variable is bound to the option, so a word reaches Options only through keep.
    return app.add_option(name)->expected(0, 1)->default_str(NoValue)->check(reader);
}

} // namespace

std::optional<Options> parseCommandLine(std::span<char* const> arguments, std::string& problem)
{
    Options options;
    CLI::App app;
    app.set_help_flag("-h,--help");
    // TakeAll keeps every occurrence, so each word reaches its validator. disable_flag_override
    // refuses a flag given a value, such as "--benchmark=0".
    app.option_defaults()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->disable_flag_override();

    CLI::Option* steps = addValueOption(app, "--steps", parseDecimal<std::uint64_t>,
                                        into(options.steps), "a number of steps");
    CLI::Option* frames = addValueOption(app, "--frames", parseDecimal<std::uint64_t>,
                                         into(options.frames), "a number of frames");
    CLI::Option* speed =
        addValueOption(app, "--speed", parseSpeed, into(options.speed), "a speed from 1 to 10000");
    app.add_flag("--until-halt", options.untilHalt);
    addValueOption(app, "--seed", parseDecimal<std::uint32_t>, into(options.seed),
                   "a seed from 0 to 4294967295");
    addValueOption(app, "--hold", parseHold, onto(options.holds),
                   "KEY@FROM-TO (KEY 0-F or 10, 1 <= FROM <= TO)");
    addValueOption(app, "--poke", parsePoke, onto(options.pokes),
                   "ADDR=BYTE (hexadecimal, ADDR 0-7FFF, BYTE 0-FF)");
    CLI::Option* trace =
        addValueOption(app, "--trace", parseFileName, into(options.tracePath), "a file name");
    CLI::Option* tones =
        addValueOption(app, "--tones", parseFileName, into(options.tonesPath), "a file name");
    addValueOption(app, "--screen", parseScreenFile, onto(options.screens),
                   "a file name ending in .txt or .png");
    addValueOption(app, "--expect-screen", parseScreenFile, into(options.expectedScreen),
                   "a file name ending in .txt or .png");
    addValueOption(app, "--memory", parseFileName, into(options.memoryPath), "a file name");
    addValueOption(app, "--state", parseFileName, into(options.statePath), "a file name");
    CLI::Option* benchmark = app.add_flag("--benchmark", options.benchmark);
    app.add_option_function<std::string>("ROM",
                                         [&](const std::string& path) { options.romPath = path; });

    // --frames and --steps cannot both be given, and --speed only counts with --frames, as the
    // usage text states.
    frames->excludes(steps);
    speed->needs(frames);
    // A benchmark records nothing while it runs.
    benchmark->excludes(trace)->excludes(tones);

    // CLI11 takes the words last first.
    std::vector<std::string> words(arguments.rbegin(), arguments.rend());
    try {
        app.parse(words);
    } catch (const CLI::CallForHelp&) {
        // Help is not an error: Options come back with help set rather than nothing.
        options.help = true;
    } catch (const CLI::ParseError& error) {
        problem = error.what();
        return std::nullopt;
    }
    // CLI11 hands an empty word to no validator, so it is refused here.
    for (const CLI::Option* option : app.get_options()) {
        const auto& values = option->results();
        // The positional ROM is exempt, so only a named option is refused for an empty word, e.g.
        // "--trace=".
        if (!option->get_positional() &&
            std::find(values.begin(), values.end(), std::string()) != values.end()) {
            problem = option->get_name() + ": an empty value";
            return std::nullopt;
        }
    }
    return options;
}

// This hand-written text is what the runner shows; CLI11's own help is never formatted, so a new
// option has to be added to Usage as well.
const char* usageText()
{
    return Usage;
}

} // namespace headless_runner
