/*
 * Waits for a window's display retraces through X11's Present extension, on an xcb connection
 * separate from Qt's. open checks that the extension is present and selects complete notifications
 * for the window. Each waitForRetrace asks for a notification at the next MSC under a fresh
 * serial, then reads that connection's events until the matching one arrives or the deadline
 * passes. afterPicture only flushes Qt's connection, so the picture's requests leave before the
 * wait.
 */
#include "toolkit/qt/x11_retraces.h"

#include "toolkit/qt/readable.h"

#include <QGuiApplication>

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace toolkit::qt {

struct X11Retraces::Connection {
    xcb_connection_t* x11 = nullptr; // our own
    xcb_connection_t* qt = nullptr;  // Qt's
    xcb_window_t window = 0;
    // Present's events arrive as generic events; this opcode tells them apart from those of other
    // extensions.
    std::uint8_t presentOpcode = 0;
    // Grows by one with each notification asked for, so the serial in an event shows which request
    // it answers.
    std::uint32_t serial = 0;
    // The notification asked for and not yet come: its retrace has not happened.
    std::optional<std::uint32_t> awaited;

    ~Connection()
    {
        if (x11 != nullptr) {
            xcb_disconnect(x11);
        }
    }
};

std::unique_ptr<X11Retraces> X11Retraces::open(std::uint32_t window)
{
    auto connection = std::make_unique<Connection>();
    const auto* application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (application == nullptr) {
        return nullptr;
    }
    connection->qt = application->connection();
    connection->x11 = xcb_connect(nullptr, nullptr);
    connection->window = window;
    xcb_connection_t* x11 = connection->x11;
    // xcb_connect returns a connection object even when it fails, so the error check tells whether
    // it works. Returning here disconnects it through Connection's destructor.
    if (xcb_connection_has_error(x11) != 0) {
        return nullptr;
    }
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(x11, &xcb_present_id);
    if (present == nullptr || present->present == 0) {
        return nullptr;
    }
    connection->presentOpcode = present->major_opcode;
    xcb_present_query_version_reply_t* version = xcb_present_query_version_reply(
        x11, xcb_present_query_version(x11, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION), nullptr);
    if (version == nullptr) {
        return nullptr;
    }
    // The reply only confirms that the server speaks Present; its version numbers are not used.
    std::free(version);
    // The checked request lets xcb_request_check wait for the server's verdict, so a selection the
    // server refuses makes open fail.
    const xcb_void_cookie_t selected = xcb_present_select_input_checked(
        x11, xcb_generate_id(x11), window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    if (xcb_generic_error_t* error = xcb_request_check(x11, selected)) {
        std::free(error);
        return nullptr;
    }
    return std::unique_ptr<X11Retraces>(new X11Retraces(std::move(connection)));
}

X11Retraces::X11Retraces(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

X11Retraces::~X11Retraces() = default;

// Takes the events that have arrived; retraced once the awaited notification is among them.
void X11Retraces::takeEvents(bool& retraced)
{
    Connection& c = *connection_;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c.x11)) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        // The top bit of response_type marks an event sent by another client; masking it lets such
        // an event match as well.
        if ((event->response_type & 0x7F) == XCB_GE_GENERIC && generic->extension == c.presentOpcode &&
            generic->event_type == XCB_PRESENT_COMPLETE_NOTIFY) {
            const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
            // Only an MSC notification carrying the serial still awaited counts; every other event
            // is freed unused.
            if (complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && c.awaited == complete->serial) {
                c.awaited.reset();
                retraced = true;
            }
        }
        std::free(event);
    }
}

bool X11Retraces::waitForRetrace(pacing::Clock::time_point deadline)
{
    Connection& c = *connection_;
    if (xcb_connection_has_error(c.x11) != 0) {
        return false;
    }
    // A notification that came before this wait tells of a retrace already past.
    bool retraced = false;
    takeEvents(retraced);
    // If a wait that timed out left a request outstanding, no new one is made: that request's
    // notification still marks the next retrace.
    if (!c.awaited) {
        // The next retrace: the first count of retraces past the current one that is
        // a multiple of 1.
        c.awaited = ++c.serial;
        xcb_present_notify_msc(c.x11, c.window, *c.awaited, 0, 1, 0);
        xcb_flush(c.x11);
    }
    // Cleared again so that a notification taken before the request, for a retrace already past,
    // does not end this wait.
    retraced = false;
    while (!retraced) {
        // Either the deadline passed or the connection failed. awaited stays set, so a later wait
        // reuses the request.
        if (!waitUntilReadable(xcb_get_file_descriptor(c.x11), deadline) || xcb_connection_has_error(c.x11) != 0) {
            return false;
        }
        takeEvents(retraced);
    }
    return true;
}

void X11Retraces::afterPicture()
{
    xcb_flush(connection_->qt);
}

} // namespace toolkit::qt
