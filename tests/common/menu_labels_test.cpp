// The menu bar as the frontends build it: the shell's table, each entry's label as Qt
// and Windows mark it up and as the page shows it around its mnemonic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/common/menu_labels.h"
#include "shell/shell.h"

namespace {

using toolkit::MenuEntry;
using toolkit::menus::ShownLabel;
using Kind = MenuEntry::Kind;

// One row of the menu table as this test compares it. The defaulted == compares all four fields,
// so a difference in any of them fails that entry alone.
struct Made {
    Kind kind;
    // Index, within the same table, of the Menu or SubMenu that holds this entry, or -1 for the
    // bar itself; the speed items name 8, the position of their SubMenu.
    int parent;
    int id;
    std::string text; // as Qt and Windows take it
    bool operator==(const Made&) const = default;
};

// The table is walked in order and each entry is turned into a Made, so the order of
// lumvexor::MenuBar is checked as well as its contents.
TEST(MenuBar, TheShellsTableMakesTheseEntries)
{
    std::vector<Made> made;
    for (const MenuEntry& entry : lumvexor::MenuBar) {
        // markedUpLabel gives the text the toolkits receive, with every ampersand that is not a
        // mnemonic doubled, as the second test shows.
        made.push_back({entry.kind, entry.parent, entry.id, toolkit::menus::markedUpLabel(entry)});
    }
    // Index: kind, the menu it goes into (-1: the bar), id, text.
    const std::vector<Made> expected = {
        {Kind::Menu, -1, 0, "&File"},                                        // 0
        {Kind::Item, 0, 1, "Open ROM image..."},      {Kind::Separator, 0, 0, ""},
        {Kind::Item, 0, 17, "Exit"},
        {Kind::Menu, -1, 0, "&Game"},                                        // 4
        {Kind::Item, 4, 2, "Start game"},             {Kind::Item, 4, 3, "Reset game"},
        {Kind::Separator, 4, 0, ""},
        {Kind::SubMenu, 4, 0, "Game speed"},                                 // 8
        {Kind::Item, 8, 16, "-4"},  {Kind::Item, 8, 15, "-3"},  {Kind::Item, 8, 14, "-2"},
        {Kind::Item, 8, 13, "-1"},  {Kind::Item, 8, 12, "normal"}, {Kind::Item, 8, 4, "+1"},
        {Kind::Item, 8, 5, "+2"},   {Kind::Item, 8, 6, "+3"},  {Kind::Item, 8, 7, "+4"},
        {Kind::Item, 8, 8, "+5"},   {Kind::Item, 8, 9, "+6"},  {Kind::Item, 8, 10, "+7"},
        {Kind::Item, 8, 11, "+8"},
        {Kind::Menu, -1, 0, "&Help"},                                        // 22
        {Kind::Item, 22, 18, "Website..."},           {Kind::Item, 22, 19, "About..."},
    };
    // The sizes are asserted first so the loop below never reads past either vector; a different
    // count stops the test before any entry is compared.
    ASSERT_EQ(made.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The kind is printed as its integer so the message can be streamed; each mismatch is
        // reported with its own index.
        EXPECT_EQ(made[i], expected[i]) << "entry " << i << ": " << static_cast<int>(made[i].kind) << " in "
                                        << made[i].parent << ", id " << made[i].id << ", \"" << made[i].text << "\"";
    }
}

// Each case gives one entry, the three parts shownLabel must split it into (text before the
// mnemonic, the mnemonic, text after), and the string markedUpLabel must return.
TEST(MenuBar, AmpersandsOfTitlesAndItems)
{
    struct Case {
        const char* what;
        MenuEntry entry;
        ShownLabel shown;
        std::string markedUp;
    };
    // Titles read "&" as the mnemonic mark and "&&" as one shown ampersand; items show their text
    // as it is. "&A&B" keeps only the first mark, so its markup drops the second "&" and becomes
    // "&AB". In "Rock &" nothing follows the last "&", so nothing is marked and the markup doubles
    // it to "Rock &&". "&Éditer" marks the whole multi-byte É, not a single byte. An item's "&&"
    // is marked up as "&&&&".
    const Case cases[] = {
        {"a title's ampersand marks its mnemonic", {Kind::Menu, -1, 0, "&Game"}, {"", "G", "ame"}, "&Game"},
        {"also inside a sub-menu's title", {Kind::SubMenu, 0, 0, "S&peed"}, {"S", "p", "eed"}, "S&peed"},
        {"two in a title show one", {Kind::Menu, -1, 0, "Tom && &Jerry"}, {"Tom & ", "J", "erry"}, "Tom && &Jerry"},
        {"a title's second mark is dropped", {Kind::Menu, -1, 0, "&A&B"}, {"", "A", "B"}, "&AB"},
        {"a title's last ampersand is shown", {Kind::Menu, -1, 0, "Rock &"}, {"Rock &", "", ""}, "Rock &&"},
        {"a mnemonic of several bytes", {Kind::Menu, -1, 0, "&Éditer"}, {"", "É", "diter"}, "&Éditer"},
        {"an item's ampersand is shown as it is", {Kind::Item, 0, 5, "Tom & Jerry"}, {"Tom & Jerry", "", ""},
         "Tom && Jerry"},
        {"also two of them", {Kind::Item, 0, 6, "&&"}, {"&&", "", ""}, "&&&&"},
    };
    // Both functions run on every case, and EXPECT does not stop the loop, so one run reports
    // every case that disagrees, labelled by its what.
    for (const Case& c : cases) {
        EXPECT_EQ(toolkit::menus::shownLabel(c.entry), c.shown) << c.what;
        EXPECT_EQ(toolkit::menus::markedUpLabel(c.entry), c.markedUp) << c.what;
    }
}

} // namespace
