#include "frontends/runner/expected_state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

#include "core/execution.h"
#include "frontends/runner/trace.h"
#include "frontends/runner/values.h"

namespace runner {

namespace {

// The fields in the order --state writes them; the registers are one word there.
enum class Kind { Decimal, Address, Instruction, Byte, Delay };

struct FieldRow {
    std::string_view name;
    Kind kind;
};

constexpr std::string_view RegisterNames[16] = {"V0", "V1", "V2", "V3", "V4", "V5", "V6", "V7",
                                                "V8", "V9", "VA", "VB", "VC", "VD", "VE", "VF"};

constexpr std::array<FieldRow, 7> OtherFields = {{
    {"steps", Kind::Decimal},
    {"PC", Kind::Address},
    {"instruction", Kind::Instruction},
    {"I", Kind::Address},
    {"SP", Kind::Decimal},
    {"delayTimer", Kind::Delay},
    {"soundTimer", Kind::Decimal},
}};

std::optional<Kind> kindOf(std::string_view name)
{
    if (std::find(std::begin(RegisterNames), std::end(RegisterNames), name) != std::end(RegisterNames)) {
        return Kind::Byte;
    }
    const auto row = std::find_if(OtherFields.begin(), OtherFields.end(), [name](const FieldRow& r) { return r.name == name; });
    return row == OtherFields.end() ? std::nullopt : std::optional<Kind>(row->kind);
}

std::string describeKind(Kind kind)
{
    switch (kind) {
    case Kind::Decimal: return "a decimal number";
    case Kind::Address: return "a hexadecimal address";
    case Kind::Instruction: return "an instruction of four hexadecimal digits";
    case Kind::Byte: return "a byte of two hexadecimal digits";
    case Kind::Delay: return "a number";
    }
    return "";
}

// The field's value read from its text as the trace writes it.
std::optional<ExpectedField> fieldOf(std::string_view name, std::string_view text)
{
    const auto kind = kindOf(name);
    if (!kind) {
        return std::nullopt;
    }
    ExpectedField field{std::string(name), std::string(text)};
    switch (*kind) {
    case Kind::Decimal: {
        const auto value = parseDecimal<std::uint64_t>(text);
        if (!value || *value > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        field.number = static_cast<std::int64_t>(*value);
        return field;
    }
    case Kind::Address: {
        const auto value = parseHexadecimal(text, 0xFFFFFFFF);
        if (!value) {
            return std::nullopt;
        }
        field.number = *value;
        return field;
    }
    case Kind::Instruction:
        if (text.size() != 4 || !parseDigits<std::uint32_t>(text, 16)) {
            return std::nullopt;
        }
        field.number = *parseDigits<std::uint32_t>(text, 16);
        return field;
    case Kind::Byte:
        if (text.size() > 4 || !parseHexadecimal(text, 0xFF)) {
            return std::nullopt;
        }
        field.number = *parseHexadecimal(text, 0xFF);
        return field;
    case Kind::Delay: {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), field.delay);
        if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(field.delay)) {
            return std::nullopt;
        }
        return field;
    }
    }
    return std::nullopt;
}

std::vector<std::string_view> wordsOf(std::string_view text)
{
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t lineEnd = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(std::min(lineEnd + 1, text.size()));
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#') {
            continue;
        }
        while (!line.empty()) {
            const std::size_t start = line.find_first_not_of(" \t\r");
            if (start == std::string_view::npos) {
                break;
            }
            line.remove_prefix(start);
            const std::size_t end = std::min(line.find_first_of(" \t\r"), line.size());
            words.push_back(line.substr(0, end));
            line.remove_prefix(end);
        }
    }
    return words;
}

std::string hexText(std::int64_t value, int digits)
{
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

} // namespace

std::optional<ExpectedState> parseExpectedState(std::string_view text, std::string& problem)
{
    const std::vector<std::string_view> words = wordsOf(text);
    if (words.empty()) {
        problem = "no state: a line as --state writes it, or words NAME=VALUE";
        return std::nullopt;
    }
    ExpectedState expected;
    const bool named = words.front().find('=') != std::string_view::npos;
    // The positional form: steps PC instruction V0..VF I SP delayTimer soundTimer.
    constexpr std::array<std::string_view, 8> Positions = {"steps", "PC", "instruction", "V", "I", "SP",
                                                           "delayTimer", "soundTimer"};
    if (!named && words.size() > Positions.size()) {
        problem = std::to_string(words.size()) + " words; a state has " + std::to_string(Positions.size());
        return std::nullopt;
    }
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string_view word = words[k];
        const std::string where = "word " + std::to_string(k + 1) + " '" + std::string(word) + "'";
        if (named) {
            const std::size_t equals = word.find('=');
            if (equals == std::string_view::npos) {
                problem = where + " is not NAME=VALUE, as the words before it are";
                return std::nullopt;
            }
            const std::string_view name = word.substr(0, equals);
            const auto kind = kindOf(name);
            if (!kind) {
                problem = where + ": no field is named '" + std::string(name) +
                          "' (steps, PC, instruction, V0 to VF, I, SP, delayTimer, soundTimer)";
                return std::nullopt;
            }
            auto field = fieldOf(name, word.substr(equals + 1));
            if (!field) {
                problem = where + ": " + std::string(name) + " is " + describeKind(*kind);
                return std::nullopt;
            }
            expected.fields.push_back(std::move(*field));
            continue;
        }
        if (word == "*") {
            continue;
        }
        // The registers: two digits each, ** for one not compared; those after the
        // last given are not compared either.
        if (Positions[k] == "V") {
            const bool digits = std::all_of(word.begin(), word.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == '*';
            });
            if (word.size() > 32 || word.size() % 2 != 0 || !digits) {
                problem = where + ": the registers V0 to VF are up to 32 hexadecimal digits, two a register "
                                  "(** for one not compared), or *";
                return std::nullopt;
            }
            for (std::size_t r = 0; 2 * r < word.size(); ++r) {
                const std::string_view pair = word.substr(2 * r, 2);
                if (pair == "**") {
                    continue;
                }
                auto field = fieldOf(RegisterNames[r], pair);
                if (!field) {
                    problem = where + ": V" + std::string(1, "0123456789ABCDEF"[r]) + " is two hexadecimal digits or **";
                    return std::nullopt;
                }
                expected.fields.push_back(std::move(*field));
            }
            continue;
        }
        auto field = fieldOf(Positions[k], word);
        if (!field) {
            problem = where + ": " + std::string(Positions[k]) + " is " + describeKind(*kindOf(Positions[k])) + ", or *";
            return std::nullopt;
        }
        expected.fields.push_back(std::move(*field));
    }
    return expected;
}

std::vector<std::string> stateDifferences(const ExpectedState& expected, const lumvexor::MachineState& state,
                                          std::uint64_t steps)
{
    std::vector<std::string> lines;
    for (const ExpectedField& field : expected.fields) {
        const Kind kind = *kindOf(field.name);
        std::string found;
        std::string wanted;
        if (kind == Kind::Delay) {
            if (state.delayTimer == field.delay) {
                continue;
            }
            found = delayTimerText(state.delayTimer);
            wanted = field.text;
        } else {
            std::int64_t value = 0;
            int digits = 0;
            if (field.name == "steps") {
                value = static_cast<std::int64_t>(steps);
            } else if (field.name == "PC") {
                value = static_cast<std::uint32_t>(state.PC);
                digits = 4;
            } else if (field.name == "I") {
                value = static_cast<std::uint32_t>(state.I);
                digits = 4;
            } else if (field.name == "SP") {
                value = state.SP;
            } else if (field.name == "soundTimer") {
                value = state.soundTimer;
            } else if (field.name == "instruction") {
                const lumvexor::OpcodeText op = lumvexor::instructionAtPC(state);
                value = lumvexor::parseHex({op.data(), 2}) << 8 | lumvexor::parseHex({op.data() + 2, 2});
                digits = 4;
            } else {
                const auto r = std::find(std::begin(RegisterNames), std::end(RegisterNames), field.name) - std::begin(RegisterNames);
                value = state.V[static_cast<std::size_t>(r)];
                digits = 2;
            }
            if (value == field.number) {
                continue;
            }
            found = digits > 0 ? hexText(value, digits) : std::to_string(value);
            wanted = digits > 0 ? hexText(field.number, digits) : std::to_string(field.number);
        }
        lines.push_back(field.name + " is " + found + ", not " + wanted);
    }
    return lines;
}

} // namespace runner
