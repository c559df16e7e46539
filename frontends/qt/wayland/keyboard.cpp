// The keyboard on Wayland. Qt passes on key events only: the keys already held when
// the compositor gives a window the keyboard (listed in wl_keyboard.enter) never
// reach a Qt program, and its key events wait for the program's next pass through
// the event loop. So the emulator binds the seat once more on Qt's connection, on an
// event queue of its own, and keeps a wl_keyboard of its own: enter lists the keys
// held, leave says the keys went elsewhere, and a poll first takes in whatever the
// compositor has sent since the last one.
#include <poll.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QMainWindow>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <cstring>

#include "frontends/qt/qt_services.h"
#include "frontends/qt/wayland/wayland.h"

namespace toolkit::qt {

namespace {

using namespace toolkit::keys;

// wl_keyboard's release request came with version 3 of the seat, its repeat_info
// event with 4; nothing later is needed.
constexpr std::uint32_t SeatVersion = 4;

WaylandKeyboard& keyboardOf(void* data)
{
    return *static_cast<WaylandKeyboard*>(data);
}

wl_surface* mainWindowSurface()
{
    QMainWindow* window = mainWindow();
    QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return handle != nullptr && native != nullptr
               ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", handle))
               : nullptr;
}

// Key codes are Linux key codes, the keypad map's scan codes: the keymap is not needed.
void keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t)
{
    ::close(fd);
}

void enter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array* keys)
{
    const std::span held(static_cast<const std::uint32_t*>(keys->data), keys->size / sizeof(std::uint32_t));
    enterFocus(keyboardOf(data).keys, surface != nullptr && surface == mainWindowSurface(), held);
}

void leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*)
{
    leaveFocus(keyboardOf(data).keys);
}

// At the seat versions bound here the compositor sends presses and releases only;
// repeating a held key is left to the client.
void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t scanCode, std::uint32_t state)
{
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED || state == WL_KEYBOARD_KEY_STATE_RELEASED) {
        changeKey(keyboardOf(data).keys, scanCode, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    }
}

void modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}

void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener keyboardListener = {keymap, enter, leave, key, modifiers, repeatInfo};

void dropKeyboard(WaylandKeyboard& wayland)
{
    if (wayland.keyboard != nullptr) {
        if (wl_keyboard_get_version(wayland.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
            wl_keyboard_release(wayland.keyboard);
        } else {
            wl_keyboard_destroy(wayland.keyboard);
        }
        wayland.keyboard = nullptr;
    }
    leaveFocus(wayland.keys);
}

// A seat gains and loses its keyboard as keyboards come and go.
void capabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    WaylandKeyboard& wayland = keyboardOf(data);
    const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (hasKeyboard && wayland.keyboard == nullptr) {
        wayland.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(wayland.keyboard, &keyboardListener, data);
    } else if (!hasKeyboard) {
        dropKeyboard(wayland);
    }
}

void seatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener = {capabilities, seatName};

// The first seat, the one Qt takes as well.
void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    WaylandKeyboard& wayland = keyboardOf(data);
    if (wayland.seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
        wayland.seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, SeatVersion)));
        wayland.seatName = name;
        wl_seat_add_listener(wayland.seat, &seatListener, data);
    }
}

void globalRemoved(void* data, wl_registry*, std::uint32_t name)
{
    WaylandKeyboard& wayland = keyboardOf(data);
    if (wayland.seat != nullptr && name == wayland.seatName) {
        dropKeyboard(wayland);
        wl_seat_destroy(wayland.seat);
        wayland.seat = nullptr;
    }
}

const wl_registry_listener registryListener = {global, globalRemoved};

bool dispatchOurQueue(const WaylandKeyboard& wayland)
{
    return wl_display_dispatch_queue_pending(wayland.display, wayland.queue) >= 0;
}

// Whatever the compositor has sent us so far: the events already on our queue, and
// those still in the socket, read without waiting (only when the socket holds
// something). Reading places every event on its own queue, so Qt's stay there for
// Qt. When one of Qt's threads is also about to read, the read waits for it, which
// takes no longer than that thread needs to wake, as it polls the same socket.
bool takeInEvents(const WaylandKeyboard& wayland)
{
    while (wl_display_prepare_read_queue(wayland.display, wayland.queue) != 0) {
        if (!dispatchOurQueue(wayland)) {
            return false;
        }
    }
    pollfd socket{wl_display_get_fd(wayland.display), POLLIN, 0};
    if (::poll(&socket, 1, 0) == 1 && (socket.revents & POLLIN) != 0) {
        if (wl_display_read_events(wayland.display) < 0) {
            return false;
        }
    } else {
        wl_display_cancel_read(wayland.display);
    }
    return dispatchOurQueue(wayland);
}

} // namespace

std::unique_ptr<WaylandWindowSystem> WaylandWindowSystem::open()
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native != nullptr ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    return display != nullptr ? std::unique_ptr<WaylandWindowSystem>(new WaylandWindowSystem(display)) : nullptr;
}

void WaylandWindowSystem::startKeyboard()
{
    WaylandKeyboard& wayland = keyboard_;
    if (wayland.display != nullptr) {
        return;
    }
    wayland.display = display_;
    wayland.queue = wl_display_create_queue(display_);
    wayland.displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wayland.displayOnQueue), wayland.queue);
    wayland.registry = wl_display_get_registry(wayland.displayOnQueue);
    wl_registry_add_listener(wayland.registry, &registryListener, &wayland);
    // The first round trip brings the seat, the second its keyboard.
    wl_display_roundtrip_queue(display_, wayland.queue);
    wl_display_roundtrip_queue(display_, wayland.queue);

    // Between polls the queue is emptied at every pass of the event loop, so that the
    // events of a program that never reads the keys do not pile up.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        const auto dispatch = [&wayland] { dispatchOurQueue(wayland); };
        wayland.awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatch);
        wayland.aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatch);
    }
}

bool WaylandWindowSystem::readKeys(keys::KeySnapshot& snapshot)
{
    WaylandKeyboard& wayland = keyboard_;
    if (wayland.display != nullptr && !takeInEvents(wayland)) {
        leaveFocus(wayland.keys); // the connection broke: Qt ends the program next
    }
    return readFocusedKeys(wayland.keys, snapshot);
}

void WaylandWindowSystem::releaseKeyboard()
{
    WaylandKeyboard& wayland = keyboard_;
    QObject::disconnect(wayland.awake);
    QObject::disconnect(wayland.aboutToBlock);
    if (wayland.display != nullptr) {
        dropKeyboard(wayland);
        if (wayland.seat != nullptr) {
            wl_seat_destroy(wayland.seat);
        }
        wl_registry_destroy(wayland.registry);
        wl_proxy_wrapper_destroy(wayland.displayOnQueue);
        wl_display_flush(wayland.display);
        wl_event_queue_destroy(wayland.queue);
    }
    wayland = WaylandKeyboard{};
}

} // namespace toolkit::qt
