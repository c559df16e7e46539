#pragma once

// The services the shell calls to run the emulator on a desktop: start and end,
// the keyboard's and the sound's start, the window with its menu bar and events,
// the drawing screen and sprites, the clock, the dialogs and the web address.
// Declared once, beside the shell; each frontend links its implementation, as it does
// that of the machine's services (core/machine_services.h), which the shell calls too.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace toolkit {

// --- Start and end --------------------------------------------------------------

// Starts the toolkit. Empty when it started; otherwise one line saying why no window
// can be opened (no display, say), and nothing else of the toolkit may be used.
std::string startServices();
// The exit path: releases sound, keyboard, screen and sprites, and the windows.
void shutDownServices();

// The keyboard that the machine polls (core/machine_services.h). Started once,
// before the main window opens.
void startKeyboard();

// The sound. Started once, before the main window opens; then the tone that the
// machine plays is loaded from a RIFF/WAVE image (format from its "fmt " chunk,
// samples from its "data" chunk). Without an audio device every call is silently
// without effect.
void startSound();
void loadTone(std::span<const std::uint8_t> wave);

// --- Window, menu bar and events --------------------------------------------------

// Opens the one main window: the title, a drawing area of the given client size
// below the menu bar, requested at (x, y) and then centred on the screen (0 on an
// axis where it is larger than the screen); resizable, with minimise and maximise
// boxes. A close request does not destroy it. False when it could not be opened.
bool openMainWindow(std::string_view title, int clientWidth, int clientHeight, int x, int y);

// One entry of the menu bar. The bar is a table of entries in display order, each
// after the menu it goes into: a menu on the bar, a sub-menu, an item with the id that
// its menu event reports, or a separator. A menu's or sub-menu's title marks the
// letter that opens it with an ampersand ("&File"); an item's label is shown as it
// stands. Items have no shortcut, no check mark and are never disabled.
struct MenuEntry {
    enum class Kind { Menu, SubMenu, Item, Separator };
    Kind kind = Kind::Item;
    int parent = -1; // the index of the menu or sub-menu it goes into; -1 for the bar
    int id = 0;      // an item's id; 0 for the others
    std::string_view label;
};

// The menu bar of the main window: created, and only then filled with the entries,
// in their order.
bool createMenuBar();
void fillMenuBar(std::span<const MenuEntry> entries);

enum class Event { None, CloseRequest, Menu, Other };
// Takes one pending item without waiting: None when nothing is pending.
Event pollEvent();
// The item id of the last Menu event.
int menuItemId();

// --- Drawing screen and sprites ---------------------------------------------------

// The hidden buffer of width x height pixels, stretched over the window's whole
// client area, each axis by itself, without smoothing.
void startScreen();
void openScreen(int width, int height);
void setFrameRate(int framesPerSecond);
// Presents the hidden buffer, then waits until the frame period has passed since the
// previous flip (sleeping).
void flip();
void clearScreen(std::uint32_t rgb);

using Sprite = int;
Sprite createSprite(int width, int height);
void fillSprite(Sprite sprite, std::uint32_t rgb);
// From an uncompressed 24-bit BMP image held in memory.
Sprite createSpriteFromBmp(std::span<const std::uint8_t> bmp);
// Opaque, unscaled, top-left corner at (x, y), clipped to the screen.
void drawSprite(Sprite sprite, int x, int y);

// --- Clock, files and the system ----------------------------------------------------

// Milliseconds from a 64-bit monotonic clock; its zero is not the start of the program.
std::int64_t milliseconds();

// The current directory, ending in the platform's separator.
std::string currentDirectory();
// A modal file-open requester opened on startFolder with one filter that shows every
// file; no read-only box; the current directory is left as it is; a typed name that
// does not exist is accepted where its folder exists. The chosen path, or empty when
// cancelled.
std::string openFileRequester(std::string_view title, std::string_view startFolder,
                              std::string_view filterName);
// Opens a web address with the system's handler; waits for the process started for
// it only where the system reports one. Failures are not reported.
void openWebAddress(std::string_view address);

} // namespace toolkit
