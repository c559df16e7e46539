#pragma once

// The keys of a keyboard that the window system hands to one surface at a time, as
// a Wayland compositor or a browser tells them: focus arrives with the list of keys already held,
// key events follow while it stays, and once it leaves no key of ours is held. Plain
// state, apart from the wire, so that each of these steps can be tried alone.

#include <array>
#include <cstdint>
#include <span>

namespace toolkit::keys {

// A keyboard snapshot holds the scan codes 0 .. 255 (set 1, the Linux key codes).
constexpr int ScanCodes = 256;
using KeySnapshot = std::array<bool, ScanCodes>;

struct FocusedKeys {
    bool focused = false; // the main window has the keyboard
    KeySnapshot held{};
};

// Focus arrives at a surface, with the keys held at that moment; they count at once
// when the surface is the main window's, and not at all otherwise.
void enterFocus(FocusedKeys& keys, bool mainWindow, std::span<const std::uint32_t> heldKeys);
// Focus goes elsewhere: a key let go there is never told, so every key is up.
void leaveFocus(FocusedKeys& keys);
void changeKey(FocusedKeys& keys, std::uint32_t scanCode, bool down);

// What counts now: false, with every key up, while the main window lacks the keyboard.
bool readFocusedKeys(const FocusedKeys& keys, KeySnapshot& snapshot);

} // namespace toolkit::keys
