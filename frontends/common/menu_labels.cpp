#include "frontends/common/menu_labels.h"

#include <string_view>

namespace toolkit::menus {

namespace {

// The length of the UTF-8 character that starts at `at`: its lead byte and the
// continuation bytes after it.
std::size_t characterLength(std::string_view text, std::size_t at)
{
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return end - at;
}

std::string doubledAmpersands(std::string_view text)
{
    std::string doubled;
    for (const char c : text) {
        doubled += c;
        if (c == '&') {
            doubled += '&';
        }
    }
    return doubled;
}

} // namespace

ShownLabel shownLabel(const MenuEntry& entry)
{
    const std::string_view label = entry.label;
    ShownLabel shown;
    if (entry.kind != MenuEntry::Kind::Menu && entry.kind != MenuEntry::Kind::SubMenu) {
        shown.beforeMnemonic = label;
        return shown;
    }
    std::string* into = &shown.beforeMnemonic;
    for (std::size_t at = 0; at < label.size(); ++at) {
        if (label[at] != '&' || at + 1 == label.size()) {
            *into += label[at];
        } else if (label[at + 1] == '&') {
            *into += '&'; // "&&" shows one
            ++at;
        } else if (shown.mnemonic.empty() && into == &shown.beforeMnemonic) {
            const std::size_t length = characterLength(label, at + 1);
            shown.mnemonic = label.substr(at + 1, length);
            into = &shown.afterMnemonic;
            at += length;
        }
        // A second mnemonic mark is dropped: a title opens with one letter.
    }
    return shown;
}

std::string markedUpLabel(const MenuEntry& entry)
{
    const ShownLabel shown = shownLabel(entry);
    std::string text = doubledAmpersands(shown.beforeMnemonic);
    if (!shown.mnemonic.empty()) {
        text += '&' + shown.mnemonic;
    }
    return text + doubledAmpersands(shown.afterMnemonic);
}

} // namespace toolkit::menus
