/*
 * Starts and drives the emulator process for end-to-end scenarios. Emulator builds the
 * environment: the desktop's, then the sound set-up, then sanitizer leak suppressions, then the
 * launch's own changes, each later one winning. It finds the main window among the process's
 * windows. It clicks menus by locating inked runs in screenshots of the menu bar and of newly
 * opened menu windows, or walks them with keys. Free functions work the file requester and message
 * boxes by title and poll screenshots until the drawing matches expected cells. Scenario gives
 * each test a fresh folder, recorded in currentFolder for keepScreen, and stops its emulators on
 * TearDown.
 */
#include "tests/e2e/emulator.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>

#include "tests/e2e/picture.h"
#include "tests/e2e/settings.h"
#include "tests/support/recorded_sound.h"
#include "tests/support/runs.h"

#ifndef LUMVEXOR_E2E_LEAK_SUPPRESSIONS
#error "LUMVEXOR_E2E_LEAK_SUPPRESSIONS must name the leak suppressions for sanitizer builds"
#endif
#ifndef LUMVEXOR_E2E_ROMS
#error "LUMVEXOR_E2E_ROMS must name the folder of the public test ROMs"
#endif

namespace e2e {

namespace {

using lumvexor::test::Lines;
using lumvexor::test::Rectangle;
using lumvexor::test::runsOf;

// The colour that most pixels of the image have.
QRgb commonColour(const QImage& image, QRect area)
{
    // Counts every pixel of the area, including its bottom and right edges. On a tie, max_element
    // keeps the first maximum, which is the smallest QRgb value in map order.
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

bool differs(QRgb a, QRgb b)
{
    // The summed channel distance must exceed 90: grey 200 against grey 160 gives 120 and differs;
    // against grey 180 it gives 60 and does not.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 90;
}

// Lines of text in a menu's picture (rows with ink), as their vertical centres;
// separators, one or two rows high, are not lines of text.
std::vector<int> textLines(const QImage& menu)
{
    const int margin = 4;
    // A 4-pixel margin skips the menu's border. An image too small to leave an inside, including a
    // null one of width 0, yields no lines.
    if (menu.width() <= 2 * margin || menu.height() <= 2 * margin) {
        return {};
    }
    const QRgb background = commonColour(menu, QRect(margin, margin, menu.width() - 2 * margin,
                                                     menu.height() - 2 * margin));
    const auto inked = [&](int x, int y) { return differs(menu.pixel(x, y), background); };
    const Rectangle inside{margin, margin, menu.width() - margin, menu.height() - margin};
    std::vector<int> centres;
    for (const auto& [top, bottom] : runsOf(Lines::Rows, inside, 1, inked)) {
        // Runs under 5 rows are separators and are skipped; a text run over rows 10 to 20 is given
        // as centre 15.
        if (bottom - top + 1 >= 5) {
            centres.push_back((top + bottom) / 2);
        }
    }
    return centres;
}

// Set by Scenario::SetUp and read by keepScreen and scenarioFolder; while it is empty, keepScreen
// takes no shot.
std::filesystem::path currentFolder;

// A screenshot of the whole screen, kept for reading when a helper gives up.
void keepScreen(const std::string& name)
{
    // The counter is never reset across scenarios, so screen names stay distinct within one test
    // process.
    static int count = 0;
    if (!currentFolder.empty()) {
        desktop().screenshotOfScreen(currentFolder / ("screen-" + std::to_string(++count) + "-" + name + ".png"));
    }
}

} // namespace

const std::filesystem::path& scenarioFolder()
{
    return currentFolder;
}

std::string exactTitle(const std::string& title)
{
    // Escapes regex specials so the title matches literally: "a.b" becomes ^a\.b$. $& in the
    // replacement stands for the matched character.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    std::string pattern = "^";
    pattern += std::regex_replace(title, special, R"(\$&)");
    pattern += "$";
    return pattern;
}

// --- The emulator ------------------------------------------------------------------

namespace {

// NAME=VALUE sets the variable NAME of env; a bare NAME removes it.
void changeVariable(std::vector<std::string>& env, const std::string& change)
{
    // The prefix runs up to the first '=' plus '='. A bare NAME has no '=', so substr takes all of
    // it and the prefix becomes "NAME=".
    const std::string prefix = change.substr(0, change.find('=')) + "=";
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&prefix](const std::string& e) { return e.rfind(prefix, 0) == 0; }),
              env.end());
    // Only a change containing '=' is at least as long as its prefix: "FOO" (3) against "FOO=" (4)
    // is only removed, while "FOO=" is added with an empty value.
    if (change.size() >= prefix.size()) {
        env.push_back(change);
    }
}

} // namespace

Emulator::Emulator(const std::filesystem::path& folder, const std::filesystem::path& cwd, const Launch& launch)
    : folder_(folder), recording_(launch.recordSound ? folder / "sound.wav" : std::filesystem::path())
{
    std::vector<std::string> env = desktop().environment();
    for (const std::string& entry : desktop().soundOutput(folder, recording_, launch.soundChannels, launch.audioDevice)) {
        changeVariable(env, entry);
    }
    // In a sanitizer build, leaks of the system's libraries are not the emulator's.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    // Any LSAN_OPTIONS already set is kept, with the suppressions appended after a ':'.
    changeVariable(env, std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : std::string()) +
                            "suppressions=" LUMVEXOR_E2E_LEAK_SUPPRESSIONS ":print_suppressions=0");
    // The launch's changes come last, so they override the sound and sanitizer entries.
    for (const std::string& change : launch.environment) {
        changeVariable(env, change);
    }
    // An empty launch command means the desktop's own way of starting the emulator.
    process_ = Process::start(launch.command.empty() ? desktop().emulatorCommand() : launch.command, env, cwd,
                              folder / "emulator.log");
}

bool Emulator::waitForMainWindow(Seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Gives up early if the process exits. Only a window whose title equals MainWindowTitle
    // exactly is taken.
    while (std::chrono::steady_clock::now() < deadline && process_.running()) {
        for (Window candidate : desktop().windowsOfProcess(process_.pid())) {
            if (desktop().windowTitle(candidate) == MainWindowTitle) {
                window_ = candidate;
                sleepFor(Seconds(0.2)); // mapped; let the first frames arrive
                return true;
            }
        }
        sleepFor(Seconds(0.05));
    }
    return false;
}

QImage Emulator::screenshot(const std::string& name)
{
    char prefix[16];
    // Numbers shots zero-padded, "001-", so the files of a scenario sort in the order taken.
    std::snprintf(prefix, sizeof prefix, "%03d-", ++shots_);
    return desktop().screenshotOfWindow(window_, folder_ / (prefix + name + ".png"));
}

std::vector<std::pair<int, int>> Emulator::menuTitles()
{
    const QImage shot = screenshot("menu-bar");
    const auto where = geometry();
    // The window shot is the menu bar plus the drawing, so the bar's height is whatever lies
    // beyond DrawingHeight. Under 8 rows, no titles are looked for.
    const int barHeight = shot.height() - DrawingHeight;
    if (shot.isNull() || !where || barHeight < 8) {
        return {};
    }
    const QRgb background = commonColour(shot, QRect(0, 0, shot.width(), barHeight));
    const auto inked = [&](int x, int y) { return differs(shot.pixel(x, y), background); };
    // Two rows are trimmed at the top and bottom of the bar before runs of inked columns are read
    // as titles.
    const Rectangle bar{0, 2, shot.width(), barHeight - 2};
    std::vector<std::pair<int, int>> titles;
    for (const auto& [left, right] : runsOf(Lines::Columns, bar, 5, inked)) {
        // Returned in screen coordinates: the window's position plus each run's centre, at half
        // the bar's height.
        titles.emplace_back(where->x + (left + right) / 2, where->y + barHeight / 2);
    }
    return titles;
}

bool Emulator::clickMenuItem(int title, int line)
{
    const auto titles = menuTitles();
    if (title >= static_cast<int>(titles.size())) {
        return false;
    }
    // Windows present before the click are excluded, so the menu is whichever qualifying window
    // appears afterwards.
    const std::vector<Window> before = desktop().windowsOfProcess(process_.pid());
    desktop().click(titles[static_cast<std::size_t>(title)].first, titles[static_cast<std::size_t>(title)].second);
    const auto deadline = std::chrono::steady_clock::now() + Seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        for (Window candidate : desktop().windowsOfProcess(process_.pid())) {
            if (std::find(before.begin(), before.end(), candidate) != before.end()) {
                continue;
            }
            const auto menu = desktop().windowGeometry(candidate);
            // New windows under 20 pixels tall are skipped as not being the menu.
            if (!menu || menu->height < 20) {
                continue;
            }
            sleepFor(Seconds(0.2)); // drawn
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%03d-", ++shots_);
            const QImage picture =
                desktop().screenshotOfWindow(candidate, folder_ / (std::string(prefix) + "menu.png"));
            const std::vector<int> lines = textLines(picture);
            // A menu with no text lines yet is skipped, and the loop looks again until the 3 s
            // deadline.
            if (lines.empty()) {
                continue;
            }
            // A negative line counts from the end: -1 is the last line, -2 the one above it.
            const int index = line < 0 ? static_cast<int>(lines.size()) + line : line;
            if (index < 0 || index >= static_cast<int>(lines.size())) {
                return false;
            }
            // Clicks a third of the way across the menu, on the chosen line's centre.
            desktop().click(menu->x + menu->width / 3, menu->y + lines[static_cast<std::size_t>(index)]);
            return true;
        }
        sleepFor(Seconds(0.05));
    }
    return false;
}

void Emulator::openMenuByKeys(const std::string& altKey, const std::vector<std::string>& moves)
{
    activate();
    desktop().pressKeys(altKey);
    // 300 ms for the menu to open after the Alt key, then 150 ms after each move.
    sleepFor(Seconds(0.3));
    for (const std::string& move : moves) {
        desktop().pressKeys(move);
        sleepFor(Seconds(0.15));
    }
}

void Emulator::menuByKeys(const std::string& altKey, const std::vector<std::string>& moves)
{
    openMenuByKeys(altKey, moves);
    // Return picks the item the moves left highlighted.
    desktop().pressKeys("Return");
    sleepFor(Seconds(0.1));
}

std::vector<QImage> Emulator::openMenus(const std::string& name)
{
    std::vector<QImage> menus;
    for (Window candidate : desktop().windowsOfProcess(process_.pid())) {
        // Every window of the process except the main one, which on X11 includes its open menus.
        if (candidate != window_) {
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%03d-", ++shots_);
            menus.push_back(desktop().screenshotOfWindow(candidate, folder_ / (prefix + name + ".png")));
        }
    }
    return menus;
}

std::vector<std::string> Emulator::movesToSpeed(int position)
{
    // Two Downs and a Right open the submenu, then one Down per position: position 2 gives Down,
    // Down, Right, Down, Down.
    std::vector<std::string> moves = {"Down", "Down", "Right"};
    for (int i = 0; i < position; ++i) {
        moves.emplace_back("Down");
    }
    return moves;
}

bool Emulator::openRom(const std::filesystem::path& path)
{
    openRomByKeys();
    // The name typed is the path as the emulator sees it, which differs under Wine.
    return chooseInRequester(desktop().emulatorPath(path));
}

void Emulator::chooseSpeed(int position)
{
    menuByKeys("alt+g", movesToSpeed(position));
}

// --- Dialogs -----------------------------------------------------------------------

bool waitForRequester(Seconds timeout)
{
    const auto requester = desktop().waitForWindow(exactTitle(RequesterTitle), timeout);
    if (!requester) {
        keepScreen("no-requester");
        return false;
    }
    desktop().activate(*requester);
    // The 300 ms lets the requester list its folder and focus the file-name box before typing.
    sleepFor(Seconds(0.3)); // the folder listed, the file-name box has the focus
    return true;
}

bool chooseInRequester(const std::string& name)
{
    if (!waitForRequester()) {
        return false;
    }
    desktop().typeText(name);
    sleepFor(Seconds(0.3));
    keepScreen("name-typed");
    desktop().pressKeys("Return");
    // Success means the requester closed within 3 s of Return; a screen shot is kept before Return
    // and again if it stays open.
    if (desktop().waitForNoWindow(exactTitle(RequesterTitle), Seconds(3))) {
        return true;
    }
    keepScreen("requester-still-open");
    return false;
}

bool cancelRequester()
{
    if (!waitForRequester()) {
        return false;
    }
    desktop().pressKeys("Escape");
    return desktop().waitForNoWindow(exactTitle(RequesterTitle), Seconds(3));
}

std::optional<std::string> messageBoxText(const std::string& caption, Seconds timeout)
{
    // No box within the timeout gives nullopt, distinct from a box whose text is empty.
    const auto box = desktop().waitForWindow(exactTitle(caption), timeout);
    if (!box) {
        return std::nullopt;
    }
    return desktop().messageBoxText(*box, caption);
}

bool dismissMessageBox(const std::string& caption)
{
    const auto box = desktop().waitForWindow(exactTitle(caption), Seconds(2));
    if (!box) {
        return false;
    }
    // Activated first so that Return reaches the box and not the emulator.
    desktop().activate(*box);
    desktop().pressKeys("Return");
    return desktop().waitForNoWindow(exactTitle(caption), Seconds(3));
}

std::string waitForPicture(Emulator& emulator, const std::string& name, const Cells& expected,
                           Seconds timeout)
{
    // The side of one cell in pixels: DrawingWidth over the expected number of columns.
    const int square = DrawingWidth / expected.columns;
    std::string why = "no screenshot of the window could be taken";
    bool matched = false;
    emulator.screenshotUntil(name, timeout, [&](const QImage& shot) {
        // readSquares may set why itself; when a reading differs, why is replaced with both
        // pictures, so a timeout reports the last mismatch seen.
        const auto seen = readSquares(drawingArea(shot), square, why);
        matched = seen && *seen == expected;
        if (seen && !matched) {
            why = "the screen shows\n" + describe(*seen) + "instead of\n" + describe(expected);
        }
        return matched;
    });
    // An empty string means the picture matched.
    return matched ? std::string() : why;
}

// --- Scenarios ---------------------------------------------------------------------

void Scenario::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder per test, named suite.test under the artifacts folder; anything left in it from
    // an earlier run is removed first.
    folder_ = settings().artifacts /
              (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder_);
    cwd_ = folder_ / "cwd";
    currentFolder = folder_;
    std::filesystem::create_directories(cwd_);
}

void Scenario::TearDown()
{
    for (auto& emulator : emulators_) {
        // Every emulator is stopped before the list is cleared.
        emulator->stop();
    }
    emulators_.clear();
    // The folder is kept on failure or when LUMVEXOR_E2E_KEEP is set; otherwise it is removed,
    // with the error_code overload so a failed removal does not throw.
    if (HasFailure() || std::getenv("LUMVEXOR_E2E_KEEP") != nullptr) {
        std::printf("[ artifacts] screenshots, recording and logs kept in %s\n", folder_.c_str());
    } else {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

Emulator& Scenario::startEmulator(const Launch& launch)
{
    return startEmulatorIn(cwd_, launch);
}

Emulator& Scenario::startEmulatorIn(const std::filesystem::path& cwd, const Launch& launch)
{
    // Held through unique_ptr, so references already returned stay valid as the list grows.
    emulators_.push_back(std::make_unique<Emulator>(folder_, cwd, launch));
    return *emulators_.back();
}

void IbmLogoScenario::SetUp()
{
    // The skip comes before Scenario::SetUp, so a skipped test creates no folder.
    if (!std::filesystem::exists(ibmLogoRom())) {
        GTEST_SKIP() << "the public test ROMs are not beside the checkout (../shared/roms)";
    }
    Scenario::SetUp();
    // The expected logo comes from running the ROM through the machine; fewer than 51 lit cells
    // fails set-up.
    logo_ = cellsOf(machinePictureOfRom(ibmLogoRom(), 1000));
    ASSERT_GT(logo_.count(), 50) << ibmLogoRom();
}

std::filesystem::path IbmLogoScenario::ibmLogoRom()
{
    return std::filesystem::weakly_canonical(std::filesystem::path(LUMVEXOR_E2E_ROMS) / "chip8-test-suite" /
                                             "2-ibm-logo.ch8");
}

std::string IbmLogoScenario::openIbmLogo(Emulator& emulator, const std::string& name)
{
    // A requester that stays open is reported as the reason; otherwise the result is
    // waitForPicture's.
    if (!emulator.openRom(ibmLogoRom())) {
        return "the requester did not close on the ROM's name";
    }
    return waitForPicture(emulator, name, logo_);
}

} // namespace e2e
