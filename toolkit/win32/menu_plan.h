#pragma once

// The menu bar as Windows builds it, worked out from the shell's calls: each call
// appends one entry to the bar, to a menu or to a sub-menu, and the window's side
// (main_window.cpp) makes the same entry with AppendMenuW. Plain, so that the plan
// can be read back anywhere.

#include <string>
#include <string_view>
#include <vector>

namespace toolkit::win32 {

struct MenuEntry {
    // A pop-up is a menu title on the bar or a sub-menu's title in a menu.
    enum class Kind { PopUp, Item, Separator };
    Kind kind = Kind::Item;
    int parent = -1;  // the index of the pop-up it goes into; -1 for the bar
    int id = 0;       // an item's id, which its menu event reports
    std::string text; // as Windows shows it: an ampersand marks the next letter
                      // as the mnemonic, two stand for one ampersand
    bool operator==(const MenuEntry&) const = default;
};

struct MenuPlan {
    std::vector<MenuEntry> entries; // in the order they were added
    int menu = -1;                  // the pop-up that items go into
    int subMenu = -1;               // the open sub-menu, within menu
};

// Each adds one entry and returns its index, or -1 where there is nothing to add it
// to (an item before the first menu).
int addMenu(MenuPlan& plan, std::string_view title);
int addMenuItem(MenuPlan& plan, int id, std::string_view label);
int addMenuSeparator(MenuPlan& plan);
int beginSubMenu(MenuPlan& plan, std::string_view title);
void endSubMenu(MenuPlan& plan);

} // namespace toolkit::win32
