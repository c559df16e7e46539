// The soak: the real emulator left running at Game speed "+8" with the built-in
// program, sampled from outside every 2 s (resident memory from /proc/PID/status, CPU
// time from /proc/PID/stat; the emulator keeps no log). It fails if the emulator dies,
// its window goes, its picture stops moving, its resident memory grows after the
// warm-up, or File > Exit does not end it with status 0.
//
// The tests run a short form (40 s, warm-up 15 s); the ten-minute form is run by hand:
//   e2e_tests --gtest_filter='Soak.*' --soak-seconds=600 --soak-warm-up=60
// Not for sanitizer builds: AddressSanitizer's quarantine holds on to freed memory,
// so their resident memory climbs by about 100 KiB a second without any leak.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QColor>

#include <fstream>
#include <sstream>

#include "tests/e2e/emulator.h"
#include "tests/e2e/settings.h"

namespace e2e {
namespace {

// Resident memory may rise by this much between the end of the warm-up and any later
// sample. Measured on Debian 12 (2 cores, Xvfb, RelWithDebInfo): VmRSS did not move by
// a single page during the soak, from its first sample on, in a ten-minute run and in
// every short one (40 s); the emulator makes its memory at start-up and its frames
// reuse what they free. 128 KiB (32 pages; also glibc's default trim threshold, the
// free top of the heap that malloc may keep) leaves room for a stray page of some
// library's cache on another machine, and still catches a leak of 8 bytes a frame in
// the ten-minute soak (31 frames a second: 131 KiB in 540 s) and of 170 bytes a frame
// in the short form (25 s after its warm-up); a block lost per step (140 steps a
// frame) crosses it within seconds.
constexpr long ToleranceKiB = 128;
constexpr double Interval = 2; // seconds between samples
constexpr int PlusEight = 12;  // the last of the thirteen speeds

struct Sample {
    double seconds = 0;
    long residentKiB = 0;  // VmRSS
    long anonymousKiB = 0; // RssAnon
    long cpuTicks = 0;     // user and system time
};

std::optional<Sample> sample(pid_t pid, double seconds)
{
    Sample s;
    s.seconds = seconds;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> s.residentKiB;
        } else if (key == "RssAnon:") {
            status >> s.anonymousKiB;
        }
        status.ignore(1 << 20, '\n');
    }
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const std::size_t afterName = stat.rfind(") ");
    if (s.residentKiB == 0 || afterName == std::string::npos) {
        return std::nullopt;
    }
    // From the state on, utime is the 12th field and stime the 13th.
    std::istringstream fields(stat.substr(afterName + 2));
    std::string field;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 1 && field == "Z") {
            return std::nullopt; // ended, not yet reaped
        }
        if (i >= 12) {
            s.cpuTicks += std::stol(field);
        }
    }
    return s;
}

// The picture changes within a few seconds: the built-in program's walkers paint on,
// so a picture that stands still means a machine that does.
bool animates(Emulator& emulator, const std::string& name)
{
    const QImage first = emulator.screenshot(name);
    for (int i = 0; i < 5 && !first.isNull(); ++i) {
        sleepFor(Seconds(1));
        const QImage next = emulator.screenshot(name);
        if (!next.isNull() && next != first) {
            return true;
        }
    }
    return false;
}

// Whether a menu's picture has its highlight in its last line: the highlight is the
// only strongly coloured band in a menu; thirteen speeds, one line each.
bool lastLineHighlighted(const QImage& menu)
{
    int count = 0;
    int firstRow = -1;
    int lastRow = -1;
    for (int y = 0; y < menu.height(); ++y) {
        double saturation = 0;
        for (int x = 0; x < menu.width(); ++x) {
            saturation += QColor(menu.pixel(x, y)).hslSaturationF();
        }
        if (saturation / menu.width() > 0.3) {
            ++count;
            firstRow = firstRow < 0 ? y : firstRow;
            lastRow = y;
        }
    }
    return count >= 8 && firstRow >= menu.height() * 12 / 13 - 6 && lastRow >= menu.height() - 6;
}

bool windowThere(Emulator& emulator)
{
    return desktop().windowTitle(emulator.window()) == MainWindowTitle &&
           desktop().windowGeometry(emulator.window()).has_value();
}

class Soak : public Scenario {};

TEST_F(Soak, AtPlusEightMemoryStaysFlatThePictureMovesAndExitEndsWithZero)
{
    const double length = settings().soakSeconds;
    const double warmUp = settings().soakWarmUp;
    ASSERT_GE(length, warmUp + 2 * Interval) << "a soak that leaves less than two samples after its warm-up";

    const std::filesystem::path home = folder() / "home";
    std::filesystem::create_directories(home);
    Emulator& emulator = startEmulator(
        {.environment = {"HOME=" + home.string()}, .soundChannels = "mono", .recordSound = false});
    ASSERT_TRUE(emulator.waitForMainWindow(Seconds(30)));
    const pid_t pid = emulator.process().pid();
    // The built-in program's first instruction switches to 128 x 64 and so sets the
    // speed itself; the menu's speed must come after it.
    sleepFor(Seconds(1));

    emulator.openMenuByKeys("alt+g", Emulator::movesToSpeed(PlusEight));
    const std::vector<QImage> menus = emulator.openMenus("speed-menu");
    if (!menus.empty()) {
        const QImage tallest = *std::max_element(menus.begin(), menus.end(), [](const QImage& a, const QImage& b) {
            return a.height() < b.height();
        });
        if (!lastLineHighlighted(tallest)) {
            desktop().pressKeys("Escape Escape Escape");
            FAIL() << "the keys did not reach Game speed \"+8\" (see the menu's picture)";
        }
    } else {
        std::printf("[ note     ] menus are no windows here: the highlighted speed is not checked\n");
    }
    desktop().pressKeys("Return");
    sleepFor(Seconds(0.5));
    EXPECT_EQ(desktop().windowsOfProcess(pid), std::vector<Window>{emulator.window()})
        << "a menu stayed open after \"+8\"";
    ASSERT_TRUE(animates(emulator, "after-speed")) << "the picture stands still after choosing \"+8\"";

    // --- Sampling --------------------------------------------------------------------
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::ofstream samples(folder() / "samples.tsv");
    samples << "seconds\tvm_rss_kib\trss_anon_kib\tcpu_ticks\n";
    const auto first = sample(pid, 0);
    ASSERT_TRUE(first) << "the emulator's memory cannot be read";
    samples << "0\t" << first->residentKiB << '\t' << first->anonymousKiB << '\t' << first->cpuTicks << '\n';
    std::optional<Sample> warm = warmUp == 0 ? first : std::nullopt;
    Sample last = *first;
    long maxAfterWarmUp = warm ? warm->residentKiB : 0;
    for (int k = 1; k * Interval <= length; ++k) {
        sleepFor(Seconds(k * Interval - elapsed()));
        const auto now = sample(pid, elapsed());
        ASSERT_TRUE(now && emulator.process().running())
            << "the emulator ended " << k * Interval << " s into the soak";
        samples << now->seconds << '\t' << now->residentKiB << '\t' << now->anonymousKiB << '\t' << now->cpuTicks
                << '\n'
                << std::flush;
        if (!warm) {
            if (now->seconds >= warmUp) {
                warm = now;
                maxAfterWarmUp = now->residentKiB;
            }
        } else {
            maxAfterWarmUp = std::max(maxAfterWarmUp, now->residentKiB);
        }
        if (k % 5 == 0) {
            ASSERT_TRUE(windowThere(emulator)) << "the main window is gone " << now->seconds << " s into the soak";
        }
        last = *now;
    }
    ASSERT_TRUE(warm);
    const Sample warmEnd = *warm;
    EXPECT_TRUE(windowThere(emulator)) << "the main window is gone at the end of the soak";
    EXPECT_TRUE(animates(emulator, "at-end")) << "the picture stands still at the end of the soak";

    const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    const auto share = [ticksPerSecond](const Sample& from, const Sample& to) {
        return 100.0 * static_cast<double>(to.cpuTicks - from.cpuTicks) / ticksPerSecond / (to.seconds - from.seconds);
    };
    const long growth = maxAfterWarmUp - warmEnd.residentKiB;
    std::printf("[ soak     ] %.0f s (warm-up %.0f s, a sample every %.0f s)\n"
                "[ soak     ] RSS at warm-up end %ld KiB, at the end %ld KiB, max after warm-up %ld KiB: "
                "growth %ld KiB (tolerance %ld KiB)\n"
                "[ soak     ] CPU over the whole soak %.1f %% of one core, after warm-up %.1f %%\n",
                length, warmUp, Interval, warmEnd.residentKiB, last.residentKiB, maxAfterWarmUp, growth, ToleranceKiB,
                share(*first, last), last.seconds > warmEnd.seconds ? share(warmEnd, last) : 0.0);
    EXPECT_LE(growth, ToleranceKiB) << "resident memory grew after the warm-up (samples.tsv)";

    // --- File > Exit -------------------------------------------------------------------
    const auto exitStart = std::chrono::steady_clock::now();
    emulator.exitByKeys();
    ASSERT_TRUE(emulator.process().waitForExit(Seconds(5))) << "the emulator did not end within 5 s of File > Exit";
    const int status = *emulator.process().status();
    std::printf("[ soak     ] File > Exit: ended after %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - exitStart).count());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "File > Exit: " << (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                                 : "signal " + std::to_string(WTERMSIG(status)));
}

} // namespace
} // namespace e2e
