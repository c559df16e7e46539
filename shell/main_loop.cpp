#include <cstdio>
#include <memory>
#include <string>

#include "core/execution.h"
#include "core/timers.h"
#include "shell/desktop_services.h"
#include "shell/shell.h"

namespace lumvexor {

bool startUp(Shell& shell)
{
    toolkit::startScreen();
    toolkit::startKeyboard();
    toolkit::startSound();
    toolkit::loadTone(ToneSample);

    if (!toolkit::openMainWindow(WindowTitle, ScreenWidth, ScreenHeight, 100, 100)) {
        return false;
    }
    if (toolkit::createMenuBar()) {
        toolkit::fillMenuBar(MenuBar);
    }
    toolkit::openScreen(ScreenWidth, ScreenHeight);
    toolkit::setFrameRate(FrameRate);
    shell.sprites = createSprites();

    shell.nextTime = toolkit::milliseconds();
    shell.sliceCount = 0;

    loadBootProgramSequence(shell.machine);
    shell.machine.host.speed = NormalSpeed;
    return true;
}

void runSlice(Shell& shell)
{
    // The clock is 64-bit, so the test that it has passed its start-up reading
    // cannot wrap. The clock is read afresh before every step.
    shell.sliceCount = 0;
    while (toolkit::milliseconds() > shell.nextTime &&
           sliceGoesOn(shell.machine.host, shell.sliceCount)) {
        executeStep(shell.machine);
        ++shell.sliceCount;
    }
}

Outcome runPass(Shell& shell)
{
    const toolkit::Event event = toolkit::pollEvent();
    if (event == toolkit::Event::CloseRequest) {
        return Outcome::Exit;
    }
    if (event == toolkit::Event::Menu &&
        carryOutCommand(shell, toolkit::menuItemId()) == Outcome::Exit) {
        return Outcome::Exit;
    }
    if (event != toolkit::Event::None) {
        return Outcome::Continue; // the queue is drained before a slice runs
    }
    runSlice(shell);
    drawFrame(shell.sprites, shell.machine);
    return Outcome::Continue;
}

std::string startEmulator(Shell& shell)
{
    const std::string failure = toolkit::startServices();
    if (!failure.empty()) {
        return failure;
    }
    if (!startUp(shell)) {
        toolkit::shutDownServices();
        return "Lumvexor: the main window could not be opened.";
    }
    return {};
}

void endEmulator()
{
    toolkit::shutDownServices();
}

int runEmulator()
{
    // The record holds the machine's memory: on the heap, made once, kept to the end.
    const auto shell = std::make_unique<Shell>();
    if (const std::string failure = startEmulator(*shell); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    while (runPass(*shell) == Outcome::Continue) {
    }
    endEmulator();
    return 0;
}

} // namespace lumvexor
