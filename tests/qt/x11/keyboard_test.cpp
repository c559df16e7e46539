// The keyboard on X11: a poll is the X server's answer at that moment. Keys go down
// and up through the X server's test extension, by X key code, as a physical keyboard
// sends them, and no event of Qt's is handled between a key and the poll that must
// see it.
#include <QApplication>
#include <QMainWindow>
#include <QWidget>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/keypad.h"
#include "core/machine_services.h"
#include "tests/qt/qt_inspect.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/virtual_x_server.h"

namespace {

// A virtual X server of the test program's own, without a window manager: Qt then
// gives the input focus itself when a window is activated, once it is mapped.
class OwnXServer : public ::testing::Environment {
public:
    void SetUp() override
    {
        try {
            server_.emplace(1024, 768);
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
        ::setenv("DISPLAY", server_->display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("WAYLAND_DISPLAY");
    }

    void TearDown() override { server_.reset(); }

private:
    std::optional<lumvexor::test::VirtualXServer> server_;
};

const auto* const xServer = ::testing::AddGlobalTestEnvironment(new OwnXServer);

// A keyboard of the test's own on the X server: a connection that sends key presses
// and releases through the test extension.
class TestKeyboard {
public:
    TestKeyboard() : connection(xcb_connect(nullptr, nullptr)) {}
    ~TestKeyboard()
    {
        for (int scanCode : down) {
            send(XCB_KEY_RELEASE, scanCode);
        }
        xcb_disconnect(connection);
    }
    bool connected() const { return xcb_connection_has_error(connection) == 0; }

    void press(int scanCode)
    {
        send(XCB_KEY_PRESS, scanCode);
        down.push_back(scanCode);
    }
    void release(int scanCode)
    {
        send(XCB_KEY_RELEASE, scanCode);
        std::erase(down, scanCode);
    }

private:
    // Returns once the server has handled the key: a round trip after it.
    void send(std::uint8_t type, int scanCode)
    {
        const auto keyCode = static_cast<std::uint8_t>(scanCode + 8);
        xcb_test_fake_input(connection, type, keyCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    xcb_connection_t* connection;
    std::vector<int> down;
};

std::vector<int> keysDown()
{
    std::vector<int> result;
    for (int scanCode = 0; scanCode < 256; ++scanCode) {
        if (toolkit::isScanCodeDown(scanCode)) {
            result.push_back(scanCode);
        }
    }
    return result;
}

constexpr int D = 32;
constexpr int V = 47;

class X11Keyboard : public qt_test::QtToolkitTest {
protected:
    void SetUp() override
    {
        qt_test::QtToolkitTest::SetUp();
        ASSERT_TRUE(keyboard.connected()) << "no connection to the virtual X server";
    }
    TestKeyboard keyboard;
};

TEST_F(X11Keyboard, APollSeesEveryKeypadKeyTheMomentItGoesDownAndUp)
{
    for (const lumvexor::KeyBinding& binding : lumvexor::KeypadMap) {
        SCOPED_TRACE("scan code " + std::to_string(binding.scanCode));
        keyboard.press(binding.scanCode);
        ASSERT_TRUE(toolkit::pollKeyboard());
        EXPECT_EQ(keysDown(), std::vector<int>{binding.scanCode});
        keyboard.release(binding.scanCode);
        ASSERT_TRUE(toolkit::pollKeyboard());
        EXPECT_EQ(keysDown(), std::vector<int>{});
    }
}

TEST_F(X11Keyboard, KeysAreReadFromTheLastPoll)
{
    keyboard.press(V);
    keyboard.press(D);
    ASSERT_TRUE(toolkit::pollKeyboard());
    keyboard.release(D);
    EXPECT_EQ(keysDown(), (std::vector<int>{D, V})) << "until the next poll";
    ASSERT_TRUE(toolkit::pollKeyboard());
    EXPECT_EQ(keysDown(), std::vector<int>{V});
}

TEST_F(X11Keyboard, AKeyHeldWhenTheWindowComesBackToTheFrontCountsAtOnce)
{
    QWidget other;
    other.show();
    ASSERT_TRUE(qt_test::activate(other));
    keyboard.press(D);
    EXPECT_FALSE(toolkit::pollKeyboard()) << "another window is in front";
    EXPECT_EQ(keysDown(), std::vector<int>{});

    ASSERT_TRUE(qt_test::activate(*toolkit::qt_inspect::mainWindow()));
    ASSERT_TRUE(toolkit::pollKeyboard());
    EXPECT_EQ(keysDown(), std::vector<int>{D}) << "held since before the window came back, with no new press";
}

} // namespace
