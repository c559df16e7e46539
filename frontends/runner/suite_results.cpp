#include "frontends/runner/suite_results.h"

#include <algorithm>
#include <cstdio>

namespace runner {

namespace {

bool passed(const TestResult& result)
{
    return result.outcome.status == Success;
}

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// The length of the UTF-8 sequence at `k`, or 0 when it is none.
std::size_t utf8Length(const std::string& text, std::size_t k)
{
    const auto byte = static_cast<unsigned char>(text[k]);
    const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || k + length > text.size()) {
        return 0;
    }
    for (std::size_t j = 1; j < length; ++j) {
        if ((static_cast<unsigned char>(text[k + j]) >> 6) != 0x2) {
            return 0;
        }
    }
    return length;
}

// Text as XML 1.0 allows it: the five marks escaped, characters it cannot hold and
// bytes that are no UTF-8 as U+FFFD.
std::string xmlEscaped(const std::string& text)
{
    std::string escaped;
    for (std::size_t k = 0; k < text.size();) {
        const char c = text[k];
        const std::size_t length = utf8Length(text, k);
        if (length == 0 || (length == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t')) {
            escaped += "\xEF\xBF\xBD";
            k += length == 0 ? 1 : length;
            continue;
        }
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped.append(text, k, length);
        }
        k += length;
    }
    return escaped;
}

// A YAML string in double quotes.
std::string yamlQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
            quoted += code;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// A TAP description: # would begin a directive.
std::string tapDescription(const std::string& name)
{
    std::string text;
    for (const char c : name) {
        text += c == '#' ? std::string("\\#") : std::string(1, c);
    }
    return text;
}

} // namespace

std::string resultLine(const TestResult& result)
{
    const RunOutcome& outcome = result.outcome;
    const std::string head = (passed(result) ? "PASS " : "FAIL ") + result.name + " (" + secondsText(outcome.seconds) + " s)";
    return passed(result) ? head : head + ", status " + std::to_string(outcome.status) + ": " + outcome.why;
}

std::string countLine(const std::vector<TestResult>& results)
{
    const auto count = std::count_if(results.begin(), results.end(), passed);
    return std::to_string(count) + " passed, " + std::to_string(static_cast<long>(results.size()) - count) + " failed";
}

std::string junitText(const std::vector<TestResult>& results, const SuiteFacts& facts)
{
    const auto errors = std::count_if(results.begin(), results.end(), [](const TestResult& r) {
        return r.outcome.status == Failure || r.outcome.status == UsageError;
    });
    const auto passes = std::count_if(results.begin(), results.end(), passed);
    const long failed = static_cast<long>(results.size()) - passes - errors;
    char timestamp[32];
    std::tm local{};
    ::localtime_r(&facts.started, &local);
    std::strftime(timestamp, sizeof timestamp, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string suite = xmlEscaped(facts.name);
    const std::string counts = "tests=\"" + std::to_string(results.size()) + "\" failures=\"" + std::to_string(failed) +
                               "\" errors=\"" + std::to_string(errors) + "\"";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The schema gives <testsuites> no attributes: the counts are the <testsuite>'s.
    xml += "<testsuites>\n";
    xml += "  <testsuite name=\"" + suite + "\" package=\"lumvexor-headless\" id=\"0\" timestamp=\"" + timestamp +
           "\" hostname=\"" + xmlEscaped(facts.hostname) + "\" " + counts + " skipped=\"0\" time=\"" +
           secondsText(facts.seconds) + "\">\n";
    xml += "    <properties/>\n";
    std::string out;
    std::string err;
    for (const TestResult& result : results) {
        const RunOutcome& outcome = result.outcome;
        xml += "    <testcase name=\"" + xmlEscaped(result.name) + "\" classname=\"" + suite + "\" time=\"" +
               secondsText(outcome.seconds) + "\"";
        out += resultLine(result) + "\n";
        for (const std::string& line : result.lines) {
            err += result.name + ": " + line + "\n";
        }
        if (passed(result)) {
            xml += "/>\n";
            continue;
        }
        const char* element = outcome.status == Failure || outcome.status == UsageError ? "error" : "failure";
        std::string body;
        for (const std::string& line : result.lines) {
            body += line + "\n";
        }
        for (const std::string& difference : outcome.differences) {
            body += "\n" + difference;
        }
        xml += ">\n      <" + std::string(element) + " message=\"" + xmlEscaped(outcome.why) + "\" type=\"status " +
               std::to_string(outcome.status) + "\">" + xmlEscaped(body) + "</" + element + ">\n    </testcase>\n";
    }
    xml += "    <system-out>" + xmlEscaped(out) + "</system-out>\n";
    xml += "    <system-err>" + xmlEscaped(err) + "</system-err>\n";
    xml += "  </testsuite>\n</testsuites>\n";
    return xml;
}

std::string tapHead(std::size_t tests)
{
    return "TAP version 13\n1.." + std::to_string(tests) + "\n";
}

std::string tapTest(const TestResult& result, std::size_t number)
{
    const RunOutcome& outcome = result.outcome;
    std::string text = (passed(result) ? "ok " : "not ok ") + std::to_string(number) + " - " + tapDescription(result.name) + "\n";
    if (passed(result)) {
        return text;
    }
    text += "  ---\n  status: " + std::to_string(outcome.status) + "\n  message: " + yamlQuoted(outcome.why) + "\n";
    if (!result.lines.empty()) {
        text += "  lines:\n";
        for (const std::string& line : result.lines) {
            text += "    - " + yamlQuoted(line) + "\n";
        }
    }
    return text + "  ...\n";
}

std::string tapTail(const std::vector<TestResult>& results)
{
    return "# " + countLine(results) + "\n";
}

} // namespace runner
