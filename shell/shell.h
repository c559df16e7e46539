#pragma once

#include <cstdint>

#include "core/machine.h"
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

// Start-up after the toolkit has started: services, tone, window with its menu bar
// and screen, frame rate, sprites, the clock's start, the built-in program, speed.
// False when the main window could not be opened.
bool startUp(Shell& shell);

// One pass of the main loop: one pending item, or, when nothing is pending, a slice
// of speed steps and a frame.
Outcome runPass(Shell& shell);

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

// The menu bar (built only on a window that has one) and its commands.
void buildMenuBar();
Outcome carryOutCommand(Shell& shell, int itemId);

// The whole program: start-up, the loop, the exit path. The exit code.
int runEmulator();

} // namespace lumvexor
