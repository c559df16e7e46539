#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/machine.h"
#include "shell/desktop_services.h"
#include "shell/presentation.h"

namespace lumvexor {

// Everything the emulator owns for the whole run, one instance.
struct Shell {
    Machine machine;
    std::int64_t nextTime = 0;  // the clock must pass this before a step is counted
    std::int32_t sliceCount = 0; // steps counted in the current slice
    Sprites sprites;
};

enum class Outcome { Continue, Exit };

inline constexpr const char* WindowTitle = "Lumvexor - Quorvane 2011-2016";
inline constexpr int FrameRate = 30;

// The program as a frontend runs it: start, then passes until one says Exit, then the
// end. A frontend whose main may loop calls runEmulator; the page, whose passes come
// one animation frame at a time, calls the three itself.

// The toolkit's services, then start-up. Empty when the emulator runs; otherwise the
// one line that says why it cannot (no display, no main window), and the services
// are shut down again.
std::string startEmulator(Shell& shell);

// One pass of the main loop: one pending item, or, when nothing is pending, a slice
// of speed steps and a frame.
Outcome runPass(Shell& shell);

// The exit path: the toolkit's services shut down.
void endEmulator();

// The three in a row: the exit code, 0 unless the emulator could not start.
int runEmulator();

// Start-up after the toolkit's services have started: sound, keyboard, tone, window
// with its menu bar and screen, frame rate, sprites, the clock's start, the built-in
// program, speed. False when the main window could not be opened.
bool startUp(Shell& shell);

// Steps while the clock has passed nextTime and fewer than speed were counted.
void runSlice(Shell& shell);

// Menu item ids, as the menu events report them.
namespace menu_item {
inline constexpr int OpenRomImage = 1;
inline constexpr int StartGame = 2;
inline constexpr int ResetGame = 3;
inline constexpr int Exit = 17;
inline constexpr int Website = 18;
inline constexpr int About = 19;
} // namespace menu_item

struct SpeedItem {
    int id;
    const char* label;
    std::int32_t speed; // steps per slice
};

// The "Game speed" sub-menu, in display order.
inline constexpr SpeedItem GameSpeeds[] = {
    {16, "-4", 5},   {15, "-3", 10},  {14, "-2", 14},  {13, "-1", 17},  {12, "normal", 20},
    {4, "+1", 30},   {5, "+2", 45},   {6, "+3", 60},   {7, "+4", 75},   {8, "+5", 90},
    {9, "+6", 105},  {10, "+7", 120}, {11, "+8", 140},
};

// The menu bar as a table: each frontend builds its own from it, at start-up, on a
// window that has a menu bar.
constexpr auto makeMenuBar()
{
    using Kind = toolkit::MenuEntry::Kind;
    std::array<toolkit::MenuEntry, 12 + std::size(GameSpeeds)> bar{};
    int next = 0;
    auto add = [&](Kind kind, int parent, int id, std::string_view label) {
        bar[static_cast<std::size_t>(next)] = {kind, parent, id, label};
        return next++;
    };
    const int file = add(Kind::Menu, -1, 0, "&File");
    add(Kind::Item, file, menu_item::OpenRomImage, "Open ROM image...");
    add(Kind::Separator, file, 0, {});
    add(Kind::Item, file, menu_item::Exit, "Exit");

    const int game = add(Kind::Menu, -1, 0, "&Game");
    add(Kind::Item, game, menu_item::StartGame, "Start game");
    add(Kind::Item, game, menu_item::ResetGame, "Reset game");
    add(Kind::Separator, game, 0, {});
    const int speeds = add(Kind::SubMenu, game, 0, "Game speed");
    for (const SpeedItem& item : GameSpeeds) {
        add(Kind::Item, speeds, item.id, item.label);
    }

    const int help = add(Kind::Menu, -1, 0, "&Help");
    add(Kind::Item, help, menu_item::Website, "Website...");
    add(Kind::Item, help, menu_item::About, "About...");
    return bar;
}
inline constexpr auto MenuBar = makeMenuBar();

// Every entry goes into a menu or sub-menu before it, and menus alone go on the bar:
// a frontend may build the bar in one walk.
constexpr bool menuBarIsWellFormed()
{
    using Kind = toolkit::MenuEntry::Kind;
    for (std::size_t at = 0; at < MenuBar.size(); ++at) {
        const toolkit::MenuEntry& entry = MenuBar[at];
        if (entry.label.empty() != (entry.kind == Kind::Separator)) {
            return false;
        }
        if (entry.kind == Kind::Menu) {
            if (entry.parent != -1) {
                return false;
            }
            continue;
        }
        if (entry.parent < 0 || static_cast<std::size_t>(entry.parent) >= at) {
            return false;
        }
        const Kind parent = MenuBar[static_cast<std::size_t>(entry.parent)].kind;
        if (parent != Kind::Menu && parent != Kind::SubMenu) {
            return false;
        }
    }
    return true;
}
static_assert(menuBarIsWellFormed());

// The command of a menu item; Exit for the one that ends the program.
Outcome carryOutCommand(Shell& shell, int itemId);

} // namespace lumvexor
