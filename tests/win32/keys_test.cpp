// The Windows keyboard's rules, over a system of the test's own: keyboard layouts
// as tables of virtual keys, keys held by virtual key, a window in front or not.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/keypad.h"
#include "frontends/win32/scan_code_keys.h"

namespace {

using toolkit::win32::ScanCodeKeys;

// Virtual keys of Windows: letters and digits are their upper-case characters.
constexpr unsigned LeftShift = 0xA0;
constexpr unsigned RightShift = 0xA1;

// Scan codes (set 1) of the letters and digits on any keyboard, by place.
const std::map<unsigned, char> UsLayout = {
    {0x02, '1'}, {0x03, '2'}, {0x04, '3'}, {0x05, '4'}, {0x06, '5'}, {0x07, '6'}, {0x08, '7'}, {0x09, '8'},
    {0x0A, '9'}, {0x0B, '0'}, {0x10, 'Q'}, {0x11, 'W'}, {0x12, 'E'}, {0x13, 'R'}, {0x14, 'T'}, {0x15, 'Y'},
    {0x16, 'U'}, {0x17, 'I'}, {0x18, 'O'}, {0x19, 'P'}, {0x1E, 'A'}, {0x1F, 'S'}, {0x20, 'D'}, {0x21, 'F'},
    {0x22, 'G'}, {0x23, 'H'}, {0x24, 'J'}, {0x25, 'K'}, {0x26, 'L'}, {0x2C, 'Z'}, {0x2D, 'X'}, {0x2E, 'C'},
    {0x2F, 'V'}, {0x30, 'B'}, {0x31, 'N'}, {0x32, 'M'}, {0x2A, LeftShift}, {0x36, RightShift}};

// German: Y and Z trade places; French: A and Q, Z and W, M beside L.
std::map<unsigned, char> layoutWith(std::initializer_list<std::pair<const unsigned, char>> changes)
{
    std::map<unsigned, char> layout = UsLayout;
    for (const auto& [scanCode, key] : changes) {
        layout[scanCode] = key;
    }
    return layout;
}
const std::map<unsigned, char> GermanLayout = layoutWith({{0x15, 'Z'}, {0x2C, 'Y'}});
const std::map<unsigned, char> FrenchLayout =
    layoutWith({{0x10, 'A'}, {0x1E, 'Q'}, {0x11, 'Z'}, {0x2C, 'W'}, {0x27, 'M'}, {0x32, ','}});

struct ScriptedSystem {
    bool inFront = true;
    std::uintptr_t layoutId = 1;
    const std::map<unsigned, char>* layoutTable = &UsLayout;
    std::set<unsigned> heldVirtualKeys;
    int layoutQuestions = 0; // questions for a scan code's virtual key
    int keyQuestions = 0;    // questions for a virtual key's state

    bool mainWindowInFront() { return inFront; }
    std::uintptr_t layout() { return layoutId; }
    unsigned virtualKeyOf(unsigned scanCode)
    {
        ++layoutQuestions;
        const auto key = layoutTable->find(scanCode);
        return key == layoutTable->end() ? 0 : static_cast<unsigned char>(key->second);
    }
    bool isVirtualKeyDown(unsigned virtualKey)
    {
        ++keyQuestions;
        return heldVirtualKeys.count(virtualKey) != 0;
    }
    void useLayout(std::uintptr_t id, const std::map<unsigned, char>& table)
    {
        layoutId = id;
        layoutTable = &table;
    }
    // The key at a place, as the layout in force names it: what a person presses.
    void holdKeyAt(unsigned scanCode) { heldVirtualKeys.insert(static_cast<unsigned char>(layoutTable->at(scanCode))); }
};

// Every scan code down after a poll.
std::set<int> downAfterPoll(ScanCodeKeys& keys, ScriptedSystem& system)
{
    toolkit::win32::pollScanCodes(keys, system);
    std::set<int> down;
    for (int scanCode = -1; scanCode <= 256; ++scanCode) {
        if (toolkit::win32::isScanCodeDown(keys, system, scanCode)) {
            down.insert(scanCode);
        }
    }
    return down;
}

TEST(Win32Keys, EachKeypadKeyIsFoundByItsPlaceUnderEveryLayout)
{
    const std::pair<const char*, const std::map<unsigned, char>*> layouts[] = {
        {"US", &UsLayout}, {"German", &GermanLayout}, {"French", &FrenchLayout}};
    for (const auto& [name, table] : layouts) {
        for (const lumvexor::KeyBinding& binding : lumvexor::KeypadMap) {
            ScriptedSystem system;
            system.useLayout(2, *table);
            system.holdKeyAt(static_cast<unsigned>(binding.scanCode));
            ScanCodeKeys keys;
            EXPECT_EQ(downAfterPoll(keys, system), std::set<int>{binding.scanCode})
                << name << " layout, keypad key " << int{binding.key} << ", scan code " << binding.scanCode;
        }
    }
}

TEST(Win32Keys, LeftAndRightKeysOfOneKindAreToldApart)
{
    ScriptedSystem system;
    system.holdKeyAt(0x36);
    ScanCodeKeys keys;
    EXPECT_EQ(downAfterPoll(keys, system), std::set<int>{0x36});
}

TEST(Win32Keys, NoKeyCountsWhileAnotherWindowIsInFrontAndAHeldOneCountsOnTheReturn)
{
    ScriptedSystem system;
    system.holdKeyAt(0x2F); // V, held throughout
    ScanCodeKeys keys;
    system.inFront = false;
    EXPECT_FALSE(toolkit::win32::pollScanCodes(keys, system));
    EXPECT_FALSE(toolkit::win32::isScanCodeDown(keys, system, 0x2F));
    EXPECT_EQ(system.keyQuestions, 0) << "the system's keys were read for another window's poll";

    system.inFront = true;
    EXPECT_TRUE(toolkit::win32::pollScanCodes(keys, system));
    EXPECT_TRUE(toolkit::win32::isScanCodeDown(keys, system, 0x2F)) << "at the first poll back in front";

    system.inFront = false;
    EXPECT_EQ(downAfterPoll(keys, system), std::set<int>{}) << "still held, but another window is in front";
}

TEST(Win32Keys, AKeyIsReadOncePerPollAndAfreshAtTheNext)
{
    ScriptedSystem system;
    ScanCodeKeys keys;
    toolkit::win32::pollScanCodes(keys, system);
    EXPECT_FALSE(toolkit::win32::isScanCodeDown(keys, system, 0x13));
    system.holdKeyAt(0x13); // R goes down within the instruction's poll
    EXPECT_FALSE(toolkit::win32::isScanCodeDown(keys, system, 0x13)) << "one poll, one answer";
    EXPECT_EQ(system.keyQuestions, 1);

    toolkit::win32::pollScanCodes(keys, system);
    EXPECT_TRUE(toolkit::win32::isScanCodeDown(keys, system, 0x13)) << "the next poll sees it";
    EXPECT_EQ(system.keyQuestions, 2);
    EXPECT_FALSE(toolkit::win32::isScanCodeDown(keys, system, 0x59)) << "a place with no key";
    EXPECT_EQ(system.keyQuestions, 2) << "a place with no key is never asked for";
}

TEST(Win32Keys, TheLayoutIsAskedOncePerLayoutAndAgainWhenItChanges)
{
    ScriptedSystem system;
    ScanCodeKeys keys;
    for (int poll = 0; poll < 3; ++poll) {
        toolkit::win32::pollScanCodes(keys, system);
    }
    EXPECT_EQ(system.layoutQuestions, 256) << "each scan code once";

    // The user switches to German while the emulator runs: the key at Z's place is
    // now Y, and still keypad key D's second key.
    system.useLayout(7, GermanLayout);
    system.holdKeyAt(0x2C);
    EXPECT_EQ(downAfterPoll(keys, system), std::set<int>{0x2C});
    EXPECT_EQ(system.layoutQuestions, 512);
}

} // namespace
