/*
 * Records the Windows menu bar as a flat list of entries, each naming its parent by index.
 * plan.menu and plan.subMenu track where the next item goes, so calls come in reading order: a
 * menu, then its items, with sub-menus opened and closed inside it.
 */
#include "toolkit/win32/menu_plan.h"

namespace toolkit::win32 {

namespace {

int append(MenuPlan& plan, MenuEntry entry)
{
    plan.entries.push_back(std::move(entry));
    return static_cast<int>(plan.entries.size()) - 1;
}

int currentMenu(const MenuPlan& plan)
{
    // Items go into the open sub-menu while there is one, otherwise into the current menu; the
    // result is -1 before any menu exists.
    return plan.subMenu >= 0 ? plan.subMenu : plan.menu;
}

// An item's label is shown as it is: an ampersand in it is no mnemonic.
std::string shownAsIs(std::string_view label)
{
    std::string text;
    for (const char c : label) {
        text += c;
        // Doubling keeps the ampersand literal: "R&D" becomes "R&&D".
        if (c == '&') {
            text += '&';
        }
    }
    return text;
}

} // namespace

int addMenu(MenuPlan& plan, std::string_view title)
{
    // A new menu closes any sub-menu left open in the one before.
    plan.subMenu = -1;
    plan.menu = append(plan, {MenuEntry::Kind::PopUp, -1, 0, std::string(title)});
    return plan.menu;
}

int addMenuItem(MenuPlan& plan, int id, std::string_view label)
{
    const int menu = currentMenu(plan);
    return menu < 0 ? -1 : append(plan, {MenuEntry::Kind::Item, menu, id, shownAsIs(label)});
}

int addMenuSeparator(MenuPlan& plan)
{
    const int menu = currentMenu(plan);
    return menu < 0 ? -1 : append(plan, {MenuEntry::Kind::Separator, menu, 0, {}});
}

int beginSubMenu(MenuPlan& plan, std::string_view title)
{
    // A sub-menu always goes into the current top-level menu, even while another sub-menu is open;
    // it then takes that one's place as the target.
    if (plan.menu < 0) {
        return -1;
    }
    plan.subMenu = append(plan, {MenuEntry::Kind::PopUp, plan.menu, 0, std::string(title)});
    return plan.subMenu;
}

void endSubMenu(MenuPlan& plan)
{
    plan.subMenu = -1;
}

} // namespace toolkit::win32
