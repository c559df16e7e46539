// The Windows menu bar as the shell builds it: the shell's calls, recorded by the
// scripted toolkit, made into the entries that Windows appends; and the plan's own
// rules for calls out of order.
#include <gtest/gtest.h>

#include <sstream>

#include "shell/shell.h"
#include "toolkit/scripted/scripted.h"
#include "toolkit/win32/menu_plan.h"

namespace {

using toolkit::win32::MenuEntry;
using toolkit::win32::MenuPlan;
using Kind = MenuEntry::Kind;

// Replays recorded menu calls ("addMenuItem 1 Open ROM image...") into a plan.
MenuPlan planOf(const std::vector<std::string>& calls)
{
    MenuPlan plan;
    for (const std::string& call : calls) {
        // The first word names the call; std::ws skips the space after it, and getline keeps the
        // rest whole, spaces included, as the call's argument.
        std::istringstream words(call);
        std::string name;
        words >> name;
        std::string rest;
        std::getline(words >> std::ws, rest);
        if (name == "addMenu") {
            toolkit::win32::addMenu(plan, rest);
        } else if (name == "addMenuItem") {
            // An item's argument is its id and then its text: "1 Open ROM image..." gives id 1 and
            // the text "Open ROM image...".
            const std::size_t space = rest.find(' ');
            toolkit::win32::addMenuItem(plan, std::stoi(rest.substr(0, space)), rest.substr(space + 1));
        } else if (name == "addMenuSeparator") {
            toolkit::win32::addMenuSeparator(plan);
        } else if (name == "beginSubMenu") {
            toolkit::win32::beginSubMenu(plan, rest);
        } else if (name == "endSubMenu") {
            toolkit::win32::endSubMenu(plan);
        }
    }
    return plan;
}

TEST(Win32Menu, TheShellsMenuBarBecomesTheseEntries)
{
    // Starts the record of calls afresh, so the plan is built from the menu bar's calls alone.
    scripted::reset();
    lumvexor::buildMenuBar();
    const MenuPlan plan = planOf(scripted::calls());

    // Index: kind, the pop-up it goes into (-1: the bar), id, text.
    const std::vector<MenuEntry> expected = {
        {Kind::PopUp, -1, 0, "&File"},                                       // 0
        {Kind::Item, 0, 1, "Open ROM image..."},      {Kind::Separator, 0, 0, ""},
        {Kind::Item, 0, 17, "Exit"},
        {Kind::PopUp, -1, 0, "&Game"},                                       // 4
        {Kind::Item, 4, 2, "Start game"},             {Kind::Item, 4, 3, "Reset game"},
        {Kind::Separator, 4, 0, ""},
        {Kind::PopUp, 4, 0, "Game speed"},                                   // 8
        {Kind::Item, 8, 16, "-4"},  {Kind::Item, 8, 15, "-3"},  {Kind::Item, 8, 14, "-2"},
        {Kind::Item, 8, 13, "-1"},  {Kind::Item, 8, 12, "normal"}, {Kind::Item, 8, 4, "+1"},
        {Kind::Item, 8, 5, "+2"},   {Kind::Item, 8, 6, "+3"},  {Kind::Item, 8, 7, "+4"},
        {Kind::Item, 8, 8, "+5"},   {Kind::Item, 8, 9, "+6"},  {Kind::Item, 8, 10, "+7"},
        {Kind::Item, 8, 11, "+8"},
        {Kind::PopUp, -1, 0, "&Help"},                                       // 22
        {Kind::Item, 22, 18, "Website..."},           {Kind::Item, 22, 19, "About..."},
    };
    // Checked before the loop, which indexes both vectors by the same i. In the table, an entry's
    // parent is the index of its pop-up: the items of "Game speed", entry 8, carry 8, and "Game
    // speed" itself carries 4, the "&Game" pop-up; pop-ups and separators have id 0.
    ASSERT_EQ(plan.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const MenuEntry& entry = plan.entries[i];
        // The kind is an enum class, so it is cast to int to be streamed into the message.
        EXPECT_EQ(entry, expected[i]) << "entry " << i << ": " << static_cast<int>(entry.kind) << " in "
                                      << entry.parent << ", id " << entry.id << ", \"" << entry.text << "\"";
    }
}

TEST(Win32Menu, CallsOutOfOrderAndAmpersands)
{
    struct Case {
        const char* what;
        std::vector<std::string> calls;
        std::vector<MenuEntry> entries;
    };
    // In these cases an item's text has each ampersand doubled ("&&" becomes "&&&&") while menu
    // and sub-menu titles keep theirs, and a sub-menu's index becomes the parent of the items that
    // follow until endSubMenu or the next addMenu.
    const Case cases[] = {
        {"items, separators and sub-menus before any menu go nowhere",
         {"addMenuItem 1 Open", "addMenuSeparator", "beginSubMenu Speed", "addMenu &File"},
         {{Kind::PopUp, -1, 0, "&File"}}},
        {"an item's ampersand is shown as it is; a title's marks its mnemonic",
         {"addMenu &Game", "addMenuItem 5 Tom & Jerry", "beginSubMenu S&peed", "addMenuItem 6 &&"},
         {{Kind::PopUp, -1, 0, "&Game"}, {Kind::Item, 0, 5, "Tom && Jerry"}, {Kind::PopUp, 0, 0, "S&peed"},
          {Kind::Item, 2, 6, "&&&&"}}},
        {"after the sub-menu ends, items go into its menu again",
         {"addMenu A", "beginSubMenu B", "addMenuItem 1 one", "endSubMenu", "addMenuItem 2 two"},
         {{Kind::PopUp, -1, 0, "A"}, {Kind::PopUp, 0, 0, "B"}, {Kind::Item, 1, 1, "one"}, {Kind::Item, 0, 2, "two"}}},
        {"a new menu ends an open sub-menu",
         {"addMenu A", "beginSubMenu B", "addMenu C", "addMenuItem 3 three"},
         {{Kind::PopUp, -1, 0, "A"}, {Kind::PopUp, 0, 0, "B"}, {Kind::PopUp, -1, 0, "C"}, {Kind::Item, 2, 3, "three"}}},
    };
    for (const Case& c : cases) {
        // Each case gets a plan of its own, so nothing carries over between cases.
        EXPECT_EQ(planOf(c.calls).entries, c.entries) << c.what;
    }
}

} // namespace
