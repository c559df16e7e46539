// The machine's services for the runner, and the two services of the screen that the
// shell's presentation calls when the runner draws a picture.
#include "frontends/runner/host.h"

#include <algorithm>

#include "core/keypad.h"
#include "core/machine_services.h"
#include "frontends/common/drawing.h"
#include "frontends/common/random_bytes.h"
#include "frontends/runner/files.h"
#include "frontends/runner/statuses.h"
#include "frontends/runner/trace.h"
#include "shell/desktop_services.h"

namespace runner {

namespace {

thread_local Host* bound = nullptr;

// A thread that has bound none (nothing of the runner's does so) gets a host of its own.
Host& host()
{
    if (bound == nullptr) {
        thread_local Host unbound;
        return unbound;
    }
    return *bound;
}

} // namespace

HostBinding::HostBinding(Host& host)
{
    bound = &host;
}

HostBinding::~HostBinding()
{
    bound = nullptr;
}

void pressKey(Host& host, std::uint8_t key, bool down)
{
    const auto binding = std::ranges::find(lumvexor::KeypadMap, key, &lumvexor::KeyBinding::key);
    host.heldScanCodes[static_cast<std::size_t>(binding->scanCode)] = down;
}

} // namespace runner

namespace toolkit {

// The program's message boxes are said as lines of the run and dismissed at once.
void showMessageBox(std::string_view caption, std::string_view text)
{
    if (runner::Host& h = runner::host(); h.messages != nullptr) {
        h.messages->say("message box: " + std::string(caption) + ": " + std::string(text));
    }
}

// As the frontends draw, so that a seed gives the bytes of every run with that seed.
int randomByte()
{
    runner::Host& h = runner::host();
    h.lastRandomByte = toolkit::randomByteFrom(h.random);
    ++h.randomDraws;
    return h.lastRandomByte;
}

// Nobody is at the keyboard: the keys are those the holds press, read between steps.
bool pollKeyboard()
{
    return true;
}

bool isScanCodeDown(int scanCode)
{
    return scanCode >= 0 && scanCode < 256 && runner::host().heldScanCodes[static_cast<std::size_t>(scanCode)];
}

void setToneRate(int samplesPerSecond)
{
    runner::host().toneRate = samplesPerSecond;
}

// Nothing sounds: a request is counted, and written down with its step.
void playTone(int)
{
    runner::Host& h = runner::host();
    ++h.toneRequests;
    if (h.tones != nullptr) {
        char* out = runner::writeToneRequest(runner::lineStart(*h.tones), h.step, h.toneRate);
        *out++ = '\n';
        runner::commitLine(*h.tones, out);
    }
}

// The hidden buffer that the presentation draws on, to be read back; nothing is
// shown, so a flip has nothing to do.
void openScreen(int width, int height)
{
    drawing::resizeHiddenBuffer(width, height);
}

void flip() {}

} // namespace toolkit
