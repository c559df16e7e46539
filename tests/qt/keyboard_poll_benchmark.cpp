// What one keyboard poll of the Linux desktop costs: scanKeypad, as FX0A calls it
// at every step while it waits, with the main window in front. On X11 each poll is
// one round trip to the X server; on Wayland it takes in the keyboard events that
// have come, with one look at the connection's socket. A program waiting in FX0A at
// "+8" makes 140 polls a frame, and a frame lasts 1/31 s.
//
// Needs a display, and the window must become the active one: run it on a desktop
// or in a virtual X server, for example
//   xvfb-run -a build/tests/qt/keyboard_poll_benchmark
// or with QT_QPA_PLATFORM=wayland on a Wayland desktop with a keyboard.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>

#include <cstdio>
#include <string>

#include "core/keypad.h"
#include "frontends/qt/qt_services.h"
#include "shell/desktop_services.h"

namespace {

void ScanKeypad(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumvexor::scanKeypad());
    }
    state.counters["polls_per_frame_at_+8"] = 140;
}
BENCHMARK(ScanKeypad)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Opens the main window as start-up does and waits until it is the active one.
bool openActiveWindow()
{
    if (const std::string missing = toolkit::startServices(); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return false;
    }
    toolkit::startScreen();
    toolkit::startKeyboard();
    if (!toolkit::openMainWindow("Lumvexor - Quorvane 2011-2016", 512, 280, 100, 100)) {
        return false;
    }
    toolkit::openScreen(512, 280);
    QMainWindow* window = toolkit::qt::mainWindow();
    window->activateWindow();
    for (int pass = 0; pass < 2000 && !window->isActiveWindow(); ++pass) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (pass % 100 == 99) {
            window->activateWindow();
        }
    }
    return window->isActiveWindow();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!openActiveWindow()) {
        std::fprintf(stderr, "the main window did not become the active window\n");
        return 1;
    }
    std::printf("platform: %s\n", QGuiApplication::platformName().toUtf8().constData());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    toolkit::shutDownServices();
    return 0;
}
