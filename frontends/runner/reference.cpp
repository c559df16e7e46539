#include "frontends/runner/reference.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "frontends/runner/command_line.h"
#include "frontends/runner/statuses.h"

namespace runner {

namespace {

// --- What the rows say, in every form -------------------------------------------

// "a, b and c": the items with `joint` between them, `lastJoint` before the last.
std::string listed(const std::vector<std::string>& items, std::string_view joint, std::string_view lastJoint)
{
    std::string text;
    for (std::size_t k = 0; k < items.size(); ++k) {
        text += std::string(k == 0 ? "" : k + 1 == items.size() ? lastJoint : joint) + items[k];
    }
    return text;
}

// What a row's rules, and the rules of others against it, and its repetition and
// place add to its words: for the usage text ("needs --frames") and for the
// descriptions ("Needs `--frames`: it is the length of a slice.").
struct Note {
    std::string usage;
    std::string sentence;
};

std::vector<Note> notesOf(const OptionRow& row)
{
    std::vector<Note> notes;
    if (row.repeatable) {
        notes.push_back({"repeatable", "May be given more than once."});
    }
    // The rules of the row, and those of other rows against it, the options of one
    // kind and reason together: "Not with `--trace` or `--tones`: ...".
    std::vector<std::pair<Rule, std::vector<std::string>>> rules;
    const auto add = [&](const Rule& rule, std::string_view other) {
        const auto same = std::find_if(rules.begin(), rules.end(), [&](const auto& r) {
            return r.first.kind == rule.kind && r.first.why == rule.why;
        });
        (same == rules.end() ? rules.emplace_back(rule, std::vector<std::string>{}) : *same).second.emplace_back(other);
    };
    for (const Rule& rule : row.rules) {
        if (rule.kind != Rule::None) {
            add(rule, rule.option);
        }
    }
    for (const OptionRow& other : optionTable()) {
        for (const Rule& rule : other.rules) {
            if (rule.kind == Rule::NotWith && rule.option == row.name) {
                add(rule, other.name);
            }
        }
    }
    for (auto& [rule, options] : rules) {
        const std::string usage = (rule.kind == Rule::Needs ? "needs " : "not with ") + listed(options, " or ", " or ");
        for (std::string& option : options) {
            option = "`" + option + "`";
        }
        const std::string sentence = (rule.kind == Rule::Needs ? "Needs " : "Not with ") + listed(options, " or ", " or ");
        notes.push_back({usage, sentence + ": " + std::string(rule.why) + "."});
    }
    if (row.where == OnCommandLine) {
        notes.push_back({"not in a suite", "Not in a suite."});
    } else if (row.where == WithSuite) {
        notes.push_back({"beside --suite", "Only beside `--suite`."});
    }
    return notes;
}

// A row's description with its numbers written in, then what its rules say.
std::string descriptionOf(const OptionRow& row)
{
    std::string text = expandText(row, row.description);
    for (const Note& note : notesOf(row)) {
        text += " " + note.sentence;
    }
    return text;
}

// The ways to call the program, one a line, in the markup: "`lumvexor-headless`
// [*options*] [*ROM*]" and the suite's, with what goes beside it.
std::vector<std::string> synopsis()
{
    const std::string program = "`lumvexor-headless`";
    std::string suite = program + " `--suite` *FILE*";
    // What goes only beside --suite first, then what goes there too.
    for (const unsigned where : {unsigned{WithSuite}, unsigned{Everywhere}}) {
        for (const OptionRow& row : optionTable()) {
            if (row.where == where) {
                const std::string_view name = row.shortName.empty() ? row.name : row.shortName;
                const std::string value = row.value.empty() ? "" : " *" + std::string(row.value) + "*";
                suite += " [`" + std::string(name) + "`" + value + "]";
            }
        }
    }
    return {program + " [*options*] [*" + std::string(RomOperand) + "*]", suite};
}

// The markup without its marks.
std::string plainText(std::string_view markup)
{
    std::string text(markup);
    std::erase_if(text, [](char c) { return c == '`' || c == '*'; });
    return text;
}

std::vector<StatusRow> statusesByNumber()
{
    std::vector<StatusRow> rows(statusTable().begin(), statusTable().end());
    std::ranges::sort(rows, {}, &StatusRow::status);
    return rows;
}

// The statuses but success, gravest first: "2, 1, 5, 6, 4 and 3".
std::string gravityOrder(std::string_view joint, std::string_view lastJoint)
{
    std::vector<std::string> numbers;
    for (const StatusRow& row : statusTable()) {
        if (row.status != Success) {
            numbers.push_back(std::to_string(row.status));
        }
    }
    return listed(numbers, joint, lastJoint);
}

// --- The usage text -------------------------------------------------------------

constexpr const char* UsageAbout =
    "Runs a ROM image, or the built-in program without one, with no window, no sound\n"
    "and no pacing; or the tests that a suite file lists.\n";

constexpr const char* UsageMoments =
    "FILE - is standard output, for one output at most. A moment WHEN, FROM or TO is\n"
    "N, step N (counted from 1), or Nf, slice N (with --frames); a picture at 0 shows\n"
    "the machine right after loading.\n";

constexpr std::size_t UsageWidth = 80;
// Column at which the words of each option begin in the usage text.
constexpr std::size_t UsageColumn = 22;

// The words of `text` after `lead`, which is padded to `indent`, wrapped at the
// usage's width with each further line indented by `hang`. A group in brackets is
// one word.
std::string wrapped(std::string lead, std::string_view text, std::size_t indent, std::size_t hang)
{
    std::string out;
    std::string line = std::move(lead);
    if (!line.empty() && line.size() >= indent) {
        out += line + "\n";
        line.clear();
    }
    line.resize(indent, ' ');
    bool first = true;
    while (!text.empty()) {
        std::size_t end = 0;
        for (int depth = 0; end < text.size() && (depth > 0 || text[end] != ' '); ++end) {
            depth += text[end] == '[' ? 1 : text[end] == ']' ? -1 : 0;
        }
        if (!first && line.size() + 1 + end > UsageWidth) {
            out += line + "\n";
            line.assign(hang, ' ');
            first = true;
        }
        line += (first ? "" : " ") + std::string(text.substr(0, end));
        first = false;
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out + line + "\n";
}

// --- roff, for the manual page ---------------------------------------------------

// Characters as groff writes them: a backslash as \e, the times sign by its name, and
// in code every hyphen a minus, as options are typed.
std::string roffText(std::string_view text, bool code)
{
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && code) {
            out += "\\-";
        } else if (text.substr(k).starts_with("\u00D7")) {
            out += "\\(mu";
            k += 1;
        } else {
            out += c;
        }
    }
    return out;
}

// The markup as roff: `code` bold, *WORD* italic.
std::string roffMarkup(std::string_view text)
{
    std::string out;
    while (!text.empty()) {
        const std::size_t mark = text.find_first_of("`*");
        out += roffText(text.substr(0, mark), false);
        if (mark == std::string_view::npos) {
            break;
        }
        const char kind = text[mark];
        const std::size_t close = text.find(kind, mark + 1);
        const std::string_view inside = text.substr(mark + 1, close - mark - 1);
        out += (kind == '`' ? "\\fB" : "\\fI") + roffText(inside, true) + "\\fR";
        text.remove_prefix(close + 1);
    }
    return out;
}

// A paragraph as roff lines: a sentence a line (one ends at a full stop before a
// capital), none that begins with a dot or a quote.
std::string roffParagraph(std::string_view text)
{
    const std::string roff = roffMarkup(text);
    std::string out;
    bool lineBegins = true;
    for (std::size_t k = 0; k < roff.size(); ++k) {
        if (roff[k] == ' ' && k > 0 && roff[k - 1] == '.' && k + 1 < roff.size() &&
            std::isupper(static_cast<unsigned char>(roff[k + 1])) != 0) {
            out += '\n';
            lineBegins = true;
            continue;
        }
        out += lineBegins && (roff[k] == '.' || roff[k] == '\'') ? "\\&" : "";
        out += roff[k];
        lineBegins = false;
    }
    return out + "\n";
}

// A value as the manual page shows it: the words that stand for something italic,
// what is typed bold, brackets plain: FILE[@WHEN], KEY@FROM-TO.
std::string roffValue(std::string_view value)
{
    std::string out;
    std::size_t k = 0;
    while (k < value.size()) {
        const char c = value[k];
        if (c == '[' || c == ']') {
            out += c;
            ++k;
            continue;
        }
        const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
        std::size_t end = k;
        while (end < value.size() && value[end] != '[' && value[end] != ']' &&
               (std::isupper(static_cast<unsigned char>(value[end])) != 0) == upper) {
            ++end;
        }
        out += (upper ? "\\fI" : "\\fB") + roffText(value.substr(k, end - k), !upper) + "\\fR";
        k = end;
    }
    return out;
}

std::string roffOption(std::string_view name, std::string_view value)
{
    return "\\fB" + roffText(name, true) + "\\fR" + (value.empty() ? "" : " " + roffValue(value));
}

// Each way on a line of its own, aligned on the left; an option in brackets is never
// broken from its value, nor hyphenated.
std::string manualPageSynopsis()
{
    std::string text = ".ad l\n.nh\n";
    for (const std::string& way : synopsis()) {
        text += text.ends_with(".nh\n") ? "" : ".br\n";
        int depth = 0;
        for (const char c : roffMarkup(way)) {
            depth += c == '[' ? 1 : c == ']' ? -1 : 0;
            text += c == ' ' && depth > 0 ? std::string("\\~") : std::string(1, c);
        }
        text += "\n";
    }
    return text + ".hy\n.ad\n";
}

std::string manualPageOptions()
{
    std::string text = ".TP\n.I ROM\n" + roffParagraph(romOperandDescription());
    for (const OptionRow& row : optionTable()) {
        text += ".TP\n";
        if (!row.shortName.empty()) {
            text += roffOption(row.shortName, row.value) + ", ";
        }
        text += roffOption(row.name, row.value) + "\n" + roffParagraph(descriptionOf(row));
    }
    return text;
}

std::string gravitySentence()
{
    return "When several apply, the first of " + gravityOrder(", ", " and ") +
           " in this order wins: a suite ends with the status of its gravest test.";
}

std::string manualPageStatuses()
{
    std::string text;
    for (const StatusRow& row : statusesByNumber()) {
        text += ".TP\n.B " + std::to_string(row.status) + "\n" + roffParagraph(row.description);
    }
    return text + ".PP\n" + roffParagraph(gravitySentence());
}

// --- Markdown, for the runner guide (docs/testing-roms.md) -------------------------

// The markup is Markdown already; only a bar would end a cell.
std::string markdownCell(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        out += c == '|' ? std::string("\\|") : std::string(1, c);
    }
    return out;
}

std::string guideSynopsis()
{
    std::string text = "```\n";
    for (const std::string& way : synopsis()) {
        text += plainText(way) + "\n";
    }
    return text + "```\n";
}

std::string guideOptions()
{
    std::string text = "| Option | Meaning |\n|---|---|\n";
    text += "| `ROM` | " + markdownCell(romOperandDescription()) + " |\n";
    for (const OptionRow& row : optionTable()) {
        const std::string value = row.value.empty() ? "" : " " + std::string(row.value);
        std::string names = "`" + std::string(row.name) + value + "`";
        if (!row.shortName.empty()) {
            names = "`" + std::string(row.shortName) + value + "`, " + names;
        }
        text += "| " + markdownCell(names) + " | " + markdownCell(descriptionOf(row)) + " |\n";
    }
    return text;
}

std::string guideStatuses()
{
    std::string text = "| Status | When |\n|---|---|\n";
    for (const StatusRow& row : statusesByNumber()) {
        text += "| " + std::to_string(row.status) + " | " + markdownCell(row.description) + " |\n";
    }
    return text + "\n" + gravitySentence() + "\n";
}

constexpr std::string_view SynopsisMarker = "The synopsis, made from frontends/runner/option_table.cpp by runner-reference: edit it there";
constexpr std::string_view OptionsMarker = "The options, made from frontends/runner/option_table.cpp by runner-reference: edit them there";
constexpr std::string_view StatusesMarker = "The exit statuses, made from frontends/runner/statuses.cpp by runner-reference: edit them there";

} // namespace

std::string usageText()
{
    const std::vector<std::string> ways = synopsis();
    std::string text;
    for (std::size_t k = 0; k < ways.size(); ++k) {
        // Each way's further lines begin under its first option.
        const std::string way = plainText(ways[k]);
        text += wrapped(k == 0 ? "usage:" : "", way, 7, 7 + way.find(' ') + 1);
    }
    text += UsageAbout;
    for (const OptionRow& row : optionTable()) {
        std::string lead = "  " + (row.shortName.empty() ? "" : std::string(row.shortName) + ", ") + std::string(row.name);
        lead += row.value.empty() ? "" : " " + std::string(row.value);
        std::string words = expandText(row, row.usage);
        for (const Note& note : notesOf(row)) {
            words += "; " + note.usage;
        }
        text += wrapped(lead, words, UsageColumn, UsageColumn);
    }
    text += UsageMoments;
    // "Exit status: 0 success; 1 ...", in the order of the statuses' numbers.
    std::vector<std::string> statuses;
    for (const StatusRow& row : statusesByNumber()) {
        statuses.push_back(std::to_string(row.status) + " " + std::string(row.usage));
    }
    const std::string line = "Exit status: " + listed(statuses, "; ", "; ") + ".";
    return text + wrapped("", line, 0, 0) + "When several apply, the first of " + gravityOrder(" ", " ") + " wins.\n";
}

std::vector<ReferenceSection> manualPageSections()
{
    return {
        {".\\\" " + std::string(SynopsisMarker), ".\\\" End of the synopsis", manualPageSynopsis()},
        {".\\\" " + std::string(OptionsMarker), ".\\\" End of the options", manualPageOptions()},
        {".\\\" " + std::string(StatusesMarker), ".\\\" End of the exit statuses", manualPageStatuses()},
    };
}

std::vector<ReferenceSection> guideSections()
{
    return {
        {"<!-- " + std::string(SynopsisMarker) + " -->", "<!-- End of the synopsis -->", guideSynopsis()},
        {"<!-- " + std::string(OptionsMarker) + " -->", "<!-- End of the options -->", guideOptions()},
        {"<!-- " + std::string(StatusesMarker) + " -->", "<!-- End of the exit statuses -->", guideStatuses()},
    };
}

} // namespace runner
