#pragma once

// The window system the desktop runs on, asked once, in window_system.cpp alone:
// before Qt starts, from the environment, which ones Qt may try; once it has started,
// which one it took. From then on the keyboard and the flip talk to the one object
// chosen, whose variants live each in a folder of its own:
//   x11/      the X server: a poll asks it for the keyboard, Present tells of retraces
//   wayland/  the compositor: a keyboard of our own, frame callbacks, a surface of
//             our own for the picture, decorations
//   other/    any other platform (offscreen, which the tests use; minimal, vnc):
//             Qt's key events, and no retraces, the clock alone keeps the pace
// The choice is made at run time, as one program runs on both, so no link seam can
// make it: an interface names the operations once, and each variant is one class.

#include <memory>
#include <string>

#include "frontends/common/focused_keys.h"
#include "frontends/common/frame_pace.h"

class QImage;
class QRegion;
class QWidget;

namespace toolkit::qt {

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The keyboard, from startKeyboard to the exit path. A read fills the snapshot
    // with the keys held at this moment; false, every key up, while the main window
    // does not have the keyboard.
    virtual void startKeyboard() = 0;
    virtual bool readKeys(keys::KeySnapshot& snapshot) = 0;
    virtual void releaseKeyboard() = 0;

    // The retraces of the display under the main window, shown, from the screen's
    // opening to its release.
    virtual void openRetraces(QWidget& mainWindow) = 0;
    virtual void closeRetraces() = 0;
    // Waits for a retrace; false at the deadline, or where none can come.
    virtual bool waitForRetrace(pacing::Clock::time_point deadline) = 0;
    // Before the picture is painted: false where it must wait for a later flip.
    virtual bool beforePicture() = 0;
    // Puts the changes of `shown`, the screen's picture at its size, on the window
    // itself; false where Qt's backing store takes them, as it does but on Wayland.
    virtual bool putPicture(const QWidget&, const QImage&, const QRegion&) { return false; }
    // Once it is painted.
    virtual void afterPicture() = 0;
};

// Before Qt starts -----------------------------------------------------------------

struct DisplayEnvironment {
    const char* platform = nullptr;       // QT_QPA_PLATFORM; null when unset
    const char* display = nullptr;        // DISPLAY
    const char* waylandDisplay = nullptr; // WAYLAND_DISPLAY
};

DisplayEnvironment displayEnvironment();

// Why no window can be opened, when no display is named for the window system that
// would be tried; empty where one may be. Qt ends the process when its platform
// plugin cannot start, so the plain cases are caught first.
std::string missingDisplay(const DisplayEnvironment& environment);
// The line for a window system that was named but did not start.
std::string failedDisplay(const DisplayEnvironment& environment);

// What the window systems that Qt may try need to know before it starts.
void prepareWindowSystems(const DisplayEnvironment& environment);

// Once Qt has started ----------------------------------------------------------------

// Asks Qt which window system it runs on, once, and opens that one's variant.
void chooseWindowSystem();
// The one chosen; before it is chosen and after the exit path, the one for other
// platforms, which reads no key without Qt's key events and waits for no retrace.
WindowSystem& windowSystem();
// The exit path, before Qt goes: releases everything of the one chosen.
void releaseWindowSystem();

} // namespace toolkit::qt
