// The main window, its menu bar, and the events it hands to the shell one at a time:
// menu choices and close requests wait in a queue of our own; every other message
// is dispatched as it is taken.
#include <algorithm>
#include <vector>

#include "frontends/common/event_queue.h"
#include "frontends/common/menu_labels.h"
#include "frontends/win32/win32_services.h"
#include "shell/desktop_services.h"

namespace {

constexpr wchar_t WindowClass[] = L"Lumvexor";
constexpr int ProgramIcon = 1; // the icon's id among the program's resources
constexpr UINT StandardDpi = 96;

struct Window {
    HWND window = nullptr;
    toolkit::events::EventQueue events;
    SIZE clientSize{};
    // From opening to the first poll the window keeps its client area at the asked
    // size while the menu bar above it fills, and stays centred.
    bool startingUp = false;
    HMENU menuBar = nullptr;
};
Window state;

// The monitor's pixels per inch over the standard 96, where Windows can tell
// (Windows 10 and later); the manifest makes the program aware of each monitor's.
UINT windowDpi(HWND window)
{
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpi = reinterpret_cast<GetDpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpi != nullptr ? getDpi(window) : 0;
    return dpi != 0 ? dpi : StandardDpi;
}

// The window's left and top edges at (work area − window) / 2 per axis, or at the
// area's edge where the window is larger.
void centre(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT frame{};
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor) ||
        !GetWindowRect(window, &frame)) {
        return;
    }
    const RECT& area = monitor.rcWork;
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    SetWindowPos(window, nullptr, area.left + std::max(0L, (area.right - area.left - width) / 2),
                 area.top + std::max(0L, (area.bottom - area.top - height) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Grows or shrinks the window until its client area has the asked size, whatever the
// menu bar above it takes (it may wrap), and centres it again.
void fitClientArea()
{
    if (!state.startingUp || state.window == nullptr) {
        return;
    }
    RECT client{};
    RECT frame{};
    GetClientRect(state.window, &client);
    GetWindowRect(state.window, &frame);
    const LONG width = frame.right - frame.left + state.clientSize.cx - (client.right - client.left);
    const LONG height = frame.bottom - frame.top + state.clientSize.cy - (client.bottom - client.top);
    SetWindowPos(state.window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    centre(state.window);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == 0) { // from a menu
            toolkit::events::queueEvent(state.events, toolkit::Event::Menu, LOWORD(wParam));
            return 0;
        }
        break;
    case WM_CLOSE:
        // The close box, the system menu's Close and Alt+F4 only ask: the shell ends
        // the program, and the window stays until then.
        toolkit::events::queueEvent(state.events, toolkit::Event::CloseRequest);
        return 0;
    case WM_ERASEBKGND:
        return 1; // every paint covers the whole client area
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        RECT client{};
        GetClientRect(window, &client);
        toolkit::win32::paintShownPicture(dc, client);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DPICHANGED: {
        // The size Windows suggests for the new monitor keeps the window as large to
        // the eye as it was.
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerWindowClass()
{
    const HINSTANCE program = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = program;
    windowClass.hIcon = static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(ProgramIcon), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(ProgramIcon), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    windowClass.lpszClassName = WindowClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

namespace toolkit {

bool openMainWindow(std::string_view title, int clientWidth, int clientHeight, int x, int y)
{
    if (state.window != nullptr) {
        return true;
    }
    if (!registerWindowClass()) {
        return false;
    }
    // Resizable, with the system menu and the minimise and maximise boxes.
    constexpr DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    // Asked for at (x, y); the centring has the last word.
    state.window = CreateWindowExW(0, WindowClass, win32::toWide(title).c_str(), style, x, y,
                                   frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    if (state.window == nullptr) {
        return false;
    }
    // As large to the eye as at the standard 96 pixels per inch; each machine pixel
    // stays a whole number of screen pixels at 125, 150 and 200 %.
    const UINT dpi = windowDpi(state.window);
    state.clientSize = {MulDiv(clientWidth, static_cast<int>(dpi), StandardDpi),
                        MulDiv(clientHeight, static_cast<int>(dpi), StandardDpi)};
    state.startingUp = true;
    fitClientArea();
    ShowWindow(state.window, SW_SHOWNORMAL);
    UpdateWindow(state.window);
    return true;
}

bool createMenuBar()
{
    if (state.window == nullptr) {
        return false;
    }
    if (state.menuBar == nullptr) {
        state.menuBar = CreateMenu();
        if (state.menuBar == nullptr || !SetMenu(state.window, state.menuBar)) {
            return false;
        }
        fitClientArea();
    }
    return true;
}

void fillMenuBar(std::span<const MenuEntry> entries)
{
    if (state.menuBar == nullptr) {
        return;
    }
    // Each entry goes into a menu made before it: the pop-ups by the entries' index.
    std::vector<HMENU> popUps(entries.size(), nullptr);
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const MenuEntry& entry = entries[at];
        const HMENU parent = entry.parent < 0 ? state.menuBar : popUps[static_cast<std::size_t>(entry.parent)];
        const std::wstring text = win32::toWide(menus::markedUpLabel(entry));
        switch (entry.kind) {
        case MenuEntry::Kind::Menu:
        case MenuEntry::Kind::SubMenu:
            popUps[at] = CreatePopupMenu();
            AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popUps[at]), text.c_str());
            break;
        case MenuEntry::Kind::Item:
            AppendMenuW(parent, MF_STRING, static_cast<UINT_PTR>(entry.id), text.c_str());
            break;
        case MenuEntry::Kind::Separator:
            AppendMenuW(parent, MF_SEPARATOR, 0, nullptr);
            break;
        }
    }
    // The bar may wrap: the window makes room for it.
    DrawMenuBar(state.window);
    fitClientArea();
}

Event pollEvent()
{
    state.startingUp = false;
    if (state.events.pending.empty()) {
        MSG message;
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            return Event::None;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (state.events.pending.empty()) {
            return Event::Other; // a message of the window, handled
        }
    }
    return events::takeEvent(state.events);
}

int menuItemId()
{
    return state.events.menuItemId;
}

namespace win32 {

HWND mainWindow()
{
    return state.window;
}

bool mainWindowInFront()
{
    return state.window != nullptr && GetForegroundWindow() == state.window;
}

void releaseWindow()
{
    if (state.window != nullptr) {
        DestroyWindow(state.window); // and with it the menu bar
    }
    state = Window{};
}

} // namespace win32

} // namespace toolkit
