#include "frontends/runner/reference.h"

#include <algorithm>
#include <cctype>

#include "frontends/runner/command_line.h"
#include "frontends/runner/statuses.h"

namespace runner {

namespace {

// --- roff, for the manual page ---------------------------------------------------

// Characters as groff writes them: a backslash as \e, the two marks beyond ASCII the
// descriptions use by name, and in code every hyphen a minus, as options are typed.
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
        } else if (text.substr(k).starts_with("\u2013")) {
            out += "\\(en";
            k += 2;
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

// A paragraph as roff lines: a sentence a line, none that begins with a dot.
std::string roffParagraph(std::string_view text)
{
    std::string out;
    std::string line;
    const std::string roff = roffMarkup(text);
    for (std::size_t k = 0; k < roff.size(); ++k) {
        // A sentence ends at a full stop before a capital.
        if (roff[k] == ' ' && k > 0 && roff[k - 1] == '.' && k + 1 < roff.size() &&
            std::isupper(static_cast<unsigned char>(roff[k + 1])) != 0) {
            out += line + "\n";
            line.clear();
            continue;
        }
        line += roff[k];
    }
    out += line + "\n";
    std::string guarded;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        const std::string_view one(out.data() + start, end - start);
        guarded += (one.starts_with(".") || one.starts_with("'") ? "\\&" : "") + std::string(one) + "\n";
        start = end + 1;
    }
    return guarded;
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

// A row's description with its numbers written in, then what its rules say.
std::string descriptionOf(const OptionRow& row)
{
    const std::string rules = ruleSentences(row);
    return expandText(row, row.description) + (rules.empty() ? "" : " " + rules);
}

// Each way on a line of its own, aligned on the left; an option in brackets is never
// broken from its value, nor hyphenated.
std::string manualPageSynopsis()
{
    const std::string start = ".ad l\n.nh\n";
    std::string text = start;
    for (const std::string& way : synopsis()) {
        text += text == start ? "" : ".br\n";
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

// "When several apply, the first of 2, 1, 5, 6, 4 and 3 wins."
std::string gravityOrder()
{
    std::vector<std::string> numbers;
    for (const StatusRow& row : statusTable()) {
        if (row.status != Success) {
            numbers.push_back(std::to_string(row.status));
        }
    }
    std::string text = "When several apply, the first of ";
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        text += (k == 0 ? "" : k + 1 == numbers.size() ? " and " : ", ") + numbers[k];
    }
    return text + " in this order wins: a suite ends with the status of its gravest test.";
}

std::vector<StatusRow> statusesByNumber()
{
    std::vector<StatusRow> rows(statusTable().begin(), statusTable().end());
    std::sort(rows.begin(), rows.end(), [](const StatusRow& a, const StatusRow& b) { return a.status < b.status; });
    return rows;
}

std::string manualPageStatuses()
{
    std::string text;
    for (const StatusRow& row : statusesByNumber()) {
        text += ".TP\n.B " + std::to_string(row.status) + "\n" + roffParagraph(row.description);
    }
    return text + ".PP\n" + roffParagraph(gravityOrder());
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
    return text + "\n" + gravityOrder() + "\n";
}

constexpr std::string_view SynopsisMarker = "The synopsis, made from frontends/runner/option_table.cpp by runner-reference: edit it there";
constexpr std::string_view OptionsMarker = "The options, made from frontends/runner/option_table.cpp by runner-reference: edit them there";
constexpr std::string_view StatusesMarker = "The exit statuses, made from frontends/runner/statuses.cpp by runner-reference: edit them there";

} // namespace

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

std::optional<std::string> withSections(const std::string& document, const std::vector<ReferenceSection>& sections,
                                        std::string& problem)
{
    std::string result = document;
    for (const ReferenceSection& section : sections) {
        const std::size_t begin = result.find(section.begin + "\n");
        const std::size_t end = begin == std::string::npos ? begin : result.find(section.end + "\n", begin);
        if (end == std::string::npos) {
            problem = "no lines '" + section.begin + "' and, after it, '" + section.end + "'";
            return std::nullopt;
        }
        const std::size_t from = begin + section.begin.size() + 1;
        result.replace(from, end - from, section.text);
    }
    return result;
}

} // namespace runner
