/*
 * Parses a list of words, from the command line or from a test's line in a suite file, into
 * Options by looking each option up in the option table, and then checks the rules between
 * options. parseCommandLine walks the words once. A word after '--', or any word that does not
 * look like an option, is the ROM image. Every option's value passes its row's range check before
 * the row's read function stores it. After the last word, the files are sorted into table order,
 * and brokenRule checks placement, then the table's Needs and NotWith rules, then the moments,
 * stopping at the first rule that is broken.
 */
#include "frontends/runner/command_line.h"

#include <algorithm>
#include <vector>

#include "core/machine_state.h"

namespace runner {

namespace {

// A word that looks like an option is never taken as a value: "--trace --steps=10"
// names no file. A dash followed by a digit (-1) is a value; "-" alone names
// standard output.
bool looksLikeOption(std::string_view word)
{
    // For example, '-5' is a value, while '-x' and '--steps' look like options; '-' and an empty
    // word do not.
    return word.size() >= 2 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

// Edits (insert, delete, change a character) from one word to the other.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    // Levenshtein distance kept in a single row: before the inner loop, row[j] holds the distance
    // from the first i-1 characters of a to the first j of b, and diagonal carries the previous
    // row's row[j-1]. For example, '--screeen' to '--screen' is 1, one deletion.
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
    // Starting at 3 means only distances of 0 to 2 suggest a row. The strict comparison keeps the
    // earlier table row on a tie, and only long names are compared.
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

// "a speed from 1 to 10000": what a good value of the row is.
std::string expectedValue(const OptionRow& row)
{
    // For example, a row with a range of 1 to 10000 gives its expected text followed by " from 1
    // to 10000".
    return std::string(row.expected) + (row.range ? expandText(row, " from {range}") : "");
}

bool given(const Options& options, std::string_view name)
{
    return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

// Where each option may be given: on this command line, on a test's line, or beside
// --suite.
std::optional<std::string> misplacedOption(const Options& options, Where where)
{
    const bool besideSuite = where == OnCommandLine && options.suitePath;
    // Places are bit flags, and a row's where may allow several places. The place checked here is
    // the suite file, beside --suite, or a run of its own.
    const unsigned allowed = where == InSuiteFile ? InSuiteFile : besideSuite ? WithSuite : OnCommandLine;
    for (const std::string_view name : options.given) {
        // Every name in given was found by findRow during parsing, so row is not null here.
        const OptionRow* row = findRow(name);
        if ((row->where & allowed) != 0) {
            continue;
        }
        // The first misplaced option, in the order given, decides the line.
        if (where == InSuiteFile) {
            return optionName(name) + " is not for a test's line: " +
                   ((row->where & WithSuite) != 0 ? "it goes beside --suite on the command line"
                                                  : "it is for a run of its own");
        }
        if (besideSuite) {
            return optionName(name) + " goes on the tests' lines of the suite file, not beside --suite";
        }
        return optionName(name) + " needs --suite";
    }
    // Beside --suite, a ROM operand is refused even when every option is allowed there.
    if (const File* rom = fileOf(options, FileKind::Rom); besideSuite && rom != nullptr) {
        return "with --suite, each test names its ROM image on its line: not '" + rom->path + "'";
    }
    return std::nullopt;
}

// What a moment is to the option that gives it.
enum class Role { Taken, HoldBegins, HoldEnds };

// Hands each moment of the options to `visit`, with the option that gives it, what it
// is to that option and the word it was given in, until `visit` finds a problem.
template <typename Visit>
std::optional<std::string> problemOfMoments(const Options& options, Visit visit)
{
    // Visits both ends of each hold first, then the moments of files, then those of memory
    // expectations; entries without a moment are skipped.
    for (const KeyHold& hold : options.holds) {
        for (const auto& [moment, role] : {std::pair{hold.from, Role::HoldBegins}, std::pair{hold.to, Role::HoldEnds}}) {
            if (auto problem = visit("--hold", moment, role, hold.text)) {
                return problem;
            }
        }
    }
    for (const File& file : options.files) {
        if (auto problem = file.moment ? visit(file.option, *file.moment, Role::Taken, file.path) : std::nullopt) {
            return problem;
        }
    }
    for (const MemoryExpectation& memory : options.expectedMemory) {
        if (auto problem = memory.moment ? visit("--expect-memory", *memory.moment, Role::Taken, memory.text)
                                         : std::nullopt) {
            return problem;
        }
    }
    return std::nullopt;
}

// The rules between options; the line that says which is broken, or nothing.
std::optional<std::string> brokenRule(const Options& options, Where where)
{
    if (auto misplaced = misplacedOption(options, where)) {
        return misplaced;
    }
    if (options.suitePath) {
        return std::nullopt; // beside --suite, each option is for every test
    }
    for (const OptionRow& row : optionTable()) {
        for (const Rule& rule : row.rules) {
            // A rule applies only when its own row's option was given, and Rule::None entries have
            // nothing to check.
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
    // Slice moments are checked against --frames before any moment is compared to the end, so a
    // slice moment without --frames gets the --frames line, not a range line.
    const auto frameMoment = problemOfMoments(options, [&](std::string_view option, const Moment& moment, Role,
                                                           std::string_view) -> std::optional<std::string> {
        if (moment.inFrames && !options.frames) {
            return optionName(option) + ": the moment " + momentText(moment) + " counts slices and needs --frames";
        }
        return std::nullopt;
    });
    if (frameMoment) {
        return frameMoment;
    }
    // A moment after the run's last step or slice never comes; a moment of the other
    // unit may, as the speed goes.
    const Moment last = options.frames ? Moment{*options.frames, true} : Moment{options.steps, false};
    const std::string end = std::string(last.inFrames ? "slice" : "step") + ", " + std::to_string(last.count);
    return problemOfMoments(options, [&](std::string_view option, const Moment& moment, Role role,
                                         std::string_view word) -> std::optional<std::string> {
        // A hold may end past the last step or slice; only its start past the end is refused.
        if (moment.inFrames != last.inFrames || moment.count <= last.count || role == Role::HoldEnds) {
            return std::nullopt;
        }
        if (role == Role::HoldBegins) {
            return optionName(option) + ": " + std::string(word) + " begins after the run's last " + end +
                   ": it never presses its key";
        }
        return optionName(option) + ": the moment " + momentText(moment) + " of '" + std::string(word) +
               "' comes after the run's last " + end;
    });
}

} // namespace

const OptionRow* findRow(std::string_view name)
{
    const auto table = optionTable();
    const auto row = std::find_if(table.begin(), table.end(), [name](const OptionRow& r) {
        // A row matches by its long name, or by its short name when it has one, so an empty word
        // never matches an empty short name.
        return r.name == name || (!r.shortName.empty() && r.shortName == name);
    });
    return row == table.end() ? nullptr : &*row;
}

const OptionRow& rowOf(FileKind kind)
{
    // The result is dereferenced, so the table must hold a row whose file is this kind.
    return *std::ranges::find(optionTable(), std::optional(kind), &OptionRow::file);
}

std::string expandText(const OptionRow& row, std::string_view text)
{
    // {range} and {default} become empty for a row without them. For example, a range of 1 to
    // 10000 turns " from {range}" into " from 1 to 10000".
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
        // Every occurrence of a mark is replaced, with the search resuming where the replacement
        // began.
        for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at)) {
            out.replace(at, mark.size(), number);
        }
    }
    return out;
}

std::optional<Options> parseCommandLine(std::span<const std::string> words, Where where, const std::string& folder,
                                        std::string& problem)
{
    Options options;
    // refuse stores the line in problem and returns an empty optional, so each refusal takes a
    // single return.
    const auto refuse = [&](std::string line) {
        problem = std::move(line);
        return std::nullopt;
    };
    bool optionsEnded = false;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string_view word = words[k];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !looksLikeOption(word)) {
            // A second ROM word is refused, and the message names both the first and the second.
            if (const File* rom = fileOf(options, FileKind::Rom)) {
                return refuse("one ROM image at most: '" + rom->path + "', then '" + std::string(word) + "'");
            }
            options.files.push_back({.kind = FileKind::Rom, .option = RomOperand, .path = inFolder(folder, word)});
            continue;
        }
        // Three forms are taken: '--name=value', a short option with its value joined on, and a
        // name followed by its value as the next word. For '-j4', no row is named '-j4', so the
        // row is looked up by '-j' and the value is '4'.
        const std::size_t equals = word.find('=');
        const OptionRow* row = findRow(word.substr(0, equals));
        std::optional<std::string_view> value;
        if (row != nullptr && equals != std::string_view::npos) {
            value = word.substr(equals + 1);
        } else if (row == nullptr && word[1] != '-') {
            // A short option with its value joined on: "-j4".
            row = findRow(word.substr(0, 2));
            // A joined value is taken only by a short option that has a value. A flag with
            // characters joined on is refused as unknown, and the whole word is named.
            row = row != nullptr && !row->value.empty() ? row : nullptr;
            value = word.substr(2);
        }
        if (row == nullptr) {
            return refuse(unknownOption(word.substr(0, equals)));
        }
        if (row->value.empty() && value) {
            return refuse(optionName(row->name) + " takes no value");
        }
        if (!row->value.empty() && !value) {
            if (k + 1 == words.size() || looksLikeOption(words[k + 1])) {
                return refuse(optionName(row->name) + " needs a value: " + std::string(row->value));
            }
            value = words[++k];
        }
        // An empty value, whether joined like '--steps=' or given as the next word, is refused
        // before the row reads it.
        if (value && value->empty()) {
            return refuse(optionName(row->name) + " needs a value: " + std::string(row->value) + ", not an empty word");
        }
        const std::string_view text = value.value_or("");
        // A row with a range must parse as a decimal inside it before read is called. For example,
        // with a range of 1 to 10000, '0', '10001' and 'ten' all get the same line.
        const auto number = row->range ? parseDecimal<std::uint64_t>(text) : std::nullopt;
        const bool inRange = !row->range || (number && *number >= row->range->least && *number <= row->range->greatest);
        if (!inRange || !row->read(options, *row, text, folder)) {
            return refuse(optionName(row->name) + ": '" + std::string(text) + "' is not " + expectedValue(*row));
        }
        options.given.push_back(row->name);
        // --help or --version on the command line ends parsing at once, skipping the remaining
        // words and every rule between options.
        if ((options.help || options.version) && where == OnCommandLine) {
            return options;
        }
    }
    // In the order of the table, whatever the order given: the ROM image first.
    std::stable_sort(options.files.begin(), options.files.end(),
                     [](const File& a, const File& b) { return a.kind < b.kind; });
    setUpdate(options, options.update);
    if (const auto rule = brokenRule(options, where)) {
        return refuse(*rule);
    }
    return options;
}

// Scans the words without parsing them, stopping at '--', and the last occurrence wins. Only the
// long name counts, in the form '--name value' or '--name=value'; a following word that looks like
// an option, or an empty value, is passed over.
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

} // namespace runner
