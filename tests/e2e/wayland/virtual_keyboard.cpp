// A keyboard for the Wayland compositor of the end-to-end tests: one virtual keyboard
// (the compositor's virtual-keyboard protocol) with the standard evdev keymap for a
// US layout, made by xkbcommon, sending Linux key codes: the key codes a physical
// keyboard sends. (wtype uploads a keymap of its own, so its key codes are not
// physical positions.)
//
// It reads one command a line from standard input and answers each with "ok" once
// the compositor has handled it, or with "error: ..." on one line:
//   down NAME      a key goes down; NAME is a key symbol ("v", "Return", "F4") or
//                  alt, ctrl, shift, super
//   up NAME        it goes up again
//   key COMBO      "alt+f": each key down in turn, then up in reverse
//   type TEXT      the rest of the line, a character at a time, with shift where
//                  the layout needs it
// The keys it holds go up when it ends.
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals.seat == nullptr) {
        globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals.manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void withdraw(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener = {announce, withdraw};

// A key of the keymap: its xkb key code and the shift level that gives the symbol.
struct Key {
    xkb_keycode_t code = 0;
    xkb_level_index_t level = 0;
};

class Keyboard {
public:
    bool open(std::string& why);
    ~Keyboard();

    std::optional<Key> keyOfSymbol(xkb_keysym_t symbol) const;
    std::optional<Key> keyOfName(const std::string& name) const;
    // Sends the key and the modifiers it changes; returns once the compositor has them.
    void send(xkb_keycode_t code, bool down);
    const std::vector<xkb_keycode_t>& held() const { return held_; }

private:
    wl_display* display_ = nullptr;
    Globals globals_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    std::vector<xkb_keycode_t> held_;
};

bool Keyboard::open(std::string& why)
{
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        why = "no Wayland compositor at WAYLAND_DISPLAY";
        return false;
    }
    wl_registry* registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &registryListener, &globals_);
    wl_display_roundtrip(display_);
    if (globals_.seat == nullptr || globals_.manager == nullptr) {
        why = "the compositor offers no seat or no virtual keyboards";
        return false;
    }

    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    keymap_ = context_ ? xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (keymap_ == nullptr) {
        why = "xkbcommon could not make the evdev keymap (is xkb-data installed?)";
        return false;
    }
    state_ = xkb_state_new(keymap_);
    char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
    const std::size_t size = std::strlen(text) + 1; // with its terminating zero, as the protocol wants
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    if (!written) {
        why = "the keymap could not be handed over";
        return false;
    }
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals_.manager, globals_.seat);
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
    close(fd);
    if (wl_display_roundtrip(display_) < 0) {
        why = "the compositor refused the virtual keyboard";
        return false;
    }
    return true;
}

Keyboard::~Keyboard()
{
    while (!held_.empty()) {
        send(held_.back(), false);
    }
    if (keyboard_ != nullptr) {
        zwp_virtual_keyboard_v1_destroy(keyboard_);
    }
    if (display_ != nullptr) {
        wl_display_roundtrip(display_);
        wl_display_disconnect(display_);
    }
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

std::optional<Key> Keyboard::keyOfSymbol(xkb_keysym_t symbol) const
{
    std::optional<Key> found;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= xkb_keymap_max_keycode(keymap_); ++code) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap_, code, 0);
        for (xkb_level_index_t level = 0; level < levels && level < 2; ++level) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &symbols);
            if (std::find(symbols, symbols + count, symbol) != symbols + count &&
                (!found || level < found->level)) {
                found = Key{code, level};
            }
        }
        if (found && found->level == 0) {
            break;
        }
    }
    return found;
}

std::optional<Key> Keyboard::keyOfName(const std::string& name) const
{
    static const std::pair<const char*, const char*> modifiers[] = {
        {"alt", "Alt_L"}, {"ctrl", "Control_L"}, {"control", "Control_L"}, {"shift", "Shift_L"}, {"super", "Super_L"}};
    std::string symbolName = name;
    for (const auto& [alias, symbol] : modifiers) {
        if (name == alias) {
            symbolName = symbol;
        }
    }
    xkb_keysym_t symbol = xkb_keysym_from_name(symbolName.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (symbol == XKB_KEY_NoSymbol) {
        symbol = xkb_keysym_from_name(symbolName.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    }
    return symbol == XKB_KEY_NoSymbol ? std::nullopt : keyOfSymbol(symbol);
}

void Keyboard::send(xkb_keycode_t code, bool down)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto milliseconds = static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    // xkb key codes are the Linux key codes plus 8.
    zwp_virtual_keyboard_v1_key(keyboard_, milliseconds, code - 8,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(state_, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                      xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    wl_display_roundtrip(display_);
    std::erase(held_, code);
    if (down) {
        held_.push_back(code);
    }
}

void pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

std::string perform(Keyboard& keyboard, const std::string& verb, const std::string& argument)
{
    if (verb == "down" || verb == "up") {
        const auto key = keyboard.keyOfName(argument);
        if (!key) {
            return "error: no key gives '" + argument + "'";
        }
        keyboard.send(key->code, verb == "down");
        return "ok";
    }
    if (verb == "key") {
        std::vector<xkb_keycode_t> codes;
        std::stringstream parts(argument);
        std::string part;
        while (std::getline(parts, part, '+')) {
            const auto key = keyboard.keyOfName(part);
            if (!key) {
                return "error: no key gives '" + part + "'";
            }
            codes.push_back(key->code);
        }
        for (xkb_keycode_t code : codes) {
            keyboard.send(code, true);
            pause();
        }
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
            keyboard.send(*code, false);
            pause();
        }
        return "ok";
    }
    if (verb == "type") {
        const auto shift = keyboard.keyOfName("shift");
        for (unsigned char c : argument) {
            const auto key = keyboard.keyOfSymbol(xkb_utf32_to_keysym(c));
            if (!key || !shift) {
                return std::string("error: no key types '") + static_cast<char>(c) + "'";
            }
            if (key->level == 1) {
                keyboard.send(shift->code, true);
            }
            keyboard.send(key->code, true);
            keyboard.send(key->code, false);
            if (key->level == 1) {
                keyboard.send(shift->code, false);
            }
            pause();
        }
        return "ok";
    }
    return "error: unknown command '" + verb + "'";
}

} // namespace

int main()
{
    Keyboard keyboard;
    std::string why;
    if (!keyboard.open(why)) {
        std::fprintf(stderr, "virtual keyboard: %s\n", why.c_str());
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
        std::cout << perform(keyboard, verb, argument) << std::endl;
    }
    return 0;
}
