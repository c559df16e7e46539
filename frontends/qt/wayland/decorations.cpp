// Whether the compositor draws the windows' decorations itself, asked on a connection
// of our own before Qt starts (wayland.h says why).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontends/qt/wayland/wayland.h"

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
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

} // namespace

void leaveDecorationsToCompositor()
{
    if (std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION") == nullptr && compositorDecorates()) {
        setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
    }
}

} // namespace toolkit::qt
