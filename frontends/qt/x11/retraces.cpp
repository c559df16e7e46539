// The retraces of the display under the main window on X11, through the Present
// extension: the X server tells of the next retrace (a completed PresentNotifyMSC) on
// a connection of our own, so Qt's event loop never takes these events.
#include <QWidget>

#include <xcb/present.h>

#include <cstdlib>

#include "frontends/qt/readable.h"
#include "frontends/qt/x11/x11.h"

namespace toolkit::qt {

namespace {

// Present's opcode on the connection, once the window's completion notifications are
// selected; nothing where the X server offers no Present.
std::optional<std::uint8_t> selectPresent(xcb_connection_t* x11, xcb_window_t window)
{
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(x11, &xcb_present_id);
    if (present == nullptr || present->present == 0) {
        return std::nullopt;
    }
    xcb_present_query_version_reply_t* version = xcb_present_query_version_reply(
        x11, xcb_present_query_version(x11, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION), nullptr);
    if (version == nullptr) {
        return std::nullopt;
    }
    std::free(version);
    const xcb_void_cookie_t selected =
        xcb_present_select_input_checked(x11, xcb_generate_id(x11), window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    if (xcb_generic_error_t* error = xcb_request_check(x11, selected)) {
        std::free(error);
        return std::nullopt;
    }
    return present->major_opcode;
}

} // namespace

void X11WindowSystem::openRetraces(QWidget& mainWindow)
{
    closeRetraces();
    own_ = xcb_connect(nullptr, nullptr);
    window_ = static_cast<xcb_window_t>(mainWindow.winId());
    const std::optional<std::uint8_t> opcode =
        xcb_connection_has_error(own_) == 0 ? selectPresent(own_, window_) : std::nullopt;
    if (!opcode) {
        closeRetraces();
        return;
    }
    presentOpcode_ = *opcode;
}

void X11WindowSystem::closeRetraces()
{
    if (own_ != nullptr) {
        xcb_disconnect(own_);
    }
    own_ = nullptr;
    window_ = 0;
    presentOpcode_ = 0;
    serial_ = 0;
    awaited_.reset();
}

// Takes the events that have arrived; retraced once the awaited notification is among them.
void X11WindowSystem::takeRetraceEvents(bool& retraced)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(own_)) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if ((event->response_type & 0x7F) == XCB_GE_GENERIC && generic->extension == presentOpcode_ &&
            generic->event_type == XCB_PRESENT_COMPLETE_NOTIFY) {
            const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
            if (complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && awaited_ == complete->serial) {
                awaited_.reset();
                retraced = true;
            }
        }
        std::free(event);
    }
}

bool X11WindowSystem::waitForRetrace(pacing::Clock::time_point deadline)
{
    if (own_ == nullptr || xcb_connection_has_error(own_) != 0) {
        return false;
    }
    // A notification that came before this wait tells of a retrace already past.
    bool retraced = false;
    takeRetraceEvents(retraced);
    if (!awaited_) {
        // The next retrace: the first count of retraces past the current one that is
        // a multiple of 1.
        awaited_ = ++serial_;
        xcb_present_notify_msc(own_, window_, *awaited_, 0, 1, 0);
        xcb_flush(own_);
    }
    retraced = false;
    while (!retraced) {
        if (!waitUntilReadable(xcb_get_file_descriptor(own_), deadline) || xcb_connection_has_error(own_) != 0) {
            return false;
        }
        takeRetraceEvents(retraced);
    }
    return true;
}

void X11WindowSystem::afterPicture()
{
    xcb_flush(qt_);
}

} // namespace toolkit::qt
