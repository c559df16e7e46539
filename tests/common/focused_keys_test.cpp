// The keys of a keyboard whose focus comes and goes, as a Wayland compositor tells
// them: the keys listed when focus arrives count at once, key events follow, and
// every key is up once focus has gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontends/common/focused_keys.h"

namespace {

using namespace toolkit::keys;

constexpr std::uint32_t V = 47;
constexpr std::uint32_t D = 32;
constexpr std::uint32_t Z = 44;

struct Reading {
    bool focused;
    std::vector<int> down;
    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& reading)
{
    out << (reading.focused ? "focused:" : "not focused:");
    for (int scanCode : reading.down) {
        out << ' ' << scanCode;
    }
    return out;
}

// What a poll reads: whether the main window has the keyboard, and the keys down.
Reading read(const FocusedKeys& keys)
{
    KeySnapshot snapshot;
    snapshot.fill(true); // a snapshot is written whole, also when it fails
    Reading reading{readFocusedKeys(keys, snapshot), {}};
    for (int scanCode = 0; scanCode < ScanCodes; ++scanCode) {
        if (snapshot[static_cast<std::size_t>(scanCode)]) {
            reading.down.push_back(scanCode);
        }
    }
    return reading;
}

TEST(FocusedKeys, NothingCountsBeforeTheMainWindowHasTheKeyboard)
{
    FocusedKeys keys;
    EXPECT_EQ(read(keys), (Reading{false, {}}));
    changeKey(keys, V, true); // a key event can only come with focus: ignored
    EXPECT_EQ(read(keys), (Reading{false, {}}));
}

TEST(FocusedKeys, KeysHeldWhenTheMainWindowGetsTheKeyboardCountAtOnce)
{
    FocusedKeys keys;
    // Key codes beyond the 256 scan codes are listed too; they are no key of ours.
    const std::vector<std::uint32_t> held = {D, 300, Z, 255, 256};
    enterFocus(keys, true, held);
    EXPECT_EQ(read(keys), (Reading{true, {int(D), int(Z), 255}}));

    changeKey(keys, Z, false);
    changeKey(keys, V, true);
    changeKey(keys, 1000, true);
    EXPECT_EQ(read(keys), (Reading{true, {int(D), int(V), 255}}));
}

TEST(FocusedKeys, EveryKeyIsUpOnceTheKeyboardHasGoneElsewhere)
{
    FocusedKeys keys;
    enterFocus(keys, true, std::vector<std::uint32_t>{V, D});
    leaveFocus(keys);
    EXPECT_EQ(read(keys), (Reading{false, {}}));

    // D was let go while another window had the keyboard: back, it is not held.
    enterFocus(keys, true, std::vector<std::uint32_t>{V});
    EXPECT_EQ(read(keys), (Reading{true, {int(V)}}));
}

TEST(FocusedKeys, AnotherSurfaceOfOursTakesTheKeysWithIt)
{
    // A menu or a dialog of the emulator's: its keys are not the machine's.
    FocusedKeys keys;
    enterFocus(keys, true, std::vector<std::uint32_t>{V});
    leaveFocus(keys);
    enterFocus(keys, false, std::vector<std::uint32_t>{V, D});
    changeKey(keys, Z, true);
    EXPECT_EQ(read(keys), (Reading{false, {}}));
}

} // namespace
