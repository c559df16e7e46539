/*
 * Turns the outcomes of a suite into console lines, JUnit XML and TAP 13. Each Outcome is
 * classified by `passed` (finished with Success) or `isError` (unfinished, Failure or UsageError);
 * anything else counts as a failure. countLine produces the closing summary that the console,
 * JUnit's system-out and the TAP tail all share. TAP output is built in order: tapHead with the
 * plan, then tapTest for each test numbered in file order, then tapTail. junitErrorText and
 * tapBailOut give the forms for a suite that could not run at all.
 */
#include "frontends/runner/suite_results.h"

#include <algorithm>
#include <cstdio>

#include "frontends/runner/options.h"

namespace runner {

namespace {

bool passed(const Outcome& result)
{
    return result.finished && result.status == Success;
}

bool isError(const Outcome& result)
{
    // Any finished status other than Success, Failure and UsageError is a failure rather than an
    // error.
    return !result.finished || result.status == Failure || result.status == UsageError;
}

std::string secondsText(double seconds)
{
    char text[32];
    // The time always has three decimals: 0.0125 becomes "0.013" (rounded by printf).
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// The line of a test that a signal stopped.
std::string stoppedLine(const SuiteFacts& facts)
{
    return facts.stoppedBy + " stopped the suite before the test finished";
}

// Text as XML 1.0 allows it: the five marks escaped; in an attribute, tab, line feed
// and carriage return as references, which a reader keeps (a raw one it would read
// as a space); characters it cannot hold and bytes that are no UTF-8 as U+FFFD.
std::string xmlEscaped(const std::string& text, bool attribute = false)
{
    std::string escaped;
    for (std::size_t k = 0; k < text.size();) {
        const char c = text[k];
        const std::size_t length = utf8Length(text, k);
        // Only single bytes below 0x20 count as control characters; DEL and valid multi-byte
        // sequences pass through unchanged.
        const bool control = length == 1 && static_cast<unsigned char>(c) < 0x20;
        // The entity is chosen by the first byte alone. No multi-byte or invalid lead byte equals
        // one of these ASCII marks, so none of them is ever replaced.
        const std::string_view entity = c == '&'               ? "&amp;"
                                      : c == '<'               ? "&lt;"
                                      : c == '>'               ? "&gt;"
                                      : c == '"'               ? "&quot;"
                                      : c == '\''              ? "&apos;"
                                      : c == '\r'              ? "&#13;"
                                      : attribute && c == '\n' ? "&#10;"
                                      : attribute && c == '\t' ? "&#9;"
                                                               : "";
        // Invalid bytes and control characters other than tab, line feed and carriage return
        // become U+FFFD: "a\x01" becomes "a" followed by U+FFFD.
        if (length == 0 || (control && c != '\n' && c != '\t' && c != '\r')) {
            escaped += "\xEF\xBF\xBD";
        } else {
            escaped += entity.empty() ? std::string_view(text).substr(k, length) : entity;
        }
        // An invalid byte has length 0, so the cursor moves by 1 and each bad byte gets its own
        // replacement character.
        k += std::max<std::size_t>(length, 1);
    }
    return escaped;
}

// A YAML string in double quotes.
std::string yamlQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        // By default the chunk is the byte itself followed by a terminator.
        char code[8] = {c, '\0'};
        // Quotes and backslashes get a backslash; control bytes become \xNN, so a tab is written
        // as \x09. Bytes of 0x80 and above are copied unchanged.
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            std::snprintf(code, sizeof code, c == '"' || c == '\\' ? "\\%c" : "\\x%02X", static_cast<unsigned char>(c));
        }
        quoted += code;
    }
    return quoted + "\"";
}

// The document around its test cases; the schema gives <testsuites> no attributes,
// so the counts are the <testsuite>'s.
std::string junitDocument(const std::string& cases, std::size_t tests, long failures, long errors,
                          const SuiteFacts& facts, const std::string& out, const std::string& err)
{
    char timestamp[32];
    // The timestamp is local time with no zone, and it comes from the moment the first test began.
    std::tm local{};
    ::localtime_r(&facts.started, &local);
    std::strftime(timestamp, sizeof timestamp, "%Y-%m-%dT%H:%M:%S", &local);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"" +
           xmlEscaped(facts.name, true) + "\" package=\"lumvexor-headless\" id=\"0\" timestamp=\"" + timestamp +
           "\" hostname=\"" + xmlEscaped(facts.hostname, true) + "\" tests=\"" + std::to_string(tests) +
           "\" failures=\"" + std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
           "\" skipped=\"0\" time=\"" + secondsText(facts.seconds) + "\">\n    <properties/>\n" + cases +
           "    <system-out>" + xmlEscaped(out) + "</system-out>\n    <system-err>" + xmlEscaped(err) +
           "</system-err>\n  </testsuite>\n</testsuites>\n";
}

// A <testcase> with its <failure> or <error>, if any.
std::string junitCase(const std::string& name, const SuiteFacts& facts, double seconds, const char* element,
                      const std::string& message, const std::string& type, const std::string& body)
{
    std::string text = "    <testcase name=\"" + xmlEscaped(name, true) + "\" classname=\"" +
                       xmlEscaped(facts.name, true) + "\" time=\"" + secondsText(seconds) + "\"";
    // A null element means the test passed, giving a self-closing testcase.
    if (element == nullptr) {
        return text + "/>\n";
    }
    return text + ">\n      <" + element + " message=\"" + xmlEscaped(message, true) + "\" type=\"" + type + "\">" +
           xmlEscaped(body) + "</" + element + ">\n    </testcase>\n";
}

} // namespace

std::string resultLines(const Outcome& result)
{
    // Unfinished results also print FAIL here, but only junitText decides whether they appear.
    std::string text = (passed(result) ? "PASS " : "FAIL ") + result.name + " (" + secondsText(result.seconds) + " s)";
    // A passing test ends its first line at once; any other test adds its numeric status and
    // reason.
    text += passed(result) ? "\n" : ", status " + std::to_string(result.status) + ": " + result.why + "\n";
    for (const std::string& wrote : result.wrote) {
        text += "  " + wrote + "\n";
    }
    return text;
}

std::string countLine(const std::vector<Outcome>& results, const SuiteFacts& facts)
{
    // "failed" counts every finished test that did not pass, errors included. For example, 5
    // results with 2 passed and 1 stopped give "2 passed, 2 failed".
    const auto count = std::count_if(results.begin(), results.end(), passed);
    std::vector<std::string> stopped;
    for (const Outcome& result : results) {
        if (!result.finished) {
            stopped.push_back("'" + result.name + "'");
        }
    }
    std::string line = std::to_string(count) + " passed, " +
                       std::to_string(static_cast<long>(results.size() - stopped.size()) - count) + " failed";
    if (!stopped.empty()) {
        line += "; " + facts.stoppedBy + " stopped the suite before ";
        for (std::size_t k = 0; k < stopped.size(); ++k) {
            // Names are joined as "'a', 'b' and 'c'", so a single name stands alone.
            line += (k == 0 ? "" : k + 1 == stopped.size() ? " and " : ", ") + stopped[k];
        }
        line += " finished";
    }
    return line;
}

std::string junitText(const std::vector<Outcome>& results, const SuiteFacts& facts)
{
    std::string cases;
    std::string out;
    std::string err;
    for (const Outcome& result : results) {
        // A test that did not finish adds no line to system-out; countLine names it instead.
        out += result.finished ? resultLines(result) : "";
        std::string body;
        for (const std::string& line : result.lines) {
            // In system-err, each line is prefixed with its test's name, so the lines of different
            // tests stay apart. In the case body the lines appear bare.
            err += result.name + ": " + line + "\n";
            body += line + "\n";
        }
        for (const std::string& difference : result.differences) {
            // Each difference follows a blank line, after the test's own lines.
            body += "\n" + difference;
        }
        const char* element = passed(result) ? nullptr : isError(result) ? "error" : "failure";
        // An unfinished test always becomes an error, with the stop line as its message and the
        // signal as its type.
        cases += result.finished ? junitCase(result.name, facts, result.seconds, element, result.why,
                                             "status " + std::to_string(result.status), body)
                                 : junitCase(result.name, facts, result.seconds, "error", stoppedLine(facts),
                                             facts.stoppedBy, body);
    }
    out += countLine(results, facts) + "\n";
    const auto errors = std::count_if(results.begin(), results.end(), isError);
    const auto passes = std::count_if(results.begin(), results.end(), passed);
    // Here failures are the tests neither passed nor errors, so that tests = passes + failures +
    // errors.
    return junitDocument(cases, results.size(), static_cast<long>(results.size()) - passes - errors, errors, facts,
                         out, err);
}

std::string junitErrorText(ExitStatus status, const std::string& line, const SuiteFacts& facts)
{
    // The single case is named after the suite itself and uses `line` as both its message and its
    // body.
    const std::string cases =
        junitCase(facts.name, facts, 0.0, "error", line, "status " + std::to_string(status), line + "\n");
    // The document reports tests 1, failures 0 and errors 1, with the line also written into
    // system-err.
    return junitDocument(cases, 1, 0, 1, facts, "", line + "\n");
}

std::string tapHead(std::size_t tests)
{
    return "TAP version 13\n1.." + std::to_string(tests) + "\n";
}

std::string tapTest(const Outcome& result, std::size_t number, const SuiteFacts& facts)
{
    std::string text = (passed(result) ? "ok " : "not ok ") + std::to_string(number) + " - ";
    for (const char c : result.name) {
        // An unescaped '#' in the description would start a TAP directive.
        text += c == '#' ? std::string("\\#") : std::string(1, c); // # would begin a directive
    }
    text += "\n";
    // A passing test lists the pictures it wrote as comments and gets no YAML block.
    if (passed(result)) {
        for (const std::string& wrote : result.wrote) {
            text += "# " + wrote + "\n";
        }
        return text;
    }
    text += "  ---\n";
    if (!result.finished) {
        // A stopped test's block holds only the message, with no status and no lines.
        return text + "  message: " + yamlQuoted(stoppedLine(facts)) + "\n  ...\n";
    }
    text += "  status: " + std::to_string(result.status) + "\n  message: " + yamlQuoted(result.why) + "\n";
    text += result.lines.empty() ? "" : "  lines:\n";
    for (const std::string& line : result.lines) {
        text += "    - " + yamlQuoted(line) + "\n";
    }
    return text + "  ...\n";
}

std::string tapTail(const std::vector<Outcome>& results, const SuiteFacts& facts)
{
    return "# " + countLine(results, facts) + "\n";
}

std::string tapBailOut(const std::string& line)
{
    std::string oneLine = line;
    // Line breaks become spaces because TAP ends a bail-out at the first newline.
    std::replace_if(oneLine.begin(), oneLine.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return "TAP version 13\nBail out! " + oneLine + "\n";
}

} // namespace runner
