#include "frontends/runner/command_line.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "core/machine_state.h"
#include "frontends/runner/statuses.h"

namespace runner {

namespace {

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

// A word that looks like an option is never taken as a value: "--trace --steps=10"
// names no file. A dash followed by a digit (-1) is a value; "-" alone names
// standard output.
bool looksLikeOption(std::string_view word)
{
    return word.size() >= 2 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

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

// A short option with its value joined on ("-j4"): the row and the value.
std::optional<std::pair<const OptionRow*, std::string_view>> joinedShortOption(std::string_view word)
{
    if (word.size() <= 2 || word[1] == '-') {
        return std::nullopt;
    }
    const OptionRow* row = findRow(word.substr(0, 2));
    if (row == nullptr || row->value.empty()) {
        return std::nullopt;
    }
    return std::pair{row, word.substr(2)};
}

// Edits (insert, delete, change a character) from one word to the other.
std::size_t editDistance(std::string_view a, std::string_view b)
{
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
    std::size_t distance = 3;
    for (const OptionRow& row : optionTable()) {
        if (const std::size_t d = editDistance(name, row.name); d < distance) {
            distance = d;
            nearest = &row;
        }
    }
    return nearest == nullptr ? line : line + "; did you mean '" + std::string(nearest->name) + "'?";
}

std::string optionName(std::string_view name)
{
    return "option '" + std::string(name) + "'";
}

bool given(const Options& options, std::string_view name)
{
    return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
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
    std::vector<std::pair<Rule, std::vector<std::string_view>>> rules;
    const auto add = [&](const Rule& rule, std::string_view other) {
        const auto same = std::find_if(rules.begin(), rules.end(), [&](const auto& r) {
            return r.first.kind == rule.kind && r.first.why == rule.why;
        });
        (same == rules.end() ? rules.emplace_back(rule, std::vector<std::string_view>{}) : *same).second.push_back(other);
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
    for (const auto& [rule, options] : rules) {
        std::string usage = rule.kind == Rule::Needs ? "needs " : "not with ";
        std::string sentence = rule.kind == Rule::Needs ? "Needs " : "Not with ";
        for (std::size_t k = 0; k < options.size(); ++k) {
            const std::string_view joint = k == 0 ? "" : " or ";
            usage += std::string(joint) + std::string(options[k]);
            sentence += std::string(joint) + "`" + std::string(options[k]) + "`";
        }
        notes.push_back({usage, sentence + ": " + std::string(rule.why) + "."});
    }
    if (row.where == OnCommandLine) {
        notes.push_back({"not in a suite", "Not in a suite."});
    } else if (row.where == WithSuite) {
        notes.push_back({"beside --suite", "Only beside `--suite`."});
    }
    return notes;
}

// Where each option may be given: on this command line, on a test's line, or beside
// --suite.
std::optional<std::string> misplacedOption(const Options& options, const CommandLineSource& source)
{
    const bool besideSuite = source.where == OnCommandLine && options.suitePath;
    const unsigned allowed = source.where == InSuiteFile ? InSuiteFile : besideSuite ? WithSuite : OnCommandLine;
    for (const std::string_view name : options.given) {
        const OptionRow* row = findRow(name);
        if ((row->where & allowed) != 0) {
            continue;
        }
        if (source.where == InSuiteFile) {
            return optionName(name) + " is not for a test's line: " +
                   ((row->where & WithSuite) != 0 ? "it goes beside --suite on the command line"
                                                  : "it is for a run of its own");
        }
        if (besideSuite) {
            return optionName(name) + " goes on the tests' lines of the suite file, not beside --suite";
        }
        return optionName(name) + " needs --suite";
    }
    if (const File* rom = fileOf(options, FileKind::Rom); besideSuite && rom != nullptr) {
        return "with --suite, each test names its ROM image on its line: not '" + rom->path + "'";
    }
    return std::nullopt;
}

// Every moment of the options with the option that gives it, what the moment is to
// it, and the word it was given in; the visitor returns a problem to stop at.
enum class MomentRole { Taken, HoldBegins, HoldEnds };
using MomentVisitor = std::function<std::optional<std::string>(std::string_view option, const Moment& moment,
                                                               MomentRole role, const std::string& word)>;

std::optional<std::string> visitMoments(const Options& options, const MomentVisitor& visit)
{
    std::optional<std::string> problem;
    for (const KeyHold& hold : options.holds) {
        problem = problem ? problem : visit("--hold", hold.from, MomentRole::HoldBegins, hold.text);
        problem = problem ? problem : visit("--hold", hold.to, MomentRole::HoldEnds, hold.text);
    }
    for (const File& file : options.files) {
        problem = problem || !file.moment ? problem : visit(file.option, *file.moment, MomentRole::Taken, file.path);
    }
    for (const MemoryExpectation& memory : options.expectedMemory) {
        problem = problem || !memory.moment ? problem
                                            : visit("--expect-memory", *memory.moment, MomentRole::Taken, memory.text);
    }
    return problem;
}

// The rules between options; the line that says which is broken, or nothing.
std::optional<std::string> brokenRule(const Options& options, const CommandLineSource& source)
{
    if (auto misplaced = misplacedOption(options, source)) {
        return misplaced;
    }
    if (options.suitePath) {
        return std::nullopt; // beside --suite, each option is for every test
    }
    for (const OptionRow& row : optionTable()) {
        for (const Rule& rule : row.rules) {
            if (!given(options, row.name) || rule.kind == Rule::None) {
                continue;
            }
            const std::string names = std::string(row.name) + (rule.kind == Rule::Needs ? " needs " : " and ") +
                                      std::string(rule.option);
            if (rule.kind == Rule::Needs && !given(options, rule.option)) {
                return names + ": " + std::string(rule.why);
            }
            if (rule.kind == Rule::NotWith && given(options, rule.option)) {
                return names + " cannot be given together: " + std::string(rule.why);
            }
        }
    }
    if (auto frameMoment = visitMoments(options, [&](std::string_view option, const Moment& moment, MomentRole,
                                                     const std::string&) -> std::optional<std::string> {
            if (moment.inFrames && !options.frames) {
                return optionName(option) + ": the moment " + momentText(moment) + " counts slices and needs --frames";
            }
            return std::nullopt;
        })) {
        return frameMoment;
    }
    // A moment after the run's last step or slice never comes; a moment of the other
    // unit may, as the speed goes.
    const Moment last = options.frames ? Moment{*options.frames, true} : Moment{options.steps, false};
    const std::string end = std::string(last.inFrames ? "slice" : "step") + ", " + std::to_string(last.count);
    return visitMoments(options, [&](std::string_view option, const Moment& moment, MomentRole role,
                                     const std::string& word) -> std::optional<std::string> {
        if (moment.inFrames != last.inFrames || moment.count <= last.count || role == MomentRole::HoldEnds) {
            return std::nullopt;
        }
        if (role == MomentRole::HoldBegins) {
            return optionName(option) + ": " + word + " begins after the run's last " + end + ": it never presses its key";
        }
        return optionName(option) + ": the moment " + momentText(moment) + " of '" + word +
               "' comes after the run's last " + end;
    });
}

} // namespace

const OptionRow* findRow(std::string_view name)
{
    const auto table = optionTable();
    const auto row = std::find_if(table.begin(), table.end(), [name](const OptionRow& r) {
        return r.name == name || (!r.shortName.empty() && r.shortName == name);
    });
    return row == table.end() ? nullptr : &*row;
}

const OptionRow& rowOf(FileKind kind)
{
    const auto table = optionTable();
    return *std::find_if(table.begin(), table.end(), [kind](const OptionRow& r) { return r.file == kind; });
}

std::string expandText(const OptionRow& row, std::string_view text)
{
    const std::pair<std::string_view, std::string> numbers[] = {
        {"{range}", row.range ? std::to_string(row.range->least) + " to " + std::to_string(row.range->greatest) : ""},
        {"{default}", row.byDefault ? std::to_string(*row.byDefault) : ""},
        {"{memory}", std::to_string(lumvexor::MemorySize)},
        {"{rom}", std::to_string(lumvexor::MaxRomImageSize)},
        {"{normal}", std::to_string(lumvexor::NormalSpeed)},
        {"{fast}", std::to_string(lumvexor::HighResSpeed)},
    };
    std::string out(text);
    for (const auto& [mark, number] : numbers) {
        for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at)) {
            out.replace(at, mark.size(), number);
        }
    }
    return out;
}

std::string expectedValue(const OptionRow& row)
{
    const std::string range = row.range ? expandText(row, " from {range}") : "";
    return std::string(row.expected) + range;
}

std::string ruleSentences(const OptionRow& row)
{
    std::string text;
    for (const Note& note : notesOf(row)) {
        text += (text.empty() ? "" : " ") + note.sentence;
    }
    return text;
}

std::vector<std::string> synopsis()
{
    const std::string program = "`lumvexor-headless`";
    std::string suite = program + " `--suite` *FILE*";
    // What goes only beside --suite first, then what goes there too.
    for (const unsigned where : {unsigned{WithSuite}, unsigned{Everywhere}}) {
        for (const OptionRow& row : optionTable()) {
            if (row.where == where) {
                const std::string_view name = row.shortName.empty() ? row.name : row.shortName;
                suite += " [`" + std::string(name) + "`" + (row.value.empty() ? "" : " *" + std::string(row.value) + "*") + "]";
            }
        }
    }
    return {program + " [*options*] [*" + std::string(RomOperand) + "*]", suite};
}

std::string plainText(std::string_view markup)
{
    std::string text;
    std::copy_if(markup.begin(), markup.end(), std::back_inserter(text), [](char c) { return c != '`' && c != '*'; });
    return text;
}

std::optional<Options> parseCommandLine(std::span<const std::string> words, const CommandLineSource& source,
                                        std::string& problem)
{
    Options options;
    bool optionsEnded = false;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string_view word = words[k];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !looksLikeOption(word)) {
            if (const File* rom = fileOf(options, FileKind::Rom)) {
                problem = "one ROM image at most: '" + rom->path + "', then '" + std::string(word) + "'";
                return std::nullopt;
            }
            options.files.push_back({.kind = FileKind::Rom, .option = RomOperand,
                                     .path = inFolder(source.context.folder, word)});
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const OptionRow* row = findRow(name);
        std::string_view value;
        bool hasValue = false;
        if (row == nullptr) {
            const auto joined = joinedShortOption(word);
            if (!joined) {
                problem = unknownOption(name);
                return std::nullopt;
            }
            row = joined->first;
            value = joined->second;
            hasValue = true;
        } else if (row->value.empty()) {
            if (equals != std::string_view::npos) {
                problem = optionName(row->name) + " takes no value";
                return std::nullopt;
            }
        } else if (equals != std::string_view::npos) {
            value = word.substr(equals + 1);
            hasValue = true;
        } else if (k + 1 < words.size() && !looksLikeOption(words[k + 1])) {
            value = words[++k];
            hasValue = true;
        } else {
            problem = optionName(row->name) + " needs a value: " + std::string(row->value);
            return std::nullopt;
        }
        if (hasValue && value.empty()) {
            problem = optionName(row->name) + " needs a value: " + std::string(row->value) + ", not an empty word";
            return std::nullopt;
        }
        const auto number = row->range ? parseDecimal<std::uint64_t>(value) : std::nullopt;
        const bool inRange = !row->range || (number && *number >= row->range->least && *number <= row->range->greatest);
        if (!inRange || !row->read(options, *row, value, source.context)) {
            problem = optionName(row->name) + ": '" + std::string(value) + "' is not " + expectedValue(*row);
            return std::nullopt;
        }
        options.given.push_back(row->name);
        if ((options.help || options.version) && source.where == OnCommandLine) {
            return options;
        }
    }
    // In the order of the table, whatever the order given: the ROM image first.
    std::stable_sort(options.files.begin(), options.files.end(),
                     [](const File& a, const File& b) { return a.kind < b.kind; });
    setUpdate(options, options.update);
    if (const auto rule = brokenRule(options, source)) {
        problem = *rule;
        return std::nullopt;
    }
    return options;
}

std::optional<std::string> lastValueOf(std::span<const std::string> words, const OptionRow& row)
{
    std::optional<std::string> value;
    const std::string joined = std::string(row.name) + "=";
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (words[k] == "--") {
            break;
        }
        if (words[k] == row.name && k + 1 < words.size() && !looksLikeOption(words[k + 1]) && !words[k + 1].empty()) {
            value = words[++k];
        } else if (words[k].starts_with(joined) && words[k].size() > joined.size()) {
            value = words[k].substr(joined.size());
        }
    }
    return value;
}

std::string usageText()
{
    const std::vector<std::string> ways = synopsis();
    std::string text;
    for (std::size_t k = 0; k < ways.size(); ++k) {
        // Each way's further lines begin under its first option.
        text += wrapped(k == 0 ? "usage:" : "", plainText(ways[k]), 7, 7 + plainText(ways[k]).find(' ') + 1);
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
    std::vector<StatusRow> statuses(statusTable().begin(), statusTable().end());
    std::sort(statuses.begin(), statuses.end(), [](const StatusRow& a, const StatusRow& b) { return a.status < b.status; });
    std::string line = "Exit status:";
    for (std::size_t k = 0; k < statuses.size(); ++k) {
        line += " " + std::to_string(statuses[k].status) + " " + std::string(statuses[k].usage) +
                (k + 1 < statuses.size() ? ";" : ".");
    }
    text += wrapped("", line, 0, 0);
    std::string order = "When several apply, the first of";
    for (const StatusRow& row : statusTable()) {
        order += row.status != Success ? " " + std::to_string(row.status) : "";
    }
    return text + order + " wins.\n";
}

} // namespace runner
