// The keyboard: the snapshot of all keys, by scan code, that the machine reads. The
// shell starts it (desktop_services.h), the machine polls it (machine_services.h):
// one unit, over one snapshot. A poll reads the keys where the window system tells
// of them: x11/keyboard.cpp asks the X server at that moment, wayland/keyboard.cpp
// takes in what the compositor has sent so far, and other/key_events.cpp keeps the
// key events that reached the main window between slices.
#include "core/machine_services.h"
#include "frontends/common/focused_keys.h"
#include "frontends/qt/qt_services.h"
#include "frontends/qt/window_system.h"
#include "shell/desktop_services.h"

namespace {

toolkit::keys::KeySnapshot snapshot{};

} // namespace

namespace toolkit {

void startKeyboard()
{
    snapshot.fill(false);
    qt::windowSystem().startKeyboard();
}

bool pollKeyboard()
{
    return qt::windowSystem().readKeys(snapshot);
}

bool isScanCodeDown(int scanCode)
{
    return scanCode >= 0 && scanCode < keys::ScanCodes && snapshot[static_cast<std::size_t>(scanCode)];
}

namespace qt {

void releaseKeyboard()
{
    windowSystem().releaseKeyboard();
    snapshot.fill(false);
}

} // namespace qt

} // namespace toolkit
