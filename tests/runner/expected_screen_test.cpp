// --expect-screen: the picture at the end held against a file that --screen wrote,
// as text or PNG; status 3 and the first differing pixel when they differ, status 1
// when the file holds no such picture.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <functional>
#include <set>

#include "tests/runner/runner_harness.h"
#include "tests/support/hostile_files.h"

namespace runner_test {
namespace {

constexpr std::uint16_t LowRes = 0x00FE;
constexpr std::uint16_t HighRes = 0x00FF;

// Switches to `mode`, draws the glyph of A at (2, 3) and jumps to itself.
std::vector<std::uint8_t> glyphRom(std::uint16_t mode)
{
    return romOf({mode, 0x6002, 0x6103, 0x620A, 0xF229, 0xD015, 0x120C});
}

// Runs `rom` to its halt with these arguments.
ToolResult runToHalt(const std::string& rom, std::vector<std::string> arguments)
{
    arguments.insert(arguments.end(), {"--until-halt", rom});
    return runTool(arguments);
}

std::string textOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + '\n';
    }
    return text;
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::string differsLine(const std::string& path, const std::string& how)
{
    return "lumvexor-headless: the picture differs from '" + path + "' " + how + "\n";
}

TEST(RunnerExpectedScreen, APictureMatchesTheOneItsRunWroteInEitherFormatAndMode)
{
    const ScratchFolder scratch;
    for (const std::uint16_t mode : {LowRes, HighRes}) {
        const std::string rom = scratch.write("glyph.ch8", glyphRom(mode));
        for (const char* name : {"expected.txt", "expected.png"}) {
            SCOPED_TRACE(std::to_string(mode) + " " + name);
            ASSERT_EQ(runToHalt(rom, {"--screen", scratch.file(name)}).status, 0);
            const ToolResult result = runToHalt(rom, {"--expect-screen", scratch.file(name)});
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.err, "");
        }
    }
}

struct TextDifferenceCase {
    std::vector<std::pair<int, int>> flipped; // pixels turned over in the file
    std::string how;
};

TEST(RunnerExpectedScreen, TextThatDiffersGivesStatus3AndTheFirstPixelRowByRow)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("glyph.ch8", glyphRom(LowRes));
    ASSERT_EQ(runToHalt(rom, {"--screen", scratch.file("right.txt")}).status, 0);
    const std::vector<std::string> right = linesOf(scratch.read("right.txt"));
    ASSERT_EQ(right.size(), 32u);
    const std::vector<TextDifferenceCase> cases = {
        {{{10, 20}}, "in 1 pixel, the first at (10, 20)"},
        {{{2, 3}}, "in 1 pixel, the first at (2, 3)"}, // a lit pixel of the glyph
        {{{3, 9}, {40, 5}}, "in 2 pixels, the first at (40, 5)"},
        {{{63, 31}, {0, 31}, {63, 0}}, "in 3 pixels, the first at (63, 0)"},
    };
    for (const TextDifferenceCase& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<std::string> wrong = right;
        for (const auto& [x, y] : c.flipped) {
            char& pixel = wrong[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            pixel = pixel == '#' ? '.' : '#';
        }
        const std::string expected = scratch.write("wrong.txt", bytesOf(textOf(wrong)));
        // --screen still writes the run's own picture beside the check.
        const ToolResult result =
            runToHalt(rom, {"--expect-screen", expected, "--screen", scratch.file("actual.txt")});
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, differsLine(expected, c.how));
        EXPECT_EQ(scratch.read("actual.txt"), scratch.read("right.txt"));
    }
}

struct EditedTextCase {
    const char* name;
    std::string before;  // the byte-order mark, or nothing
    std::string lineEnd; // of every line
    std::string after;   // after the last line
};

TEST(RunnerExpectedScreen, TextAsEditorsLeaveItMatches)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("glyph.ch8", glyphRom(HighRes));
    ASSERT_EQ(runToHalt(rom, {"--screen", scratch.file("right.txt")}).status, 0);
    const std::vector<EditedTextCase> cases = {
        {"Windows line ends", "", "\r\n", ""},
        {"a byte-order mark", "\xEF\xBB\xBF", "\n", ""},
        {"an empty line at the end", "", "\n", "\n"},
        {"empty lines at the end, Windows line ends", "", "\r\n", "\r\n\r\n"},
        {"all of them", "\xEF\xBB\xBF", "\r\n", "\r\n"},
    };
    for (const EditedTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.before;
        for (const std::string& line : linesOf(scratch.read("right.txt"))) {
            text += line + c.lineEnd;
        }
        const std::string expected = scratch.write("edited.txt", bytesOf(text + c.after));
        const ToolResult result = runToHalt(rom, {"--expect-screen", expected});
        EXPECT_EQ(result.status, 0) << result.err;
    }
    // A blank line among the rows is no such picture, and says where.
    std::vector<std::string> rows = linesOf(scratch.read("right.txt"));
    rows.insert(rows.begin() + 10, "");
    const std::string gap = scratch.write("gap.txt", bytesOf(textOf(rows)));
    const ToolResult broken = runToHalt(rom, {"--expect-screen", gap});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err, "lumvexor-headless: " + gap + ": 128 x 65 pixels; a picture is 64 x 32 or 128 x 64\n");
}

struct PngDifferenceCase {
    std::uint16_t mode;
    int x; // the screen pixel changed in the file
    int y;
    std::string how;
};

TEST(RunnerExpectedScreen, APngScreenPixelThatDiffersIsReportedAsItsMachinePixel)
{
    const ScratchFolder scratch;
    const std::vector<PngDifferenceCase> cases = {
        // 8 x 8 squares in 64 x 32, 4 x 4 in 128 x 64.
        {LowRes, 8 * 10 + 7, 8 * 20 + 1, "in 1 pixel, the first at (10, 20)"},
        {LowRes, 8 * 2, 8 * 3, "in 1 pixel, the first at (2, 3)"},
        {HighRes, 4 * 127 + 3, 4 * 63 + 3, "in 1 pixel, the first at (127, 63)"},
        {HighRes, 4 * 5 + 2, 4 * 3, "in 1 pixel, the first at (5, 3)"},
        // The strip below the pixels belongs to no pixel of the machine's.
        {HighRes, 300, 270, "below the pixels, first at (300, 270) of the 512 x 280 screen"},
    };
    for (const PngDifferenceCase& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string rom = scratch.write("glyph.ch8", glyphRom(c.mode));
        ASSERT_EQ(runToHalt(rom, {"--screen", scratch.file("right.png")}).status, 0);
        QImage image(QString::fromStdString(scratch.file("right.png")), "PNG");
        ASSERT_FALSE(image.isNull());
        const bool white = (image.pixel(c.x, c.y) & 0xFFFFFFu) == 0xFFFFFFu;
        image.setPixel(c.x, c.y, white ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        const std::string expected = scratch.file("wrong.png");
        ASSERT_TRUE(image.save(QString::fromStdString(expected), "PNG"));
        const ToolResult result = runToHalt(rom, {"--expect-screen", expected});
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, differsLine(expected, c.how));
    }
}

TEST(RunnerExpectedScreen, APictureOfTheOtherDisplayModeDiffersEvenWhenItLooksTheSame)
{
    // Both programs leave a dark picture: black all over in the window.
    const ScratchFolder scratch;
    const std::string low = scratch.write("low.ch8", romOf({LowRes, 0x1202}));
    const std::string high = scratch.write("high.ch8", romOf({HighRes, 0x1202}));
    for (const char* name : {"low.txt", "low.png"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(runToHalt(low, {"--screen", scratch.file(name)}).status, 0);
        const ToolResult result = runToHalt(high, {"--expect-screen", scratch.file(name)});
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, "lumvexor-headless: the picture is 128 x 64 and '" +
                                  scratch.file(name) +
                                  "' 64 x 32; as the window shows them, they look the same\n");
    }

    // A lit 64 x 32 pixel is four lit pixels of 128 x 64.
    ASSERT_EQ(runToHalt(scratch.write("glyph.ch8", glyphRom(LowRes)),
                        {"--screen", scratch.file("glyph.txt")})
                  .status,
              0);
    const ToolResult lit = runToHalt(high, {"--expect-screen", scratch.file("glyph.txt")});
    EXPECT_EQ(lit.status, 3);
    EXPECT_NE(lit.err.find("they differ in 56 pixels, the first at (4, 6)"), std::string::npos)
        << lit.err;

    // A PNG that names no display mode (saved again by some other program) is
    // compared by its look alone.
    const QImage named(QString::fromStdString(scratch.file("low.png")), "PNG");
    ASSERT_EQ(named.text("Display mode"), "64 x 32");
    const QImage bare = named.convertToFormat(QImage::Format_RGB888).copy();
    QImage unnamed(bare.constBits(), bare.width(), bare.height(), bare.bytesPerLine(),
                   QImage::Format_RGB888);
    ASSERT_TRUE(unnamed.save(QString::fromStdString(scratch.file("unnamed.png")), "PNG"));
    const ToolResult look = runToHalt(high, {"--expect-screen", scratch.file("unnamed.png")});
    EXPECT_EQ(look.status, 0) << look.err;
}

struct UnreadableCase {
    std::string name;
    std::string bytes;
    std::string reason;
};

TEST(RunnerExpectedScreen, AFileThatHoldsNoSuchPictureGivesStatus1AndOneLineOfWhy)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("glyph.ch8", glyphRom(LowRes));
    const std::string dark64(64, '.');
    std::vector<std::string> rows(32, dark64);
    const std::string good = textOf(rows);
    rows[4] = std::string(63, '.');
    const std::string shortLine = textOf(rows);
    rows[4] = dark64;
    rows[31][5] = 'x';
    const std::string strayCharacter = textOf(rows);
    rows[31][5] = '\t';
    const std::string tab = textOf(rows);
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(0);
    ASSERT_TRUE(small.save(QString::fromStdString(scratch.file("small.png")), "PNG"));
    ASSERT_EQ(runToHalt(rom, {"--screen", scratch.file("right.png")}).status, 0);
    const std::string png = scratch.read("right.png");
    std::string corrupt = png;
    const std::size_t pixels = corrupt.find("IDAT") + 8;
    for (std::size_t k = pixels; k < pixels + 16; ++k) {
        corrupt[k] = static_cast<char>(~corrupt[k]);
    }

    // A text chunk after the pixels that claims 2 GB in a file of a few kilobytes.
    std::string boastful = png;
    boastful.insert(boastful.find("IEND") - 4, std::string("\x7F\x00\x00\x25tEXtDisplay mode", 20));

    // A display mode that is none of this machine's.
    QImage renamed(QString::fromStdString(scratch.file("right.png")), "PNG");
    renamed.setText("Display mode", "256 x 192");
    ASSERT_TRUE(renamed.save(QString::fromStdString(scratch.file("renamed.png")), "PNG"));

    const std::vector<UnreadableCase> cases = {
        {"empty.txt", "", "0 x 0 pixels; a picture is 64 x 32 or 128 x 64"},
        {"narrow.txt", textOf(std::vector<std::string>(32, std::string(63, '.'))),
         "63 x 32 pixels; a picture is 64 x 32 or 128 x 64"},
        {"tall.txt", good + dark64 + "\n", "64 x 33 pixels; a picture is 64 x 32 or 128 x 64"},
        {"short.txt", shortLine, "line 5 is 63 pixels long, not 64"},
        {"stray.txt", strayCharacter, "line 32 holds 'x' at column 6; a pixel is # or ."},
        {"tab.txt", tab, "line 32 holds 0x09 at column 6; a pixel is # or ."},
        {"text.png", good, "not a PNG image"},
        {"small.png", scratch.read("small.png"), "100 x 50 pixels; a picture is 512 x 280, 128 x 64 or 64 x 32"},
        {"cut.png", png.substr(0, png.size() / 2), "a broken PNG image: the file ends too early"},
        {"boastful.png", boastful, "a broken PNG image: the file ends too early"},
        {"mode.png", scratch.read("renamed.png"), "its display mode '256 x 192' is none of this machine's (64 x 32, 128 x 64)"},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.write(c.name, bytesOf(c.bytes));
        // As a process, for the memory it takes: a file of a few kilobytes never costs
        // more than a few megabytes to refuse.
        const ToolResult result = runToolProcess({"--expect-screen", path, "--until-halt", rom});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "lumvexor-headless: " + path + ": " + c.reason + "\n");
        EXPECT_GT(result.maxResidentKiB, 0);
        EXPECT_LT(result.maxResidentKiB, 256 * 1024);
    }

    // Whatever the decoder says of damaged pixels, it says it in the line, and no
    // library writes a line of its own.
    const std::string damaged = scratch.write("damaged.png", bytesOf(corrupt));
    const ToolResult broken = runToHalt(rom, {"--expect-screen", damaged});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(linesOf(broken.err).size(), 1u) << broken.err;
    EXPECT_EQ(broken.err.rfind("lumvexor-headless: " + damaged + ": a broken PNG image: ", 0), 0u) << broken.err;

    // Every kind of file a user may name, through a link with the right ending: it
    // is read or refused at once, never waited on.
    const ScratchFolder hostile;
    const ScratchFolder links;
    for (const lumvexor::test::HostileFile& file :
         lumvexor::test::makeHostileFiles(hostile.path())) {
        if (file.path.empty()) {
            continue;
        }
        for (const char* ending : {".txt", ".png"}) {
            SCOPED_TRACE(file.kind + ending);
            const std::string link = links.file("picture" + std::string(ending));
            std::filesystem::remove(link);
            std::filesystem::create_symlink(file.path, link);
            const ToolResult result = runToHalt(rom, {"--expect-screen", link});
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(linesOf(result.err).size(), 1u) << result.err;
            EXPECT_EQ(result.err.rfind("lumvexor-headless: ", 0), 0u) << result.err;
        }
    }
}

// Draws the glyph of A at (2, 3) at step 205, clears the picture, draws the glyph
// of 7 there at step 209 and jumps to itself from step 210 on.
std::vector<std::uint8_t> aThenSevenRom()
{
    return romOf({0x6002, 0x6103, 0x620A, 0xF229, 0xD015, 0x00E0, 0x6207, 0xF229, 0xD015, 0x1212});
}

TEST(RunnerCheckpoints, PicturesAtTwoMomentsOfOneRunAreEachTheRunCutThere)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("a-then-7.ch8", aThenSevenRom());
    const std::string a = scratch.file("a.txt");
    const std::string seven = scratch.file("seven.txt");
    // Slice 11 of 20 steps is steps 201 to 220.
    const ToolResult written = runTool({"--frames", "12", "--screen", a + "@205", "--screen", seven + "@11f",
                                        "--screen", scratch.file("loaded.png@0"), rom});
    ASSERT_EQ(written.status, 0) << written.err;
    for (const auto& [cut, picture] : {std::pair{std::vector<std::string>{"--steps", "205"}, a},
                                       std::pair{std::vector<std::string>{"--frames", "11"}, seven},
                                       std::pair{std::vector<std::string>{"--steps", "0"},
                                                 scratch.file("loaded.png")}}) {
        SCOPED_TRACE(picture);
        std::vector<std::string> arguments = cut;
        arguments.insert(arguments.end(), {"--expect-screen", picture, rom});
        const ToolResult check = runTool(arguments);
        EXPECT_EQ(check.status, 0) << check.err;
    }
    ASSERT_NE(scratch.read("a.txt"), scratch.read("seven.txt"));

    const ToolResult matching =
        runTool({"--frames", "12", "--expect-screen", a + "@205", "--expect-screen", seven + "@11f", rom});
    EXPECT_EQ(matching.status, 0);
    EXPECT_EQ(matching.err, "");

    // The glyphs of A and 7 differ in 10 pixels, the first in their second row.
    const ToolResult swapped =
        runTool({"--frames", "12", "--expect-screen", seven + "@205", "--expect-screen", a + "@11f", rom});
    EXPECT_EQ(swapped.status, 3);
    EXPECT_EQ(swapped.err,
              "lumvexor-headless: the picture after step 205 differs from '" + seven +
                  "' in 10 pixels, the first at (2, 4)\n"
                  "lumvexor-headless: the picture after slice 11 differs from '" + a +
                  "' in 10 pixels, the first at (2, 4)\n");
}

TEST(RunnerCheckpoints, AMomentTheRunNeverReachesHasItsOwnLine)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("a-then-7.ch8", aThenSevenRom());
    const std::string a = scratch.file("a.txt");
    ASSERT_EQ(runTool({"--steps", "205", "--screen", a, rom}).status, 0);
    const std::string late = scratch.file("late.txt");
    const std::string later = scratch.file("later.png");
    // Moments in steps, which a run counted in slices may or may not reach.
    const ToolResult result = runTool({"--frames", "12", "--expect-screen", a + "@205", "--expect-screen",
                                       a + "@5000", "--screen", later + "@300", rom});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "lumvexor-headless: no picture for '" + later +
                              "': the run ended after step 240 (in slice 12), before step 300\n"
                              "lumvexor-headless: no picture for '" + a +
                              "': the run ended after step 240 (in slice 12), before step 5000\n");
    EXPECT_FALSE(std::filesystem::exists(later));

    // A halt ends the run before a later moment too.
    const ToolResult halted = runTool({"--until-halt", "--expect-screen", a + "@300", rom});
    EXPECT_EQ(halted.status, 3);
    EXPECT_EQ(halted.err, "lumvexor-headless: no picture for '" + a +
                              "': the run ended after step 210, before step 300\n");
}

// Whether each screen pixel of a picture file is lit, as the window would show it:
// a white square per '#' of a text picture, a white pixel of a PNG.
using LitScreen = std::function<bool(int, int)>;

LitScreen litScreenOf(const std::string& path)
{
    if (path.ends_with(".txt")) {
        const std::vector<std::string> rows = linesOf(readWholeFile(path));
        const int scale = 512 / static_cast<int>(rows.front().size());
        return [rows, scale](int x, int y) {
            return y < 256 && rows[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)] == '#';
        };
    }
    const QImage image = QImage(QString::fromStdString(path), "PNG").convertToFormat(QImage::Format_RGB32);
    return [image](int x, int y) { return (image.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu; };
}

struct DiffCase {
    const char* name;
    std::vector<std::uint8_t> expectedRom; // makes the expected picture
    std::vector<std::uint8_t> runRom;
    const char* ending;
};

TEST(RunnerDiff, ShowsWhereThePicturesDifferInThreeColoursAtTheScreensScale)
{
    const std::vector<DiffCase> cases = {
        {"text, one mode", glyphRom(LowRes), romOf({LowRes, 0x6003, 0x6104, 0x6207, 0xF229, 0xD015, 0x120C}),
         ".txt"},
        {"text of the other mode", glyphRom(LowRes), glyphRom(HighRes), ".txt"},
        {"PNG", glyphRom(HighRes), romOf({HighRes, 0x6004, 0x6102, 0x6207, 0xF229, 0xD015, 0x120C}), ".png"},
        // The splash behind the built-in program, whose white pixels count as lit.
        {"PNG of the built-in program", {}, {}, ".png"},
    };
    const ScratchFolder scratch;
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = scratch.file(std::string("expected") + c.ending);
        const std::string actual = scratch.file(std::string("actual") + c.ending);
        const std::string diff = scratch.file("diff.png");
        std::filesystem::remove(diff);
        if (c.runRom.empty()) {
            // Walkers of another seed paint other trails.
            ASSERT_EQ(runTool({"--steps", "3000", "--seed", "2", "--screen", expected}).status, 0);
            const ToolResult result =
                runTool({"--steps", "3000", "--expect-screen", expected, "--screen", actual, "--diff", diff});
            ASSERT_EQ(result.status, 3) << result.err;
        } else {
            ASSERT_EQ(runToHalt(scratch.write("expected.ch8", c.expectedRom), {"--screen", expected}).status, 0);
            const ToolResult result = runToHalt(scratch.write("run.ch8", c.runRom),
                                                {"--expect-screen", expected, "--screen", actual, "--diff", diff});
            ASSERT_EQ(result.status, 3) << result.err;
        }
        const LitScreen inExpected = litScreenOf(expected);
        const LitScreen inRun = litScreenOf(actual);
        const QImage picture = QImage(QString::fromStdString(diff), "PNG").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.width(), 512);
        ASSERT_EQ(picture.height(), 280);
        std::set<std::uint32_t> colours;
        for (int y = 0; y < 280; ++y) {
            for (int x = 0; x < 512; ++x) {
                const std::uint32_t colour = inExpected(x, y) && inRun(x, y) ? 0xFFFFFF
                                             : inExpected(x, y)              ? 0xFF8000
                                             : inRun(x, y)                   ? 0x2080FF
                                                                             : 0x000000;
                ASSERT_EQ(picture.pixel(x, y) & 0xFFFFFFu, colour) << x << ", " << y;
                colours.insert(colour);
            }
        }
        EXPECT_EQ(colours.size(), 4u) << "every colour shows";
    }

    // Pictures that match make no difference picture.
    const std::string rom = scratch.write("glyph.ch8", glyphRom(LowRes));
    ASSERT_EQ(runToHalt(rom, {"--screen", scratch.file("same.txt")}).status, 0);
    std::filesystem::remove(scratch.file("diff.png"));
    const ToolResult same = runToHalt(rom, {"--expect-screen", scratch.file("same.txt"), "--diff", scratch.file("diff.png")});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_FALSE(std::filesystem::exists(scratch.file("diff.png")));
}

} // namespace
} // namespace runner_test
