/*
 * Reads the text of --expect-state into a list of ExpectedField and later compares that list with
 * a machine's state. parseExpectedState splits the text into words with wordsOf, then takes them
 * either as NAME=VALUE or as the fields of Fields in their order. It checks each value with
 * fieldOf against the kind that kindOf gives its name. stateDifferences gets the machine's side
 * through valueOf and writes both sides with numberText at the width of the field's kind.
 */
#include "frontends/runner/expected_state.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "core/execution.h"
#include "frontends/runner/options.h"
#include "frontends/runner/trace.h"

namespace runner {

namespace {

// KindText and HexDigits are indexed by Kind, so all three must keep one order; a Delay is read as
// a floating number into ExpectedField::delay, every other kind as an integer into number.
enum Kind { Decimal, Address, Instruction, Byte, Delay };
constexpr const char* KindText[] = {"a decimal number", "a hexadecimal address",
                                    "an instruction of four hexadecimal digits", "a byte of two hexadecimal digits",
                                    "a number"};
// The width in uppercase hexadecimal digits that numberText pads each kind to; 0 writes the value
// in decimal without padding.
constexpr int HexDigits[] = {0, 4, 4, 2, 0}; // 0: decimal

// The fields as --state writes them, in its order; "V" stands for the sixteen
// registers, one word there.
constexpr std::pair<std::string_view, Kind> Fields[] = {
    {"steps", Decimal}, {"PC", Address}, {"instruction", Instruction}, {"V", Byte},
    {"I", Address},     {"SP", Decimal}, {"delayTimer", Delay},        {"soundTimer", Decimal},
};

// The register that a name such as "VA" names, or -1.
int registerOf(std::string_view name)
{
    // Only uppercase digits are found, so "Va" is no register; a name that is not two characters
    // long looks up 'x', which is not among the digits, and gets -1. Example: "VA" finds 'A' at
    // 10.
    const std::size_t r = std::string_view("0123456789ABCDEF").find(name.size() == 2 ? name[1] : 'x');
    return name.size() == 2 && name[0] == 'V' && r != std::string_view::npos ? static_cast<int>(r) : -1;
}

// "V" alone is no field here, since it stands for all sixteen registers only in a positional line;
// in NAME=VALUE it is an unknown name.
std::optional<Kind> kindOf(std::string_view name)
{
    if (registerOf(name) >= 0) {
        return Byte;
    }
    for (const auto& [field, kind] : Fields) {
        if (field == name && field != "V") {
            return kind;
        }
    }
    return std::nullopt;
}

// The field's value read from its text as the trace writes it.
std::optional<ExpectedField> fieldOf(std::string_view name, std::string_view text)
{
    ExpectedField field{std::string(name), std::string(text)};
    std::optional<std::uint64_t> number;
    // kindOf must have accepted the name, as it is dereferenced here. An address may be as great
    // as 0xFFFFFFFF, a register's value at most 0xFF from at most four characters, and an
    // instruction needs exactly four digits.
    switch (*kindOf(name)) {
    case Decimal: number = parseDecimal<std::uint64_t>(text); break;
    case Address: number = parseHexadecimal(text, 0xFFFFFFFF); break;
    case Instruction: number = text.size() == 4 ? parseDigits<std::uint32_t>(text, 16) : std::nullopt; break;
    case Byte: number = text.size() <= 4 ? parseHexadecimal(text, 0xFF) : std::nullopt; break;
    case Delay: {
        // A delay must be a finite number that fills the whole text, so "2.5x" and "inf" are both
        // refused.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), field.delay);
        const bool read = error == std::errc{} && end == text.data() + text.size() && std::isfinite(field.delay);
        return read ? std::optional(field) : std::nullopt;
    }
    }
    // The number is kept signed, so a value above INT64_MAX is refused.
    if (!number || *number > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    field.number = static_cast<std::int64_t>(*number);
    return field;
}

// The words of the lines that are no comments.
std::vector<std::string_view> wordsOf(std::string_view text)
{
    constexpr std::string_view Blanks = " \t\r";
    std::vector<std::string_view> words;
    while (!text.empty()) {
        // A last line without a newline is taken whole, and remove_prefix is capped so it never
        // passes the end.
        const std::string_view line = text.substr(0, std::min(text.find('\n'), text.size()));
        text.remove_prefix(std::min(line.size() + 1, text.size()));
        std::size_t k = line.find_first_not_of(Blanks);
        // Only a line whose first non-blank character is # is a comment; a # later in a line stays
        // part of a word, and blank lines give no words.
        if (k != std::string_view::npos && line[k] == '#') {
            continue; // a comment
        }
        for (; k != std::string_view::npos; k = line.find_first_not_of(Blanks, k)) {
            const std::size_t end = std::min(line.find_first_of(Blanks, k), line.size());
            words.push_back(line.substr(k, end - k));
            k = end;
        }
    }
    return words;
}

// The machine's value of any field but the delay timer. Any name not matched earlier is taken as
// soundTimer, so callers pass only names that kindOf accepts, other than delayTimer.
std::int64_t valueOf(const std::string& name, const lumvexor::MachineState& state, std::uint64_t steps)
{
    if (const int r = registerOf(name); r >= 0) {
        return state.V[static_cast<std::size_t>(r)];
    }
    if (name == "instruction") {
        const lumvexor::OpcodeText op = lumvexor::instructionAtPC(state);
        // The instruction at PC comes as text, and its two byte halves are read and joined, so
        // "A2F0" gives 0xA2F0.
        return lumvexor::parseHex({op.data(), 2}) << 8 | lumvexor::parseHex({op.data() + 2, 2});
    }
    return name == "steps" ? static_cast<std::int64_t>(steps)
           : name == "PC"  ? static_cast<std::uint32_t>(state.PC)
           : name == "I"   ? static_cast<std::uint32_t>(state.I)
           : name == "SP"  ? state.SP
                           : state.soundTimer;
}

std::string numberText(std::int64_t value, int digits)
{
    char text[24];
    // Example: 5 with 2 digits gives "05" and 0x200 with 4 gives "0200"; decimal gets width 0 and
    // so no padding.
    std::snprintf(text, sizeof text, digits > 0 ? "%0*llX" : "%*lld", digits, static_cast<long long>(value));
    return text;
}

} // namespace

// problem must arrive empty, because the loop runs, and the result is true, only while it stays
// so. Fields are appended to `expected`, and those read before a bad word stay there when false is
// returned.
bool parseExpectedState(std::string_view text, std::vector<ExpectedField>& expected, std::string& problem)
{
    const std::vector<std::string_view> words = wordsOf(text);
    // The first word decides the form for the whole text: with an = every word must be NAME=VALUE,
    // and without one the words are positional, at most eight.
    const bool named = !words.empty() && words.front().find('=') != std::string_view::npos;
    if (words.empty()) {
        problem = "no state: a line as --state writes it, or words NAME=VALUE";
    } else if (!named && words.size() > std::size(Fields)) {
        problem = std::to_string(words.size()) + " words; a state has " + std::to_string(std::size(Fields));
    }
    for (std::size_t k = 0; k < words.size() && problem.empty(); ++k) {
        const std::string_view word = words[k];
        const std::string where = "word " + std::to_string(k + 1) + " '" + std::string(word) + "'";
        const std::size_t equals = word.find('=');
        // In the positional form a word's place picks its field, and the check above keeps k
        // within Fields.
        const std::string_view name = named ? word.substr(0, equals) : Fields[k].first;
        if (named && equals == std::string_view::npos) {
            problem = where + " is not NAME=VALUE, as the words before it are";
        } else if (named && !kindOf(name)) {
            problem = where + ": no field is named '" + std::string(name) +
                      "' (steps, PC, instruction, V0 to VF, I, SP, delayTimer, soundTimer)";
        } else if (named || (word != "*" && name != "V")) {
            auto field = fieldOf(name, named ? word.substr(equals + 1) : word);
            if (field) {
                expected.push_back(std::move(*field));
            } else {
                problem = where + ": " + std::string(name) + " is " + KindText[*kindOf(name)] + (named ? "" : ", or *");
            }
        } else if (word != "*") {
            // The registers: two digits each, ** for one not compared; those after the
            // last given are not compared either.
            const bool digits = std::all_of(word.begin(), word.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == '*';
            });
            if (word.size() > 32 || word.size() % 2 != 0 || !digits) {
                problem = where + ": the registers V0 to VF are up to 32 hexadecimal digits, two a register "
                                  "(** for one not compared), or *";
            }
            // Example: "0A**FF" expects V0 = 0x0A and V2 = 0xFF and leaves V1 and V3 to VF
            // uncompared; any pair other than ** goes to fieldOf.
            for (std::size_t r = 0; 2 * r < word.size() && problem.empty(); ++r) {
                const std::string name = std::string("V") + "0123456789ABCDEF"[r];
                if (word.substr(2 * r, 2) == "**") {
                    continue;
                }
                if (auto field = fieldOf(name, word.substr(2 * r, 2))) {
                    expected.push_back(std::move(*field));
                } else {
                    problem = where + ": " + name + " is two hexadecimal digits or **";
                }
            }
        }
    }
    return problem.empty();
}

std::vector<std::string> stateDifferences(const std::vector<ExpectedField>& expected,
                                          const lumvexor::MachineState& state, std::uint64_t steps)
{
    std::vector<std::string> lines;
    for (const ExpectedField& field : expected) {
        const Kind kind = *kindOf(field.name);
        // The delay timer is compared exactly as a floating value and reported with the file's own
        // text. Every other field is written back through numberText, so an expected "V0=5" is
        // reported as "not 05".
        if (kind == Delay) {
            if (state.delayTimer != field.delay) {
                lines.push_back(field.name + " is " + delayTimerText(state.delayTimer) + ", not " + field.text);
            }
        } else if (const std::int64_t value = valueOf(field.name, state, steps); value != field.number) {
            lines.push_back(field.name + " is " + numberText(value, HexDigits[kind]) + ", not " +
                            numberText(field.number, HexDigits[kind]));
        }
    }
    return lines;
}

} // namespace runner
