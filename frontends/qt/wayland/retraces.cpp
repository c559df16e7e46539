// The retraces of a Wayland compositor for the main window: the compositor's frame
// callback says when it has taken the last picture and is ready for the next one.
// The callbacks come on an event queue of our own on Qt's connection, so Qt's event
// loop never takes them; each picture is sent to the compositor the moment it is
// made, so none waits in the process for the next one to replace it, and none is
// sent before the compositor took the one before.
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include "frontends/qt/readable.h"
#include "frontends/qt/wayland/wayland.h"

namespace toolkit::qt {

namespace {

constexpr auto ForgottenAfter = std::chrono::seconds(1);

void forgetSurface(WaylandFrames& frames)
{
    if (frames.frame != nullptr) {
        wl_callback_destroy(frames.frame);
        frames.frame = nullptr;
    }
    if (frames.ours != nullptr) {
        wl_proxy_wrapper_destroy(frames.ours);
        frames.ours = nullptr;
    }
    frames.surface = nullptr;
    frames.shows = nullptr;
    frames.taken = false;
}

// Qt makes the window's surface anew when the window is hidden and shown again; the
// picture's surface follows it.
void followSurface(WaylandFrames& frames, WaylandPicture& picture)
{
    auto* current = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", frames.window));
    if (current != frames.surface) {
        forgetSurface(frames);
        if (current != nullptr) {
            frames.surface = current;
            frames.ours = static_cast<wl_surface*>(wl_proxy_create_wrapper(current));
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(frames.ours), frames.queue);
        }
    }
    wl_surface* own = followParent(picture, current, *frames.window);
    wl_surface* shows = own != nullptr ? own : frames.ours;
    if (shows != frames.shows && frames.frame != nullptr) {
        wl_callback_destroy(frames.frame); // asked of a surface that shows no more
        frames.frame = nullptr;
    }
    frames.shows = shows;
}

// Reads what the compositor sent until the frame callback came or the deadline
// passed; Qt's own threads read on the same connection, as libwayland allows.
void readUntil(wl_display* display, WaylandFrames& frames, pacing::Clock::time_point deadline)
{
    while (frames.frame != nullptr) {
        while (wl_display_prepare_read_queue(display, frames.queue) != 0) {
            wl_display_dispatch_queue_pending(display, frames.queue);
        }
        if (frames.frame == nullptr) {
            wl_display_cancel_read(display);
            return;
        }
        wl_display_flush(display);
        if (!waitUntilReadable(wl_display_get_fd(display), deadline)) {
            wl_display_cancel_read(display);
            return;
        }
        if (wl_display_read_events(display) != 0) {
            return; // the connection failed
        }
        wl_display_dispatch_queue_pending(display, frames.queue);
    }
}

void done(void* data, wl_callback* callback, std::uint32_t)
{
    auto& frames = *static_cast<WaylandFrames*>(data);
    wl_callback_destroy(callback);
    frames.frame = nullptr;
    frames.taken = true;
}

const wl_callback_listener frameListener = {&done};

} // namespace

void WaylandWindowSystem::openRetraces(QWidget& mainWindow)
{
    closeRetraces();
    frames_.queue = wl_display_create_queue(display_);
    if (frames_.queue != nullptr) {
        frames_.window = mainWindow.windowHandle();
        openPicture(picture_, display_, frames_.queue);
    }
}

void WaylandWindowSystem::closeRetraces()
{
    forgetSurface(frames_);
    closePicture(picture_);
    if (frames_.queue != nullptr) {
        wl_event_queue_destroy(frames_.queue);
    }
    frames_ = WaylandFrames{};
}

bool WaylandWindowSystem::waitForRetrace(pacing::Clock::time_point deadline)
{
    if (frames_.window == nullptr) {
        return false;
    }
    followSurface(frames_, picture_);
    wl_display_dispatch_queue_pending(display_, frames_.queue);
    readUntil(display_, frames_, deadline);
    return frames_.taken;
}

bool WaylandWindowSystem::beforePicture()
{
    if (frames_.shows == nullptr) {
        return true; // no surface to be told of
    }
    if (frames_.frame != nullptr) {
        // A compositor may never answer for a window it hides; after a while the
        // emulator asks anew with the next picture.
        if (pacing::Clock::now() - frames_.asked < ForgottenAfter) {
            return false;
        }
        wl_callback_destroy(frames_.frame);
    }
    frames_.frame = wl_surface_frame(frames_.shows);
    wl_callback_add_listener(frames_.frame, &frameListener, &frames_);
    frames_.asked = pacing::Clock::now();
    frames_.taken = false;
    return true;
}

bool WaylandWindowSystem::putPicture(const QWidget& screen, const QImage& shown, const QRegion& changes)
{
    if (frames_.ours == nullptr) {
        return false;
    }
    wl_display_dispatch_queue_pending(display_, frames_.queue); // buffers let go of
    return toolkit::qt::putPicture(picture_, frames_.ours, screen, shown, changes);
}

void WaylandWindowSystem::afterPicture()
{
    wl_display_flush(display_);
}

} // namespace toolkit::qt
