// --suite: the tests of a file, each in a machine of its own, several at once; their
// lines, the count and the exit status; JUnit XML and TAP; the file's own rules.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "frontends/runner/suite_file.h"
#include "tests/runner/runner_harness.h"

namespace runner_test {
namespace {

// Draws the glyph of 7 at (5, 3) and jumps to itself; the glyph of 1 instead.
const std::vector<std::uint8_t> SevenRom = romOf({0x6005, 0x6103, 0x6207, 0xF229, 0xD015, 0x120A});
const std::vector<std::uint8_t> OneRom = romOf({0x6005, 0x6103, 0x6201, 0xF229, 0xD015, 0x120A});

// A folder with the two ROM images and the expected picture of the first.
struct SuiteFolder {
    SuiteFolder()
    {
        scratch.write("seven.ch8", SevenRom);
        scratch.write("one.ch8", OneRom);
        EXPECT_EQ(runTool({"--until-halt", "--screen", "seven.txt", "seven.ch8"}, scratch.path()).status, 0);
    }

    std::string suite(const std::string& text) const { return scratch.write("suite.txt", {text.begin(), text.end()}); }

    ScratchFolder scratch;
};

// Passing, failing and erroring tests.
constexpr const char* MixedSuite =
    "# name   options and ROM image\n"
    "seven    --until-halt --expect-screen seven.txt seven.ch8\n"
    "one      --until-halt --expect-screen seven.txt one.ch8   # differs\n"
    "missing  --until-halt 'no such.ch8'\n"
    "\n"
    "looping  --steps 204 --until-halt \\\n"
    "         --expect-screen seven.txt --strict --hold 1@1-2 one.ch8\n"
    "again    --until-halt --expect-screen seven.txt seven.ch8\n";

TEST(RunnerSuite, RunsEachTestPrintsALineAsItFinishesAndEndsWithTheGravestStatus)
{
    const SuiteFolder folder;
    folder.suite(MixedSuite);
    const ToolResult result = runTool({"--suite", "suite.txt", "-j", "2"}, folder.scratch.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    std::vector<std::string> lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 6u) << result.out;
    EXPECT_EQ(lines.back(), "2 passed, 3 failed");
    lines.pop_back();
    // The times vary; the rest does not, whatever order the tests finished in.
    const std::regex time(R"( \([0-9]+\.[0-9]{3} s\))");
    std::set<std::string> results;
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_search(line, time)) << line;
        results.insert(std::regex_replace(line, time, ""));
    }
    EXPECT_EQ(results, (std::set<std::string>{
                           "PASS seven",
                           "PASS again",
                           "FAIL one, status 3: the picture differs from 'seven.txt' in 10 pixels, the first at (5, 3)",
                           "FAIL missing, status 1: 'no such.ch8': No such file or directory",
                           "FAIL looping, status 4: no halt within 204 steps: the program never jumped to itself, "
                           "exited or waited for a key",
                       }));
}

// The status of each kind of test, and the suites of two that show their order.
struct GravityCase {
    int first;
    int second;
    int suite;
};

TEST(RunnerSuite, TheGravestStatusIsTakenInTheOrderOfTheTable)
{
    const SuiteFolder folder;
    const std::map<int, std::string> lineOf = {
        {0, "--until-halt seven.ch8"},
        {1, "--until-halt missing.ch8"},
        {2, "--frames 30 --hold 5@300-10f seven.ch8"},
        {3, "--until-halt --expect-screen seven.txt one.ch8"},
        {4, "--until-halt --steps 100 seven.ch8"},
        {5, "--strict --steps 400 seven.ch8.missing-halt --until-halt"},
        {6, "--timeout 0.05 --steps 1000000000000 seven.ch8"},
    };
    folder.scratch.write("seven.ch8.missing-halt", romOf({0x6005, 0x0123}));
    const std::vector<GravityCase> cases = {
        {0, 3, 3}, {3, 4, 4}, {4, 6, 6}, {6, 5, 5}, {5, 1, 1}, {1, 2, 2}, {2, 0, 2},
    };
    for (const GravityCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " and " + std::to_string(c.second));
        folder.suite("a " + lineOf.at(c.first) + "\nb " + lineOf.at(c.second) + "\n");
        const ToolResult result = runTool({"--suite", "suite.txt"}, folder.scratch.path());
        EXPECT_EQ(result.status, c.suite) << result.out;
    }
}

// An element's attributes that are there, of those asked for.
std::set<std::string> attributesOf(const QXmlStreamReader& xml, const std::vector<std::string>& names)
{
    std::set<std::string> found;
    for (const std::string& name : names) {
        if (xml.attributes().hasAttribute(QString::fromStdString(name))) {
            found.insert(name);
        }
    }
    return found;
}

std::string attribute(const QXmlStreamReader& xml, const char* name)
{
    return xml.attributes().value(QString(name)).toString().toStdString();
}

TEST(RunnerSuite, TheJUnitFileHasWhatTheSchemaRequires)
{
    const SuiteFolder folder;
    folder.suite(MixedSuite);
    const ToolResult result = runTool({"--suite", "suite.txt", "-j2", "--junit", "junit.xml"}, folder.scratch.path());
    EXPECT_EQ(result.status, 1);
    const std::string text = folder.scratch.read("junit.xml");
    QXmlStreamReader xml(QString::fromStdString(text));
    // The elements in their order, as the schema's sequence has them: testsuites, one
    // testsuite with its properties, test cases, system-out and system-err.
    std::vector<std::string> elements;
    std::vector<std::string> cases;
    std::map<std::string, std::string> outcomes; // a test's failure or error, with its type
    std::string failureText;
    const std::vector<std::string> suiteAttributes = {"name",     "package",  "id",     "timestamp", "hostname",
                                                      "tests",    "failures", "errors", "time"};
    const QRegularExpression decimal("^[0-9]+\\.[0-9]+$");
    std::string current;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const std::string name = xml.name().toString().toStdString();
        elements.push_back(name);
        if (name == "testsuite") {
            EXPECT_EQ(attributesOf(xml, suiteAttributes), std::set<std::string>(suiteAttributes.begin(), suiteAttributes.end()));
            EXPECT_EQ(attribute(xml, "tests"), "5");
            EXPECT_EQ(attribute(xml, "failures"), "2");
            EXPECT_EQ(attribute(xml, "errors"), "1");
            EXPECT_EQ(attribute(xml, "name"), "suite.txt");
            EXPECT_TRUE(std::regex_match(attribute(xml, "timestamp"),
                                         std::regex(R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2})")));
            EXPECT_FALSE(attribute(xml, "hostname").empty());
            EXPECT_TRUE(decimal.match(QString::fromStdString(attribute(xml, "time"))).hasMatch());
        } else if (name == "testcase") {
            current = attribute(xml, "name");
            cases.push_back(current);
            EXPECT_FALSE(attribute(xml, "classname").empty());
            EXPECT_TRUE(decimal.match(QString::fromStdString(attribute(xml, "time"))).hasMatch()) << current;
        } else if (name == "failure" || name == "error") {
            EXPECT_FALSE(attribute(xml, "message").empty());
            outcomes[current] = name + " " + attribute(xml, "type");
            const std::string body = xml.readElementText().toStdString();
            if (current == "one") {
                failureText = body;
            }
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(elements, (std::vector<std::string>{"testsuites", "testsuite", "properties", "testcase", "testcase",
                                                  "failure", "testcase", "error", "testcase", "failure", "testcase",
                                                  "system-out", "system-err"}));
    EXPECT_EQ(cases, (std::vector<std::string>{"seven", "one", "missing", "looping", "again"})) << "in the file's order";
    EXPECT_EQ(outcomes, (std::map<std::string, std::string>{
                            {"one", "failure status 3"}, {"missing", "error status 1"}, {"looping", "failure status 4"}}));
    // The failure tells its line and shows the difference: the top of the glyphs,
    // 7's bar and 1's stem, in rows 3 and 4.
    EXPECT_NE(failureText.find("the picture differs from 'seven.txt' in 10 pixels, the first at (5, 3)\n"),
              std::string::npos);
    EXPECT_NE(failureText.find("the picture and 'seven.txt':\n"), std::string::npos) << failureText;
    EXPECT_NE(failureText.find("\n.....--#-...."), std::string::npos) << failureText;
    EXPECT_NE(failureText.find("\n......++-...."), std::string::npos) << failureText;
}

TEST(RunnerSuite, TapPrintsAPlanALinePerTestAndTheCount)
{
    const SuiteFolder folder;
    folder.suite(MixedSuite);
    const ToolResult result = runTool({"--suite", "suite.txt", "--tap", "-j", "3"}, folder.scratch.path());
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "TAP version 13");
    EXPECT_EQ(lines[1], "1..5");
    EXPECT_EQ(lines.back(), "# 2 passed, 3 failed");
    // Numbered as they finish; each failure with its status and line in YAML.
    int number = 0;
    std::set<std::string> names;
    const std::regex test(R"((not ok|ok) ([0-9]+) - (.*))");
    for (std::size_t k = 2; k + 1 < lines.size(); ++k) {
        std::smatch match;
        if (!std::regex_match(lines[k], match, test)) {
            continue;
        }
        EXPECT_EQ(std::stoi(match[2]), ++number);
        names.insert(match[3]);
        const bool failed = match[1] == "not ok";
        EXPECT_EQ(failed, match[3] != "seven" && match[3] != "again") << lines[k];
        if (failed) {
            ASSERT_LT(k + 3, lines.size());
            EXPECT_EQ(lines[k + 1], "  ---");
            EXPECT_EQ(lines[k + 2].rfind("  status: ", 0), 0u);
            EXPECT_EQ(lines[k + 3].rfind("  message: \"", 0), 0u);
        }
    }
    EXPECT_EQ(number, 5);
    EXPECT_EQ(names, (std::set<std::string>{"seven", "one", "missing", "looping", "again"}));
}

TEST(RunnerSuite, EachTestHasAMachineOfItsOwnWhateverRunsBesideIt)
{
    // Random bytes, held keys and tone requests: each test's trace and tones are what
    // the same run makes alone.
    const ScratchFolder scratch;
    scratch.write("random.ch8", romOf({0xC0FF, 0xE09E, 0x1200, 0x6003, 0xF018, 0x1200}));
    std::string suite;
    std::vector<std::vector<std::string>> alone;
    for (int k = 0; k < 8; ++k) {
        const std::vector<std::string> options = {"--seed", std::to_string(k),      "--hold",
                                                  std::to_string(k % 4) + "@" + std::to_string(300 + 50 * k) + "-5000",
                                                  "--steps", "20000", "--trace", "trace" + std::to_string(k) + ".txt",
                                                  "--tones", "tones" + std::to_string(k) + ".txt", "random.ch8"};
        suite += "t" + std::to_string(k);
        for (const std::string& word : options) {
            suite += " " + word;
        }
        suite += "\n";
        alone.push_back(options);
    }
    scratch.write("suite.txt", {suite.begin(), suite.end()});
    const ToolResult result = runTool({"--suite", "suite.txt", "-j", "4"}, scratch.path());
    ASSERT_EQ(result.status, 0) << result.out;
    std::map<std::string, std::string> together;
    for (int k = 0; k < 8; ++k) {
        for (const char* kind : {"trace", "tones"}) {
            const std::string name = kind + std::to_string(k) + ".txt";
            together[name] = scratch.read(name);
        }
    }
    std::set<std::string> traces;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(runTool(alone[static_cast<std::size_t>(k)], scratch.path()).status, 0);
        for (const char* kind : {"trace", "tones"}) {
            const std::string name = kind + std::to_string(k) + ".txt";
            EXPECT_TRUE(scratch.read(name) == together[name]) << name;
        }
        EXPECT_FALSE(together["tones" + std::to_string(k) + ".txt"].empty());
        traces.insert(together["trace" + std::to_string(k) + ".txt"]);
    }
    EXPECT_EQ(traces.size(), 8u) << "each seed and hold makes a run of its own";
}

TEST(RunnerSuite, NamesOfFilesAreRelativeToTheSuiteFileAndBesideItGoesWhatIsForEveryTest)
{
    const ScratchFolder scratch;
    std::filesystem::create_directories(scratch.path() / "tests" / "pictures");
    scratch.write("tests/seven.ch8", SevenRom);
    const std::string suite = "seven --until-halt --expect-screen pictures/seven.txt --report report.json seven.ch8\n"
                              "slow  --steps 1000000000000 --report slow.json seven.ch8\n";
    scratch.write("tests/suite.txt", {suite.begin(), suite.end()});
    // --update writes the expected picture where the suite names it; --timeout stops
    // the test that would not end.
    const ToolResult update = runTool({"--suite", "tests/suite.txt", "--update", "--timeout", "0.1"}, scratch.path());
    EXPECT_EQ(update.status, 6) << update.out;
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "tests" / "pictures" / "seven.txt"));
    const ToolResult check = runTool({"--suite", "tests/suite.txt", "--timeout", "0.1"}, scratch.path());
    EXPECT_EQ(check.status, 6) << check.out;
    EXPECT_NE(check.out.find("PASS seven"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("FAIL slow"), std::string::npos) << check.out;
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "tests" / "report.json"));
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "tests" / "slow.json"));
}

struct BrokenSuiteCase {
    const char* name;
    std::string text;
    std::string line; // the problem, after "suite.txt"
};

TEST(RunnerSuite, ASuiteThatCannotBeRunIsRefusedBeforeAnyTestRuns)
{
    const SuiteFolder folder;
    const std::vector<BrokenSuiteCase> cases = {
        {"a quote never closed", "a seven.ch8\nb 'seven.ch8\n", ": line 2: a quote (') that is never closed"},
        {"a name given twice", "a seven.ch8\nb one.ch8\na one.ch8\n", ":3: test 'a' is named twice, first on line 1"},
        {"no name", "--until-halt seven.ch8\n", ":1: a test's line begins with its name, not with '--until-halt'"},
        {"an option not understood", "a --steps x seven.ch8\n",
         ":1: test 'a': option '--steps': 'x' is not a number of steps"},
        {"an option of the suite", "a --junit j.xml seven.ch8\n",
         ":1: test 'a': option '--junit' is not for a test's line: it goes beside --suite on the command line"},
        {"a run of its own", "a --benchmark seven.ch8\n",
         ":1: test 'a': option '--benchmark' is not for a test's line: it is for a run of its own"},
        {"standard output", "a --trace - seven.ch8\n",
         ":1: test 'a': --trace -: standard output carries the suite's results; a test writes files"},
        {"no test", "# nothing yet\n\n", " lists no test: a line holds a test's name, then its options and ROM image"},
    };
    for (const BrokenSuiteCase& c : cases) {
        SCOPED_TRACE(c.name);
        folder.suite(c.text);
        const ToolResult result = runTool({"--suite", "suite.txt", "--junit", "junit.xml"}, folder.scratch.path());
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "lumvexor-headless: suite.txt" + c.line + "\nlumvexor-headless: Try 'lumvexor-headless --help'.\n");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(folder.scratch.file("junit.xml")));
    }
}

struct SharedFileCase {
    const char* name;
    std::string text;
    std::string line;
};

TEST(RunnerSuite, NoTestWritesAFileThatAnotherReadsOrWrites)
{
    const SuiteFolder folder;
    const std::vector<SharedFileCase> cases = {
        {"one output", "a --trace t.txt seven.ch8\nb --trace sub/../t.txt one.ch8\n",
         "test 'a': --trace t.txt and test 'b': --trace sub/../t.txt are one file; each output needs its own"},
        {"another's expected picture", "a --until-halt --expect-screen seven.txt seven.ch8\nb --screen seven.txt one.ch8\n",
         "test 'b': --screen seven.txt would write over the expected picture seven.txt of test 'a'; inputs are never "
         "written"},
        {"another's ROM image", "a seven.ch8\nb --memory seven.ch8 one.ch8\n",
         "test 'b': --memory seven.ch8 would write over the ROM image seven.ch8 of test 'a'; inputs are never written"},
        {"the suite file", "a --report suite.txt seven.ch8\n",
         "test 'a': --report suite.txt would write over the suite file suite.txt; inputs are never written"},
        {"the JUnit file", "a --state junit.xml seven.ch8\n",
         "test 'a': --state junit.xml and --junit junit.xml are one file; each output needs its own"},
    };
    // The JUnit file on standard output would go among the suite's lines.
    folder.suite("a seven.ch8\n");
    const ToolResult junit = runTool({"--suite", "suite.txt", "--junit", "-"}, folder.scratch.path());
    EXPECT_EQ(junit.status, 2);
    EXPECT_EQ(junit.err, "lumvexor-headless: --junit - writes standard output, which carries the suite's lines\n"
                         "lumvexor-headless: Try 'lumvexor-headless --help'.\n");
    std::filesystem::create_directory(folder.scratch.path() / "sub");
    for (const SharedFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        folder.suite(c.text);
        const ToolResult result = runTool({"--suite", "suite.txt", "--junit", "junit.xml"}, folder.scratch.path());
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "lumvexor-headless: " + c.line + "\nlumvexor-headless: Try 'lumvexor-headless --help'.\n");
        EXPECT_FALSE(std::filesystem::exists(folder.scratch.file("t.txt")));
    }
}

struct SplitCase {
    std::string text;
    std::vector<std::pair<int, std::vector<std::string>>> lines;
};

TEST(RunnerSuiteFile, WordsAreSplitAsAShellSplitsThem)
{
    const std::vector<SplitCase> cases = {
        {"a b  c\n\n  d\te\n", {{1, {"a", "b", "c"}}, {3, {"d", "e"}}}},
        {"a 'b c' \"d e\" f\\ g\n", {{1, {"a", "b c", "d e", "f g"}}}},
        {"a 'it''s' \"say \\\"hi\\\"\" 'back\\slash'\n", {{1, {"a", "its", "say \"hi\"", "back\\slash"}}}},
        {"a b # c d\n# e\nf g#h\n", {{1, {"a", "b"}}, {3, {"f", "g#h"}}}},
        {"a b \\\n  c\nd\n", {{1, {"a", "b", "c"}}, {3, {"d"}}}},
        {"a b \\\r\n  c\r\nd\r\n", {{1, {"a", "b", "c"}}, {3, {"d"}}}},
        {"a '' \"\"\n", {{1, {"a", "", ""}}}},
        {"a 'two\nlines' b\nc\n", {{1, {"a", "two\nlines", "b"}}, {3, {"c"}}}},
        {"last line without an end", {{1, {"last", "line", "without", "an", "end"}}}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        const auto lines = runner::splitSuiteLines(c.text, problem);
        ASSERT_TRUE(lines.has_value()) << problem;
        std::vector<std::pair<int, std::vector<std::string>>> found;
        for (const runner::SuiteLine& line : *lines) {
            found.emplace_back(line.number, line.words);
        }
        EXPECT_EQ(found, c.lines);
    }
}

} // namespace
} // namespace runner_test
