// The page as the main window: its title, the menu bar that the page draws from the
// shell's calls, and the events it hands to the shell one at a time. Menu choices
// wait in a queue of our own, filled by the page's event handlers between animation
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

#include "toolkit/desktop_services.h"
#include "toolkit/web/chosen_files.h"
#include "toolkit/web/web_page.h"

namespace {

struct Pending {
    int menuItemId;
    std::string requesterAnswer; // for the item that asks the requester first
};

struct Window {
    bool open = false;
    std::deque<Pending> pending; // oldest first
    int menuItemId = 0;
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

void addMenu(std::string_view title)
{
    lumvexor_page_addMenu(text(title).c_str());
}

void addMenuItem(int id, std::string_view label)
{
    lumvexor_page_addMenuItem(id, text(label).c_str());
}

void addMenuSeparator()
{
    lumvexor_page_addMenuSeparator();
}

void beginSubMenu(std::string_view title)
{
    lumvexor_page_beginSubMenu(text(title).c_str());
}

void endSubMenu()
{
    lumvexor_page_endSubMenu();
}

Event pollEvent()
{
    // A page is closed by the browser, which asks nothing of it: no close request.
    if (window.pending.empty()) {
        return Event::None;
    }
    Pending next = std::move(window.pending.front());
    window.pending.pop_front();
    window.menuItemId = next.menuItemId;
    window.requesterAnswer = std::move(next.requesterAnswer);
    return Event::Menu;
}

int menuItemId()
{
    return window.menuItemId;
}

std::string currentDirectory()
{
    std::error_code error;
    std::string path = std::filesystem::current_path(error).string();
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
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
    window.pending.push_back({itemId, {}});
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
    window.pending.push_back({window.requesterItemId, std::move(answer)});
}

} // extern "C"
