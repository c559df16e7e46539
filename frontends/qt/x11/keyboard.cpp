// The keyboard on X11: a poll asks the X server for the state of the whole keyboard
// at that moment (the core protocol's QueryKeymap), so a key counts from the instant
// it goes down, also in the middle of a slice, and a key already held when the window
// comes back to the front counts at once.
#include <QGuiApplication>

#include <cstdlib>

#include "frontends/qt/qt_services.h"
#include "frontends/qt/x11/x11.h"

namespace toolkit::qt {

namespace {

using keys::KeySnapshot;
using keys::ScanCodes;

// The X key code of a key is its Linux input key code plus 8, and the Linux key codes
// are the set-1 scan codes.
constexpr unsigned KeyCodeOffset = 8;

// One round trip to the X server: a bit for each of the 256 X key codes, set while
// that key is down.
bool queryKeymap(xcb_connection_t* connection, KeySnapshot& snapshot)
{
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (reply == nullptr) {
        return false;
    }
    for (int scanCode = 0; scanCode < ScanCodes; ++scanCode) {
        const unsigned keyCode = static_cast<unsigned>(scanCode) + KeyCodeOffset;
        snapshot[static_cast<std::size_t>(scanCode)] =
            keyCode < 256 && (reply->keys[keyCode / 8] & (1u << (keyCode % 8))) != 0;
    }
    std::free(reply);
    return true;
}

} // namespace

std::unique_ptr<X11WindowSystem> X11WindowSystem::open()
{
    const auto* application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = application != nullptr ? application->connection() : nullptr;
    return connection != nullptr ? std::unique_ptr<X11WindowSystem>(new X11WindowSystem(connection)) : nullptr;
}

// The X server keeps the keyboard's state: nothing to start or release.
void X11WindowSystem::startKeyboard() {}

void X11WindowSystem::releaseKeyboard() {}

bool X11WindowSystem::readKeys(KeySnapshot& snapshot)
{
    if (!mainWindowActive() || !queryKeymap(qt_, snapshot)) {
        snapshot.fill(false);
        return false;
    }
    return true;
}

} // namespace toolkit::qt
