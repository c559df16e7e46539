/*
 * Decides, before Qt starts, whether Qt on Wayland should leave window decorations to the
 * compositor. It connects to the compositor once, reads the globals its registry announces, and
 * sets QT_WAYLAND_DISABLE_WINDOWDECORATION only where the xdg-decoration manager is among them.
 */
#include "toolkit/qt/wayland_decorations.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace toolkit::qt {

namespace {

void noteGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t)
{
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
        *static_cast<bool*>(data) = true;
    }
}

void forgetGlobal(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener = {&noteGlobal, &forgetGlobal};

// Whether the compositor Qt would reach offers to draw the windows' decorations.
bool compositorDecorates()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return false;
    }
    bool offered = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &offered);
    // The roundtrip blocks until the compositor has answered everything sent so far, so each
    // global announced at once has reached noteGlobal before offered is read.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

} // namespace

void leaveDecorationsToCompositor()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Leaves things alone if the user set the variable, or if QT_QPA_PLATFORM names a non-empty
    // platform without "wayland" in it, e.g. "xcb". An unset or empty one falls through.
    if (std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION") != nullptr ||
        (platform != nullptr && std::string_view(platform).find("wayland") == std::string_view::npos &&
         *platform != '\0')) {
        return;
    }
    if (compositorDecorates()) {
        setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
    }
}

} // namespace toolkit::qt
