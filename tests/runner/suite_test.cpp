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
// Differs from SevenRom only in the third word, the digit whose glyph is drawn, so the two
// pictures differ only in that glyph's pixels; both end by jumping to themselves, which
// --until-halt takes as a halt.
const std::vector<std::uint8_t> OneRom = romOf({0x6005, 0x6103, 0x6201, 0xF229, 0xD015, 0x120A});

// A folder with the two ROM images and the expected picture of the first.
struct SuiteFolder {
    // Writes both ROM images, then runs seven.ch8 once to write seven.txt, the picture every
    // --expect-screen in these suites compares against; the run is in the scratch folder, so the
    // relative names resolve there.
    SuiteFolder()
    {
        scratch.write("seven.ch8", SevenRom);
        scratch.write("one.ch8", OneRom);
        EXPECT_EQ(runTool({"--until-halt", "--screen", "seven.txt", "seven.ch8"}, scratch.path()).status, 0);
    }

    // Every call writes over the same suite.txt, so one folder serves many suites in turn.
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
    // With -j 2 the tests finish in no fixed order, so the lines are compared as a set once their
    // times are removed. The statuses are 0, 3, 1, 4 and 0, and 1 is the gravest of them in the
    // table's order, so the suite exits 1.
    const ToolResult result = runTool({"--suite", "suite.txt", "-j", "2"}, folder.scratch.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    std::vector<std::string> lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 6u) << result.out;
    // seven and again pass; one, missing and looping fail, which makes 2 passed, 3 failed.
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
    // The statuses of the two tests and of the suite that holds them.
    int first;
    int second;
    int suite;
};

TEST(RunnerSuite, TheGravestStatusIsTakenInTheOrderOfTheTable)
{
    const SuiteFolder folder;
    // Each status paired with a line that ends with it: 1 a ROM that cannot be read, 2 a hold
    // whose key is never pressed, 3 a picture that differs, 4 no halt within the steps, 6 a run
    // stopped by its timeout.
    const std::map<int, std::string> lineOf = {
        {0, "--until-halt seven.ch8"},
        {1, "--until-halt missing.ch8"},
        {2, "--frames 30 --hold 5@300-10f seven.ch8"},
        {3, "--until-halt --expect-screen seven.txt one.ch8"},
        {4, "--until-halt --steps 100 seven.ch8"},
        {5, "--strict --steps 400 seven.ch8.missing-halt --until-halt"},
        {6, "--timeout 0.05 --steps 1000000000000 seven.ch8"},
    };
    // Used only by the status 5 line, which runs it with --strict and --until-halt.
    folder.scratch.write("seven.ch8.missing-halt", romOf({0x6005, 0x0123}));
    // The pairs climb the order 0, 3, 4, 6, 5, 1, 2, each expecting the graver of the two; the
    // last pair puts 2 before 0 to show the gravest wins whichever line comes first.
    const std::vector<GravityCase> cases = {
        {0, 3, 3}, {3, 4, 4}, {4, 6, 6}, {6, 5, 5}, {5, 1, 1}, {1, 2, 2}, {2, 0, 2},
    };
    for (const GravityCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " and " + std::to_string(c.second));
        // Two tests, a and b, with first above second.
        folder.suite("a " + lineOf.at(c.first) + "\nb " + lineOf.at(c.second) + "\n");
        const ToolResult result = runTool({"--suite", "suite.txt"}, folder.scratch.path());
        EXPECT_EQ(result.status, c.suite) << result.out;
    }
}

// A JUnit file as an XML reader finds it: its elements in order, the attributes of
// its <testsuite>, and each test case with its outcome.
struct JUnitCase {
    std::string name;
    std::string outcome; // "passed", or the element of its outcome and its type: "failure status 3"
    std::string message;
    std::string body;
};

struct JUnit {
    // Start elements in document order, plus a /failure or /error entry after each outcome, since
    // reading its text consumes the end element the loop would otherwise never meet.
    std::vector<std::string> elements;
    std::map<std::string, std::string> suite;
    // One per <testcase>, in document order.
    std::vector<JUnitCase> cases;
    std::string error; // of the reader
};

JUnit readJUnit(const std::string& text)
{
    JUnit junit;
    QXmlStreamReader xml(QString::fromStdString(text));
    // The value of an absent attribute is empty, so a missing attribute reads as an empty string.
    const auto attribute = [&xml](const char* name) {
        return xml.attributes().value(QString(name)).toString().toStdString();
    };
    while (!xml.atEnd()) {
        // Only start elements are looked at; text, end elements and the document's start are
        // passed over.
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const std::string name = xml.name().toString().toStdString();
        junit.elements.push_back(name);
        if (name == "testsuite") {
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                junit.suite[a.name().toString().toStdString()] = a.value().toString().toStdString();
            }
        } else if (name == "testcase") {
            junit.cases.push_back({attribute("name"), "passed", "", ""});
            EXPECT_FALSE(attribute("classname").empty());
            // Each case must have a class name and a time with exactly three decimals, such as
            // 0.012.
            EXPECT_TRUE(std::regex_match(attribute("time"), std::regex("[0-9]+\\.[0-9]{3}"))) << attribute("time");
        } else if (name == "failure" || name == "error") {
            // A failure or error is taken to belong to the last <testcase> read before it.
            JUnitCase& current = junit.cases.back();
            current.outcome = name + " " + attribute("type");
            current.message = attribute("message");
            current.body = xml.readElementText().toStdString();
            junit.elements.push_back("/" + name);
        }
    }
    // Empty for well-formed XML, which the tests assert before they look at the rest.
    junit.error = xml.hasError() ? xml.errorString().toStdString() : "";
    return junit;
}

// What TAP::Parser, the reader that prove runs, makes of a TAP stream: a line per test
// ("1 ok seven", "2 not ok one"), per comment and per bail-out; then the plan, and
// any error of the stream.
std::vector<std::string> tapAsParsed(const std::string& tap)
{
    // The TAP text goes to a file because the Perl script reads $ARGV[0]; perl must have
    // TAP::Parser, and a nonzero exit fails the test.
    const ScratchFolder scratch;
    const std::string file = scratch.write("results.tap", {tap.begin(), tap.end()});
    // Prints a line per test with a leading "- " stripped from its description, a line per
    // bail-out, comment or line the parser cannot place, then the plan with ", not kept" when
    // is_good_plan is false, then each parse error.
    const lumvexor::test::CommandResult parsed = lumvexor::test::runProgram(
        {"perl", "-MTAP::Parser", "-e", R"(
            open my $file, '<', $ARGV[0] or die;
            my $parser = TAP::Parser->new({tap => do { local $/; <$file> }});
            while (my $result = $parser->next) {
                if ($result->is_test) {
                    (my $name = $result->description) =~ s/^- //;
                    print join(' ', $result->number, $result->is_ok ? 'ok' : 'not ok', $name), "\n";
                } elsif ($result->is_bailout) {
                    print 'bail out: ', $result->explanation, "\n";
                } elsif ($result->is_comment) {
                    print 'comment: ', $result->comment, "\n";
                } elsif ($result->is_unknown) {
                    print 'unknown: ', $result->as_string, "\n";
                }
            }
            print 'plan: ', $parser->plan, ($parser->is_good_plan ? '' : ', not kept'), "\n";
            print "error: $_\n" for $parser->parse_errors;
        )", file});
    EXPECT_EQ(parsed.exitCode, 0) << parsed.errors;
    return linesOf(parsed.output);
}

TEST(RunnerSuite, TheJUnitFileHasWhatTheSchemaRequires)
{
    const SuiteFolder folder;
    folder.suite(MixedSuite);
    // -j2 is the attached form of -j 2; the JUnit file still lists the tests in the file's order,
    // whatever order they finished in.
    const ToolResult result = runTool({"--suite", "suite.txt", "-j2", "--junit", "junit.xml"}, folder.scratch.path());
    EXPECT_EQ(result.status, 1);
    const JUnit junit = readJUnit(folder.scratch.read("junit.xml"));
    ASSERT_EQ(junit.error, "");
    // The elements in their order, as the schema's sequence has them: testsuites, one
    // testsuite with its properties, test cases, system-out and system-err.
    EXPECT_EQ(junit.elements,
              (std::vector<std::string>{"testsuites", "testsuite", "properties", "testcase", "testcase", "failure",
                                        "/failure", "testcase", "error", "/error", "testcase", "failure", "/failure",
                                        "testcase", "system-out", "system-err"}));
    std::set<std::string> attributes;
    for (const auto& [name, value] : junit.suite) {
        attributes.insert(name);
    }
    EXPECT_EQ(attributes, (std::set<std::string>{"name", "package", "id", "timestamp", "hostname", "tests",
                                                 "failures", "errors", "skipped", "time"}));
    // Five tests: the failures are one and looping, with statuses 3 and 4, and missing, whose ROM
    // cannot be read, counts as an error.
    EXPECT_EQ(junit.suite.at("tests"), "5");
    EXPECT_EQ(junit.suite.at("failures"), "2");
    EXPECT_EQ(junit.suite.at("errors"), "1");
    EXPECT_EQ(junit.suite.at("name"), "suite.txt");
    // Date and time to the second, with no zone and no fraction.
    EXPECT_TRUE(std::regex_match(junit.suite.at("timestamp"),
                                 std::regex(R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2})")));
    EXPECT_FALSE(junit.suite.at("hostname").empty());
    std::vector<std::string> cases;
    std::map<std::string, std::string> outcomes; // a test's failure or error, with its type
    for (const JUnitCase& c : junit.cases) {
        cases.push_back(c.name);
        if (c.outcome != "passed") {
            EXPECT_FALSE(c.message.empty()) << c.name;
            outcomes[c.name] = c.outcome;
        }
    }
    EXPECT_EQ(cases, (std::vector<std::string>{"seven", "one", "missing", "looping", "again"})) << "in the file's order";
    EXPECT_EQ(outcomes, (std::map<std::string, std::string>{
                            {"one", "failure status 3"}, {"missing", "error status 1"}, {"looping", "failure status 4"}}));
    // The failure tells its line and shows the difference: the top of the glyphs,
    // 7's bar and 1's stem, in rows 3 and 4.
    const std::string& failureText = junit.cases[1].body;
    EXPECT_NE(failureText.find("the picture differs from 'seven.txt' in 10 pixels, the first at (5, 3)\n"),
              std::string::npos);
    EXPECT_NE(failureText.find("the picture and 'seven.txt':\n"), std::string::npos) << failureText;
    EXPECT_NE(failureText.find("\n.....--#-...."), std::string::npos) << failureText;
    EXPECT_NE(failureText.find("\n......++-...."), std::string::npos) << failureText;
}

TEST(RunnerSuite, ASuiteFilesNameReadsBackFromItsJUnitFileAsItIs)
{
    // A reader takes a tab or a line feed in an attribute for a space, unless it is
    // written as a reference; the marks of XML are escaped.
    const SuiteFolder folder;
    // A tab, a line feed, an ampersand, a less-than sign and both quotes, all allowed in a POSIX
    // file name.
    const std::string name = "tab\tand\nline & <\"quotes'>.txt";
    // One test named s that runs seven.ch8 with no options, so status 0 shows the odd name of its
    // file stopped nothing.
    folder.scratch.write(name, std::vector<std::uint8_t>{'s', ' ', 's', 'e', 'v', 'e', 'n', '.', 'c', 'h', '8'});
    const ToolResult result = runTool({"--suite", name, "--junit", "junit.xml"}, folder.scratch.path());
    EXPECT_EQ(result.status, 0) << result.err;
    const JUnit junit = readJUnit(folder.scratch.read("junit.xml"));
    EXPECT_EQ(junit.error, "");
    EXPECT_EQ(junit.suite.at("name"), name);
    ASSERT_EQ(junit.cases.size(), 1u);
    EXPECT_EQ(junit.cases[0].name, "s");
}

TEST(RunnerSuite, TapPrintsAPlanTheTestsInTheOrderOfTheFileAndTheCount)
{
    // The first test runs longest: the others finish before it, and wait for it.
    const SuiteFolder folder;
    // The slow test comes first in a suite of six and needs far more steps than the others, while
    // -j 3 lets three run at once.
    folder.suite("slow --steps 20000000 seven.ch8\n" + std::string(MixedSuite));
    const ToolResult result = runTool({"--suite", "suite.txt", "--tap", "-j", "3"}, folder.scratch.path());
    EXPECT_EQ(result.status, 1);
    // The tests are numbered 1 to 6 in the file's order, the count follows as a comment, and the
    // plan is 1..6.
    EXPECT_EQ(tapAsParsed(result.out),
              (std::vector<std::string>{"1 ok slow", "2 ok seven", "3 not ok one", "4 not ok missing", "5 not ok looping",
                                        "6 ok again", "comment: 3 passed, 3 failed", "plan: 1..6"}));
    // Each failure with its status and line in YAML.
    const std::vector<std::string> lines = linesOf(result.out);
    const auto one = std::find(lines.begin(), lines.end(), "not ok 3 - one");
    // Keeps one[1] to one[3] inside the lines before they are read.
    ASSERT_LT(one + 3, lines.end());
    EXPECT_EQ(one[1], "  ---");
    EXPECT_EQ(one[2], "  status: 3");
    EXPECT_EQ(one[3], "  message: \"the picture differs from 'seven.txt' in 10 pixels, the first at (5, 3)\"");
}

TEST(RunnerSuite, EachTestHasAMachineOfItsOwnWhateverRunsBesideIt)
{
    // Random bytes, held keys and tone requests: each test's trace and tones are what
    // the same run makes alone.
    const ScratchFolder scratch;
    // V0 takes a random byte; when the key in V0 is held, V0 becomes 3 and sets the sound timer;
    // either way it jumps back to the start, so the tones depend on the seed and the hold
    // together.
    scratch.write("random.ch8", romOf({0xC0FF, 0xE09E, 0x1200, 0x6003, 0xF018, 0x1200}));
    std::string suite;
    std::vector<std::vector<std::string>> alone;
    // Test k has seed k and holds key k mod 4 from step 300 + 50k to step 5000: test 2 holds key 2
    // from step 400, and tests k and k + 4 share a key but neither seed nor start.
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
    // Eight tests, four at a time, so tests run beside one another throughout.
    const ToolResult result = runTool({"--suite", "suite.txt", "-j", "4"}, scratch.path());
    ASSERT_EQ(result.status, 0) << result.out;
    std::map<std::string, std::string> together;
    for (int k = 0; k < 8; ++k) {
        for (const char* kind : {"trace", "tones"}) {
            const std::string name = kind + std::to_string(k) + ".txt";
            together[name] = scratch.read(name);
        }
    }
    // Then each test alone, writing the same file names over the suite's, compared byte for byte
    // with what the suite wrote.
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
    // The tests folder holds the suite, its ROM and a pictures folder that starts empty; the suite
    // names everything relative to tests, not to the working directory.
    std::filesystem::create_directories(scratch.path() / "tests" / "pictures");
    scratch.write("tests/seven.ch8", SevenRom);
    const std::string suite = "seven --until-halt --expect-screen pictures/seven.txt --report report.json seven.ch8\n"
                              "slow  --steps 1000000000000 --report slow.json seven.ch8\n";
    scratch.write("tests/suite.txt", {suite.begin(), suite.end()});
    // --update writes the expected picture where the suite names it; --timeout stops
    // the test that would not end.
    const ToolResult update = runTool({"--suite", "tests/suite.txt", "--update", "--timeout", "0.1"}, scratch.path());
    // Status 6 is slow's, stopped by --timeout 0.1; seven still passes, and the check run below
    // gives the same 6.
    EXPECT_EQ(update.status, 6) << update.out;
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "tests" / "pictures" / "seven.txt"));
    const ToolResult check = runTool({"--suite", "tests/suite.txt", "--timeout", "0.1"}, scratch.path());
    EXPECT_EQ(check.status, 6) << check.out;
    EXPECT_NE(check.out.find("PASS seven"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("FAIL slow"), std::string::npos) << check.out;
    // Both reports land in tests, beside the suite file, though the run's working directory is the
    // scratch folder.
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "tests" / "report.json"));
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "tests" / "slow.json"));
}

struct BrokenSuiteCase {
    const char* name;
    std::string text;
    std::string line; // the problem, after "suite.txt"
};

TEST(RunnerSuite, ASuiteThatCannotRunReplacesItsJUnitReportWithWhyAndRunsNothing)
{
    // A suite that passed, with its JUnit report and a test's own report.
    const SuiteFolder folder;
    folder.suite("seven --until-halt --report seven.json seven.ch8\n");
    // A real JUnit file and a test's report from a passing run, so each broken case can show that
    // it replaces the first and leaves the second alone.
    ASSERT_EQ(runTool({"--suite", "suite.txt", "--junit", "junit.xml"}, folder.scratch.path()).status, 0);
    const std::string passed = folder.scratch.read("junit.xml");
    const std::string report = folder.scratch.read("seven.json");
    const std::string printable = ": a test's name is printable text, without control characters, as reports show it";
    // Names are shown with \n, \t and \xHH escapes so a message stays on one line; the NUL case
    // gives the string's length so the text does not end at the NUL.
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
        {"no test", "# nothing yet\n\n", " lists no test: a line holds a test's name, then its options and ROM image"},
        // A name that would break a report's lines, or that no report can hold.
        {"a line feed", "seven seven.ch8\n\"line1\nnot ok 99 - injected\" seven.ch8\n",
         ":2: test 'line1\\nnot ok 99 - injected'" + printable},
        {"a tab", "'a\tb' seven.ch8\n", ":1: test 'a\\tb'" + printable},
        {"a carriage return", "'a\rb' seven.ch8\n", ":1: test 'a\\x0Db'" + printable},
        {"a NUL", std::string("'a\0b' seven.ch8\n", 15), ":1: test 'a\\x00b'" + printable},
        {"no UTF-8", "'a\xFF' seven.ch8\n", ":1: test 'a\\xFF'" + printable},
    };
    for (const BrokenSuiteCase& c : cases) {
        SCOPED_TRACE(c.name);
        folder.suite(c.text);
        // The passing report is put back before each case, so the file read below can only be one
        // the broken run wrote.
        folder.scratch.write("junit.xml", {passed.begin(), passed.end()});
        const ToolResult result =
            runTool({"--suite", "suite.txt", "--junit", "junit.xml", "--tap"}, folder.scratch.path());
        // Status 2, with the problem and the usage hint on standard error.
        EXPECT_EQ(result.status, 2);
        const std::string line = "suite.txt" + c.line;
        EXPECT_EQ(result.err, "lumvexor-headless: " + line + "\nlumvexor-headless: Try 'lumvexor-headless --help'.\n");
        // A bail-out before any plan: TAP's own way to say that nothing ran.
        EXPECT_EQ(tapAsParsed(result.out), (std::vector<std::string>{"bail out: " + line, "plan: , not kept",
                                                                     "error: No plan found in TAP output"}));
        const JUnit junit = readJUnit(folder.scratch.read("junit.xml"));
        EXPECT_EQ(junit.error, "");
        ASSERT_EQ(junit.cases.size(), 1u);
        // One error case whose message is the problem exactly as standard error printed it after
        // the program's name.
        EXPECT_EQ(junit.cases[0].outcome, "error status 2");
        EXPECT_EQ(junit.cases[0].message, line);
        EXPECT_EQ(junit.suite.at("errors"), "1");
        EXPECT_EQ(folder.scratch.read("seven.json"), report) << "a test's outputs stay as they were";
    }
    // A suite file that cannot be read: status 1, and no line on standard output.
    const ToolResult missing = runTool({"--suite", "missing.txt", "--junit", "junit.xml"}, folder.scratch.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "lumvexor-headless: missing.txt: No such file or directory\n");
    EXPECT_EQ(missing.out, "");
    const JUnit junit = readJUnit(folder.scratch.read("junit.xml"));
    ASSERT_EQ(junit.cases.size(), 1u);
    EXPECT_EQ(junit.cases[0].outcome, "error status 1");
}

TEST(RunnerSuite, AByteOrderMarkBeforeTheFirstTestIsNoPartOfItsName)
{
    const SuiteFolder folder;
    // A UTF-8 byte order mark and a CRLF ending: neither reaches the test's name or its ROM's file
    // name.
    folder.suite("\xEF\xBB\xBFseven --until-halt seven.ch8\r\n");
    const ToolResult result = runTool({"--suite", "suite.txt", "--tap"}, folder.scratch.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(tapAsParsed(result.out), (std::vector<std::string>{"1 ok seven", "comment: 1 passed, 0 failed", "plan: 1..1"}));
}

TEST(RunnerSuite, AHoldThatNeverPressesItsKeyFailsItsTestAlone)
{
    const SuiteFolder folder;
    folder.suite("before --until-halt --expect-screen seven.txt seven.ch8\n"
                 "never  --frames 30 --hold 5@300-10f seven.ch8\n"
                 "after  --until-halt --expect-screen seven.txt seven.ch8\n");
    // -j 1 keeps the lines in the file's order, so the whole output can be compared once the times
    // are removed.
    const ToolResult result = runTool({"--suite", "suite.txt", "-j", "1", "--junit", "junit.xml"}, folder.scratch.path());
    // The hold's problem gives its test status 2, the gravest here, while the tests before and
    // after it still run and pass.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "") << "the suite file is as it should be";
    const std::regex time(R"( \([0-9]+\.[0-9]{3} s\))");
    EXPECT_EQ(std::regex_replace(result.out, time, ""),
              "PASS before\n"
              "FAIL never, status 2: --hold 5@300-10f: slice 10 ended with step 200, before step 300: the key is never "
              "pressed\n"
              "PASS after\n"
              "2 passed, 1 failed\n");
    const JUnit junit = readJUnit(folder.scratch.read("junit.xml"));
    ASSERT_EQ(junit.cases.size(), 3u);
    // Status 2 is recorded as an error, not a failure, as status 1 is for a ROM that cannot be
    // read.
    EXPECT_EQ(junit.cases[1].outcome, "error status 2");
    EXPECT_EQ(junit.cases[2].outcome, "passed");
}

TEST(RunnerSuite, UpdateSaysEachPictureItWritesOnTheConsoleAndInTap)
{
    const SuiteFolder folder;
    // None of new.txt, dark.txt and one.png exists yet: --update writes each from the run,
    // dark.txt after step 204 and the others at the end.
    folder.suite("seven --until-halt --expect-screen new.txt --expect-screen dark.txt@204 seven.ch8\n"
                 "one   --until-halt --expect-screen one.png one.ch8\n");
    const ToolResult console = runTool({"--suite", "suite.txt", "-j", "1", "--update"}, folder.scratch.path());
    EXPECT_EQ(console.status, 0) << console.out;
    const std::regex time(R"( \([0-9]+\.[0-9]{3} s\))");
    EXPECT_EQ(std::regex_replace(console.out, time, ""),
              "PASS seven\n"
              "  wrote 'new.txt', the picture at the end\n"
              "  wrote 'dark.txt', the picture after step 204\n"
              "PASS one\n"
              "  wrote 'one.png', the picture at the end\n"
              "2 passed, 0 failed\n");
    // The same pictures written again with TAP, where each note becomes a comment under its test.
    const ToolResult tap = runTool({"--suite", "suite.txt", "-j", "2", "--update", "--tap"}, folder.scratch.path());
    EXPECT_EQ(tap.status, 0) << tap.out;
    EXPECT_EQ(tapAsParsed(tap.out),
              (std::vector<std::string>{"1 ok seven", "comment: wrote 'new.txt', the picture at the end",
                                        "comment: wrote 'dark.txt', the picture after step 204", "2 ok one",
                                        "comment: wrote 'one.png', the picture at the end",
                                        "comment: 2 passed, 0 failed", "plan: 1..2"}));
    // Without --update the pictures just written are compared, and they match.
    EXPECT_EQ(runTool({"--suite", "suite.txt"}, folder.scratch.path()).status, 0) << "the pictures written match";
}

struct SharedFileCase {
    const char* name;
    std::string text;
    std::string line;
};

TEST(RunnerSuite, NoTestWritesAFileThatAnotherReadsOrWrites)
{
    const SuiteFolder folder;
    // Each case names one file two ways or writes over an input: sub/../t.txt is t.txt, the JUnit
    // file counts as an output, and - means standard output.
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
        {"standard output", "a --trace - seven.ch8\n",
         "test 'a': --trace - writes standard output, which the suite keeps for its own lines; a test writes files"},
    };
    // The JUnit file on standard output would go among the suite's lines.
    folder.suite("a seven.ch8\n");
    // --junit - is refused on its own, before any test's line counts, and nothing is printed on
    // standard output.
    const ToolResult junit = runTool({"--suite", "suite.txt", "--junit", "-"}, folder.scratch.path());
    EXPECT_EQ(junit.status, 2);
    EXPECT_EQ(junit.err, "lumvexor-headless: --junit - writes standard output, which the suite keeps for its own lines\n"
                         "lumvexor-headless: Try 'lumvexor-headless --help'.\n");
    EXPECT_EQ(junit.out, "");
    std::filesystem::create_directory(folder.scratch.path() / "sub");
    for (const SharedFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        folder.suite(c.text);
        const ToolResult result = runTool({"--suite", "suite.txt", "--junit", "junit.xml"}, folder.scratch.path());
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "lumvexor-headless: " + c.line + "\nlumvexor-headless: Try 'lumvexor-headless --help'.\n");
        // t.txt never appears, so no test ran before the problem was found.
        EXPECT_FALSE(std::filesystem::exists(folder.scratch.file("t.txt")));
        // The JUnit report says why, since it is none of the tests' inputs.
        const JUnit report = readJUnit(folder.scratch.read("junit.xml"));
        ASSERT_EQ(report.cases.size(), 1u);
        EXPECT_EQ(report.cases[0].message, c.line);
    }
    // Nor is the JUnit report written over a test's input to say so.
    folder.suite("a seven.ch8\n");
    const std::string rom = folder.scratch.read("seven.ch8");
    // The ROM image is an input of test a, so --junit cannot name it; only the first line of
    // standard error is checked, and the ROM is read back to show it is unchanged.
    const ToolResult input = runTool({"--suite", "suite.txt", "--junit", "seven.ch8"}, folder.scratch.path());
    EXPECT_EQ(input.status, 2);
    EXPECT_EQ(linesOf(input.err).front(),
              "lumvexor-headless: --junit seven.ch8 would write over the ROM image seven.ch8 of test 'a'; inputs are "
              "never written");
    EXPECT_EQ(folder.scratch.read("seven.ch8"), rom);
}

struct SplitCase {
    std::string text;
    // Each kept line's number in the text, and its words.
    std::vector<std::pair<int, std::vector<std::string>>> lines;
};

TEST(RunnerSuiteFile, WordsAreSplitAsAShellSplitsThem)
{
    // Blank and comment-only lines are dropped but still counted; # starts a comment only at a
    // word's start, as g#h shows; a line continued by a backslash or held open by a quote keeps
    // the number of its first line; adjacent quoted parts join, so 'it''s' gives its.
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
        // problem receives a message when the text cannot be split; each of these texts must leave
        // it empty.
        std::string problem;
        const auto lines = runner::splitSuiteLines(c.text, problem);
        EXPECT_EQ(problem, "");
        std::vector<std::pair<int, std::vector<std::string>>> found;
        // Only the number and words of each line are compared.
        for (const runner::SuiteLine& line : lines) {
            found.emplace_back(line.number, line.words);
        }
        EXPECT_EQ(found, c.lines);
    }
}

} // namespace
} // namespace runner_test
