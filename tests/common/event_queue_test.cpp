// The window's queue of menu choices and close requests: taken in the order they
// came, a menu choice's id kept until the next one.
#include <gtest/gtest.h>

#include "frontends/common/event_queue.h"

namespace {

using toolkit::Event;
using namespace toolkit::events;

TEST(EventQueue, ItemsAreTakenInTheOrderTheyCameWithTheLastMenuChoicesId)
{
    EventQueue queue;
    EXPECT_EQ(takeEvent(queue), Event::None);
    queueEvent(queue, Event::Menu, 12);
    queueEvent(queue, Event::CloseRequest);
    queueEvent(queue, Event::Menu, 4);

    EXPECT_EQ(takeEvent(queue), Event::Menu);
    EXPECT_EQ(queue.menuItemId, 12);
    EXPECT_EQ(takeEvent(queue), Event::CloseRequest);
    EXPECT_EQ(queue.menuItemId, 12) << "a close request keeps the last menu choice's id";
    EXPECT_EQ(takeEvent(queue), Event::Menu);
    EXPECT_EQ(queue.menuItemId, 4);
    EXPECT_EQ(takeEvent(queue), Event::None);
    EXPECT_EQ(queue.menuItemId, 4);
}

} // namespace
