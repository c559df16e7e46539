/*
 * Starts the toolkit before each test in the same order as the emulator's start-up, shuts every
 * service down afterwards, and acts on windows and dialogs by running Qt's event loop. Call
 * onModalDialog before the call that opens the dialog: its zero-delay timer fires only once that
 * dialog's own event loop is running.
 */
#include "qt_test_support.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <chrono>

#include "shell/desktop_services.h"
#include "shell/shell.h"
#include "tests/qt/qt_inspect.h"

namespace qt_test {

void QtToolkitTest::SetUp()
{
    // startServices returns an empty string on success; otherwise its message shows in the failed
    // assertion.
    ASSERT_EQ(toolkit::startServices(), "");
    toolkit::startScreen();
    toolkit::startKeyboard();
    ASSERT_TRUE(toolkit::openMainWindow(Title, ClientWidth, ClientHeight, 100, 100));
    ASSERT_TRUE(toolkit::createMenuBar());
    toolkit::fillMenuBar(lumvexor::MenuBar);
    toolkit::openScreen(ClientWidth, ClientHeight);
    toolkit::setFrameRate(30);
    ASSERT_TRUE(activate(*toolkit::qt_inspect::mainWindow()));
}

void QtToolkitTest::TearDown()
{
    toolkit::shutDownServices();
}

bool activate(QWidget& window)
{
    // At once offscreen; on a real display only once the window is mapped, so the
    // request is repeated for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Each pass handles events for at most 10 ms, and the activation request is renewed on every
    // tenth pass.
    for (int pass = 0; !window.isActiveWindow() && std::chrono::steady_clock::now() < deadline; ++pass) {
        if (pass % 10 == 0) {
            window.activateWindow();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return window.isActiveWindow();
}

void onModalDialog(std::function<void(QWidget&)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        // This is null if the timer fires while no dialog is modal, for example when the opening
        // call never showed one.
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            ADD_FAILURE() << "no modal dialog is shown";
            return;
        }
        act(*dialog);
    });
}

} // namespace qt_test
