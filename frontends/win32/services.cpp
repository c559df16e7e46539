// Start and end of the Windows program's services: the timer resolution that the flip's sleep
// needs, and the exit path that releases every service in turn.
#include <windows.h>
// The headers below build on windows.h.
#include <timeapi.h>

#include "frontends/common/drawing.h"
#include "frontends/win32/win32_services.h"
#include "shell/desktop_services.h"

namespace {

// Windows wakes a sleeping thread at its timer's ticks, 15.6 ms apart unless a
// program asks for finer ones: the flip sleeps to the end of a 32 ms period.
constexpr UINT TimerMilliseconds = 1;
bool timerAskedFor = false;

} // namespace

namespace toolkit {

std::string startServices()
{
    if (!timerAskedFor) {
        timerAskedFor = timeBeginPeriod(TimerMilliseconds) == TIMERR_NOERROR;
    }
    return {};
}

void shutDownServices()
{
    win32::releaseSound();
    win32::releaseKeyboard();
    win32::releaseScreen();
    drawing::releaseAll();
    win32::releaseWindow();
    if (timerAskedFor) {
        timeEndPeriod(TimerMilliseconds);
        timerAskedFor = false;
    }
}

namespace win32 {

std::wstring toWide(std::string_view utf8)
{
    if (utf8.empty()) {
        return {};
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string toUtf8(std::wstring_view wide)
{
    if (wide.empty()) {
        return {};
    }
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

} // namespace win32

} // namespace toolkit
