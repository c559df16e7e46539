// The keyboard: the snapshot of all keys, by scan code, that the machine reads. The
// shell starts it (desktop_services.h), the machine polls it (machine_services.h):
// one unit, as both work on the same watcher and connections.
//
// On X11 a poll asks the X server for the state of the whole keyboard at that moment
// (the core protocol's QueryKeymap), so a key counts from the instant it goes down,
// also in the middle of a slice, and a key already held when the window comes back
// to the front counts at once. On Wayland, where no program may ask that, the
// compositor's own account of the keyboard gives the same (wayland_keyboard.cpp).
// Elsewhere the key events of the main window, handled between slices, tell which
// keys are held.
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <cstdlib>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include "toolkit/desktop_services.h"
#include "toolkit/machine_services.h"
#include "toolkit/common/focused_keys.h"
#include "toolkit/qt/qt_services.h"
#include "toolkit/qt/wayland_keyboard.h"

namespace {

using toolkit::keys::KeySnapshot;
using toolkit::keys::ScanCodes;

// On X11 and Wayland the native code of a key is the X key code, the Linux input key
// code plus 8, and the Linux key codes are the set-1 scan codes; on Windows it is
// the scan code itself.
#ifdef _WIN32
constexpr quint32 NativeOffset = 0;
#else
constexpr quint32 NativeOffset = 8;
#endif

// The PC keyboard scan code (set 1) of a key event, or -1.
int scanCodeOf(const QKeyEvent& key)
{
    const quint32 native = key.nativeScanCode();
    const quint32 scanCode = native >= NativeOffset ? native - NativeOffset : ScanCodes;
    return scanCode < ScanCodes ? static_cast<int>(scanCode) : -1;
}

class KeyWatcher final : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override;
};

struct Keyboard {
    KeySnapshot held{}; // from the key events
    KeySnapshot snapshot{};
    std::unique_ptr<KeyWatcher> watcher;
#if QT_CONFIG(xcb)
    xcb_connection_t* x11 = nullptr; // the X server's connection, when Qt runs on X11
#endif
};
Keyboard keyboard;

// A key that is let go while the main window is in the background never reaches
// it: once the window stops being the active one, every key counts as up.
void forgetHeldKeys()
{
    keyboard.held.fill(false);
}

bool KeyWatcher::eventFilter(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const int scanCode = scanCodeOf(key);
        // The system repeats a held key as release and press pairs: the key stays held.
        if (key.isAutoRepeat() || scanCode < 0) {
            break;
        }
        const bool down = event->type() == QEvent::KeyPress;
        if (!down || toolkit::qt::mainWindowActive()) {
            keyboard.held[static_cast<std::size_t>(scanCode)] = down;
        }
        break;
    }
    case QEvent::WindowDeactivate:
        if (receiver == toolkit::qt::mainWindow()) {
            forgetHeldKeys();
        }
        break;
    case QEvent::ApplicationStateChange:
        if (static_cast<const QApplicationStateChangeEvent&>(*event).applicationState() !=
            Qt::ApplicationActive) {
            forgetHeldKeys();
        }
        break;
    default:
        break;
    }
    return false; // the keys still reach the window and its menu bar
}

#if QT_CONFIG(xcb)
xcb_connection_t* x11Connection()
{
    const auto* application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return application ? application->connection() : nullptr;
}

// One round trip to the X server: a bit for each of the 256 X key codes, set while
// that key is down.
bool queryX11Keymap(xcb_connection_t* connection, KeySnapshot& snapshot)
{
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (reply == nullptr) {
        return false;
    }
    for (int scanCode = 0; scanCode < ScanCodes; ++scanCode) {
        const unsigned keyCode = static_cast<unsigned>(scanCode) + NativeOffset;
        snapshot[static_cast<std::size_t>(scanCode)] =
            keyCode < 256 && (reply->keys[keyCode / 8] & (1u << (keyCode % 8))) != 0;
    }
    std::free(reply);
    return true;
}
#endif

} // namespace

namespace toolkit {

void startKeyboard()
{
    keyboard.held.fill(false);
    keyboard.snapshot.fill(false);
    if (QCoreApplication* application = QCoreApplication::instance(); application && !keyboard.watcher) {
        keyboard.watcher = std::make_unique<KeyWatcher>();
        application->installEventFilter(keyboard.watcher.get());
    }
#if QT_CONFIG(xcb)
    keyboard.x11 = x11Connection();
    if (keyboard.x11 != nullptr) {
        return;
    }
#endif
    qt::startWaylandKeyboard();
}

bool pollKeyboard()
{
    // The compositor tells which surface has the keyboard, the main window's or another.
    if (qt::waylandKeyboardStarted()) {
        return qt::pollWaylandKeyboard(keyboard.snapshot);
    }
    if (!qt::mainWindowActive()) {
        forgetHeldKeys();
        keyboard.snapshot.fill(false);
        return false;
    }
#if QT_CONFIG(xcb)
    if (keyboard.x11 != nullptr) {
        if (!queryX11Keymap(keyboard.x11, keyboard.snapshot)) {
            keyboard.snapshot.fill(false);
            return false;
        }
        return true;
    }
#endif
    keyboard.snapshot = keyboard.held;
    return true;
}

bool isScanCodeDown(int scanCode)
{
    return scanCode >= 0 && scanCode < ScanCodes && keyboard.snapshot[static_cast<std::size_t>(scanCode)];
}

namespace qt {

void releaseKeyboard()
{
    if (keyboard.watcher) {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeEventFilter(keyboard.watcher.get());
        }
    }
    releaseWaylandKeyboard();
    keyboard = Keyboard{};
}

} // namespace qt

} // namespace toolkit
