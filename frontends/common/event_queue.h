#pragma once

// The window's items that the shell takes one at a time (menu choices and close
// requests), kept by the frontend in the order they came, as each frontend's window
// hands them in between the shell's polls.

#include <deque>

#include "shell/desktop_services.h"

namespace toolkit::events {

struct EventQueue {
    struct Item {
        Event event;
        int menuItemId;
    };
    std::deque<Item> pending; // oldest first
    int menuItemId = 0;       // of the last Menu item taken
};

void queueEvent(EventQueue& queue, Event event, int menuItemId = 0);
// The oldest item, or None; a Menu item's id is kept for menuItemId().
Event takeEvent(EventQueue& queue);

} // namespace toolkit::events
