#pragma once

// The text of a menu bar's entry (shell/desktop_services.h) as a frontend shows it.
// A menu's or sub-menu's title marks its mnemonic with an ampersand and writes a
// shown ampersand as two; an item's label is shown as it stands. Qt and Windows take
// the marked-up form; the page takes the shown text and its mnemonic apart.

#include <string>

#include "shell/desktop_services.h"

namespace toolkit::menus {

struct ShownLabel {
    std::string beforeMnemonic; // the whole text where there is no mnemonic
    std::string mnemonic;       // the mnemonic's character (UTF-8), or empty
    std::string afterMnemonic;

    bool operator==(const ShownLabel&) const = default;
};

ShownLabel shownLabel(const MenuEntry& entry);

// The shown label marked up as Qt and Windows read it: an ampersand before the
// mnemonic, every shown ampersand doubled.
std::string markedUpLabel(const MenuEntry& entry);

} // namespace toolkit::menus
