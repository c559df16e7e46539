// Keys: a program that waits for a key and writes down each one it gets, pressed on
// the keyboard by physical position while the window is in front, and while another
// window is; a key held across the window's return to the front, and one held
// while the window goes to the back.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/machine_state.h"
#include "tests/e2e/emulator.h"
#include "tests/e2e/picture.h"
#include "tests/support/test_roms.h"

namespace e2e {
namespace {

// The line the program writes: the small font's glyphs, 6 pixels apart, at y = 2;
// past the right edge it goes on from the left, over what is there.
Cells writtenLine(const std::vector<int>& keys)
{
    Cells cells = emptyCells(64, 32);
    int x = 1;
    auto glyph = [&](int digit) {
        for (int row = 0; row < 5; ++row) {
            const std::uint8_t bits = lumvexor::SmallFont[static_cast<std::size_t>(5 * digit + row)];
            for (int column = 0; column < 4; ++column) {
                const int at = (x + column) % 64; // a long line wraps, and draws by XOR
                if (bits & (0x80 >> column)) {
                    cells.set(at, 2 + row, !cells.at(at, 2 + row));
                }
            }
        }
    };
    for (int key : keys) {
        if (key == 16) {
            glyph(1);
            x += 5;
            glyph(0);
        } else {
            glyph(key);
        }
        x += 6;
    }
    return cells;
}

class Keys : public Scenario {};

// The emulator, in front, running the key writer, which waits for its first key.
void startKeyWriter(Emulator& emulator, const std::filesystem::path& cwd)
{
    writeBytes(cwd / "keys.ch8", lumvexor::test::keyWriter());
    ASSERT_TRUE(emulator.waitForMainWindow());
    ASSERT_TRUE(emulator.openRom(cwd / "keys.ch8"));
    ASSERT_TRUE(emulator.activate());
    ASSERT_EQ(waitForPicture(emulator, "waiting", writtenLine({})), "");
    sleepFor(Seconds(0.4)); // the reset pause is over, the program waits for a key
}

TEST_F(Keys, PressedKeysReachTheProgramOnlyWhileTheWindowIsInFront)
{
    Emulator& emulator = startEmulator();
    ASSERT_NO_FATAL_FAILURE(startKeyWriter(emulator, cwd()));

    // Keyboard key, keypad value: V 0, 3 1, Z and Y D, N F, 7 16.
    const std::vector<std::pair<std::string, int>> presses = {{"v", 0},   {"3", 1},   {"z", 0xD},
                                                              {"y", 0xD}, {"n", 0xF}, {"7", 16}};
    std::vector<int> written;
    for (const auto& [key, value] : presses) {
        desktop().tapKey(key);
        written.push_back(value);
        EXPECT_EQ(waitForPicture(emulator, "key-" + key, writtenLine(written)), "") << "after key " << key;
    }

    // Held for a second, past the keyboard's repeat delay: still one key press.
    desktop().tapKey("b", Seconds(1.2));
    written.push_back(0xB);
    EXPECT_EQ(waitForPicture(emulator, "b-held", writtenLine(written)), "") << "B held for 1.2 s";

    // Another window in front: its keys are not the emulator's.
    Process front = desktop().startOtherWindow("Another window", folder());
    const Window other = desktop().waitForWindow("^Another window$", Seconds(5)).value_or(0);
    ASSERT_NE(other, 0u) << "no other window";
    ASSERT_TRUE(desktop().activate(other)) << "the other window could not be brought to the front";
    desktop().tapKey("n");
    desktop().tapKey("3");
    sleepFor(Seconds(0.5));
    EXPECT_EQ(waitForPicture(emulator, "keys-elsewhere", writtenLine(written), Seconds(0.3)), "")
        << "keys typed into another window reached the emulator";

    // A key held down while another window is in front is not seen; when the
    // emulator comes back to the front with it still held, a poll reads the keys
    // held at that moment, so the waiting FX0A takes it at once, with no new press.
    desktop().keyDown("v");
    sleepFor(Seconds(0.5));
    EXPECT_EQ(waitForPicture(emulator, "v-held-elsewhere", writtenLine(written), Seconds(0.3)), "")
        << "V, held in another window, reached the emulator";
    ASSERT_TRUE(emulator.activate());
    written.push_back(0);
    EXPECT_EQ(waitForPicture(emulator, "v-held-on-return", writtenLine(written), Seconds(1)), "")
        << "V, held when the window came back to the front, was not taken at once";

    // Still held, V goes up for the emulator as another window takes the front: the
    // program's wait for its release ends, and FX0A takes it again on the return.
    ASSERT_TRUE(desktop().activate(other));
    sleepFor(Seconds(0.3));
    ASSERT_TRUE(emulator.activate());
    written.push_back(0);
    EXPECT_EQ(waitForPicture(emulator, "v-up-while-away", writtenLine(written), Seconds(1)), "")
        << "V did not read up while another window was in front";
    desktop().keyUp("v");

    // A key let go while another window is in front is not held any more when the
    // emulator comes back.
    if (!desktop().tellsKeysLetGoElsewhere()) {
        std::printf("[ note     ] %s does not tell of keys let go while another window is in front\n",
                    desktop().description().c_str());
        front.stop();
        return;
    }
    desktop().tapKey("c");
    written.push_back(0xA);
    EXPECT_EQ(waitForPicture(emulator, "c", writtenLine(written)), "");
    desktop().keyDown("v");
    written.push_back(0);
    EXPECT_EQ(waitForPicture(emulator, "v-held", writtenLine(written), Seconds(2)), "");
    ASSERT_TRUE(desktop().activate(other));
    desktop().keyUp("v");
    ASSERT_TRUE(emulator.activate());
    sleepFor(Seconds(0.2));
    desktop().tapKey("3");
    written.push_back(1);
    EXPECT_EQ(waitForPicture(emulator, "back-in-front", writtenLine(written)), "")
        << "V, let go in another window, still counts as held";
    front.stop();
}

// The keys stay where they are on the keyboard under another layout: on a German
// keyboard Y and Z trade places, and the same two keys still give D.
class KeysUnderALayout : public Scenario {
protected:
    void TearDown() override
    {
        desktop().setKeyboardLayout("us"); // for the scenarios after this one
        Scenario::TearDown();
    }
};

TEST_F(KeysUnderALayout, GermanKeysByPlaceGiveTheSameKeypadKeys)
{
    if (!desktop().setKeyboardLayout("de")) {
        GTEST_SKIP() << desktop().description() << " sets no keyboard layout";
    }
    Emulator& emulator = startEmulator();
    ASSERT_NO_FATAL_FAILURE(startKeyWriter(emulator, cwd()));

    // Keys by their place on a US keyboard: "z" is the key that reads Y under the
    // German layout, "y" the one that reads Z.
    const std::vector<std::pair<std::string, int>> presses = {{"z", 0xD}, {"y", 0xD}, {"v", 0}, {"3", 1}, {"7", 16}};
    std::vector<int> written;
    for (const auto& [key, value] : presses) {
        desktop().tapKey(key);
        written.push_back(value);
        EXPECT_EQ(waitForPicture(emulator, "key-" + key, writtenLine(written)), "") << "after the key at " << key;
    }
}

} // namespace
} // namespace e2e
