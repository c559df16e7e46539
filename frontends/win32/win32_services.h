#pragma once

// What the units of the Windows program share: the main window, text in the two
// encodings, and the release step of each service, which the exit path runs in order.

#include <windows.h>

#include <string>
#include <string_view>

namespace toolkit::win32 {

// Null until the main window opens, and again after the exit path.
HWND mainWindow();
// Whether the main window is the foreground window, the one that gets the keys.
bool mainWindowInFront();

// The window procedure's share of the drawing screen: the shown picture painted
// over the whole client area, as Windows asks for it.
void paintShownPicture(HDC dc, const RECT& client);

// The system's text is UTF-16, ours UTF-8.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

void releaseSound();
void releaseKeyboard();
void releaseScreen();
void releaseWindow();

} // namespace toolkit::win32
