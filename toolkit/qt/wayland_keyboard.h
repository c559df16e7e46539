#pragma once

// The keyboard on Wayland, read the way the compositor tells it to the window that has
// it: a wl_keyboard of the emulator's own, on Qt's connection but on an event queue of
// its own, so that its events are taken in at each poll without waiting for Qt's.

#include "toolkit/common/focused_keys.h"

namespace toolkit::qt {

// Starts where Qt runs on Wayland; false elsewhere.
bool startWaylandKeyboard();
bool waylandKeyboardStarted();
// Takes in the keyboard events that have come so far, then fills the snapshot with
// the keys held at this moment; false, every key up, while the main window does not
// have the keyboard.
bool pollWaylandKeyboard(keys::KeySnapshot& snapshot);
void releaseWaylandKeyboard();

} // namespace toolkit::qt
