#include "toolkit/qt/wayland_retraces.h"

#include <wayland-client.h>

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include "toolkit/qt/readable.h"

namespace toolkit::qt {

namespace {

constexpr auto ForgottenAfter = std::chrono::seconds(1);

} // namespace

struct WaylandRetraces::Connection {
    QWindow* window = nullptr;
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_surface* surface = nullptr; // Qt's, as last seen
    wl_surface* ours = nullptr;    // the same surface, its events on our queue
    wl_callback* frame = nullptr;  // asked for with the last picture, not yet come
    pacing::Clock::time_point asked;
    bool taken = false;            // the compositor took the last picture

    ~Connection()
    {
        forgetSurface();
        if (queue != nullptr) {
            wl_event_queue_destroy(queue);
        }
    }

    void forgetSurface()
    {
        if (frame != nullptr) {
            wl_callback_destroy(frame);
            frame = nullptr;
        }
        if (ours != nullptr) {
            wl_proxy_wrapper_destroy(ours);
            ours = nullptr;
        }
        surface = nullptr;
        taken = false;
    }

    // Qt makes the window's surface anew when the window is hidden and shown again.
    void followSurface()
    {
        auto* current = static_cast<wl_surface*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window));
        if (current == surface) {
            return;
        }
        forgetSurface();
        if (current != nullptr) {
            surface = current;
            ours = static_cast<wl_surface*>(wl_proxy_create_wrapper(current));
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(ours), queue);
        }
    }

    // Reads what the compositor sent until the frame callback came or the deadline
    // passed; Qt's own threads read on the same connection, as libwayland allows.
    void readUntil(pacing::Clock::time_point deadline)
    {
        while (frame != nullptr) {
            while (wl_display_prepare_read_queue(display, queue) != 0) {
                wl_display_dispatch_queue_pending(display, queue);
            }
            if (frame == nullptr) {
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
            wl_display_dispatch_queue_pending(display, queue);
        }
    }

    static void done(void* data, wl_callback* callback, std::uint32_t)
    {
        auto* connection = static_cast<Connection*>(data);
        wl_callback_destroy(callback);
        connection->frame = nullptr;
        connection->taken = true;
    }
    static inline const wl_callback_listener frameListener = {&done};
};

std::unique_ptr<WaylandRetraces> WaylandRetraces::open(QWindow& window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (QGuiApplication::platformName() != QStringLiteral("wayland") || native == nullptr) {
        return nullptr;
    }
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (display == nullptr) {
        return nullptr;
    }
    auto connection = std::make_unique<Connection>();
    connection->window = &window;
    connection->display = display;
    connection->queue = wl_display_create_queue(display);
    if (connection->queue == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<WaylandRetraces>(new WaylandRetraces(std::move(connection)));
}

WaylandRetraces::WaylandRetraces(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

WaylandRetraces::~WaylandRetraces() = default;

bool WaylandRetraces::waitForRetrace(pacing::Clock::time_point deadline)
{
    Connection& c = *connection_;
    c.followSurface();
    wl_display_dispatch_queue_pending(c.display, c.queue);
    c.readUntil(deadline);
    return c.taken;
}

bool WaylandRetraces::beforePicture()
{
    Connection& c = *connection_;
    if (c.ours == nullptr) {
        return true; // no surface to be told of
    }
    if (c.frame != nullptr) {
        // A compositor may never answer for a window it hides; after a while the
        // emulator asks anew with the next picture.
        if (pacing::Clock::now() - c.asked < ForgottenAfter) {
            return false;
        }
        wl_callback_destroy(c.frame);
    }
    c.frame = wl_surface_frame(c.ours);
    wl_callback_add_listener(c.frame, &Connection::frameListener, &c);
    c.asked = pacing::Clock::now();
    c.taken = false;
    return true;
}

void WaylandRetraces::afterPicture()
{
    wl_display_flush(connection_->display);
}

} // namespace toolkit::qt
