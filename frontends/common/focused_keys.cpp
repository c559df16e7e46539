/*
 * Tracks held keys for the main window only: entering focus clears every key, then replays the
 * held list, and changes count only while focused.
 */
#include "frontends/common/focused_keys.h"

namespace toolkit::keys {

void enterFocus(FocusedKeys& keys, bool mainWindow, std::span<const std::uint32_t> heldKeys)
{
    keys.held.fill(false);
    keys.focused = mainWindow;
    if (mainWindow) {
        for (const std::uint32_t scanCode : heldKeys) {
            // Runs after focused is set, so changeKey accepts these keys; scan codes of 256 and
            // above are dropped.
            changeKey(keys, scanCode, true);
        }
    }
}

void leaveFocus(FocusedKeys& keys)
{
    keys.focused = false;
    keys.held.fill(false);
}

void changeKey(FocusedKeys& keys, std::uint32_t scanCode, bool down)
{
    if (keys.focused && scanCode < ScanCodes) {
        keys.held[scanCode] = down;
    }
}

bool readFocusedKeys(const FocusedKeys& keys, KeySnapshot& snapshot)
{
    if (!keys.focused) {
        snapshot.fill(false);
        return false;
    }
    snapshot = keys.held;
    return true;
}

} // namespace toolkit::keys
