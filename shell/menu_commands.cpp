/*
 * Carries out the main window's menu commands on the shell's machine: opening a ROM image through
 * a file requester, restarting it, the speed items, the web page and the about box. The chosen ROM
 * path is kept in host.romPath, which later commands test to see whether any game was loaded.
 * Returns Exit only for the Exit item; every other id, known or not, continues.
 */
#include <filesystem>
#include <string>

#include "core/machine_services.h"
#include "shell/desktop_services.h"
#include "shell/shell.h"

namespace lumvexor {

namespace {

// The maker's web site.
constexpr const char* WebsiteHost = "https://www.quorvane.net";
constexpr const char* WebsitePath = "/downloads/emulation/chip-8-emulator";

void openRomImage(Shell& shell)
{
    // The folder "games" under the current directory, with the platform's separator.
    const std::string startFolder =
        toolkit::currentDirectory() + "games" + std::string(1, std::filesystem::path::preferred_separator);
    shell.machine.host.romPath =
        toolkit::openFileRequester("Lumvexor, please select a rom to emulate...", startFolder, "Chip8 ROM");
    if (shell.machine.host.romPath.empty()) {
        return; // cancelled: the running program goes on
    }
    loadRomImageSequence(shell.machine);
    // Loading a new image also sets the speed back to normal, unlike Reset, which keeps the chosen
    // speed.
    shell.machine.host.speed = NormalSpeed;
}

bool reportNoGame(const Shell& shell)
{
    // A stored path stands for a loaded game; without one the message is shown and true is
    // returned.
    if (!shell.machine.host.romPath.empty()) {
        return false;
    }
    toolkit::showMessageBox("Lumvexor", "No game was loaded!");
    return true;
}

} // namespace

Outcome carryOutCommand(Shell& shell, int itemId)
{
    using namespace menu_item;
    switch (itemId) {
    case OpenRomImage:
        openRomImage(shell);
        return Outcome::Continue;
    case StartGame:
        reportNoGame(shell); // otherwise the loaded program is already running
        return Outcome::Continue;
    case ResetGame:
        if (!reportNoGame(shell)) {
            loadRomImageSequence(shell.machine);
        }
        return Outcome::Continue;
    case Exit:
        return Outcome::Exit;
    case Website:
        toolkit::openWebAddress(std::string(WebsiteHost) + WebsitePath);
        return Outcome::Continue;
    case About:
        toolkit::showMessageBox("About Lumvexor", "Quorvane 2011-2016\nwww.quorvane.net");
        return Outcome::Continue;
    default:
        // An id that matches no speed item changes nothing.
        for (const SpeedItem& item : GameSpeeds) {
            if (item.id == itemId) {
                shell.machine.host.speed = item.speed;
            }
        }
        return Outcome::Continue;
    }
}

} // namespace lumvexor
