// The drawing screen: the shown picture stretched over the client area by the system
// (StretchDIBits), each screen pixel the nearest picture pixel, with no blending. The
// flip waits for a retrace of the display, swaps the two buffers and paints the new
// frame at once where it changed, and then holds the caller to the frame pace.
//
// The retrace: while the desktop composes (every Windows from 8 on), the compositor's
// next pass (DwmFlush), which comes at a retrace; otherwise the vertical blank of the
// monitor under the window, from the display driver's kernel interface that gdi32
// exports (D3DKMT). DXGI's WaitForVBlank waits for the same, but would bring Direct3D
// into the process only to ask (under Wine OpenGL and Mesa too: 123 MB resident
// instead of 37). Where neither answers, as under Wine, the pace keeps the period by
// the clock alone.
#include <windows.h>
// The headers below build on windows.h.
#include <dwmapi.h>

#include <thread>
#include <vector>

#include "frontends/common/drawing.h"
#include "frontends/common/frame_pace.h"
#include "frontends/win32/win32_services.h"
#include "shell/desktop_services.h"

namespace {

namespace pacing = toolkit::pacing;
using toolkit::raster::Image;
using toolkit::raster::Rect;

// The display driver's kernel interface, as gdi32 exports it; MinGW has no header
// for it (d3dkmthk.h), so the two calls and their records are declared here.
using KernelHandle = UINT;
using Status = LONG; // an NTSTATUS: 0 for success
struct OpenAdapterFromDc {
    HDC dc;
    KernelHandle adapter;
    LUID adapterId;
    UINT source; // the monitor's video source on the adapter
};
struct CloseAdapter {
    KernelHandle adapter;
};
struct WaitForVerticalBlank {
    KernelHandle adapter;
    KernelHandle device; // none
    UINT source;
};
template <typename Record>
using KernelCall = Status(APIENTRY*)(Record*);

template <typename Record>
KernelCall<Record> kernelCall(const char* name)
{
    return reinterpret_cast<KernelCall<Record>>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"gdi32.dll"), name)));
}

// The vertical blank of one monitor.
struct VerticalBlank {
    HMONITOR monitor = nullptr;
    bool opened = false;
    bool failed = false; // a wait came back without one: not asked again
    WaitForVerticalBlank wait{};

    void release()
    {
        static const auto close = kernelCall<CloseAdapter>("D3DKMTCloseAdapter");
        if (opened && close != nullptr) {
            CloseAdapter adapter{wait.adapter};
            close(&adapter);
        }
        *this = VerticalBlank{};
    }
};

struct Screen {
    bool opened = false;
    pacing::FramePace pace;
    HMONITOR monitor = nullptr; // under the window at the last flip
    VerticalBlank blank;
};
Screen screen;

// Opens the adapter that drives the monitor; false where the system cannot.
bool openVerticalBlank(VerticalBlank& blank, HMONITOR monitor)
{
    static const auto open = kernelCall<OpenAdapterFromDc>("D3DKMTOpenAdapterFromHdc");
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (open == nullptr || kernelCall<WaitForVerticalBlank>("D3DKMTWaitForVerticalBlankEvent") == nullptr ||
        !GetMonitorInfoW(monitor, &info)) {
        return false;
    }
    const HDC dc = CreateDCW(nullptr, info.szDevice, nullptr, nullptr);
    if (dc == nullptr) {
        return false;
    }
    OpenAdapterFromDc adapter{dc, 0, {}, 0};
    blank.opened = open(&adapter) == 0;
    DeleteDC(dc);
    blank.wait = WaitForVerticalBlank{adapter.adapter, 0, adapter.source};
    return blank.opened;
}

bool desktopComposes()
{
    BOOL composes = FALSE;
    return SUCCEEDED(DwmIsCompositionEnabled(&composes)) && composes;
}

bool waitForVerticalBlank(HMONITOR monitor)
{
    static const auto wait = kernelCall<WaitForVerticalBlank>("D3DKMTWaitForVerticalBlankEvent");
    VerticalBlank& blank = screen.blank;
    if (blank.monitor != monitor) {
        blank.release();
        blank.monitor = monitor;
        blank.failed = !openVerticalBlank(blank, monitor);
    }
    if (blank.failed) {
        return false;
    }
    blank.failed = wait(&blank.wait) != 0;
    return !blank.failed;
}

// The refresh rate of the monitor, where it reports one.
void noteRefreshRate(HMONITOR monitor)
{
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (GetMonitorInfoW(monitor, &info) && EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode) &&
        mode.dmDisplayFrequency > 1) {
        pacing::setRefreshRate(screen.pace, mode.dmDisplayFrequency);
    }
}

// The screen rectangle that shows a place of the picture. Nearest-neighbour sampling
// takes screen pixel x from picture pixel x * pictureWidth / clientWidth, give or
// take one at the edges: one more pixel on each side is painted, with what it shows
// already.
RECT onScreen(const Rect& place, const Image& picture, const RECT& client)
{
    const auto scaled = [](int at, LONG size, int pictureSize) {
        return static_cast<LONG>(static_cast<long long>(at) * size / pictureSize);
    };
    return RECT{std::max(0L, scaled(place.left, client.right, picture.width) - 1),
                std::max(0L, scaled(place.top, client.bottom, picture.height) - 1),
                std::min(client.right, scaled(place.right, client.right, picture.width) + 2),
                std::min(client.bottom, scaled(place.bottom, client.bottom, picture.height) + 2)};
}

// The places as one clipping region of the device context.
HRGN regionOf(const std::vector<Rect>& places, const Image& picture, const RECT& client)
{
    std::vector<std::byte> data(sizeof(RGNDATAHEADER) + places.size() * sizeof(RECT));
    auto* region = reinterpret_cast<RGNDATA*>(data.data());
    region->rdh.dwSize = sizeof(RGNDATAHEADER);
    region->rdh.iType = RDH_RECTANGLES;
    region->rdh.nCount = static_cast<DWORD>(places.size());
    region->rdh.nRgnSize = static_cast<DWORD>(places.size() * sizeof(RECT));
    region->rdh.rcBound = client;
    auto* rects = reinterpret_cast<RECT*>(region->Buffer);
    for (std::size_t i = 0; i < places.size(); ++i) {
        rects[i] = onScreen(places[i], picture, client);
    }
    return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), region);
}

// The drawing screen as the flip's pace sees a display.
struct WindowsDisplay {
    HWND window;

    pacing::Clock::time_point now() const { return pacing::Clock::now(); }
    bool waitForRetrace(pacing::Clock::time_point deadline)
    {
        // Neither wait takes a deadline; each comes back within a refresh.
        const bool waited = desktopComposes() ? SUCCEEDED(DwmFlush()) : waitForVerticalBlank(screen.monitor);
        return waited && now() <= deadline;
    }
    void present()
    {
        const Image& picture = toolkit::drawing::flipBuffers();
        if (window == nullptr) {
            return;
        }
        // A frame that shows the same picture as the one before still goes to the
        // display, as one pixel, so that the display takes a picture at every frame,
        // as on the other desktops, whatever the program draws.
        static const std::vector<Rect> onePixel = {Rect{0, 0, 1, 1}};
        const std::vector<Rect>& changed =
            toolkit::drawing::changedPlaces().empty() ? onePixel : toolkit::drawing::changedPlaces();
        const HDC dc = GetDC(window);
        RECT client{};
        GetClientRect(window, &client);
        if (const HRGN places = regionOf(changed, picture, client)) {
            SelectClipRgn(dc, places);
            DeleteObject(places);
        }
        toolkit::win32::paintShownPicture(dc, client);
        ReleaseDC(window, dc);
        GdiFlush(); // on to the display now, not when the system next gets round to it
    }
    void sleepUntil(pacing::Clock::time_point moment) { std::this_thread::sleep_until(moment); }
};

} // namespace

namespace toolkit {

void startScreen()
{
    screen.blank.release();
    screen = Screen{};
}

void openScreen(int width, int height)
{
    drawing::resizeHiddenBuffer(width, height);
    screen.opened = true;
    if (const HWND window = win32::mainWindow()) {
        InvalidateRect(window, nullptr, FALSE);
    }
}

void setFrameRate(int framesPerSecond)
{
    pacing::setFrameRate(screen.pace, framesPerSecond);
}

void flip()
{
    const HWND window = screen.opened ? win32::mainWindow() : nullptr;
    if (window != nullptr) {
        const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        if (monitor != screen.monitor) {
            screen.monitor = monitor;
            noteRefreshRate(monitor);
        }
    }
    WindowsDisplay display{window};
    pacing::flip(screen.pace, display);
}

namespace win32 {

void paintShownPicture(HDC dc, const RECT& client)
{
    const Image& picture = drawing::shownPicture();
    if (!screen.opened || picture.pixels.empty()) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    // The pixels are 0xFFRRGGBB, rows from the top: a 32-bit top-down DIB reads them
    // where they are, its fourth byte unused.
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = picture.width;
    format.bmiHeader.biHeight = -picture.height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    // Each screen pixel takes one picture pixel: the machine's squares keep sharp
    // edges at any window size.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, picture.width, picture.height,
                  picture.pixels.data(), &format, DIB_RGB_COLORS, SRCCOPY);
}

void releaseScreen()
{
    screen.blank.release();
    screen = Screen{};
}

} // namespace win32

} // namespace toolkit
