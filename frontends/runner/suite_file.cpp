/*
 * Turns a suite file into a list of tests, or into the first reason it cannot run. splitSuiteLines
 * breaks the text into shell-like words, grouped by the line each logical line begins on.
 * readSuite then reads each line's first word as the test's name and the remaining words as that
 * test's own command line. Every word is recorded in `names` as a possible file before any check,
 * so even a refused suite lists them. The first problem found sets UsageError and a one-line
 * message, and it also empties `tests`.
 */
#include "frontends/runner/suite_file.h"

#include <filesystem>
#include <unordered_map>

#include "frontends/runner/command_line.h"
#include "frontends/runner/files.h"

namespace runner {

namespace {

// Far larger than any list of tests.
constexpr std::size_t MaxSuiteFileSize = 16 << 20;

// Well-formed UTF-8 without a control character: what the console, TAP and JUnit
// (XML 1.0, which holds none but tab, line feed and carriage return) all show the
// same, on one line.
bool isPrintableText(std::string_view text)
{
    for (std::size_t k = 0; k < text.size();) {
        // utf8Length returns 0 for a byte that starts no valid sequence, and such a byte refuses
        // the whole name.
        const std::size_t length = utf8Length(text, k);
        const auto byte = static_cast<unsigned char>(text[k]);
        // Only single-byte characters are tested for control codes: a tab (0x09) or DEL (0x7F)
        // refuses the name, while any valid multi-byte sequence passes.
        if (length == 0 || (length == 1 && (byte < 0x20 || byte == 0x7F))) {
            return false;
        }
        k += length;
    }
    return true;
}

} // namespace

std::vector<SuiteLine> splitSuiteLines(std::string_view text, std::string& problem)
{
    std::vector<SuiteLine> lines;
    // The first line is number 1; later numbers come from `number` at the moment a line ends.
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
        // endLine runs before `number` is incremented for the newline, so the next line is number
        // + 1. After a continuation, `number` has already moved on, so the following line still
        // gets the right number.
        line = SuiteLine{number + 1, {}};
    };
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\n') {
            endLine();
            ++number;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            endWord();
        } else if (c == '#' && !inWord) {
            while (k + 1 < text.size() && text[k + 1] != '\n') {
                ++k;
            }
        } else if (c == '\\') {
            // Both "\\\n" and "\\\r\n" continue the line. The continuation also ends the current
            // word, so "ab\\", newline, "cd" gives the two words ab and cd.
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
            for (++k; k < text.size() && text[k] != c; ++k) {
                // Inside double quotes, a backslash escapes only '"' and '\\' and is kept as
                // written before anything else. Inside single quotes, every byte is literal.
                if (c == '"' && text[k] == '\\' && k + 1 < text.size() && (text[k + 1] == '"' || text[k + 1] == '\\')) {
                    ++k;
                } else if (text[k] == '\n') {
                    // A quoted newline stays in the word but still advances the line count, so
                    // later lines keep their true numbers.
                    ++number;
                }
                word += text[k];
            }
            // The unclosed word runs to the end of the text. Only the first such problem is kept,
            // and it names the line where the quote opened.
            if (k == text.size() && problem.empty()) {
                problem = "line " + std::to_string(opened) + ": a quote (" + std::string(1, c) + ") that is never closed";
            }
        } else {
            inWord = true;
            word += c;
        }
    }
    // This flushes the last line when the text does not end in a newline.
    endLine();
    return lines;
}

SuiteFile readSuite(const std::string& path)
{
    SuiteFile suite;
    std::string text;
    // When the file cannot be read, the status is Failure rather than UsageError, and
    // readInputFile supplies the message.
    if (!readInputFile(path, MaxSuiteFileSize, text, suite.problem)) {
        suite.status = Failure;
        return suite;
    }
    // A UTF-8 byte-order mark at the start is no part of the first test.
    const std::string_view rest = std::string_view(text).substr(text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    std::string problem;
    const std::vector<SuiteLine> lines = splitSuiteLines(rest, problem);
    // Words are resolved against the suite file's own folder; a bare file name gives an empty
    // folder.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    for (const SuiteLine& line : lines) {
        for (const std::string& word : line.words) {
            suite.names.push_back(nameInWord(folder, word));
        }
    }
    // This is the single exit for every rejected line: it sets UsageError, sets the message and
    // empties `tests`, but it keeps `names`.
    const auto refuse = [&](const std::string& why) {
        suite.status = UsageError;
        suite.problem = why;
        suite.tests.clear();
        return suite;
    };
    if (!problem.empty()) {
        return refuse(shownName(path) + ": " + problem);
    }
    std::unordered_map<std::string, int> named;
    for (const SuiteLine& line : lines) {
        const std::string where = shownName(path) + ":" + std::to_string(line.number) + ": ";
        // Every kept line has at least one word, because splitSuiteLines drops empty lines.
        const std::string& name = line.words.front();
        // A leading '-' would mean an option sits where the test's name belongs.
        if (name.starts_with("-")) {
            return refuse(where + "a test's line begins with its name, not with '" + name + "'");
        }
        if (!isPrintableText(name)) {
            return refuse(where + "test " + quotedName(name) +
                          ": a test's name is printable text, without control characters, as reports show it");
        }
        // The map keeps the line a name first appeared on, and that line is reported for the
        // duplicate.
        if (const auto [earlier, added] = named.emplace(name, line.number); !added) {
            return refuse(where + "test '" + name + "' is named twice, first on line " + std::to_string(earlier->second));
        }
        std::string why;
        // The words after the name are parsed as a command line of their own, in suite mode, with
        // files relative to the suite's folder.
        auto options = parseCommandLine(std::span(line.words).subspan(1), InSuiteFile, folder, why);
        if (!options) {
            return refuse(where + "test '" + name + "': " + why);
        }
        suite.tests.push_back({name, std::move(*options)});
    }
    // A file holding only blank lines and comments is refused.
    if (suite.tests.empty()) {
        return refuse(shownName(path) + " lists no test: a line holds a test's name, then its options and ROM image");
    }
    return suite;
}

} // namespace runner
