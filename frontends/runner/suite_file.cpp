#include "frontends/runner/suite_file.h"

#include <filesystem>
#include <unordered_map>

#include "frontends/runner/command_line.h"
#include "frontends/runner/files.h"

namespace runner {

namespace {

// Far larger than any list of tests.
constexpr std::size_t MaxSuiteFileSize = 16 << 20;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

std::optional<std::vector<SuiteLine>> splitSuiteLines(std::string_view text, std::string& problem)
{
    std::vector<SuiteLine> lines;
    SuiteLine line{1, {}};
    int number = 1;
    std::string word;
    bool inWord = false;
    const auto endWord = [&] {
        if (inWord) {
            line.words.push_back(std::move(word));
            word.clear();
            inWord = false;
        }
    };
    const auto endLine = [&] {
        endWord();
        if (!line.words.empty()) {
            lines.push_back(std::move(line));
        }
        line = SuiteLine{number + 1, {}};
    };
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\n') {
            endLine();
            ++number;
        } else if (isBlank(c)) {
            endWord();
        } else if (c == '#' && !inWord) {
            while (k + 1 < text.size() && text[k + 1] != '\n') {
                ++k;
            }
        } else if (c == '\\') {
            const bool crlf = k + 2 < text.size() && text[k + 1] == '\r' && text[k + 2] == '\n';
            if (crlf || (k + 1 < text.size() && text[k + 1] == '\n')) {
                k += crlf ? 2 : 1; // the line goes on
                ++number;
                endWord();
            } else if (k + 1 < text.size()) {
                inWord = true;
                word += text[++k];
            }
        } else if (c == '\'' || c == '"') {
            inWord = true;
            const int opened = number;
            bool closed = false;
            for (++k; k < text.size(); ++k) {
                if (text[k] == c) {
                    closed = true;
                    break;
                }
                if (c == '"' && text[k] == '\\' && k + 1 < text.size() &&
                    (text[k + 1] == '"' || text[k + 1] == '\\')) {
                    ++k;
                } else if (text[k] == '\n') {
                    ++number;
                }
                word += text[k];
            }
            if (!closed) {
                problem = "line " + std::to_string(opened) + ": a quote (" + std::string(1, c) + ") that is never closed";
                return std::nullopt;
            }
        } else {
            inWord = true;
            word += c;
        }
    }
    endLine();
    return lines;
}

std::optional<std::vector<SuiteTest>> readSuite(const std::string& path, std::string& problem, bool& unreadable)
{
    std::string text;
    unreadable = !readInputFile(path, MaxSuiteFileSize, text, problem);
    if (unreadable) {
        return std::nullopt;
    }
    const auto lines = splitSuiteLines(text, problem);
    if (!lines) {
        problem = shownName(path) + ": " + problem;
        return std::nullopt;
    }
    const CommandLineSource source{InSuiteFile, {std::filesystem::path(path).parent_path().string()}};
    std::vector<SuiteTest> tests;
    std::unordered_map<std::string, int> named;
    for (const SuiteLine& line : *lines) {
        const std::string where = shownName(path) + ":" + std::to_string(line.number) + ": ";
        const std::string& name = line.words.front();
        if (name.starts_with("-")) {
            problem = where + "a test's line begins with its name, not with '" + name + "'";
            return std::nullopt;
        }
        if (const auto [earlier, added] = named.emplace(name, line.number); !added) {
            problem = where + "test '" + name + "' is named twice, first on line " + std::to_string(earlier->second);
            return std::nullopt;
        }
        std::string why;
        auto options = parseCommandLine(std::span(line.words).subspan(1), source, why);
        if (!options) {
            problem = where + "test '" + name + "': " + why;
            return std::nullopt;
        }
        tests.push_back({name, line.number, std::move(*options)});
    }
    if (tests.empty()) {
        problem = shownName(path) + " lists no test: a line holds a test's name, then its options and ROM image";
        return std::nullopt;
    }
    return tests;
}

} // namespace runner
