// The emulator in a page: the desktop's start-up, then the main loop one animation
// frame at a time, as a module call cannot wait. Each animation frame whose moment
// has come (the flip before it has ended: frontends/web/screen.cpp) runs passes until
// one has put a picture on, or until Exit: the window's queue drained, a slice, a
// frame. Then the module returns to the browser, which shows the picture at its next
// refresh and calls again at the next animation frame.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/keypad.h"
#include "core/machine_state.h"
#include "frontends/common/random_bytes.h"
#include "frontends/web/web_page.h"
#include "shell/shell.h"

namespace {

// Everything the emulator owns for the whole run; null until start-up and after Exit.
std::unique_ptr<lumvexor::Shell> shell;

void exitPath()
{
    lumvexor::endEmulator();
    shell.reset();
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void lumvexor_animationFrame(double time)
{
    // The machine stands still while the chooser is open, and until the flip before
    // this frame has ended.
    if (!shell || toolkit::web::requesterOpen() || !toolkit::web::beginAnimationFrame(time)) {
        return;
    }
    while (!toolkit::web::flippedThisFrame()) {
        if (lumvexor::runPass(*shell) == lumvexor::Outcome::Exit) {
            exitPath();
            return;
        }
    }
}

} // extern "C"

int main()
{
    // ?seed=N makes a run repeat exactly, for the tests that hold the page's pictures
    // against lumvexor-headless --seed N.
    if (std::uint32_t seed = 0; lumvexor_page_seed(&seed) != 0) {
        toolkit::seedRandomBytes(seed);
    }
    // The machine's keys: the browser's own use of them gives way, and each keypad key
    // is on the page's keypad at the place of its first keyboard key (D at Y's; Z is
    // its second).
    std::array<bool, lumvexor::KeypadKeyCount> onKeypad{};
    for (const lumvexor::KeyBinding& binding : lumvexor::KeypadMap) {
        lumvexor_page_claimKey(binding.scanCode);
        if (binding.key < onKeypad.size() && !std::exchange(onKeypad[binding.key], true)) {
            lumvexor_page_addKeypadKey(binding.key, binding.scanCode);
        }
    }
    toolkit::web::askRequesterFirst(lumvexor::menu_item::OpenRomImage, lumvexor::MaxRomImageSize);

    shell = std::make_unique<lumvexor::Shell>();
    if (const std::string failure = lumvexor::startEmulator(*shell); !failure.empty()) {
        lumvexor_page_alert(failure.c_str());
        shell.reset();
        return 0;
    }
    lumvexor_page_openLinkedRom(); // ?rom=ADDRESS or #rom=ADDRESS: opened as if chosen
    lumvexor_page_startAnimationFrames();
    lumvexor_page_keepOffline(); // now that this build has loaded whole: a new one comes after it
    return 0; // the page goes on: the runtime stays
}
