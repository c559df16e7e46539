#pragma once

// The desktop on a Wayland compositor. The keyboard is read the way the compositor
// tells it to the window that has it (keyboard.cpp); the picture goes on a surface of
// our own (picture.cpp); its frame callbacks say when the compositor has taken the
// last picture (retraces.cpp); before Qt starts, whether it draws the windows'
// decorations itself (decorations.cpp).
//
// Qt 6.4 hands out its Wayland connection only through its private native interface,
// which ties the program to the Qt build it was compiled against: the Debian package
// depends on exactly that Qt (packaging/CMakeLists.txt). The keyboard, the picture's
// surface and the frame callbacks each come on an event queue of our own on that
// connection, so that Qt's event loop never takes their events.

#include <QMetaObject>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <wayland-client.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "frontends/qt/window_system.h"

class QImage;
class QWindow;

namespace toolkit::qt {

// Before the QApplication is made, where Qt may run on Wayland: Qt loads its hardware
// buffer integration (EGL, and through Mesa a graphics driver: on a machine without a
// graphics card LLVM's llvmpipe, some 50 MB resident) only to learn whether it may draw
// window decorations of its own, though a raster window never draws with it. Where the
// compositor draws the decorations itself (it offers xdg-decoration, as wlroots
// compositors and KWin do), Qt would not draw its own anyway: it is told so, and loads
// nothing of that. Where the compositor leaves decorations to the program (GNOME's), Qt
// draws them and the integration stays. Leaves QT_WAYLAND_DISABLE_WINDOWDECORATION
// alone where the user set it.
void leaveDecorationsToCompositor();

// A wl_keyboard of our own: the keys held when it enters the main window's surface,
// then each key as it goes down and up, until it leaves.
struct WaylandKeyboard {
    wl_display* display = nullptr; // Qt's; null until started
    wl_event_queue* queue = nullptr;
    wl_display* displayOnQueue = nullptr; // a wrapper: what it makes lands on our queue
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    std::uint32_t seatName = 0;
    wl_keyboard* keyboard = nullptr;
    keys::FocusedKeys keys;
    QMetaObject::Connection awake;
    QMetaObject::Connection aboutToBlock;
};

// The picture on a surface of its own over the drawing screen (picture.cpp), with
// buffers of our own that each take only the changes they have not had yet; made on
// our event queue.
struct WaylandPicture {
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    wl_surface* surface = nullptr; // null where the picture goes through Qt
    wl_subsurface* subsurface = nullptr;
    wl_surface* parent = nullptr; // the window's surface it was made for
    std::optional<QPoint> placed; // where it was put on the parent
    QSize size;
    void* pixels = nullptr; // every buffer's, mapped
    std::size_t bytes = 0;
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint8_t* pixels = nullptr;
        bool busy = false;  // the compositor holds it
        QRegion unwritten;  // where it does not hold the picture yet
    };
    std::array<Buffer, 3> buffers;
};

// Binds what the picture's surface needs; without any of it, none is made.
void openPicture(WaylandPicture& picture, wl_display* display, wl_event_queue* queue);
void closePicture(WaylandPicture& picture);
// The picture's surface over the window's surface `parent`, made anew when Qt made
// that anew; null where the picture goes through Qt.
wl_surface* followParent(WaylandPicture& picture, wl_surface* parent, const QWindow& window);
// Writes into a buffer the compositor does not hold what it lacks of `shown` (the
// screen's picture at its size), and shows it with `changes` damaged; false where
// the picture goes through Qt.
bool putPicture(WaylandPicture& picture, wl_surface* parentOnQueue, const QWidget& screen, const QImage& shown,
                const QRegion& changes);

// The frame callback of the surface that shows the picture: each picture asks for
// one, and it comes once the compositor has taken that picture.
struct WaylandFrames {
    QWindow* window = nullptr; // null until opened
    wl_event_queue* queue = nullptr;
    wl_surface* surface = nullptr; // Qt's, as last seen
    wl_surface* ours = nullptr;    // the same surface, its events on our queue
    wl_surface* shows = nullptr;   // the surface that shows the picture: the picture's, or ours
    wl_callback* frame = nullptr;  // asked for with the last picture, not yet come
    pacing::Clock::time_point asked;
    bool taken = false; // the compositor took the last picture
};

class WaylandWindowSystem final : public WindowSystem {
public:
    // Nothing where Qt gives no connection to its compositor.
    static std::unique_ptr<WaylandWindowSystem> open();
    ~WaylandWindowSystem() override
    {
        closeRetraces();
        releaseKeyboard();
    }
    WaylandWindowSystem(const WaylandWindowSystem&) = delete;
    WaylandWindowSystem& operator=(const WaylandWindowSystem&) = delete;

    void startKeyboard() override;
    // First takes in the keyboard events that have come so far, without waiting.
    bool readKeys(keys::KeySnapshot& snapshot) override;
    void releaseKeyboard() override;

    void openRetraces(QWidget& mainWindow) override;
    void closeRetraces() override;
    // Waits until the compositor has taken the last picture; false at the deadline,
    // and before the first picture.
    bool waitForRetrace(pacing::Clock::time_point deadline) override;
    // False while the compositor has not taken the last picture, which the new one
    // would replace before it was shown (the picture then waits for a later flip);
    // otherwise asks to be told when the compositor takes it.
    bool beforePicture() override;
    // On the picture's own surface, where there is one.
    bool putPicture(const QWidget& screen, const QImage& shown, const QRegion& changes) override;
    // Sends the picture to the compositor at once, so none waits in the process for
    // the next one to replace it.
    void afterPicture() override;

private:
    explicit WaylandWindowSystem(wl_display* display) : display_(display) {}

    wl_display* display_; // Qt's
    WaylandKeyboard keyboard_;
    WaylandFrames frames_;
    WaylandPicture picture_;
};

} // namespace toolkit::qt
