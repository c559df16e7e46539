// The keyboard: the machine's polls of the keys by scan code (scan_code_keys.h),
// answered by Windows. The system keeps the state of every key as it is now
// (GetAsyncKeyState), which sees a key already held when the window comes back to
// the front at once; the foreground window says whether the keys are ours.
#include "core/machine_services.h"
#include "frontends/win32/scan_code_keys.h"
#include "frontends/win32/win32_services.h"
#include "shell/desktop_services.h"

namespace {

struct WindowsKeyboard {
    bool mainWindowInFront() { return toolkit::win32::mainWindowInFront(); }
    std::uintptr_t layout() { return reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(0)); }
    // The _EX form tells the left and right Shift, Ctrl and Alt keys apart.
    unsigned virtualKeyOf(unsigned scanCode) { return MapVirtualKeyW(scanCode, MAPVK_VSC_TO_VK_EX); }
    bool isVirtualKeyDown(unsigned virtualKey)
    {
        return (GetAsyncKeyState(static_cast<int>(virtualKey)) & 0x8000) != 0;
    }
};

toolkit::win32::ScanCodeKeys keyboard;

} // namespace

namespace toolkit {

void startKeyboard()
{
    keyboard = win32::ScanCodeKeys{};
}

bool pollKeyboard()
{
    WindowsKeyboard system;
    return win32::pollScanCodes(keyboard, system);
}

bool isScanCodeDown(int scanCode)
{
    WindowsKeyboard system;
    return win32::isScanCodeDown(keyboard, system, scanCode);
}

namespace win32 {

void releaseKeyboard()
{
    keyboard = ScanCodeKeys{};
}

} // namespace win32

} // namespace toolkit
