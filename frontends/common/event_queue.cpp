/*
 * Queues window items oldest first; taking one pops the front and remembers a Menu item's id.
 */
#include "frontends/common/event_queue.h"

namespace toolkit::events {

void queueEvent(EventQueue& queue, Event event, int menuItemId)
{
    queue.pending.push_back({event, menuItemId});
}

Event takeEvent(EventQueue& queue)
{
    if (queue.pending.empty()) {
        return Event::None;
    }
    const EventQueue::Item next = queue.pending.front();
    queue.pending.pop_front();
    // Other kinds leave the id of the last Menu item taken in place.
    if (next.event == Event::Menu) {
        queue.menuItemId = next.menuItemId;
    }
    return next.event;
}

} // namespace toolkit::events
