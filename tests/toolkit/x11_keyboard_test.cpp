// The keyboard on X11: a poll is the X server's answer at that moment. Keys go down
// and up through the X server's test extension, by X key code, as a physical keyboard
// sends them, and no event of Qt's is handled between a key and the poll that must
// see it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QWidget>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/keypad.h"
#include "qt_test_support.h"
#include "tests/toolkit/qt_inspect.h"
#include "toolkit/machine_services.h"

namespace {

// A virtual X server of the test program's own, without a window manager: Qt then
// gives the input focus itself when a window is activated, once it is mapped.
class VirtualXServer : public ::testing::Environment {
public:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        server = ::fork();
        if (server == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            // No reset when the last program leaves: the next test's would find it gone.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char buffer[16];
        while (number.find('\n') == std::string::npos && ::poll(&ready, 1, 15000) > 0) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start (scripts/setup installs it)";
        const std::string display = ":" + number.substr(0, number.find('\n'));
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("WAYLAND_DISPLAY");
    }

    void TearDown() override
    {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
    }

private:
    pid_t server = -1;
};

const auto* const xServer = ::testing::AddGlobalTestEnvironment(new VirtualXServer);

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
