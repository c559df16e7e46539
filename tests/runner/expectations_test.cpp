// Expected results made and checked: --update writes what --expect-screen compares,
// PNG pictures of the machine's own size, --expect-state and --expect-memory, at the
// end and at moments.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "tests/runner/runner_harness.h"

namespace runner_test {
namespace {

using Json = nlohmann::json;

// Used as the first instruction of glyphRom. The mode a run ends in sets the picture size: in the
// mode test below, a run that executes HighRes ends in 128 x 64.
constexpr std::uint16_t LowRes = 0x00FE;
constexpr std::uint16_t HighRes = 0x00FF;

// Switches to `mode`, draws the glyph of `digit` at (2, 3) at step 206 and jumps to
// itself from step 207 on.
std::vector<std::uint8_t> glyphRom(std::uint16_t mode, std::uint16_t digit)
{
    // Seven instructions run at steps 201 to 207. The digit is ORed into the low byte of the
    // fourth, so digit 10 gives 0x620A. 0x120C jumps to 0x200 + 6 * 2, which is the address of
    // that same seventh instruction.
    return romOf({mode, 0x6002, 0x6103, static_cast<std::uint16_t>(0x6200 | digit), 0xF229, 0xD015, 0x120C});
}

struct UpdateCase {
    const char* name;
    std::uint16_t mode;
    // Each value is FILE or FILE@moment, as the loop below splits it.
    std::vector<std::string> expected; // --expect-screen values
};

TEST(RunnerUpdate, WritesTheExpectedPicturesThatTheSameRunThenMatches)
{
    const std::vector<UpdateCase> cases = {
        {"text at the end", LowRes, {"end.txt"}},
        {"PNG at the end", HighRes, {"end.png"}},
        {"at moments and the end", LowRes, {"dark.txt@205", "drawn.png@206", "end.txt", "loaded.png@0"}},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder scratch;
        scratch.write("glyph.ch8", glyphRom(c.mode, 7));
        // With --until-halt, a run that stops before its halt fails; the next test shows --steps
        // 206 cutting it short with status 4.
        std::vector<std::string> arguments = {"--until-halt"};
        std::vector<std::string> lines;
        for (const std::string& value : c.expected) {
            arguments.insert(arguments.end(), {"--expect-screen", value});
            const std::size_t at = value.find('@');
            // Traced for "drawn.png@206": at is 9, the moment is "206", and the line reads "wrote
            // 'drawn.png', the picture after step 206". For "end.txt", at is npos, and substr(0,
            // npos) keeps the whole name.
            const std::string moment = at == std::string::npos       ? "at the end"
                                       : value.substr(at + 1) == "0" ? "right after loading"
                                                                     : "after step " + value.substr(at + 1);
            lines.push_back("lumvexor-headless: wrote '" + value.substr(0, at) + "', the picture " + moment);
        }
        arguments.push_back("glyph.ch8");
        // The update run uses the same words with --update in front. Its standard error must list
        // the pictures in the order they were given, not in the order of their moments, as the
        // third case shows.
        std::vector<std::string> updating = arguments;
        updating.insert(updating.begin(), "--update");
        const ToolResult updated = runTool(updating, scratch.path());
        EXPECT_EQ(updated.status, 0) << updated.err;
        EXPECT_EQ(linesOf(updated.err), lines);

        // The identical run without --update must then match everything it just wrote, silently.
        const ToolResult checked = runTool(arguments, scratch.path());
        EXPECT_EQ(checked.status, 0) << checked.err;
        EXPECT_EQ(checked.err, "");

        // Another program is held against what the first one wrote.
        scratch.write("glyph.ch8", glyphRom(c.mode, 1));
        const ToolResult other = runTool(arguments, scratch.path());
        EXPECT_EQ(other.status, 3);
    }
}

TEST(RunnerUpdate, ARunThatFailsLeavesTheExpectedPicturesAsTheyWere)
{
    const ScratchFolder scratch;
    scratch.write("glyph.ch8", glyphRom(LowRes, 7));
    scratch.write("end.txt", darkText());
    // Cut short of its halt (status 4), and a byte of memory that differs (status 3).
    for (const std::vector<std::string>& failing :
         {std::vector<std::string>{"--steps", "206"}, std::vector<std::string>{"--expect-memory", "300=01"}}) {
        std::vector<std::string> arguments = failing;
        arguments.insert(arguments.end(), {"--until-halt", "--update", "--expect-screen", "end.txt", "glyph.ch8"});
        const ToolResult result = runTool(arguments, scratch.path());
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(linesOf(result.err).back(),
                  "lumvexor-headless: --update wrote nothing: the run failed, and the expected pictures stay as they were");
        const std::vector<std::uint8_t> dark = darkText();
        EXPECT_EQ(scratch.read("end.txt"), std::string(dark.begin(), dark.end()));
        // Exactly the two files remain, so a failed --update leaves no new or temporary file
        // behind.
        EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"end.txt", "glyph.ch8"}));
    }
}

// A picture of the machine's own size: white lit, black dark, from a text picture.
QImage machineSizePicture(const std::vector<std::string>& rows)
{
    // Width comes from the first row and height from the row count, so `rows` must not be empty
    // and every row must be at least as long as the first.
    QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // '#' is lit and becomes white; any other character becomes black.
            image.setPixel(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#' ? qRgb(255, 255, 255)
                                                                                                       : qRgb(0, 0, 0));
        }
    }
    return image;
}

TEST(RunnerExpectedScreen, APngOfTheMachinesOwnSizeIsAPictureInEitherMode)
{
    const ScratchFolder scratch;
    // The same scratch folder serves both modes; each pass overwrites glyph.ch8, glyph.txt and
    // small.png.
    for (const std::uint16_t mode : {LowRes, HighRes}) {
        SCOPED_TRACE(mode);
        const std::string rom = scratch.write("glyph.ch8", glyphRom(mode, 10));
        // The text dump gives the machine's own size for this mode, and the picture built from it
        // has that size too.
        ASSERT_EQ(runTool({"--until-halt", "--screen", scratch.file("glyph.txt"), rom}).status, 0);
        const std::vector<std::string> rows = linesOf(scratch.read("glyph.txt"));
        QImage image = machineSizePicture(rows);
        const std::string png = scratch.file("small.png");
        ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
        const ToolResult same = runTool({"--until-halt", "--expect-screen", png, rom});
        EXPECT_EQ(same.status, 0) << same.err;

        // One pixel more, and one grey.
        image.setPixel(40, 20, qRgb(255, 255, 255));
        ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
        const ToolResult differs = runTool({"--until-halt", "--expect-screen", png, rom});
        EXPECT_EQ(differs.status, 3);
        EXPECT_EQ(differs.err, "lumvexor-headless: the picture differs from '" + png + "' in 1 pixel, the first at (40, 20)\n");
        image.setPixel(40, 20, qRgb(128, 128, 128));
        ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
        const ToolResult grey = runTool({"--until-halt", "--expect-screen", png, rom});
        // A grey pixel is status 1, an unreadable expectation, rather than status 3, a difference.
        EXPECT_EQ(grey.status, 1);
        EXPECT_EQ(grey.err, "lumvexor-headless: " + png +
                                ": the pixel at (40, 20) is #808080; a picture of the machine's size is black and white\n");

        // --update keeps the size of the picture it replaces.
        const ToolResult updated = runTool({"--until-halt", "--update", "--expect-screen", png, rom});
        EXPECT_EQ(updated.status, 0) << updated.err;
        EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QImage(machineSizePicture(rows)).size());
        EXPECT_EQ(runTool({"--until-halt", "--expect-screen", png, rom}).status, 0);
    }

    // A 64 x 32 picture for a run that ends in 128 x 64 is of the other mode.
    const std::string low = scratch.file("low.png");
    // 32 rows of 64 '.' make an all-black 64 x 32 picture.
    ASSERT_TRUE(machineSizePicture(std::vector<std::string>(32, std::string(64, '.'))).save(QString::fromStdString(low), "PNG"));
    const ToolResult mode = runTool({"--until-halt", "--expect-screen", low, scratch.write("high.ch8", romOf({HighRes, 0x1202}))});
    EXPECT_EQ(mode.status, 3);
    EXPECT_EQ(mode.err, "lumvexor-headless: the picture is 128 x 64 and '" + low +
                            "' 64 x 32; as the window shows them, they look the same\n");
}

// The state after step 205 of this program: V0 = 2, V1 = 3, V2 = 7, I the glyph of 7.
const std::vector<std::uint8_t> StateRom = romOf({0x6002, 0x6103, 0x6207, 0xF229, 0x1208});

struct StateCase {
    const char* name;
    std::string expected; // the file's text
    std::vector<std::string> lines; // after "the state differs from 'F': "
};

TEST(RunnerExpectedState, ComparesTheFieldsTheFileGivesOneLineEachThatDiffers)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("state.ch8", StateRom);
    // The written line has 8 words. From the messages below, they are steps, PC, instruction, V0
    // to VF, I, SP, delayTimer and soundTimer, in that order.
    ASSERT_EQ(runTool({"--steps", "205", "--state", scratch.file("written.txt"), rom}).status, 0);
    const std::string written = scratch.read("written.txt");
    ASSERT_EQ(written, "205 0208 1208 02030700000000000000000000000000 0023 0 -1.5293322164211531e-14 0\n");
    // '*' skips a word and '**' skips one register. A register word shorter than 32 digits
    // compares only the registers it gives, so 02**07 checks V0 and V2. The named form accepts a
    // 0x prefix and short values such as V2=7 and I=23, and '#' lines are skipped. Each differing
    // field gives one line, in the order of the fields.
    const std::vector<StateCase> cases = {
        {"as --state writes it", written, {}},
        {"stars and words left out", "* 0208 * 02**07", {}},
        {"a register left out that differs", "* * * 02**08", {"V2 is 07, not 08"}},
        {"named", "# the end\nPC=0x208 V0=02 V2=7\nI=23 delayTimer=-1.5293322164211531e-14", {}},
        {"a register that differs", "* * * 02040700000000000000000000000000", {"V1 is 03, not 04"}},
        {"several fields", "205 020A 1208 * 0024 1 0 2",
         {"PC is 0208, not 020A", "I is 0023, not 0024", "SP is 0, not 1", "delayTimer is -1.5293322164211531e-14, not 0",
          "soundTimer is 0, not 2"}},
        {"named fields", "steps=300 instruction=120A VF=01",
         {"steps is 205, not 300", "instruction is 1208, not 120A", "VF is 00, not 01"}},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = scratch.write("expected.state", {c.expected.begin(), c.expected.end()});
        const ToolResult result = runTool({"--steps", "205", "--expect-state", file, rom});
        // Status 3 exactly when some field differs, 0 when none does.
        EXPECT_EQ(result.status, c.lines.empty() ? 0 : 3);
        std::string err;
        for (const std::string& line : c.lines) {
            err += "lumvexor-headless: the state differs from '" + file + "': " + line + "\n";
        }
        EXPECT_EQ(result.err, err);
    }

    // At a moment: after step 202, V1 is set and V2 not yet.
    const std::string early = scratch.write("early.state", {'V', '1', '=', '3', ' ', 'V', '2', '=', '0'});
    // The state is compared after step 202 of a run that goes on to its halt. --report - puts the
    // JSON report on standard output, and its "states" entry records that the moment was reached
    // and matched.
    const ToolResult moment = runTool({"--until-halt", "--expect-state", early + "@202", "--report", "-", rom});
    EXPECT_EQ(moment.status, 0) << moment.err;
    EXPECT_EQ(Json::parse(moment.out)["states"],
              Json::parse(R"([{"file": ")" + early + R"(", "moment": "202", "reached": true, "matches": true, "differences": []}])"));
}

struct BadStateCase {
    std::string text;
    std::string why;
};

TEST(RunnerExpectedState, AFileThatHoldsNoStateIsStatus1BeforeTheFirstStep)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("state.ch8", StateRom);
    const std::vector<BadStateCase> cases = {
        {"", "no state: a line as --state writes it, or words NAME=VALUE"},
        {"# only a comment\n", "no state: a line as --state writes it, or words NAME=VALUE"},
        {"1 2 3 4 5 6 7 8 9", "9 words; a state has 8"},
        {"x", "word 1 'x': steps is a decimal number, or *"},
        {"* 20G", "word 2 '20G': PC is a hexadecimal address, or *"},
        {"* * 12", "word 3 '12': instruction is an instruction of four hexadecimal digits, or *"},
        {"* * * 020", "word 4 '020': the registers V0 to VF are up to 32 hexadecimal digits, two a register "
                      "(** for one not compared), or *"},
        {"* * * 02*3", "word 4 '02*3': V1 is two hexadecimal digits or **"},
        {"* * * * * * zero", "word 7 'zero': delayTimer is a number, or *"},
        {"V0=100", "word 1 'V0=100': V0 is a byte of two hexadecimal digits"},
        {"V16=1", "word 1 'V16=1': no field is named 'V16' (steps, PC, instruction, V0 to VF, I, SP, delayTimer, soundTimer)"},
        {"PC=200 300", "word 2 '300' is not NAME=VALUE, as the words before it are"},
    };
    for (const BadStateCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = scratch.write("bad.state", {c.text.begin(), c.text.end()});
        // The step count is very large, so a quick status 1 shows that the file is read and
        // refused before the run starts.
        const ToolResult result = runTool({"--steps", "10000000000", "--expect-state", file, rom});
        EXPECT_EQ(result.status, 1);
        // In these messages the file's path leads the line without quotes.
        EXPECT_EQ(result.err, "lumvexor-headless: " + file + ": " + c.why + "\n");
    }
}

TEST(RunnerExpectedMemory, ComparesBytesAtTheEndOrAtAMoment)
{
    // FX55 at step 205 stores V0 .. V2 at 0x300.
    const ScratchFolder scratch;
    const std::string rom = scratch.write("store.ch8", romOf({0xA300, 0x6042, 0x6117, 0x62FF, 0xF255, 0x120A}));
    // Both sides of 0x301=0x17 take a 0x prefix. At @204 the store has not run yet, so 0x300 still
    // holds zeros.
    const ToolResult matches = runTool({"--until-halt", "--expect-memory", "300=4217FF", "--expect-memory",
                                        "0x301=0x17", "--expect-memory", "300=000000@204", rom});
    EXPECT_EQ(matches.status, 0) << matches.err;
    EXPECT_EQ(matches.err, "");

    // 2FF=00421800 is compared against 00 42 17 FF: the first byte that differs is index 2, at
    // 0x2FF + 2 = 0x301.
    const ToolResult differs = runTool({"--until-halt", "--expect-memory", "2FF=00421800", "--expect-memory",
                                        "300=42@203", "--expect-memory", "300=42@900", "--report", "-", rom});
    EXPECT_EQ(differs.status, 3);
    // Standard error lists the check at step 203 first, then the one at the end, then the moment
    // that was never reached. The report below keeps the order the options were given.
    EXPECT_EQ(differs.err,
              "lumvexor-headless: the memory at 0x0300 after step 203 is 00, not 42; the first difference at 0x0300\n"
              "lumvexor-headless: the memory at 0x02FF is 004217FF, not 00421800; the first difference at 0x0301\n"
              "lumvexor-headless: no memory for --expect-memory 300=42@900: the run ended after step 206, before step 900\n");
    const Json report = Json::parse(differs.out);
    ASSERT_EQ(report["memory"].size(), 3u);
    EXPECT_EQ(report["memory"][0],
              Json({{"address", 0x2FF}, {"moment", "end"}, {"expected", "00421800"}, {"found", "004217FF"},
                    {"reached", true}, {"matches", false},
                    {"line", "the memory at 0x02FF is 004217FF, not 00421800; the first difference at 0x0301"}}));
    // The check at step 900 was never reached, since the run ended after step 206, so the report
    // has reached false and a null in place of the found bytes.
    EXPECT_EQ(report["memory"][2]["reached"], false);
    EXPECT_EQ(report["memory"][2]["found"], nullptr);
}

} // namespace
} // namespace runner_test
