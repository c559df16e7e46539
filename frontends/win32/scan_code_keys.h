#pragma once

// The keyboard as Windows gives it: the keys by scan code (set 1) as they are at the
// moment of the poll, from the system's own state of every key, and only while the
// main window is the foreground window; every key is up otherwise. That state is kept
// by virtual key, so each scan code is first turned into the virtual key that the
// keyboard layout puts on it: the keys stay where they are on the keyboard whatever
// the layout. A key already held when the window comes back to the front counts at
// the first poll.
//
// A key instruction asks one key, or eighteen at most, of a poll: each is read from
// the system when first asked after the poll, and answers the same until the next.
// Reading all 256 at every poll, up to 140 polls a frame, would cost more than the
// frame has.
//
// Plain, over a system that answers the questions, so that each rule can be tried
// with layouts and keys of a test's own (keyboard.cpp asks Windows).

#include <array>
#include <bitset>
#include <concepts>
#include <cstdint>
#include <optional>

#include "frontends/common/focused_keys.h"

namespace toolkit::win32 {

using keys::ScanCodes;

// What the keyboard asks of the system: whether the main window is in front, which
// keyboard layout is in force, the virtual key that layout puts on a scan code (0 for
// none), and whether a virtual key is down now.
template <typename S>
concept KeyboardSystem = requires(S system, unsigned code) {
    { system.mainWindowInFront() } -> std::same_as<bool>;
    { system.layout() } -> std::same_as<std::uintptr_t>;
    { system.virtualKeyOf(code) } -> std::same_as<unsigned>;
    { system.isVirtualKeyDown(code) } -> std::same_as<bool>;
};

struct ScanCodeKeys {
    bool inFront = false; // at the last poll; no poll yet: every key up
    // The virtual key of each scan code under `layout`, asked once per layout.
    std::optional<std::uintptr_t> layout;
    std::array<std::uint8_t, ScanCodes> virtualKeys{};
    // The keys read since the last poll, and which of them were down.
    std::bitset<ScanCodes> read;
    std::bitset<ScanCodes> down;
};

// The poll: false, with every key up until the next, while the main window is not in
// front.
template <KeyboardSystem S>
bool pollScanCodes(ScanCodeKeys& keys, S& system)
{
    keys.read.reset();
    keys.down.reset();
    keys.inFront = system.mainWindowInFront();
    if (!keys.inFront) {
        return false;
    }
    const std::uintptr_t layout = system.layout();
    if (keys.layout != layout) {
        for (unsigned scanCode = 0; scanCode < ScanCodes; ++scanCode) {
            const unsigned virtualKey = system.virtualKeyOf(scanCode);
            keys.virtualKeys[scanCode] = virtualKey < 256 ? static_cast<std::uint8_t>(virtualKey) : 0;
        }
        keys.layout = layout;
    }
    return true;
}

// Whether the key was down at the last poll: read at the first question after it.
template <KeyboardSystem S>
bool isScanCodeDown(ScanCodeKeys& keys, S& system, int scanCode)
{
    if (!keys.inFront || scanCode < 0 || scanCode >= ScanCodes) {
        return false;
    }
    const auto code = static_cast<std::size_t>(scanCode);
    if (!keys.read[code]) {
        const unsigned virtualKey = keys.virtualKeys[code];
        keys.down[code] = virtualKey != 0 && system.isVirtualKeyDown(virtualKey);
        keys.read[code] = true;
    }
    return keys.down[code];
}

} // namespace toolkit::win32
