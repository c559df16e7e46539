#include "frontends/runner/command_line.h"

#include <algorithm>
#include <functional>

#include "frontends/runner/statuses.h"
#include "frontends/runner/values.h"

namespace runner {

namespace {

constexpr const char* UsageHead =
    "usage: lumvexor-headless [options] [ROM]\n"
    "       lumvexor-headless --suite FILE [-j N] [--junit FILE] [--tap]\n"
    "Runs a ROM image, or the built-in program without one, with no window, no sound\n"
    "and no pacing; or the tests that a suite file lists.\n";

constexpr const char* UsageMoments =
    "FILE - is standard output, for one output at most. A moment WHEN, FROM or TO is\n"
    "N, step N (counted from 1), or Nf, slice N (with --frames); a picture at 0 shows\n"
    "the machine right after loading.\n";

// Column at which the usage lines of each option begin.
constexpr std::size_t UsageColumn = 22;

// A word that looks like an option is never taken as a value: "--trace --steps=10"
// names no file. A dash followed by a digit (-1) is a value; "-" alone names
// standard output.
bool looksLikeOption(std::string_view word)
{
    return word.size() >= 2 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

const OptionRow* findRow(std::string_view name)
{
    const auto table = optionTable();
    const auto row = std::find_if(table.begin(), table.end(), [name](const OptionRow& r) {
        return r.name == name || (!r.shortName.empty() && r.shortName == name);
    });
    return row == table.end() ? nullptr : &*row;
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

std::string optionName(std::string_view name)
{
    return "option '" + std::string(name) + "'";
}

bool given(const Options& options, std::string_view name)
{
    return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

// Every moment of the options with the option that gives it and the word it was
// given in; the visitor returns a problem to stop at.
using MomentVisitor =
    std::function<std::optional<std::string>(std::string_view option, const Moment& moment, const std::string& word)>;

std::optional<std::string> visitMoments(const Options& options, const MomentVisitor& visit)
{
    for (const KeyHold& hold : options.holds) {
        for (const Moment& moment : {hold.from, hold.to}) {
            if (auto problem = visit("--hold", moment, hold.text)) {
                return problem;
            }
        }
    }
    const auto visitFiles = [&visit](std::string_view option, const auto& files) -> std::optional<std::string> {
        for (const auto& file : files) {
            if (file.moment) {
                if (auto problem = visit(option, *file.moment, file.path)) {
                    return problem;
                }
            }
        }
        return std::nullopt;
    };
    for (auto problem : {visitFiles("--screen", options.screens), visitFiles("--expect-screen", options.expectedScreens),
                         visitFiles("--expect-state", options.expectedStates)}) {
        if (problem) {
            return problem;
        }
    }
    for (const MemoryExpectation& memory : options.expectedMemory) {
        if (memory.moment) {
            if (auto problem = visit("--expect-memory", *memory.moment, memory.text)) {
                return problem;
            }
        }
    }
    return std::nullopt;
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
    if (besideSuite && options.romPath) {
        return "with --suite, each test names its ROM image on its line: not '" + *options.romPath + "'";
    }
    return std::nullopt;
}

// The rules between options; the line that says which is broken, or nothing.
std::optional<std::string> brokenRule(const Options& options, const CommandLineSource& source)
{
    if (auto misplaced = misplacedOption(options, source)) {
        return misplaced;
    }
    if (options.frames && given(options, "--steps")) {
        return "--frames and --steps cannot be given together: each sets how long the run goes on";
    }
    if (given(options, "--speed") && !options.frames) {
        return "--speed needs --frames: it is the length of a slice";
    }
    // A benchmark records nothing while it runs.
    for (const std::string_view recorder : {"--trace", "--tones"}) {
        if (options.benchmark && given(options, recorder)) {
            return "--benchmark records nothing: not with " + std::string(recorder);
        }
    }
    if (auto frameMoment = visitMoments(options, [&](std::string_view option, const Moment& moment, const std::string&)
                                                     -> std::optional<std::string> {
            if (moment.inFrames && !options.frames) {
                return optionName(option) + ": the moment " + momentText(moment) +
                       " counts slices and needs --frames";
            }
            return std::nullopt;
        })) {
        return frameMoment;
    }
    if (!options.diffPath.empty() && options.expectedScreens.empty()) {
        return "--diff needs --expect-screen: it shows where a compared picture differs";
    }
    if (given(options, "--update") && options.expectedScreens.empty() && !options.suitePath) {
        return "--update needs --expect-screen: it writes the expected pictures";
    }
    std::vector<std::string_view> onStandardOutput;
    for (const NamedFile& output : outputsOf(options)) {
        if (output.path == StandardOutputName) {
            onStandardOutput.push_back(output.option);
        }
    }
    if (source.where == InSuiteFile && !onStandardOutput.empty()) {
        return std::string(onStandardOutput[0]) +
               " -: standard output carries the suite's results; a test writes files";
    }
    if (onStandardOutput.size() > 1) {
        return std::string(onStandardOutput[0]) + " and " + std::string(onStandardOutput[1]) +
               " both name standard output (-); one output at most may";
    }
    // A moment after the run's last step or slice never comes; a moment of the other
    // unit may, as the speed goes.
    const Moment last = options.frames ? Moment{*options.frames, true} : Moment{options.steps, false};
    return visitMoments(options, [&](std::string_view option, const Moment& moment,
                                     const std::string& word) -> std::optional<std::string> {
        if (moment.inFrames != last.inFrames || moment.count <= last.count) {
            return std::nullopt;
        }
        const std::string end = std::string(last.inFrames ? "slice" : "step") + ", " + std::to_string(last.count);
        if (option == "--hold") {
            const auto hold = std::find_if(options.holds.begin(), options.holds.end(),
                                           [&](const KeyHold& h) { return h.text == word; });
            if (!(hold->from == moment)) {
                return std::nullopt;
            }
            return optionName(option) + ": " + word + " begins after the run's last " + end + ": it never presses its key";
        }
        return optionName(option) + ": the moment " + momentText(moment) + " of '" + word +
               "' comes after the run's last " + end;
    });
}

} // namespace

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
            if (options.romPath) {
                problem = "one ROM image at most: '" + *options.romPath + "', then '" + std::string(word) + "'";
                return std::nullopt;
            }
            options.romPath = inFolder(source.context.folder, word);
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
        if (!row->read(options, value, source.context)) {
            problem = optionName(row->name) + ": '" + std::string(value) + "' is not " + std::string(row->expected);
            return std::nullopt;
        }
        options.given.push_back(row->name);
        if ((options.help || options.version) && source.where == OnCommandLine) {
            return options;
        }
    }
    if (const auto rule = brokenRule(options, source)) {
        problem = *rule;
        return std::nullopt;
    }
    return options;
}

std::optional<std::string> lastValueOf(std::span<const std::string> words, std::string_view option)
{
    std::optional<std::string> value;
    const std::string joined = std::string(option) + "=";
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (words[k] == "--") {
            break;
        }
        if (words[k] == option && k + 1 < words.size() && !looksLikeOption(words[k + 1]) && !words[k + 1].empty()) {
            value = words[++k];
        } else if (words[k].starts_with(joined) && words[k].size() > joined.size()) {
            value = words[k].substr(joined.size());
        }
    }
    return value;
}

std::string usageText()
{
    std::string text = UsageHead;
    for (const OptionRow& row : optionTable()) {
        std::string left = "  ";
        if (!row.shortName.empty()) {
            left += std::string(row.shortName) + ", ";
        }
        left += std::string(row.name);
        if (!row.value.empty()) {
            left += " " + std::string(row.value);
        }
        if (left.size() >= UsageColumn) {
            text += left + "\n";
            left.clear();
        }
        std::string_view usage = row.usage;
        while (!usage.empty()) {
            const std::size_t end = std::min(usage.find('\n'), usage.size());
            left.resize(UsageColumn, ' ');
            text += left + std::string(usage.substr(0, end)) + "\n";
            left.clear();
            usage.remove_prefix(std::min(end + 1, usage.size()));
        }
    }
    text += UsageMoments;
    // "Exit status: 0 success; 1 ...": in the order of the statuses' numbers, which
    // wrap at the width of the text.
    std::vector<StatusRow> statuses(statusTable().begin(), statusTable().end());
    std::sort(statuses.begin(), statuses.end(), [](const StatusRow& a, const StatusRow& b) { return a.status < b.status; });
    std::string line = "Exit status:";
    for (std::size_t k = 0; k < statuses.size(); ++k) {
        const std::string part = " " + std::to_string(statuses[k].status) + " " + std::string(statuses[k].usage) +
                                 (k + 1 < statuses.size() ? ";" : ".");
        if (line.size() + part.size() > 80) {
            text += line + "\n";
            line.clear();
        }
        line += line.empty() ? part.substr(1) : part;
    }
    text += line + "\n";
    std::string order = "When several apply, the first of";
    for (const StatusRow& row : statusTable()) {
        if (row.status != Success) {
            order += " " + std::to_string(row.status);
        }
    }
    return text + order + " wins.\n";
}

} // namespace runner
