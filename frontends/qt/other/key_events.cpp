// The keys on any other platform: the key events of the main window, handled between
// slices, tell which keys are held.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>

#include "frontends/qt/other/other.h"
#include "frontends/qt/qt_services.h"

namespace toolkit::qt {

namespace {

using keys::KeySnapshot;
using keys::ScanCodes;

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

} // namespace

class OtherWindowSystem::KeyWatcher final : public QObject {
public:
    explicit KeyWatcher(KeySnapshot& held) : held(held) {}
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    KeySnapshot& held;
};

bool OtherWindowSystem::KeyWatcher::eventFilter(QObject* receiver, QEvent* event)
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
        if (!down || mainWindowActive()) {
            held[static_cast<std::size_t>(scanCode)] = down;
        }
        break;
    }
    // A key that is let go while the main window is in the background never reaches
    // it: once the window stops being the active one, every key counts as up.
    case QEvent::WindowDeactivate:
        if (receiver == mainWindow()) {
            held.fill(false);
        }
        break;
    case QEvent::ApplicationStateChange:
        if (static_cast<const QApplicationStateChangeEvent&>(*event).applicationState() !=
            Qt::ApplicationActive) {
            held.fill(false);
        }
        break;
    default:
        break;
    }
    return false; // the keys still reach the window and its menu bar
}

OtherWindowSystem::OtherWindowSystem() = default;

OtherWindowSystem::~OtherWindowSystem()
{
    releaseKeyboard();
}

void OtherWindowSystem::startKeyboard()
{
    held_.fill(false);
    if (QCoreApplication* application = QCoreApplication::instance(); application && !watcher_) {
        watcher_ = std::make_unique<KeyWatcher>(held_);
        application->installEventFilter(watcher_.get());
    }
}

bool OtherWindowSystem::readKeys(KeySnapshot& snapshot)
{
    if (!mainWindowActive()) {
        held_.fill(false);
        snapshot.fill(false);
        return false;
    }
    snapshot = held_;
    return true;
}

void OtherWindowSystem::releaseKeyboard()
{
    if (watcher_) {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeEventFilter(watcher_.get());
        }
        watcher_.reset();
    }
    held_.fill(false);
}

} // namespace toolkit::qt
