// The keypad: its map, the scan order and the three key instructions.
#include <gtest/gtest.h>

#include "core/keypad.h"
#include "tests/core/test_machine.h"

namespace lumvexor::test {
namespace {

// Scan codes (set 1, as the Linux input layer numbers them).
constexpr int KeyV = 47, Key3 = 4, KeyZ = 44, KeyY = 21, KeyN = 49, Key7 = 8;

// Releases every key before holding the listed scan codes, so keys held by an earlier call are
// gone; an empty list leaves no key held.
void holdOnly(std::initializer_list<int> scanCodes)
{
    scripted::releaseAllKeys();
    for (int code : scanCodes) scripted::holdScanCode(code, true);
}

// Runs FX0A (X = 5) for one step with the keys held; the value stored, or -1 if it waited.
int waitForKeyWith(std::initializer_list<int> scanCodes)
{
    // Each call builds a fresh machine, whose constructor resets the scripted toolkit.
    TestMachine t;
    t.loadProgram({0xF50A});
    // 0xEE marks V5, so a wait can be told apart from a stored key: if FX0A waited, V5 must still
    // hold it.
    t.state.V[5] = 0xEE;
    holdOnly(scanCodes);
    t.step();
    // FX0A that finds no key leaves PC at 0x200, so the same instruction runs again on the next
    // step; reading a key advances PC to 0x202.
    if (t.state.PC == 0x200) {
        EXPECT_EQ(t.state.V[5], 0xEE);
        return -1;
    }
    EXPECT_EQ(t.state.PC, 0x202);
    return t.state.V[5];
}

TEST(Keypad, EachKeyIsReadByItsScanCode)
{
    // The row index is the keypad key, 0 to 16, and each row lists up to two scan codes, with 0
    // marking an empty slot. Key 13 has two codes, KeyY (21) and KeyZ (44), and key 16 is Key7
    // (8).
    const int scanCodes[17][2] = {{47, 0}, {4, 0},  {5, 0},  {6, 0},  {18, 0}, {19, 0},
                                  {20, 0}, {32, 0}, {33, 0}, {34, 0}, {46, 0}, {48, 0},
                                  {7, 0},  {21, 44}, {35, 0}, {49, 0}, {8, 0}};
    for (int key = 0; key <= 16; ++key) {
        for (int code : scanCodes[key]) {
            if (code == 0) continue;
            SCOPED_TRACE(testing::Message() << "key " << key << " scan code " << code);
            // Each code is checked three ways: FX0A stores the key, scanKeypad returns it, and
            // isKeypadKeyDown reports only that key down.
            EXPECT_EQ(waitForKeyWith({code}), key);
            holdOnly({code});
            EXPECT_EQ(scanKeypad(), key);
            for (int other = 0; other <= 16; ++other) {
                EXPECT_EQ(isKeypadKeyDown(other), other == key ? 1 : 0) << "key " << other;
            }
        }
    }
}

TEST(Keypad, LowestKeyWinsAndSixteenComesLast)
{
    // With {KeyN, Key7}, 15 wins over 16 because the lowest key number is taken. With {Key7, KeyZ,
    // Key3}, 1 wins. Codes 1, 2, 9, 57 and 200 map to no key, so FX0A waits.
    const struct {
        std::initializer_list<int> held;
        int stored;
    } cases[] = {
        {{}, -1},                  // nothing held: FX0A waits
        {{KeyV, KeyN}, 0},
        {{KeyN, Key7}, 15},
        {{Key7}, 16},
        {{KeyZ}, 13},
        {{KeyY, KeyZ}, 13},
        {{Key7, KeyZ, Key3}, 1},
        {{1, 2, 9, 57, 200}, -1}, // keys outside the map
    };
    for (const auto& c : cases) {
        EXPECT_EQ(waitForKeyWith(c.held), c.stored);
    }
}

TEST(Keypad, KeyInstructionsSkipOnTheKeysState)
{
    // {V[X], keys held, EX9E skips}
    const struct {
        // Values 17, 255 and 100 name no key, so EX9E never skips on them even with Key7 held.
        int value;
        std::initializer_list<int> held;
        bool down;
    } cases[] = {
        {16, {Key7}, true}, {13, {KeyZ}, true}, {13, {KeyY}, true}, {0, {KeyV}, true},
        {0, {KeyN}, false}, {15, {}, false},    {17, {Key7, KeyV}, false}, {255, {Key7, KeyN}, false},
        {100, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "V[X] " << c.value);
        for (std::uint16_t opcode : {0xE39E, 0xE3A1}) {
            TestMachine t;
            t.loadProgram({opcode});
            t.state.V[3] = static_cast<std::uint8_t>(c.value);
            holdOnly(c.held);
            t.step();
            // EXA1 skips exactly when EX9E does not, and a skip moves PC from 0x200 to 0x204.
            const bool skips = opcode == 0xE39E ? c.down : !c.down;
            EXPECT_EQ(t.state.PC, skips ? 0x204 : 0x202) << std::hex << opcode;
            EXPECT_EQ(scripted::keyboardPolls(), 1) << "one poll per key instruction";
        }
    }
}

TEST(Keypad, WaitingRepeatsTheInstructionAndAHeldKeyCountsTwice)
{
    TestMachine t;
    // F10A sits at 0x200 and F20A at 0x202, and 1204 at 0x204 jumps to itself.
    t.loadProgram({0xF10A, 0xF20A, 0x1204});
    t.step(5);
    EXPECT_EQ(t.state.PC, 0x200) << "waits while no key is down";
    EXPECT_EQ(scripted::keyboardPolls(), 5);
    scripted::holdScanCode(KeyN, true);
    // KeyN stays held across both steps, so F20A stores it at once rather than waiting for a
    // release and a new press.
    t.step(2);
    EXPECT_EQ(t.state.V[1], 15);
    EXPECT_EQ(t.state.V[2], 15) << "no wait for a release";
    EXPECT_EQ(t.state.PC, 0x204);
}

TEST(Keypad, NoKeyIsSeenWhileTheWindowIsInTheBackground)
{
    TestMachine t;
    // The instructions land at 0x200, 0x202, 0x204 and 0x206, so a skip from EXA1 at 0x206 ends at
    // 0x20A.
    t.loadProgram({0xF10A, 0xE19E, 0x0000, 0xE1A1});
    scripted::holdScanCode(KeyV, true);
    scripted::setWindowActive(false);
    // With the window inactive, KeyV is held but not seen, so FX0A repeats on all three steps.
    t.step(3);
    EXPECT_EQ(t.state.PC, 0x200) << "FX0A keeps waiting";
    EXPECT_EQ(isKeypadKeyDown(0), 0);
    scripted::setWindowActive(true);
    t.step();
    EXPECT_EQ(t.state.V[1], 0);
    scripted::setWindowActive(false);
    t.step(); // EX9E never skips
    EXPECT_EQ(t.state.PC, 0x204);
    t.step(2); // 0000, then EXA1 always skips
    EXPECT_EQ(t.state.PC, 0x20A);
}

} // namespace
} // namespace lumvexor::test
