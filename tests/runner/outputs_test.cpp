// What the run writes: memory, the picture as text and as PNG, the registers, the
// report, each of them on standard output for "-", and the benchmark line.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>

#include "core/machine_state.h"
#include "frontends/common/raster.h"
#include "shell/presentation.h"
#include "tests/runner/runner_harness.h"

namespace runner_test {
namespace {

// A picture of `columns` x `rows` dark pixels, as the text screen writes it.
std::vector<std::string> darkPicture(int columns, int rows)
{
    // Each row is its own string, so a cell is picture[y][x]; darkPicture(64, 32) gives 32 strings
    // of 64 dots.
    return std::vector<std::string>(static_cast<std::size_t>(rows),
                                    std::string(static_cast<std::size_t>(columns), '.'));
}

// The small font's glyph of `digit` drawn at (x, y), as lines of '#' and '.'.
void drawGlyph(std::vector<std::string>& picture, int digit, int x, int y)
{
    // A glyph is five bytes starting at index 5 * digit, one per row; the glyph of A (10) uses
    // bytes 50 to 54. Column 0 is the top bit (0x80), so eight columns are tested. Nothing wraps
    // here, so the caller keeps x + 7 and y + 4 inside the picture.
    for (int row = 0; row < 5; ++row) {
        const std::uint8_t bits = lumvexor::SmallFont[static_cast<std::size_t>(5 * digit + row)];
        for (int column = 0; column < 8; ++column) {
            if ((bits & (0x80 >> column)) != 0) {
                picture[static_cast<std::size_t>(y + row)][static_cast<std::size_t>(x + column)] =
                    '#';
            }
        }
    }
}

// Covers both loads: a ROM image named on the command line, and the built-in program when no image
// is named.
TEST(RunnerMemory, WithNoStepsItIsTheMemoryRightAfterLoading)
{
    const ScratchFolder scratch;
    const std::vector<std::uint8_t> program = {0x12, 0x34, 0xAB, 0xCD, 0xEF};
    const std::string rom = scratch.write("bytes.ch8", program);
    // With zero steps no instruction runs, so the dump must equal exactly what memoryAfterLoading
    // predicts for these five bytes.
    const ToolResult withRom = runTool({"--steps", "0", "--memory", scratch.file("rom.bin"), rom});
    ASSERT_EQ(withRom.status, 0) << withRom.err;
    EXPECT_EQ(scratch.read("rom.bin"), memoryAfterLoading(program));

    const ToolResult builtIn = runTool({"--steps", "0", "--memory", scratch.file("boot.bin")});
    ASSERT_EQ(builtIn.status, 0) << builtIn.err;
    EXPECT_EQ(scratch.read("boot.bin"),
              memoryAfterLoading({lumvexor::BootProgram.begin(), lumvexor::BootProgram.end()}));
}

TEST(RunnerMemory, AtTheEndItHoldsWhatTheProgramStored)
{
    // FX55 at step 204 stores V0 and V1 at 0x300.
    const ScratchFolder scratch;
    // I = 0x300, V0 = 0x42, V1 = 0x17, FX55 stores V0 to V1 at I, and 1208 jumps to itself.
    const std::vector<std::uint8_t> program = romOf({0xA300, 0x6042, 0x6117, 0xF155, 0x1208});
    const std::string rom = scratch.write("store.ch8", program);
    // The pause takes steps 1 to 200, so the program's instructions are steps 201 to 205. After
    // 203 steps FX55 has not run and memory is unchanged; after 204 it has stored both bytes.
    for (const int steps : {203, 204}) {
        SCOPED_TRACE(steps);
        const ToolResult result =
            runTool({"--steps", std::to_string(steps), "--memory", scratch.file("m.bin"), rom});
        ASSERT_EQ(result.status, 0) << result.err;
        std::string expected = memoryAfterLoading(program);
        if (steps == 204) {
            expected[0x300] = 0x42;
            expected[0x301] = 0x17;
        }
        EXPECT_EQ(scratch.read("m.bin"), expected);
    }
}

TEST(RunnerScreen, TextShowsTheDrawnSpriteInEitherMode)
{
    const ScratchFolder scratch;
    struct Case {
        std::uint16_t mode; // 00FE or 00FF
        int columns;
        int rows;
    };
    // The same ROM runs once in each mode: 00FE for 64 x 32 and 00FF for 128 x 64.
    for (const Case& c : {Case{0x00FE, 64, 32}, Case{0x00FF, 128, 64}}) {
        SCOPED_TRACE(c.columns);
        // The glyph of A at (2, 3), and the glyph of 7 over the right and bottom edges.
        const std::string rom = scratch.write("draw.ch8", romOf({
            c.mode, 0x6002, 0x6103, 0x620A, 0xF229, 0xD015,
            static_cast<std::uint16_t>(0x6000 | (c.columns - 2)),
            static_cast<std::uint16_t>(0x6100 | (c.rows - 2)), 0x6207, 0xF229, 0xD015, 0x1216,
        }));
        // The twelve instructions are steps 201 to 212, and the last one jumps to itself at 0x216,
        // so 300 steps leave the picture finished.
        const ToolResult result =
            runTool({"--steps", "300", "--screen", scratch.file("screen.txt"), rom});
        ASSERT_EQ(result.status, 0) << result.err;
        std::vector<std::string> expected = darkPicture(c.columns, c.rows);
        drawGlyph(expected, 0xA, 2, 3);
        // Drawing wraps: a glyph of 7 at (columns - 2, rows - 2) lands in all four corners.
        std::vector<std::string> seven = darkPicture(c.columns + 8, c.rows + 8);
        // Drawing into a picture eight columns and rows larger keeps drawGlyph in bounds. In 64 x
        // 32 the 7 starts at (62, 30); its column 3 is x = 65, which folds to 65 % 64 = 1, and its
        // row 3 is y = 33, which folds to 1.
        drawGlyph(seven, 7, c.columns - 2, c.rows - 2);
        for (int y = 0; y < c.rows + 8; ++y) {
            for (int x = 0; x < c.columns + 8; ++x) {
                if (seven[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') {
                    expected[static_cast<std::size_t>(y % c.rows)]
                            [static_cast<std::size_t>(x % c.columns)] = '#';
                }
            }
        }
        // The text file must hold exactly one line per row, with one character per pixel.
        EXPECT_EQ(linesOf(scratch.read("screen.txt")), expected);
    }
}

TEST(RunnerScreen, TheIbmLogoLightsPixels)
{
    // suiteRom yields no value when the suite's file is absent, and the test is then skipped, not
    // failed.
    const auto rom = suiteRom("2-ibm-logo.ch8");
    if (!rom) {
        GTEST_SKIP() << "the test suite's ROMs are not there";
    }
    const ScratchFolder scratch;
    const ToolResult result =
        runTool({"--steps", "1000", "--screen", scratch.file("ibm.txt"), *rom});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = linesOf(scratch.read("ibm.txt"));
    // A 64 x 32 picture shows that the logo ROM stays in low resolution.
    ASSERT_EQ(lines.size(), 32u);
    int lit = 0;
    for (const std::string& line : lines) {
        ASSERT_EQ(line.size(), 64u);
        lit += static_cast<int>(std::count(line.begin(), line.end(), '#'));
    }
    // The bound is loose: it shows the logo was drawn without fixing its exact shape.
    EXPECT_GT(lit, 100);
}

// Converting to RGB32 makes pixel() return 0xAARRGGBB whatever format the PNG was stored in. A
// file that fails to load gives a null image, so the size checks that follow fail.
QImage decodedPng(const std::string& path)
{
    QImage image(QString::fromStdString(path), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

std::uint32_t rgbAt(const QImage& image, int x, int y)
{
    // Masking drops the alpha byte, so white is 0xFFFFFF and black is 0.
    return image.pixel(x, y) & 0xFFFFFFu;
}

TEST(RunnerScreen, PngOfARomIsBlackWithWhiteSquares)
{
    // The glyph of 0 at (2, 3) in 64 x 32: 8 x 8 squares from (16, 24).
    const ScratchFolder scratch;
    // V0 = 2, V1 = 3, and V2 = 0 selects the glyph of 0, drawn by D015. 120A then jumps to itself.
    const std::string rom =
        scratch.write("draw.ch8", romOf({0x6002, 0x6103, 0x6200, 0xF229, 0xD015, 0x120A}));
    const ToolResult result =
        runTool({"--steps", "300", "--screen", scratch.file("screen.png"), rom});
    ASSERT_EQ(result.status, 0) << result.err;
    const QImage image = decodedPng(scratch.file("screen.png"));
    // Each of the 64 x 32 pixels becomes an 8 x 8 square, which makes 512 x 256. The 24 rows below
    // that must be black in a ROM's picture.
    ASSERT_EQ(image.width(), 512);
    ASSERT_EQ(image.height(), 280);
    std::vector<std::string> glyph = darkPicture(64, 32);
    drawGlyph(glyph, 0, 2, 3);
    for (int y = 0; y < 280; ++y) {
        for (int x = 0; x < 512; ++x) {
            // Image pixel (x, y) belongs to cell (x / 8, y / 8), so (16, 24) is cell (2, 3), where
            // the glyph starts.
            const bool lit =
                y < 256 &&
                glyph[static_cast<std::size_t>(y / 8)][static_cast<std::size_t>(x / 8)] == '#';
            ASSERT_EQ(rgbAt(image, x, y), lit ? 0xFFFFFFu : 0x000000u) << x << ", " << y;
        }
    }
}

TEST(RunnerScreen, PngOfTheBuiltInProgramShowsTheSplashBehindItsPixels)
{
    // The splash is the reference for every pixel that is not lit, so it must decode first.
    const std::optional<toolkit::raster::Image> splash =
        toolkit::raster::decodeBmp(lumvexor::SplashPicture);
    ASSERT_TRUE(splash.has_value());
    const ScratchFolder scratch;

    // Before the first instruction nothing is lit: the picture is the splash.
    ASSERT_EQ(runTool({"--steps", "0", "--screen", scratch.file("start.png")}).status, 0);
    // With no steps made the whole 512 x 280 image must equal the splash, including the 24 bottom
    // rows.
    const QImage start = decodedPng(scratch.file("start.png"));
    ASSERT_EQ(start.width(), 512);
    ASSERT_EQ(start.height(), 280);
    for (int y = 0; y < 280; ++y) {
        for (int x = 0; x < 512; ++x) {
            ASSERT_EQ(rgbAt(start, x, y), splash->at(x, y)) << x << ", " << y;
        }
    }

    // Later, in 128 x 64, each lit pixel is a white 4 x 4 square over the splash.
    const ToolResult later = runTool({"--steps", "5000", "--screen", scratch.file("later.txt"),
                                      "--screen", scratch.file("later.png")});
    // Both --screen options come from one run, so the text picture says which cells of the PNG are
    // lit.
    ASSERT_EQ(later.status, 0) << later.err;
    const std::vector<std::string> pixels = linesOf(scratch.read("later.txt"));
    ASSERT_EQ(pixels.size(), 64u);
    const QImage image = decodedPng(scratch.file("later.png"));
    int lit = 0;
    for (int y = 0; y < 280; ++y) {
        for (int x = 0; x < 512; ++x) {
            // In 128 x 64 a cell is 4 x 4, so 128 * 4 = 512 and 64 * 4 = 256 cover the same area
            // as low resolution.
            const bool isLit =
                y < 256 &&
                pixels[static_cast<std::size_t>(y / 4)][static_cast<std::size_t>(x / 4)] == '#';
            lit += isLit ? 1 : 0;
            ASSERT_EQ(rgbAt(image, x, y), isLit ? 0xFFFFFFu : splash->at(x, y)) << x << ", " << y;
        }
    }
    // At least one lit pixel ensures the comparison was not only against the splash.
    EXPECT_GT(lit, 0);
}

TEST(RunnerState, IsTheNextTraceLineLedByTheStepsMade)
{
    // After the pause and four instructions: V0 = 5, I = 0x123 + 5, one call made,
    // PC on the loop at 0x20A.
    const ScratchFolder scratch;
    // Steps 201 to 204 run 6005, A123, F01E (I = 0x123 + 5 = 0x128) and 220A, a call that pushes
    // once. The 0000 at 0x208 is never reached.
    const std::string rom =
        scratch.write("state.ch8", romOf({0x6005, 0xA123, 0xF01E, 0x220A, 0x0000, 0x120A}));
    const ToolResult toFile = runTool({"--steps", "204", "--state", scratch.file("state.txt"), rom});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    // The "=" spelling of both options must give the same bytes as the file written with separate
    // arguments.
    const ToolResult toOutput = runTool({"--steps=204", "--state=-", rom});
    ASSERT_EQ(toOutput.status, 0) << toOutput.err;
    EXPECT_EQ(toOutput.out, scratch.read("state.txt"));

    const std::vector<TraceLine> state = parseTrace(toOutput.out);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].step, 204u);
    EXPECT_EQ(state[0].pc, "020A");
    EXPECT_EQ(state[0].opcode, "120A");
    // Each register is two hex digits, so the first four characters are V0 = 05 and V1 = 00.
    EXPECT_EQ(state[0].v.substr(0, 4), "0500");
    EXPECT_EQ(state[0].i, "0128");
    EXPECT_EQ(state[0].sp, "1");

    const ToolResult traced = runTool({"--steps", "205", "--trace", "-", rom});
    ASSERT_EQ(traced.status, 0) << traced.err;
    const std::vector<std::string> lines = linesOf(traced.out);
    ASSERT_FALSE(lines.empty());
    // The state after 204 steps must equal the trace line of step 205 except for its leading
    // number. substr drops the leading "204" and the trailing newline, and linesOf drops the
    // newline on the trace line.
    EXPECT_EQ(lines.back(), "205" + toOutput.out.substr(3, toOutput.out.size() - 4));
}

TEST(RunnerBenchmark, PrintsOneLineAndMakesTheSameSteps)
{
    const ScratchFolder scratch;
    const ToolResult benchmark =
        runTool({"--benchmark", "--steps", "12345", "--memory", scratch.file("benchmark.bin")});
    ASSERT_EQ(benchmark.status, 0) << benchmark.err;
    std::smatch match;
    // The time must have exactly six decimals, the rate must be an integer, and the step count
    // must echo --steps.
    ASSERT_TRUE(
        std::regex_match(benchmark.out, match,
                         std::regex(R"(12345 steps in ([0-9]+\.[0-9]{6}) s: ([0-9]+) steps/s\n)")))
        << benchmark.out;
    EXPECT_GT(std::stod(match[2].str()), 0.0);

    // The walkers keep their random positions in memory: a plain run of as many
    // steps leaves the same bytes.
    const ToolResult plain = runTool({"--steps", "12345", "--memory", scratch.file("plain.bin")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Equal memory shows that --benchmark makes the same steps, with the same random results, as a
    // plain run.
    EXPECT_EQ(scratch.read("benchmark.bin"), scratch.read("plain.bin"));
    // This check keeps the equality from being trivial: the walkers must have changed memory.
    EXPECT_NE(scratch.read("plain.bin"),
              memoryAfterLoading({lumvexor::BootProgram.begin(), lumvexor::BootProgram.end()}));
}

// A dark 64 x 32 text picture.
std::vector<std::uint8_t> darkText()
{
    // 32 lines of 64 dots, each ending in a newline, form the whole dark picture that
    // --expect-screen compares against.
    std::string text;
    for (const std::string& row : darkPicture(64, 32)) {
        text += row + "\n";
    }
    return {text.begin(), text.end()};
}

TEST(RunnerStandardOutput, EveryOutputWritesThereForADash)
{
    // A run that sounds the tone, draws and differs from the expected (dark)
    // picture, so that every output has something to say.
    const ScratchFolder scratch;
    // The glyph of 3 is drawn at (3, 4) after a tone of 3. This makes the dark expected picture
    // fail, so each run ends with status 3 and the diff has content.
    const std::string rom =
        scratch.write("draw.ch8", romOf({0x6003, 0xF018, 0x6104, 0xF029, 0xD015, 0x120A}));
    const std::string expected = scratch.write("dark.txt", darkText());
    const std::vector<std::pair<std::string, std::string>> outputs = {
        {"--trace", "trace.txt"},   {"--tones", "tones.txt"},   {"--screen", "screen.txt"},
        {"--memory", "memory.bin"}, {"--state", "state.txt"},   {"--report", "report.json"},
        {"--diff", "diff.png"},
    };
    // Each output runs twice in the scratch folder: once to a relative file name, once to "-". The
    // standard output must match the file byte for byte, and no file named "-" may appear.
    for (const auto& [option, name] : outputs) {
        SCOPED_TRACE(option);
        const std::vector<std::string> run = {"--until-halt", "--expect-screen", expected, rom};
        std::vector<std::string> toFile = {option, name};
        toFile.insert(toFile.end(), run.begin(), run.end());
        const ToolResult written = runTool(toFile, scratch.path());
        // Writing to a file must leave standard output empty, even though the picture check fails.
        EXPECT_EQ(written.status, 3) << written.err;
        EXPECT_EQ(written.out, "");
        std::vector<std::string> toOutput = {option, "-"};
        toOutput.insert(toOutput.end(), run.begin(), run.end());
        const ToolResult printed = runTool(toOutput, scratch.path());
        EXPECT_EQ(printed.status, 3) << printed.err;
        EXPECT_FALSE(printed.out.empty());
        EXPECT_TRUE(printed.out == scratch.read(name)) << "what " << name << " holds";
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "-"));
    }
}

using Json = nlohmann::json;

Json reportOf(const ToolResult& result)
{
    // Parsing with exceptions off yields a discarded value on bad JSON. is_object() is then false,
    // and the assertion prints the raw output.
    return Json::parse(result.out, nullptr, false);
}

TEST(RunnerReport, TellsHowTheRunWentFieldByField)
{
    // V0 = 3, a tone of three requests, an instruction of no row at 0x204, the glyph
    // of 3 drawn at (3, 4) and the halt at 0x20C (step 207, in slice 11).
    const ScratchFolder scratch;
    const std::string rom =
        scratch.write("report.ch8", romOf({0x6003, 0xF018, 0x0123, 0x6104, 0xF029, 0xD015, 0x120C}));
    const std::string expected = scratch.write("dark.txt", darkText());
    // The "@0" picture is checked before any step, while the screen is still dark, so it matches;
    // the check at the end does not.
    const ToolResult result = runTool({"--until-halt", "--frames", "12", "--expect-screen", expected,
                                       "--expect-screen", expected + "@0", "--report", "-", rom});
    ASSERT_EQ(result.status, 3) << result.err;
    const Json report = reportOf(result);
    ASSERT_TRUE(report.is_object()) << result.out;
    // The 14 pixels are the lit pixels of the glyph of 3. Its top-left pixel is lit, so the first
    // difference is at (3, 4).
    const std::string differs = "the picture differs from '" + expected + "' in 14 pixels, the first at (3, 4)";
    EXPECT_EQ(report["status"], 3);
    EXPECT_EQ(report["why"], differs);
    EXPECT_EQ(report["steps"], 207);
    EXPECT_EQ(report["frames"], 11);
    EXPECT_EQ(report["end"], Json({{"how", "halt"}, {"address", 0x20C}}));
    EXPECT_EQ(report["unrecognisedInstructions"],
              Json({{"count", 1}, {"first", {{"address", 0x204}, {"instruction", "0123"}}}}));
    for (const char* stack : {"callsOnFullStack", "returnsOnEmptyStack"}) {
        EXPECT_EQ(report[stack], Json({{"count", 0}, {"first", nullptr}})) << stack;
    }
    EXPECT_EQ(report["romImageCutOff"], false);
    EXPECT_EQ(report["toneRequests"], 3);
    ASSERT_EQ(report["pictures"].size(), 2u);
    EXPECT_EQ(report["pictures"][0],
              Json({{"file", expected}, {"moment", "end"}, {"reached", true}, {"readable", true},
                    {"updated", false}, {"matches", false}, {"differingPixels", 14}, {"firstDifference", {{"x", 3}, {"y", 4}}},
                    {"line", differs}}));
    EXPECT_EQ(report["pictures"][1],
              Json({{"file", expected}, {"moment", "0"}, {"reached", true}, {"readable", true},
                    {"updated", false}, {"matches", true}, {"differingPixels", 0}, {"firstDifference", nullptr},
                    {"line", nullptr}}));
    const Json& registers = report["registers"];
    EXPECT_EQ(registers["PC"], 0x20C);
    EXPECT_EQ(registers["instruction"], "120C");
    EXPECT_EQ(registers["V"], Json({3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // I = 5 * 3 = 15, the offset at which drawGlyph also finds the glyph of 3.
    EXPECT_EQ(registers["I"], 15);
    EXPECT_EQ(registers["SP"], 0);
    EXPECT_EQ(registers["stack"], Json::array());
    EXPECT_EQ(registers["soundTimer"], 0);
    EXPECT_TRUE(registers["delayTimer"].is_number());
    EXPECT_LT(registers["delayTimer"].get<double>(), 0.0);
    // Written as the trace and --state write it, digit for digit.
    const std::string delay = printed17g(registers["delayTimer"].get<double>());
    EXPECT_EQ(delay, printed17g(delayAfterPause(20.0)));
    EXPECT_NE(result.out.find("\"delayTimer\": " + delay + ",\n"), std::string::npos) << result.out;
    EXPECT_EQ(report["states"], Json::array());
    EXPECT_EQ(report["memory"], Json::array());
    // The 14 fields are: status, why, steps, frames, end, the three counters of what the machine
    // skipped, romImageCutOff, toneRequests, pictures, registers, states and memory.
    EXPECT_EQ(report.size(), 14u) << "no field left unchecked";
}

struct ReportEndCase {
    const char* name;
    std::vector<std::string> arguments; // before the ROM image
    std::vector<std::uint8_t> rom;      // none: a missing file
    int status;
    std::string why;
    Json end;
    // An empty field name means the case checks no counter.
    std::pair<std::string, Json> skipped = {}; // a field of what the machine skipped, and its value
};

TEST(RunnerReport, SaysWhyForEveryEnd)
{
    const ScratchFolder scratch;
    const std::string missing = scratch.file("missing.ch8");
    const std::vector<ReportEndCase> cases = {
        {"the bound", {"--steps", "300"}, romOf({0x1200}), 0, "made 300 steps", {{"how", "bound"}, {"address", 0x200}}},
        {"the frames", {"--frames", "12"}, romOf({0x1200}), 0, "made 12 frames (240 steps)",
         {{"how", "bound"}, {"address", 0x200}}},
        {"a halt", {"--until-halt"}, romOf({0x6001, 0x1202}), 0, "the program jumps to itself at 0x0202",
         {{"how", "halt"}, {"address", 0x202}}},
        {"a wait for a key", {"--until-halt"}, romOf({0x6001, 0xF00A}), 0, "the program waits for a key at 0x0202",
         {{"how", "key wait"}, {"address", 0x202}}},
        {"no halt", {"--until-halt", "--steps", "300"}, romOf({0x1202, 0x1200}), 4,
         "no halt within 300 steps: the program never jumped to itself, exited or waited for a key",
         {{"how", "bound"}, {"address", 0x200}}},
        {"a strict stop", {"--strict"}, romOf({0x6001}), 5,
         "step 202: 0000 at 0x0202 is no instruction of this machine; --strict ends the run here",
         {{"how", "strict stop"}, {"address", 0x202}}},
        {"a strict stop at a return", {"--strict"}, romOf({0x6001, 0x00EE}), 5,
         "step 202: 00EE at 0x0202 is a return on an empty stack; --strict ends the run here",
         {{"how", "strict stop"}, {"address", 0x202}},
         {"returnsOnEmptyStack", {{"count", 1}, {"first", {{"address", 0x202}, {"instruction", "00EE"}}}}}},
        {"a missing ROM image", {}, {}, 1, missing + ": No such file or directory", nullptr},
    };
    for (const ReportEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        // The missing path is never written, so it stays absent for the case with no ROM bytes.
        arguments.insert(arguments.end(),
                         {"--report", "-", c.rom.empty() ? missing : scratch.write("end.ch8", c.rom)});
        const ToolResult result = runTool(arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        const Json report = reportOf(result);
        ASSERT_TRUE(report.is_object()) << result.out;
        EXPECT_EQ(report["status"], c.status);
        EXPECT_EQ(report["why"], c.why);
        EXPECT_EQ(report["end"], c.end);
        // Registers are reported exactly when a ROM image loaded.
        EXPECT_EQ(report["registers"].is_null(), c.rom.empty());
        if (!c.skipped.first.empty()) {
            EXPECT_EQ(report[c.skipped.first], c.skipped.second);
        }
    }
}

} // namespace
} // namespace runner_test
