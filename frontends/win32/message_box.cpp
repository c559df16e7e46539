// The message box: the system's own, modal to the main window. Its text can be
// copied with Ctrl+C, as every Windows message box's.
#include "core/machine_services.h"
#include "frontends/win32/win32_services.h"

namespace toolkit {

void showMessageBox(std::string_view caption, std::string_view text)
{
    MessageBoxW(win32::mainWindow(), win32::toWide(text).c_str(), win32::toWide(caption).c_str(),
                MB_OK | MB_SETFOREGROUND);
}

} // namespace toolkit
