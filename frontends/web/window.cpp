// The page as the main window: its title, the menu bar that the page draws from the
// shell's table, and the events it hands to the shell one at a time. Menu choices
// wait in the window's queue, filled by the page's event handlers between animation
// frames. The file requester, which cannot hold a module call while the user
// chooses, is opened by the page before the command reaches the shell: the command
// then finds the chooser's answer ready.
#include <emscripten/emscripten.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "frontends/common/event_queue.h"
#include "frontends/common/menu_labels.h"
#include "frontends/web/chosen_files.h"
#include "frontends/web/web_page.h"
#include "shell/desktop_services.h"

namespace {

struct Window {
    bool open = false;
    toolkit::events::EventQueue events;
    // The chooser's answers, oldest first: one for each requester item in the queue,
    // taken when that item is.
    std::deque<std::string> answers;
    std::string requesterAnswer;
    int requesterItemId = -1;
    std::size_t largestFile = 0;
    bool requesterOpen = false;
};
Window window;

std::string text(std::string_view view)
{
    return std::string(view);
}

} // namespace

namespace toolkit {

bool openMainWindow(std::string_view title, int, int, int, int)
{
    // The page is the window: the canvas fills it below the menu bar, whatever its size.
    lumvexor_page_setTitle(text(title).c_str());
    lumvexor_page_openWindow();
    window.open = true;
    return true;
}

bool createMenuBar()
{
    return window.open;
}

// The kinds as the page's script numbers them (web_page.h).
static_assert(static_cast<int>(MenuEntry::Kind::Menu) == 0 && static_cast<int>(MenuEntry::Kind::SubMenu) == 1 &&
              static_cast<int>(MenuEntry::Kind::Item) == 2 && static_cast<int>(MenuEntry::Kind::Separator) == 3);

void fillMenuBar(std::span<const MenuEntry> entries)
{
    for (const MenuEntry& entry : entries) {
        const menus::ShownLabel label = menus::shownLabel(entry);
        lumvexor_page_addMenuEntry(static_cast<int>(entry.kind), entry.parent, entry.id, label.beforeMnemonic.c_str(),
                                   label.mnemonic.c_str(), label.afterMnemonic.c_str());
    }
}

Event pollEvent()
{
    // A page is closed by the browser, which asks nothing of it: no close request.
    const Event event = events::takeEvent(window.events);
    if (event == Event::Menu && window.events.menuItemId == window.requesterItemId && !window.answers.empty()) {
        window.requesterAnswer = std::move(window.answers.front());
        window.answers.pop_front();
    }
    return event;
}

int menuItemId()
{
    return window.events.menuItemId;
}

std::string openFileRequester(std::string_view, std::string_view, std::string_view)
{
    // The page's chooser has answered already: a file kept under games/, or nothing.
    return std::exchange(window.requesterAnswer, std::string());
}

void openWebAddress(std::string_view address)
{
    // In a new tab; the page goes on at once, as there is no process to wait for.
    lumvexor_page_openAddress(text(address).c_str());
}

namespace web {

void askRequesterFirst(int itemId, std::size_t largestFile)
{
    window.requesterItemId = itemId;
    window.largestFile = largestFile;
    lumvexor_page_askRequesterFirst(itemId, static_cast<int>(largestFile));
}

bool requesterOpen()
{
    return window.requesterOpen;
}

} // namespace web

} // namespace toolkit

extern "C" {

// A menu item chosen in the page.
EMSCRIPTEN_KEEPALIVE void lumvexor_menuChosen(int itemId)
{
    toolkit::events::queueEvent(window.events, toolkit::Event::Menu, itemId);
}

// The page's chooser opened (or a dropped file is being read): the machine stands still.
EMSCRIPTEN_KEEPALIVE void lumvexor_requesterOpened()
{
    window.requesterOpen = true;
}

// The chooser's answer: a file's name and its bytes (bytes null when the page could
// not take it whole), or no name at all for a cancel. The requester's item then
// reaches the shell with the answer ready.
EMSCRIPTEN_KEEPALIVE void lumvexor_requesterAnswered(const char* name, const std::uint8_t* bytes, int byteCount)
{
    window.requesterOpen = false;
    std::string answer;
    if (name != nullptr) {
        std::optional<std::span<const std::uint8_t>> taken;
        if (bytes != nullptr) {
            taken = std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(byteCount));
        }
        const std::filesystem::path games = std::filesystem::path(toolkit::currentDirectory()) / "games";
        answer = toolkit::web::keepChosenFile(games, name, taken, window.largestFile);
    }
    window.answers.push_back(std::move(answer));
    toolkit::events::queueEvent(window.events, toolkit::Event::Menu, window.requesterItemId);
}

} // extern "C"
