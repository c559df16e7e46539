// The keyboard: the page hands every key event to the module as it comes, by
// physical position (KeyboardEvent.code as the set-1 scan code the desktop uses), so
// a poll reads the keys held at that moment without leaving the module. Keys count
// only while the page has the focus; when it loses it, or a menu of the page takes
// the keys, every key is up. A browser tells of no key held before the focus came
// back: such a key counts from its next key event (its auto-repeat, or a new press).
#include <emscripten/emscripten.h>

#include "core/machine_services.h"
#include "frontends/common/focused_keys.h"
#include "frontends/web/web_page.h"
#include "shell/desktop_services.h"

namespace {

struct Keyboard {
    toolkit::keys::FocusedKeys keys;
    toolkit::keys::KeySnapshot snapshot{};
};
Keyboard keyboard;

} // namespace

namespace toolkit {

void startKeyboard()
{
    keyboard = Keyboard{};
    keys::enterFocus(keyboard.keys, lumvexor_page_hasFocus() != 0, {});
    lumvexor_page_startKeyboard();
}

bool pollKeyboard()
{
    return keys::readFocusedKeys(keyboard.keys, keyboard.snapshot);
}

bool isScanCodeDown(int scanCode)
{
    return scanCode >= 0 && scanCode < keys::ScanCodes && keyboard.snapshot[static_cast<std::size_t>(scanCode)];
}

namespace web {

void forgetHeldKeys()
{
    const bool focused = keyboard.keys.focused;
    keys::leaveFocus(keyboard.keys);
    keys::enterFocus(keyboard.keys, focused, {});
}

} // namespace web

} // namespace toolkit

extern "C" {

EMSCRIPTEN_KEEPALIVE void lumvexor_keyChanged(int scanCode, int down)
{
    if (scanCode >= 0) {
        toolkit::keys::changeKey(keyboard.keys, static_cast<std::uint32_t>(scanCode), down != 0);
    }
}

// The page has the keys (focused and no menu open), or not.
EMSCRIPTEN_KEEPALIVE void lumvexor_focusChanged(int focused)
{
    if (focused != 0) {
        toolkit::keys::enterFocus(keyboard.keys, true, {});
    } else {
        toolkit::keys::leaveFocus(keyboard.keys);
    }
}

} // extern "C"
