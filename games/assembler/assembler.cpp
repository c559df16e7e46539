/*
 * Turns an assembly source file into program bytes in two passes, collecting every fault instead
 * of stopping at the first. Reader goes through the file line by line, following includes in
 * place: it records labels at the running address, keeps constants as unevaluated expressions, and
 * stores statements with their addresses, advancing the address by each statement's size. assemble
 * then walks those statements and has emitInstruction or emitData write their bytes, with
 * Evaluator resolving expressions against the names from the first pass, so a name may be used
 * before the line that defines it. Reader, Evaluator and the emitters all add to one shared Faults
 * list, and bytes are returned only when that list is empty.
 */
#include "games/assembler/assembler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace lumvexor::games {

std::string faultLine(const Fault& fault)
{
    return fault.file + (fault.line > 0 ? ":" + std::to_string(fault.line) : "") + ": " + fault.message;
}

// Gives nothing for a path that is missing, is not a regular file or cannot be checked (the
// error_code overload does not throw), cannot be opened, or fails while being read. It reads in
// binary, so "\r" stays in the text and trimmed removes it later.
std::optional<std::string> readFromDisk(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    // Only bad() counts as failure, because reaching the end of the file is the expected way for
    // the copy to stop.
    if (file.bad()) {
        return std::nullopt;
    }
    return text.str();
}

namespace {

// Each character is cast to unsigned char before tolower, because a negative char value is
// undefined for it.
std::string lowered(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips spaces, tabs and '\r', so a line that ends in "\r\n" loses its carriage return after
// getline; a line of blanks alone becomes "".
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// A name starts with a letter or '_' and may then hold letters, digits, '_' and '.': "loop.2" is a
// name, "2loop" is not. Evaluator uses isNameCharacter to find where a term ends.
bool isName(const std::string& text)
{
    return !text.empty() && isNameStart(text[0]) && std::ranges::all_of(text, isNameCharacter);
}

// V0 to VF, by number; nothing for any other word.
std::optional<int> registerNumber(const std::string& word)
{
    // Exactly two characters, 'v' or 'V' and then one hex digit: "vA" gives 10, while "v10" is
    // three characters and becomes an expression.
    const std::string w = lowered(word);
    if (w.size() == 2 && w[0] == 'v' && std::isxdigit(static_cast<unsigned char>(w[1]))) {
        return std::stoi(w.substr(1), nullptr, 16);
    }
    return std::nullopt;
}

// The words an operand may be besides a register, a string or an expression.
const std::set<std::string> Keywords = {"i", "[i]", "dt", "st", "k", "f", "hf", "b", "r"};

// Keeps labels and constants from being named like an operand, for example "va" or "b", which
// operandOf would read as a register or a keyword first.
bool isReserved(const std::string& name)
{
    return registerNumber(name) || Keywords.contains(lowered(name));
}

// An operand as written: a register, a keyword (lower-cased), a string's characters,
// or an expression's text, evaluated once every name is known.
struct Operand {
    // reg is set only for Register. text holds the keyword lower-cased, the string without its
    // quotes, or the expression as written.
    enum class Kind { Register, Keyword, String, Expression } kind;
    int reg = 0;
    std::string text;
};

// address is fixed when the line is read and is where the statement's bytes start. text is filled
// only by readText and readPixels.
struct Statement {
    std::string file;
    int line = 0;
    std::uint32_t address = 0;
    std::string mnemonic; // lower-cased
    std::vector<Operand> operands;
    std::vector<std::uint8_t> text; // what `text` and `pixels` emit, known when read
};

// The file and line of the definition are kept, so a fault in the expression points at the line
// that defines the constant, not at a line that uses it.
struct Constant {
    std::string file;
    int line = 0;
    std::string expression;
};

// The names of a program: labels with their addresses, constants with their
// expressions, both in one space.
struct Names {
    // The two maps are separate, but Reader's defined_ map stops a name from being both a label
    // and a constant.
    std::map<std::string, std::uint32_t> labels;
    std::map<std::string, Constant> constants;
};

// Faults are appended in the order they are found, and reading and evaluating go on after each
// one.
class Faults {
public:
    void add(const std::string& file, int line, const std::string& message) { faults.push_back({file, line, message}); }
    std::vector<Fault> faults;
};

// Splits a statement's operands at commas outside strings; the first word apart.
struct Split {
    std::string mnemonic;
    std::vector<std::string> operands;
    std::string problem;
};

// The mnemonic ends at the first whitespace. A '"' toggles quoting, so in text "A,B" the comma
// stays inside the one operand. The quote characters are kept in the operand text so that
// operandOf can recognise a string. If both problems occur, the later message replaces the earlier
// one. "db 1,,2" and "db 1," both leave an empty operand.
Split splitStatement(const std::string& text)
{
    Split split;
    std::size_t at = 0;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    split.mnemonic = text.substr(0, at);
    const std::string rest = trimmed(text.substr(at));
    if (rest.empty()) {
        return split;
    }
    std::string current;
    bool quoted = false;
    for (char c : rest) {
        if (c == '"') {
            quoted = !quoted;
        }
        if (c == ',' && !quoted) {
            split.operands.push_back(trimmed(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (quoted) {
        split.problem = "a string is not closed: a '\"' is missing";
    }
    split.operands.push_back(trimmed(current));
    for (const std::string& operand : split.operands) {
        if (operand.empty()) {
            split.problem = "an operand is missing between commas";
        }
    }
    return split;
}

// The checks run in order: a register before a keyword before a string. Anything else becomes an
// expression, which is checked only when it is evaluated.
Operand operandOf(const std::string& text)
{
    if (auto reg = registerNumber(text)) {
        return {Operand::Kind::Register, *reg, text};
    }
    if (Keywords.contains(lowered(text))) {
        return {Operand::Kind::Keyword, 0, lowered(text)};
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return {Operand::Kind::String, 0, text.substr(1, text.size() - 2)};
    }
    return {Operand::Kind::Expression, 0, text};
}

// The alphabet that `text` writes its characters in: a character's place times the
// stride (the bytes of one glyph), so that a string's byte is its glyph's offset.
struct Alphabet {
    std::string characters;
    int stride = 1;
};

// The directives that write bytes; alphabet and include, which write none, are
// handled as they are read.
const std::set<std::string> Directives = {"db", "dw", "text", "pixels"};

// Every instruction, by mnemonic: the forms it takes, as the kinds of its operands
// ('v' a register, 'n' an expression, or a keyword) and the encoding.
struct Form {
    // fill names the fields the operands fill: X is bits 8-11, Y bits 4-7, NN the low byte, NNN
    // the low 12 bits and N the low 4 bits.
    std::vector<std::string> shape; // "v", "n", "v0" or a keyword such as "[i]"
    std::uint16_t base;
    enum class Fill { None, X, XY, XNN, NNN, XYN, N } fill;
};

const std::map<std::string, std::vector<Form>>& instructionForms()
{
    using F = Form::Fill;
    // No two forms of the same mnemonic fit the same operands, so their order only decides the
    // order in which the fault message lists them. For example "scd 3" fills N into 0x00C0 to give
    // 0x00C3.
    static const std::map<std::string, std::vector<Form>> forms = {
        {"cls", {{{}, 0x00E0, F::None}}},
        {"ret", {{{}, 0x00EE, F::None}}},
        {"scd", {{{"n"}, 0x00C0, F::N}}},
        {"scu", {{{"n"}, 0x00B0, F::N}}},
        {"scr", {{{}, 0x00FB, F::None}}},
        {"scl", {{{}, 0x00FC, F::None}}},
        {"exit", {{{}, 0x00FD, F::None}}},
        {"low", {{{}, 0x00FE, F::None}}},
        {"high", {{{}, 0x00FF, F::None}}},
        {"jp", {{{"v0", "n"}, 0xB000, F::NNN}, {{"n"}, 0x1000, F::NNN}}},
        {"call", {{{"n"}, 0x2000, F::NNN}}},
        {"se", {{{"v", "v"}, 0x5000, F::XY}, {{"v", "n"}, 0x3000, F::XNN}}},
        {"sne", {{{"v", "v"}, 0x9000, F::XY}, {{"v", "n"}, 0x4000, F::XNN}}},
        {"ld", {{{"v", "v"}, 0x8000, F::XY},
                {{"i", "n"}, 0xA000, F::NNN},
                {{"v", "dt"}, 0xF007, F::X},
                {{"v", "k"}, 0xF00A, F::X},
                {{"dt", "v"}, 0xF015, F::X},
                {{"st", "v"}, 0xF018, F::X},
                {{"f", "v"}, 0xF029, F::X},
                {{"hf", "v"}, 0xF030, F::X},
                {{"b", "v"}, 0xF033, F::X},
                {{"[i]", "v"}, 0xF055, F::X},
                {{"v", "[i]"}, 0xF065, F::X},
                {{"r", "v"}, 0xF075, F::X},
                {{"v", "r"}, 0xF085, F::X},
                {{"v", "n"}, 0x6000, F::XNN}}},
        {"add", {{{"v", "v"}, 0x8004, F::XY}, {{"i", "v"}, 0xF01E, F::X}, {{"v", "n"}, 0x7000, F::XNN}}},
        {"or", {{{"v", "v"}, 0x8001, F::XY}}},
        {"and", {{{"v", "v"}, 0x8002, F::XY}}},
        {"xor", {{{"v", "v"}, 0x8003, F::XY}}},
        {"sub", {{{"v", "v"}, 0x8005, F::XY}}},
        {"shr", {{{"v"}, 0x8006, F::X}}},
        {"subn", {{{"v", "v"}, 0x8007, F::XY}}},
        {"shl", {{{"v"}, 0x800E, F::X}}},
        {"rnd", {{{"v", "n"}, 0xC000, F::XNN}}},
        {"drw", {{{"v", "v", "n"}, 0xD000, F::XYN}}},
        {"skp", {{{"v"}, 0xE09E, F::X}}},
        {"sknp", {{{"v"}, 0xE0A1, F::X}}},
    };
    return forms;
}

// "v" accepts any register, "v0" only V0, "n" only an expression, and any other shape entry only a
// keyword equal to it. A string operand therefore fits no instruction form.
bool fits(const Form& form, const std::vector<Operand>& operands)
{
    if (form.shape.size() != operands.size()) {
        return false;
    }
    for (std::size_t k = 0; k < operands.size(); ++k) {
        const std::string& want = form.shape[k];
        const Operand& have = operands[k];
        if (want == "v" && have.kind != Operand::Kind::Register) return false;
        if (want == "v0" && !(have.kind == Operand::Kind::Register && have.reg == 0)) return false;
        if (want == "n" && have.kind != Operand::Kind::Expression) return false;
        if (want != "v" && want != "v0" && want != "n" && !(have.kind == Operand::Kind::Keyword && have.text == want)) {
            return false;
        }
    }
    return true;
}

// Example: the form {"v","dt"} of ld gives "ld vX, dt", {"v","v"} gives "ld vX, vY", and {"i","n"}
// gives "ld i, value".
std::string shapeText(const std::string& mnemonic, const Form& form)
{
    std::string text = mnemonic;
    int registers = 0;
    for (std::size_t k = 0; k < form.shape.size(); ++k) {
        const std::string& part = form.shape[k];
        text += k == 0 ? " " : ", ";
        if (part == "v") {
            text += registers++ == 0 ? "vX" : "vY";
        } else {
            text += part == "n" ? "value" : part;
        }
    }
    return text;
}

// The program read: statements in order with their addresses, and the names.
class Reader {
public:
    Reader(const ReadFile& read, Faults& faults) : read_(read), faults_(faults) {}

    void readFile(const std::filesystem::path& path, const std::string& includedFrom, int includedAt)
    {
        const std::string name = path.generic_string();
        if (open_.contains(name)) {
            faults_.add(includedFrom, includedAt, "'" + name + "' includes itself, through the files it includes");
            return;
        }
        const auto text = read_(path);
        if (!text) {
            if (includedFrom.empty()) {
                faults_.add(name, 0, "cannot be read");
            } else {
                faults_.add(includedFrom, includedAt, "cannot read '" + name + "'");
            }
            return;
        }
        open_.insert(name);
        std::istringstream lines(*text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            readLine(path, name, number, line);
        }
        open_.erase(name);
    }

    std::vector<Statement> statements;
    Names names;
    // This is where the next statement's bytes will start. It starts at LoadAddress and is
    // advanced only when readLine keeps a statement.
    std::uint32_t address = LoadAddress;

private:
    // A ';' starts a comment only outside quotes, so text "A;B" keeps its ';'.
    static std::string withoutComment(const std::string& line)
    {
        bool quoted = false;
        for (std::size_t at = 0; at < line.size(); ++at) {
            if (line[at] == '"') {
                quoted = !quoted;
            } else if (line[at] == ';' && !quoted) {
                return line.substr(0, at);
            }
        }
        return line;
    }

    // defined_ maps each name to the "file:line" of its first definition, for use in the fault
    // message. Labels and constants share this map.
    bool defineName(const std::string& file, int line, const std::string& name)
    {
        if (!isName(name)) {
            faults_.add(file, line, "'" + name + "' is no name: a name is letters, digits, '_' and '.', not led by a digit");
            return false;
        }
        if (isReserved(name)) {
            faults_.add(file, line, "'" + name + "' is a register or a keyword, not a name");
            return false;
        }
        const auto where = defined_.find(name);
        if (where != defined_.end()) {
            faults_.add(file, line, "'" + name + "' is already defined at " + where->second);
            return false;
        }
        defined_[name] = file + ":" + std::to_string(line);
        return true;
    }

    // Several labels may come before a statement, as in "a: b: cls". A colon that comes after a
    // '"' belongs to a string, and text before a colon that contains a blank is no label. A label
    // takes the current address, which a line holding only "start:" leaves unchanged, so the label
    // points at the next statement that is kept.
    void readLine(const std::filesystem::path& path, const std::string& file, int line, const std::string& raw)
    {
        std::string text = trimmed(withoutComment(raw));
        // Labels: "name:" before the statement, if any.
        while (true) {
            const auto colon = text.find(':');
            if (colon == std::string::npos || text.find('"') < colon) {
                break;
            }
            const std::string label = trimmed(text.substr(0, colon));
            if (label.find_first_of(" \t") != std::string::npos) {
                break;
            }
            if (defineName(file, line, label)) {
                names.labels[label] = address;
            }
            text = trimmed(text.substr(colon + 1));
        }
        if (text.empty()) {
            return;
        }
        // A constant: "name = expression".
        const auto equals = text.find('=');
        if (equals != std::string::npos && text.find('"') > equals) {
            const std::string name = trimmed(text.substr(0, equals));
            const std::string expression = trimmed(text.substr(equals + 1));
            if (expression.empty()) {
                faults_.add(file, line, "'" + name + " =' needs a value");
            } else if (defineName(file, line, name)) {
                names.constants[name] = {file, line, expression};
            }
            return;
        }
        const Split split = splitStatement(text);
        if (!split.problem.empty()) {
            faults_.add(file, line, split.problem);
            return;
        }
        // The statement takes the address before its own size is added to it.
        Statement statement{file, line, address, lowered(split.mnemonic), {}, {}};
        for (const std::string& operand : split.operands) {
            statement.operands.push_back(operandOf(operand));
        }
        const std::string& m = statement.mnemonic;
        if (m == "include") {
            if (statement.operands.size() != 1 || statement.operands[0].kind != Operand::Kind::String) {
                faults_.add(file, line, "include takes one file name in quotes");
                return;
            }
            // The path is taken relative to the including file's folder. The included lines are
            // read right here, so they share the running address, the names and the current
            // alphabet.
            readFile(path.parent_path() / statement.operands[0].text, file, line);
            return;
        }
        // alphabet writes no bytes. It replaces the alphabet for every later text line, including
        // text lines in other files read by the same Reader.
        if (m == "alphabet") {
            readAlphabet(statement);
            return;
        }
        // When text or pixels is refused, the fault is already recorded; the statement is dropped
        // and the address does not move.
        if (m == "text" && !readText(statement)) {
            return;
        }
        if (m == "pixels" && !readPixels(statement)) {
            return;
        }
        if (!Directives.contains(m) && !instructionForms().contains(m)) {
            faults_.add(file, line, "'" + split.mnemonic + "' is no instruction or directive");
            return;
        }
        // Labels are only right if the bytes emitted later equal sizeOf, which is why the emitters
        // still write zero bytes for a statement they refuse.
        address += static_cast<std::uint32_t>(sizeOf(statement));
        statements.push_back(std::move(statement));
    }

    // Example: "dw 1, 2" takes 4 bytes, "db 7" takes 1, and any instruction takes 2.
    static std::size_t sizeOf(const Statement& statement)
    {
        if (statement.mnemonic == "db") return statement.operands.size();
        if (statement.mnemonic == "dw") return 2 * statement.operands.size();
        if (statement.mnemonic == "text" || statement.mnemonic == "pixels") return statement.text.size();
        return 2;
    }

    // The stride is read at once with stoi in base 0 ("5", "0x5", or octal "05"), not as an
    // expression, so it cannot be a name. Text left over after the number turns the stride into 0,
    // which is then refused. The limit keeps every glyph offset within one byte: 52 characters at
    // stride 5 reach 255 and pass, 53 reach 260 and are refused.
    void readAlphabet(const Statement& s)
    {
        const auto& o = s.operands;
        if (o.size() != 2 || o[0].kind != Operand::Kind::String || o[1].kind != Operand::Kind::Expression) {
            faults_.add(s.file, s.line, "alphabet takes its characters in quotes and the bytes of one glyph");
            return;
        }
        int stride = 0;
        try {
            std::size_t used = 0;
            stride = std::stoi(o[1].text, &used, 0);
            if (used != o[1].text.size()) stride = 0;
        } catch (const std::exception&) {
            stride = 0;
        }
        if (o[0].text.empty() || stride < 1 || (o[0].text.size() - 1) * static_cast<std::size_t>(stride) > 255) {
            faults_.add(s.file, s.line, "an alphabet's last glyph must start within 255 bytes of its first, at a stride of 1 or more");
            return;
        }
        alphabet_ = {o[0].text, stride};
    }

    // Each character's byte is its place in the alphabet times the stride; for a repeated
    // character the first place counts. Example: alphabet "0123" with stride 5 turns "31" into 15
    // and 5.
    bool readText(Statement& s)
    {
        if (s.operands.size() != 1 || s.operands[0].kind != Operand::Kind::String) {
            faults_.add(s.file, s.line, "text takes one string in quotes");
            return false;
        }
        if (alphabet_.characters.empty()) {
            faults_.add(s.file, s.line, "text needs an alphabet first");
            return false;
        }
        for (char c : s.operands[0].text) {
            const auto at = alphabet_.characters.find(c);
            if (at == std::string::npos) {
                faults_.add(s.file, s.line, std::string("the character '") + c + "' is not in the alphabet");
                return false;
            }
            s.text.push_back(static_cast<std::uint8_t>(at * static_cast<std::size_t>(alphabet_.stride)));
        }
        return true;
    }

    // Eight characters make one byte and sixteen make two, with the leftmost character as the high
    // bit: "#......#" gives 0x81.
    bool readPixels(Statement& s)
    {
        if (s.operands.size() != 1 || s.operands[0].kind != Operand::Kind::String) {
            faults_.add(s.file, s.line, "pixels takes one row in quotes, '#' lit and '.' dark");
            return false;
        }
        const std::string& row = s.operands[0].text;
        if ((row.size() != 8 && row.size() != 16) || row.find_first_not_of("#.") != std::string::npos) {
            faults_.add(s.file, s.line, "a row of pixels is 8 or 16 characters, '#' lit and '.' dark");
            return false;
        }
        for (std::size_t start = 0; start < row.size(); start += 8) {
            std::uint8_t byte = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                byte = static_cast<std::uint8_t>((byte << 1) | (row[start + k] == '#' ? 1 : 0));
            }
            s.text.push_back(byte);
        }
        return true;
    }

    // These are references, so the ReadFile and the Faults passed to the constructor must outlive
    // the Reader.
    const ReadFile& read_;
    Faults& faults_;
    std::set<std::string> open_;
    std::map<std::string, std::string> defined_;
    Alphabet alphabet_;
};

// Evaluates expressions: numbers (decimal, 0x hexadecimal, 0b binary), names, and
// their sums and differences.
class Evaluator {
public:
    Evaluator(const Names& names, Faults& faults) : names_(names), faults_(faults) {}

    // Terms are separated by '+' or '-', and the first term may have a sign, as in "-2 + start -
    // OFFSET". A term runs over name characters, so "0x1F" is one term. Any other operator, as in
    // "2*3", is a fault. No range is checked here; the callers use inRange.
    std::optional<std::int64_t> evaluate(const std::string& expression, const std::string& file, int line)
    {
        std::int64_t total = 0;
        std::size_t at = 0;
        bool first = true;
        while (true) {
            skipSpace(expression, at);
            int sign = 1;
            if (at < expression.size() && (expression[at] == '+' || expression[at] == '-')) {
                sign = expression[at] == '-' ? -1 : 1;
                ++at;
                skipSpace(expression, at);
            } else if (!first) {
                faults_.add(file, line, "'" + expression + "' is no value: '+' or '-' expected between its terms");
                return std::nullopt;
            }
            std::size_t end = at;
            while (end < expression.size() && (isNameCharacter(expression[end]))) {
                ++end;
            }
            const std::string term = expression.substr(at, end - at);
            if (term.empty()) {
                faults_.add(file, line, "'" + expression + "' is no value");
                return std::nullopt;
            }
            const auto value = termValue(term, file, line);
            if (!value) {
                return std::nullopt;
            }
            total += sign * *value;
            at = end;
            first = false;
            skipSpace(expression, at);
            if (at == expression.size()) {
                return total;
            }
        }
    }

private:
    static void skipSpace(const std::string& text, std::size_t& at)
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
    }

    // A term that starts with a digit is a number. The "0x" or "0b" prefix counts only when more
    // characters follow, so "0x" alone is read as decimal, where 'x' gets 99 and is refused. A
    // digit at or above the base, as in "0b12" or "12a", is refused, as is '.' or '_'. Parsing
    // also stops with a fault once the value passes 0xFFFFFF before the next digit is added.
    std::optional<std::int64_t> termValue(const std::string& term, const std::string& file, int line)
    {
        if (std::isdigit(static_cast<unsigned char>(term[0]))) {
            int base = 10;
            std::string digits = term;
            if (term.size() > 2 && term[0] == '0' && (term[1] == 'x' || term[1] == 'X')) {
                base = 16;
                digits = term.substr(2);
            } else if (term.size() > 2 && term[0] == '0' && (term[1] == 'b' || term[1] == 'B')) {
                base = 2;
                digits = term.substr(2);
            }
            std::int64_t value = 0;
            for (char c : digits) {
                const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                  : std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                                  : 99;
                if (digit >= base || value > 0xFFFFFF) {
                    faults_.add(file, line, "'" + term + "' is no number");
                    return std::nullopt;
                }
                value = value * base + digit;
            }
            return value;
        }
        if (const auto label = names_.labels.find(term); label != names_.labels.end()) {
            return label->second;
        }
        if (const auto constant = names_.constants.find(term); constant != names_.constants.end()) {
            // evaluating_ holds the constants being evaluated further up the chain, so "a = b"
            // together with "b = a" is a fault. No value is cached: a constant is evaluated again
            // on every use, and the faults that repeat are removed in assemble.
            if (evaluating_.contains(term)) {
                faults_.add(file, line, "'" + term + "' is defined through itself");
                return std::nullopt;
            }
            evaluating_.insert(term);
            const auto value = evaluate(constant->second.expression, constant->second.file, constant->second.line);
            evaluating_.erase(term);
            return value;
        }
        faults_.add(file, line, "'" + term + "' is not defined");
        return std::nullopt;
    }

    const Names& names_;
    Faults& faults_;
    std::set<std::string> evaluating_;
};

// Checks a value against the range of the field it goes into.
bool inRange(std::int64_t value, std::int64_t lowest, std::int64_t highest, const char* what, const Statement& s,
             Faults& faults)
{
    if (value >= lowest && value <= highest) {
        return true;
    }
    std::ostringstream message;
    message << what << " " << value << " is out of range: " << lowest << " to " << highest;
    faults.add(s.file, s.line, message.str());
    return false;
}

void emitInstruction(const Statement& s, Evaluator& evaluator, Faults& faults, std::vector<std::uint8_t>& bytes)
{
    const auto& forms = instructionForms().at(s.mnemonic);
    // The first form that fits is used. When none fits, the message lists every form, for example
    // "... it takes se vX, vY or se vX, value", and two zero bytes keep the later addresses in
    // line with sizeOf.
    const auto form = std::ranges::find_if(forms, [&](const Form& f) { return fits(f, s.operands); });
    if (form == forms.end()) {
        std::string message = "'" + s.mnemonic + "' does not take these operands; it takes ";
        for (std::size_t k = 0; k < forms.size(); ++k) {
            message += (k == 0 ? "" : k + 1 == forms.size() ? " or " : ", ") + shapeText(s.mnemonic, forms[k]);
        }
        faults.add(s.file, s.line, message);
        bytes.resize(bytes.size() + 2);
        return;
    }
    // The registers are the X and the Y field, in the order written; an expression is
    // the value field.
    std::uint16_t word = form->base;
    // Example: "drw v1, v2, 5" gives x 1, y 2 and value 5, so 0xD125. For "jp v0, n" the V0
    // register is collected but the NNN fill ignores it. Each form has at most one "n", so value
    // comes from one expression.
    std::vector<int> registers;
    std::int64_t value = 0;
    for (const Operand& o : s.operands) {
        if (o.kind == Operand::Kind::Register) {
            registers.push_back(o.reg);
        } else if (o.kind == Operand::Kind::Expression) {
            const auto v = evaluator.evaluate(o.text, s.file, s.line);
            if (!v) {
                bytes.resize(bytes.size() + 2);
                return;
            }
            value = *v;
        }
    }
    const int x = registers.empty() ? 0 : registers[0];
    const int y = registers.size() < 2 ? 0 : registers[1];
    using F = Form::Fill;
    switch (form->fill) {
    case F::None: break;
    case F::X: word |= static_cast<std::uint16_t>(x << 8); break;
    case F::XY: word |= static_cast<std::uint16_t>(x << 8 | y << 4); break;
    // A negative value is accepted and written in two's complement: -1 becomes 0xFF.
    case F::XNN:
        inRange(value, -128, 255, "the byte", s, faults);
        word |= static_cast<std::uint16_t>(x << 8 | (value & 0xFF));
        break;
    case F::NNN:
        inRange(value, 0, 0xFFF, "the address", s, faults);
        word |= static_cast<std::uint16_t>(value & 0xFFF);
        break;
    case F::XYN:
        inRange(value, 0, 15, "the row count", s, faults);
        word |= static_cast<std::uint16_t>(x << 8 | y << 4 | (value & 0xF));
        break;
    case F::N:
        inRange(value, 0, 15, "the distance", s, faults);
        word |= static_cast<std::uint16_t>(value & 0xF);
        break;
    }
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

// text and pixels bytes were already worked out while reading. dw writes the high byte first. A
// refused or failing operand still writes zero so the size stays equal to sizeOf; an empty db or
// dw gives a fault and no bytes, which also matches a size of 0.
void emitData(const Statement& s, Evaluator& evaluator, Faults& faults, std::vector<std::uint8_t>& bytes)
{
    if (s.mnemonic == "text" || s.mnemonic == "pixels") {
        bytes.insert(bytes.end(), s.text.begin(), s.text.end());
        return;
    }
    const bool words = s.mnemonic == "dw";
    if (s.operands.empty()) {
        faults.add(s.file, s.line, s.mnemonic + " needs at least one value");
    }
    for (const Operand& o : s.operands) {
        std::int64_t value = 0;
        if (o.kind != Operand::Kind::Expression) {
            faults.add(s.file, s.line, "'" + o.text + "' is no value for " + s.mnemonic);
        } else if (const auto v = evaluator.evaluate(o.text, s.file, s.line)) {
            value = *v;
            inRange(value, words ? -32768 : -128, words ? 0xFFFF : 0xFF, words ? "the word" : "the byte", s, faults);
        }
        if (words) {
            bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
        }
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
}

} // namespace

// The first pass fixes every address and name; the second pass writes the bytes in statement
// order.
Assembly assemble(const std::filesystem::path& path, const ReadFile& read)
{
    Faults faults;
    Reader reader(read, faults);
    reader.readFile(path, "", 0);

    Evaluator evaluator(reader.names, faults);
    std::vector<std::uint8_t> bytes;
    for (const Statement& s : reader.statements) {
        if (instructionForms().contains(s.mnemonic)) {
            emitInstruction(s, evaluator, faults, bytes);
        } else {
            emitData(s, evaluator, faults, bytes);
        }
    }
    // Every constant is checked, also those that no statement uses.
    for (const auto& [name, constant] : reader.names.constants) {
        // Evaluating a constant here reports faults in constants that no statement uses; a
        // constant that is used gets the same fault again, which the deduplication below removes.
        evaluator.evaluate(constant.expression, constant.file, constant.line);
    }
    if (bytes.size() > LargestProgram) {
        faults.add(path.generic_string(), 0,
                   "the program is " + std::to_string(bytes.size()) + " bytes; the memory holds " +
                       std::to_string(LargestProgram) + " from 0x200");
    }
    Assembly assembly;
    // A constant used in several places is at fault once.
    for (const Fault& fault : faults.faults) {
        // Keeps the first of each set of equal faults and the order in which they were found.
        if (std::ranges::none_of(assembly.faults, [&](const Fault& f) {
                return f.file == fault.file && f.line == fault.line && f.message == fault.message;
            })) {
            assembly.faults.push_back(fault);
        }
    }
    // Any fault at all leaves bytes empty, so a caller never gets a partly assembled program.
    if (assembly.faults.empty()) {
        assembly.bytes = std::move(bytes);
    }
    return assembly;
}

} // namespace lumvexor::games
